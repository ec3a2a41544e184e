#pragma once
// Laid-out text, kept: the same text at the same size, wrap width and alignment is laid out
// once into glyph quads of the glyph atlas and reused. Glyphs are white; labels apply their
// colour when drawing, so colour changes cost nothing. The cache is bounded in bytes.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/Geometry.h"
#include "engine/render/Texture.h"

namespace engine {

class Renderer;

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

struct TextKey {
    std::string text;
    int fontSize = 20;
    int wrapWidth = 0;  // 0: no wrapping
    TextHAlign align = TextHAlign::Left;
    auto operator<=>(const TextKey&) const = default;
};

// A text laid out in pixels of its font size, y down from its top-left corner: the lines
// wrapped and aligned inside the widest line (or the wrap width, when wider).
struct LaidOutText {
    struct Quad {
        std::uint16_t page = 0;
        SDL_Rect source{};  // in the page
        float x = 0, y = 0;
    };
    std::vector<std::shared_ptr<Texture>> pages;  // held, so the quads stay drawable
    std::vector<Quad> quads;
    int width = 0;
    int height = 0;
    std::uint64_t generation = 0;  // of the glyph atlas it was laid out on

    std::size_t bytes() const;
    // Draws the text with its bottom-left corner at the origin of `world`, `scale` design
    // units to a pixel.
    void draw(Renderer& renderer, const AffineTransform& world, float scale, Color4B color) const;
};

class TextCache {
public:
    static constexpr std::size_t kDefaultByteBudget = 4u << 20;

    static TextCache& instance();

    // The laid-out text (null for an empty text or when no font is available).
    std::shared_ptr<const LaidOutText> get(const TextKey& key);
    // Lays out without caching.
    static std::shared_ptr<const LaidOutText> layOut(const TextKey& key);
    // Width of a text on one line at a size, in pixels.
    static int measure(std::string_view text, int fontSize);

    void setByteBudget(std::size_t bytes);
    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return entries_.size(); }
    std::uint64_t layouts() const { return layouts_; }  // cache misses so far
    // Forgets every layout and every glyph (a new font, tests).
    void clear();

private:
    TextCache() = default;
    using Lru = std::list<TextKey>;
    struct Entry {
        std::shared_ptr<const LaidOutText> text;
        Lru::iterator use;
        std::size_t bytes = 0;
    };
    static std::shared_ptr<LaidOutText> LayOutOnce(const TextKey& key);
    void erase(std::map<TextKey, Entry>::iterator it);
    void trim();

    std::map<TextKey, Entry> entries_;
    Lru lru_;  // most recently used first
    std::size_t budget_ = kDefaultByteBudget;
    std::size_t bytes_ = 0;
    std::uint64_t layouts_ = 0;
    std::uint64_t generation_ = 0;  // of the glyph atlas the entries were laid out on
};

}  // namespace engine
