/*
 * Picks one font file and hands out TTF_Font handles to it, opened once per pixel size and owned
 * here. font() goes through fontFile(), which searches once and remembers the outcome, even a
 * failed one, until reset(). Pinning or resetting also clears the glyph atlas, so that glyphs of
 * the closed font are not mixed with new ones. A handle must not be used after either call.
 */
#include "engine/text/FontLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "engine/render/AssetPath.h"
#include "engine/text/GlyphAtlas.h"

namespace engine {

FontLibrary& FontLibrary::instance() {
    static FontLibrary* library = new FontLibrary();  // outlives every label
    return *library;
}

FontLibrary::~FontLibrary() {
    closeAll();
}

void FontLibrary::closeAll() {
    // Once SDL_ttf has shut down its fonts can no longer be closed, so the handles are then only
    // forgotten.
    if (TTF_WasInit())
        for (auto& [size, font] : open_)
            if (font) TTF_CloseFont(font);
    open_.clear();
}

void FontLibrary::setFontFile(const std::string& path) {
    closeAll();
    GlyphAtlas::instance().clear();  // glyphs of the old font
    pinned_ = path;
    chosen_ = path;
    searched_ = true;
}

void FontLibrary::reset() {
    closeAll();
    GlyphAtlas::instance().clear();
    if (!pinned_) {
        chosen_.reset();
        searched_ = false;
    }
}

std::optional<std::string> FontLibrary::discover() const {
    if (const char* env = std::getenv("MOONSTAR_FONT"); env && *env) return std::string(env);
    if (auto setting = ResolveAssetPath("font.txt")) {
        std::ifstream file(*setting);
        std::string line;
        std::getline(file, line);
        // Drops the carriage return of a CRLF file and trailing spaces, which would otherwise
        // become part of the name.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty()) {
            if (auto path = ResolveAssetPath(line)) return path;
            Log("FontLibrary, font in font.txt not found, " + line);
        }
    }
    if (auto zh = FontconfigMatch("sans:lang=zh-cn")) return zh;
    return FontconfigMatch("sans");
}

std::optional<std::string> FontLibrary::fontFile() {
    if (!searched_) {
        chosen_ = discover();
        searched_ = true;
        if (!chosen_) Log("FontLibrary, no font found");
    }
    return chosen_;
}

TTF_Font* FontLibrary::font(int size) {
    size = std::clamp(size, 1, 256);
    if (auto it = open_.find(size); it != open_.end()) return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log(std::string("FontLibrary, TTF_Init failed: ") + TTF_GetError());
        return nullptr;
    }
    auto file = fontFile();
    TTF_Font* font = file ? TTF_OpenFont(file->c_str(), size) : nullptr;
    if (file && !font) Log("FontLibrary, cannot open " + *file + ": " + TTF_GetError());
    // A null is stored too, so a size that failed to open is not tried or logged again until
    // closeAll(). A failed TTF_Init returned earlier and is retried.
    open_[size] = font;
    return font;
}

}  // namespace engine
