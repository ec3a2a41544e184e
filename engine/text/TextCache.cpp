/*
 * Turns a text key into positioned glyph quads and keeps the results in a map, with a list
 * ordering them by use. get() answers from the map or calls layOut(), which wraps the text,
 * measures the lines and walks each one again to record its quads. Asking the atlas for a glyph
 * may restart it, so layouts carry the atlas generation, and get() drops all entries once that has
 * moved. The map, the list and the byte count must change together.
 */
#include "engine/text/TextCache.h"

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"

namespace engine {

namespace {

// Pen positions of one line: calls place(glyph, x) for each glyph with a picture; returns the
// line's width.
template <typename Place>
int WalkLine(std::u32string_view line, int fontSize, Place place) {
    // Measuring and placing share this walk, so widths and quads agree. Advances of 10 and 12 with
    // a kerning of -1 place the second glyph at 9 and return 21.
    GlyphAtlas& atlas = GlyphAtlas::instance();
    int pen = 0;
    char32_t previous = 0;
    for (char32_t c : line) {
        const GlyphAtlas::Glyph* glyph = atlas.glyph(fontSize, c);
        // No glyph at all means no font, and the line then counts as having no width.
        if (!glyph) return 0;
        pen += atlas.kerning(fontSize, previous, c);
        if (glyph->page >= 0) place(*glyph, pen + glyph->offsetX);
        pen += glyph->advance;
        previous = c;
    }
    return pen;
}

}  // namespace

std::size_t LaidOutText::bytes() const {
    return sizeof(LaidOutText) + quads.capacity() * sizeof(Quad) +
           pages.capacity() * sizeof(pages[0]);
}

void LaidOutText::draw(Renderer& renderer, const AffineTransform& world, float scale,
                       Color4B color) const {
    for (const Quad& q : quads) {
        const float w = static_cast<float>(q.source.w), h = static_cast<float>(q.source.h);
        const Rect source(static_cast<float>(q.source.x), static_cast<float>(q.source.y), w, h);
        // Quads are laid out with y down, while drawing has y up: in a text 48 high, a cell 24
        // high at y 0 gets its bottom edge at 24.
        const float top = static_cast<float>(height) - q.y - h;
        renderer.drawTexture(*pages[q.page], source,
                             world * AffineTransform::translation(q.x * scale, top * scale),
                             Size(w * scale, h * scale), color);
    }
}

TextCache& TextCache::instance() {
    static TextCache* cache = new TextCache();  // layouts may be held by nodes until exit
    return *cache;
}

int TextCache::measure(std::string_view text, int fontSize) {
    if (text.empty()) return 0;
    const std::u32string codePoints = DecodeUtf8(text);
    return WalkLine(codePoints, fontSize, [](const GlyphAtlas::Glyph&, int) {});
}

std::shared_ptr<const LaidOutText> TextCache::layOut(const TextKey& key) {
    auto text = LayOutOnce(key);
    // The atlas may have started again while the text was laid out: once more on new pages.
    if (text && text->generation != GlyphAtlas::instance().generation()) text = LayOutOnce(key);
    return text;
}

std::shared_ptr<LaidOutText> TextCache::LayOutOnce(const TextKey& key) {
    GlyphAtlas& atlas = GlyphAtlas::instance();
    const int lineSkip = atlas.lineSkip(key.fontSize);
    if (lineSkip <= 0 || key.text.empty()) return nullptr;
    // Measuring already renders the glyphs into the atlas, so most restarts happen before the
    // generation is read below.
    auto lines = WrapText(key.text, key.wrapWidth,
                          [&](std::string_view s) { return measure(s, key.fontSize); });
    std::vector<std::u32string> decoded;
    std::vector<int> widths;
    // Starts from the wrap width, so aligned lines use the full box. A line that could not be
    // broken widens it: wrap 100 with lines of 60 and 120 gives 120.
    int width = key.wrapWidth;
    for (const auto& line : lines) {
        decoded.push_back(DecodeUtf8(line));
        widths.push_back(measure(line, key.fontSize));
        width = std::max(width, widths.back());
    }
    const int height = lineSkip * static_cast<int>(lines.size());
    if (width <= 0 || height <= 0) return nullptr;

    auto text = std::make_shared<LaidOutText>();
    text->width = width;
    text->height = height;
    // Read before the quads are placed: if the atlas restarts during the loop, the recorded value
    // is the older one and layOut() notices the difference.
    text->generation = atlas.generation();
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        int x = 0;
        if (key.align == TextHAlign::Center) x = (width - widths[i]) / 2;
        if (key.align == TextHAlign::Right) x = width - widths[i];
        const int y = lineSkip * static_cast<int>(i);
        WalkLine(decoded[i], key.fontSize, [&](const GlyphAtlas::Glyph& glyph, int pen) {
            const auto& page = atlas.page(glyph.page);
            auto held = std::find(text->pages.begin(), text->pages.end(), page);
            // Each page is held once and quads refer to it by index, which stays valid as pages
            // are only appended.
            if (held == text->pages.end()) held = text->pages.insert(text->pages.end(), page);
            text->quads.push_back({static_cast<std::uint16_t>(held - text->pages.begin()),
                                   glyph.rect, static_cast<float>(x + pen), static_cast<float>(y)});
        });
    }
    return text;
}

std::shared_ptr<const LaidOutText> TextCache::get(const TextKey& key) {
    if (const std::uint64_t now = GlyphAtlas::instance().generation(); now != generation_) {
        // The atlas started again: every layout is on pages it let go, which they would keep.
        entries_.clear();
        lru_.clear();
        bytes_ = 0;
        generation_ = now;
    }
    if (auto it = entries_.find(key); it != entries_.end()) {
        // splice moves the list node without invalidating the iterator stored in the entry.
        lru_.splice(lru_.begin(), lru_, it->second.use);
        return it->second.text;
    }
    auto text = layOut(key);
    ++layouts_;
    // Failures are not cached, so the text is tried again on the next call, for instance once a
    // font is available.
    if (!text) return nullptr;
    lru_.push_front(key);
    // The key's text counts twice because both the map and the list hold a copy.
    const std::size_t bytes = text->bytes() + key.text.capacity() * 2 + sizeof(Entry);
    entries_[key] = Entry{text, lru_.begin(), bytes};
    bytes_ += bytes;
    trim();
    return text;
}

void TextCache::erase(std::map<TextKey, Entry>::iterator it) {
    // The entry is read for its size and list position before it is erased, which ends its life.
    bytes_ -= it->second.bytes;
    lru_.erase(it->second.use);
    entries_.erase(it);
}

void TextCache::trim() {
    // The newest entry always stays, even when it alone exceeds the budget. Dropped layouts live
    // on while a label holds them.
    while (bytes_ > budget_ && entries_.size() > 1)
        erase(entries_.find(lru_.back()));
}

void TextCache::setByteBudget(std::size_t bytes) {
    budget_ = bytes;
    trim();
}

void TextCache::clear() {
    entries_.clear();
    lru_.clear();
    bytes_ = 0;
    // This moves the atlas generation, so labels still holding a layout fetch a new one when next
    // drawn.
    GlyphAtlas::instance().clear();
}

}  // namespace engine
