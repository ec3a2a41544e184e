#pragma once
// Rendered text, kept: the same text at the same size, wrap width and alignment is drawn by
// SDL_ttf once and reused. Glyphs are rendered white; labels apply their colour when drawing,
// so colour changes cost nothing.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/render/Texture.h"

namespace engine {

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

struct TextKey {
    std::string text;
    int fontSize = 20;
    int wrapWidth = 0;  // 0: no wrapping
    TextHAlign align = TextHAlign::Left;
    auto operator<=>(const TextKey&) const = default;
};

class TextCache {
public:
    static TextCache& instance();

    // The rendered text (null for an empty text or when no font is available).
    std::shared_ptr<Texture> get(const TextKey& key);
    // Renders without caching: the lines wrapped and aligned inside the widest line.
    static std::shared_ptr<Texture> render(const TextKey& key);
    // Width of a text on one line at a size, in pixels.
    static int measure(const std::string& text, int fontSize);

    void setCapacity(std::size_t entries);
    std::size_t size() const { return entries_.size(); }
    std::uint64_t renders() const { return renders_; }  // cache misses so far
    void clear();

private:
    TextCache() = default;
    using Lru = std::list<TextKey>;
    struct Entry {
        std::shared_ptr<Texture> texture;
        Lru::iterator use;
    };
    std::map<TextKey, Entry> entries_;
    Lru lru_;  // most recently used first
    std::size_t capacity_ = 1024;
    std::uint64_t renders_ = 0;
};

}  // namespace engine
