#include "engine/text/TextCache.h"

#include <algorithm>

#include "engine/text/FontLibrary.h"
#include "engine/text/TextLayout.h"

namespace engine {

TextCache& TextCache::instance() {
    static TextCache* cache = new TextCache();  // textures may be held by nodes until exit
    return *cache;
}

int TextCache::measure(const std::string& text, int fontSize) {
    TTF_Font* font = FontLibrary::instance().font(fontSize);
    if (!font || text.empty()) return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(font, text.c_str(), &w, &h);
    return w;
}

std::shared_ptr<Texture> TextCache::render(const TextKey& key) {
    TTF_Font* font = FontLibrary::instance().font(key.fontSize);
    if (!font || key.text.empty()) return nullptr;
    auto lines = WrapText(key.text, key.wrapWidth, [&](std::string_view s) {
        return measure(std::string(s), key.fontSize);
    });
    int lineSkip = TTF_FontLineSkip(font);
    int width = key.wrapWidth;
    for (const auto& line : lines)
        width = std::max(width, measure(line, key.fontSize));
    int height = lineSkip * static_cast<int>(lines.size());
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) return nullptr;
    SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 255, 255, 255, 0));
    int y = 0;
    for (const auto& line : lines) {
        if (!line.empty()) {
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, line.c_str(), {255, 255, 255, 255});
            if (glyphs) {
                int x = 0;
                if (key.align == TextHAlign::Center) x = (width - glyphs->w) / 2;
                if (key.align == TextHAlign::Right) x = width - glyphs->w;
                SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
                SDL_Rect dst{x, y, glyphs->w, glyphs->h};
                SDL_BlitSurface(glyphs, nullptr, sheet, &dst);
                SDL_FreeSurface(glyphs);
            }
        }
        y += lineSkip;
    }
    return Texture::fromSurface(sheet, "text:" + key.text);
}

std::shared_ptr<Texture> TextCache::get(const TextKey& key) {
    if (auto it = entries_.find(key); it != entries_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.use);
        return it->second.texture;
    }
    auto texture = render(key);
    ++renders_;
    if (!texture) return nullptr;
    lru_.push_front(key);
    entries_[key] = Entry{texture, lru_.begin()};
    while (entries_.size() > capacity_) {
        entries_.erase(lru_.back());
        lru_.pop_back();
    }
    return texture;
}

void TextCache::setCapacity(std::size_t entries) {
    capacity_ = std::max<std::size_t>(1, entries);
    while (entries_.size() > capacity_) {
        entries_.erase(lru_.back());
        lru_.pop_back();
    }
}

void TextCache::clear() {
    entries_.clear();
    lru_.clear();
}

}  // namespace engine
