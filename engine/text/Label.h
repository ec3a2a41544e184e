#pragma once
// A text node drawn with the UI font (UTF-8). Without dimensions the content size is the
// text's size; with dimensions the text wraps at their width and is aligned inside the box.
// The node's colour (setColor) colours the text. The text is drawn as glyph quads of the glyph
// atlas. On a renderer with more or fewer pixels per design unit than one, the glyphs are
// those of the font at that resolution, so that the text stays sharp.
#include <memory>
#include <optional>
#include <string>

#include "engine/Node.h"
#include "engine/text/TextCache.h"

namespace engine {

class Label : public Node {
public:
    using Ptr = std::shared_ptr<Label>;

    Label() = default;
    static Ptr create(const std::string& text = "", int fontSize = 20, Size dimensions = {},
                      TextHAlign hAlign = TextHAlign::Left, TextVAlign vAlign = TextVAlign::Top);

    const std::string& string() const { return text_; }
    void setString(const std::string& text);
    int fontSize() const { return fontSize_; }
    void setFontSize(int size);
    // A zero width means no wrapping; a zero height means as tall as the text.
    Size dimensions() const { return dimensions_; }
    void setDimensions(Size dimensions);
    TextHAlign horizontalAlignment() const { return hAlign_; }
    TextVAlign verticalAlignment() const { return vAlign_; }
    void setHorizontalAlignment(TextHAlign align);
    void setVerticalAlignment(TextVAlign align);

    // The size the text itself takes (may exceed the dimensions' height).
    Size textSize();

    // An outline of width units around every glyph, in color, drawn beneath the text; it fades
    // with the label's opacity. Keeps a coloured text readable on any art.
    void setOutline(Color3B color, float width = kDefaultOutlineWidth);
    void clearOutline();
    std::optional<Color3B> outlineColor() const { return outlineColor_; }
    float outlineWidth() const { return outlineWidth_; }
    static constexpr float kDefaultOutlineWidth = 2.0f;

    void draw(Renderer& renderer, const AffineTransform& world) override;

private:
    void refresh();
    TextKey keyAt(float density) const;
    const LaidOutText* sharpText(float density);

    std::string text_;
    int fontSize_ = 20;
    Size dimensions_;
    TextHAlign hAlign_ = TextHAlign::Left;
    TextVAlign vAlign_ = TextVAlign::Top;
    std::shared_ptr<const LaidOutText> laidOut_;
    std::shared_ptr<const LaidOutText> sharp_;  // at sharpDensity_
    float sharpDensity_ = 0;
    std::optional<Color3B> outlineColor_;
    float outlineWidth_ = kDefaultOutlineWidth;
};

}  // namespace engine
