/*
 * Turns a font size and code point into a cell on a texture page, rendered on first request and
 * answered from a map afterwards. glyph() calls render(), which reads the metrics, has place()
 * reserve room on the last page and copies the pixels there; place() calls addPage() when a page
 * is needed. Starting over drops map, pages and row position together and moves the generation, so
 * a page index is valid only within one generation.
 */
#include "engine/text/GlyphAtlas.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/text/FontLibrary.h"

namespace engine {

namespace {
constexpr int kPadding = 1;  // keeps neighbours out of a filtered sample

// The size takes the upper 32 bits and the code point the lower, so two pairs never share a key:
// size 20 with 'A' gives 0x1400000041.
std::uint64_t KeyOf(int fontSize, char32_t codePoint) {
    return (static_cast<std::uint64_t>(fontSize) << 32) | codePoint;
}
}  // namespace

GlyphAtlas& GlyphAtlas::instance() {
    static GlyphAtlas* atlas = new GlyphAtlas();  // pages may be held by nodes until exit
    return *atlas;
}

std::size_t GlyphAtlas::bytes() const {
    std::size_t total = 0;
    for (const auto& page : pages_)
        total += page->bytes();
    return total;
}

void GlyphAtlas::clear() {
    glyphs_.clear();
    pages_.clear();
    rowX_ = rowY_ = rowHeight_ = 0;
    ++generation_;
}

int GlyphAtlas::lineSkip(int fontSize) {
    TTF_Font* font = FontLibrary::instance().font(fontSize);
    return font ? TTF_FontLineSkip(font) : 0;
}

int GlyphAtlas::kerning(int fontSize, char32_t previous, char32_t codePoint) {
    TTF_Font* font = FontLibrary::instance().font(fontSize);
    if (!font || previous == 0) return 0;
    return TTF_GetFontKerningSizeGlyphs32(font, previous, codePoint);
}

const GlyphAtlas::Glyph* GlyphAtlas::glyph(int fontSize, char32_t codePoint) {
    const std::uint64_t key = KeyOf(fontSize, codePoint);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    std::optional<Glyph> made = render(fontSize, codePoint);
    if (!made) return nullptr;
    // Stored after render(), which may itself clear the map. The pointer survives later
    // insertions, since unordered_map does not move its elements, but not clear().
    return &(glyphs_[key] = *made);
}

void GlyphAtlas::addPage() {
    // The new page is counted as pixels plus upload, 2 * 512 * 512 * 4 bytes or 2 MiB. The first
    // page skips the check, so even a tiny budget leaves one page to draw from.
    if (!pages_.empty() &&
        bytes() + 2 * static_cast<std::size_t>(kPageSize) * kPageSize * 4 > budget_) {
        // Over budget: start again; text on the old pages is laid out again when next drawn.
        clear();
    }
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, kPageSize, kPageSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) return;
    SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 255, 255, 255, 0));
    pages_.push_back(Texture::fromSurface(
        sheet, "glyphs:" + std::to_string(generation_) + ":" + std::to_string(pages_.size())));
    rowX_ = rowY_ = rowHeight_ = 0;
}

bool GlyphAtlas::place(int width, int height, int& page, SDL_Rect& rect) {
    if (width + kPadding > kPageSize || height + kPadding > kPageSize) return false;
    if (pages_.empty()) addPage();
    // With rowX_ at 500 a cell 20 wide needs 521 pixels, more than 512, so it opens a row below
    // the tallest cell of this one.
    if (rowX_ + width + kPadding > kPageSize) {  // next row
        rowY_ += rowHeight_;
        rowX_ = 0;
        rowHeight_ = 0;
    }
    if (rowY_ + height + kPadding > kPageSize) addPage();  // next page
    if (pages_.empty()) return false;
    page = static_cast<int>(pages_.size()) - 1;
    rect = {rowX_, rowY_, width, height};
    rowX_ += width + kPadding;
    rowHeight_ = std::max(rowHeight_, height + kPadding);
    return true;
}

std::optional<GlyphAtlas::Glyph> GlyphAtlas::render(int fontSize, char32_t codePoint) {
    TTF_Font* font = FontLibrary::instance().font(fontSize);
    if (!font) return std::nullopt;
    Glyph glyph;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, codePoint, &minX, &maxX, &minY, &maxY, &advance) != 0)
        return glyph;  // a code point the font cannot place: nothing drawn, nothing advanced
    glyph.advance = advance;
    glyph.offsetX = std::min(minX, 0);
    if (maxX <= minX || maxY <= minY) return glyph;  // blank: a space
    SDL_Surface* cell = TTF_RenderGlyph32_Blended(font, codePoint, {255, 255, 255, 255});
    if (!cell) return glyph;
    ++rendered_;
    if (!place(cell->w, cell->h, glyph.page, glyph.rect)) {
        SDL_FreeSurface(cell);
        // The advance is kept, so the text around a glyph that found no room stays spaced
        // correctly.
        glyph.page = -1;
        return glyph;
    }
    Texture& page = *pages_[static_cast<std::size_t>(glyph.page)];
    SDL_SetSurfaceBlendMode(cell, SDL_BLENDMODE_NONE);
    // SDL_BlitSurface writes the clipped area back into the rectangle it is given; the copy keeps
    // glyph.rect as placed.
    SDL_Rect at = glyph.rect;
    SDL_BlitSurface(cell, nullptr, page.mutableSurface(), &at);
    SDL_FreeSurface(cell);
    page.updateRegion(glyph.rect);
    return glyph;
}

}  // namespace engine
