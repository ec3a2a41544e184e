#pragma once
// Glyphs rendered once per font size into shared atlas pages, so that any text is drawn as
// quads of a few textures: a label that shows a new number costs no new texture, and a screen
// of text goes out in a handful of submissions.
//
// Glyphs are rendered white by SDL_ttf (labels colour them when drawing) and packed row by row
// into pages of kPageSize pixels. The pages are held within a byte budget: when a new page
// would exceed it, every page is let go and glyphs are rendered again as they are asked for;
// generation() then moves, so that text laid out on the old pages is laid out again. Pages
// already handed out stay alive as long as someone holds them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

class GlyphAtlas {
public:
    static constexpr int kPageSize = 512;
    static constexpr std::size_t kDefaultByteBudget = 16u << 20;

    struct Glyph {
        int page = -1;    // -1: nothing to draw (a space)
        SDL_Rect rect{};  // in the page, pixels, y down; the cell of the whole line height
        int offsetX = 0;  // where the cell starts against the pen position
        int advance = 0;  // how far the pen moves
    };

    static GlyphAtlas& instance();

    // The glyph of a code point at a font size; null when no font is available.
    const Glyph* glyph(int fontSize, char32_t codePoint);
    // The kerning between two code points at a font size, in pixels.
    int kerning(int fontSize, char32_t previous, char32_t codePoint);
    // The height of a line at a font size (0 without a font).
    int lineSkip(int fontSize);
    const std::shared_ptr<Texture>& page(int index) const {
        return pages_[static_cast<std::size_t>(index)];
    }

    std::uint64_t generation() const { return generation_; }
    std::size_t pageCount() const { return pages_.size(); }
    std::size_t bytes() const;
    void setByteBudget(std::size_t bytes) { budget_ = bytes; }
    std::uint64_t glyphsRendered() const { return rendered_; }
    // Lets every page and glyph go (a new font, tests).
    void clear();

private:
    GlyphAtlas() = default;
    std::optional<Glyph> render(int fontSize, char32_t codePoint);
    bool place(int width, int height, int& page, SDL_Rect& rect);
    void addPage();

    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::vector<std::shared_ptr<Texture>> pages_;
    // The open row of the last page.
    int rowX_ = 0, rowY_ = 0, rowHeight_ = 0;
    std::size_t budget_ = kDefaultByteBudget;
    std::uint64_t generation_ = 1;
    std::uint64_t rendered_ = 0;
};

}  // namespace engine
