/*
 * Shows a string by asking the text cache for a layout and drawing its glyph quads. Changes to
 * text, size, box or alignment go through refresh(), which fetches the layout at design size and
 * derives the content size from it. draw() picks a second layout made for the renderer's density,
 * scales it back to design units and places it in the box. Both layouts depend on the glyph atlas
 * generation and are fetched again once it has moved.
 */
#include "engine/text/Label.h"

#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/text/GlyphAtlas.h"

namespace engine {

Label::Ptr Label::create(const std::string& text, int fontSize, Size dimensions, TextHAlign hAlign,
                         TextVAlign vAlign) {
    auto label = Node::make<Label>();
    label->text_ = text;
    label->fontSize_ = fontSize;
    label->dimensions_ = dimensions;
    label->hAlign_ = hAlign;
    label->vAlign_ = vAlign;
    label->refresh();
    return label;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    refresh();
}

void Label::setFontSize(int size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    refresh();
}

void Label::setDimensions(Size dimensions) {
    dimensions_ = dimensions;
    refresh();
}

void Label::setHorizontalAlignment(TextHAlign align) {
    hAlign_ = align;
    refresh();
}

void Label::setVerticalAlignment(TextVAlign align) {
    vAlign_ = align;
    refresh();
}

// Font size and wrap width scale together, so lines break at nearly the same places: size 20 and
// width 100 at density 1.5 become 30 and 150. Vertical alignment is left out because only draw()
// applies it.
TextKey Label::keyAt(float density) const {
    const int size = static_cast<int>(std::lround(static_cast<float>(fontSize_) * density));
    const int wrap = static_cast<int>(std::lround(dimensions_.width * density));
    return TextKey{text_, size, wrap, hAlign_};
}

void Label::refresh() {
    // Density 1 makes layout pixels equal design units, so the content size does not depend on the
    // screen. An empty text gives a null layout and a text size of zero.
    laidOut_ = TextCache::instance().get(keyAt(1.0f));
    sharp_.reset();
    Size text = textSize();
    Size content{dimensions_.width > 0 ? dimensions_.width : text.width,
                 dimensions_.height > 0 ? dimensions_.height : text.height};
    setContentSize(content);
    changedLook();
}

Size Label::textSize() {
    if (!laidOut_) return {};
    return {static_cast<float>(laidOut_->width), static_cast<float>(laidOut_->height)};
}

const LaidOutText* Label::sharpText(float density) {
    // Within five percent of one pixel per unit the design layout serves, which saves a second
    // layout. Returning that same pointer is how draw() recognises the case.
    if (density <= 1.05f && density >= 0.95f) return laidOut_.get();
    const std::uint64_t generation = GlyphAtlas::instance().generation();
    // A null sharp_ is asked for again at each draw, so a layout that failed is retried.
    if (!sharp_ || sharpDensity_ != density || sharp_->generation != generation) {
        sharp_ = TextCache::instance().get(keyAt(density));
        sharpDensity_ = density;
    }
    return sharp_.get();
}

void Label::draw(Renderer& renderer, const AffineTransform& world) {
    if (!laidOut_) return;
    if (laidOut_->generation != GlyphAtlas::instance().generation()) {
        // The glyph atlas started again: lay the text out on its new pages.
        laidOut_ = TextCache::instance().get(keyAt(1.0f));
        if (!laidOut_) return;
    }
    // On a screen with more (or fewer) pixels per unit the glyphs of that resolution are used
    // and drawn back at the design size.
    float density = renderer.pixelsPerUnit();
    const LaidOutText* shown = sharpText(density);
    if (!shown) {
        // Without a sharp layout the design one is drawn, and its pixels are already design units,
        // hence density 1.
        shown = laidOut_.get();
        density = 1.0f;
    } else if (shown == laidOut_.get()) {
        density = 1.0f;
    }
    // Back to design units: a layout 300 pixels wide at density 1.5 takes 200 units.
    Size text{static_cast<float>(shown->width) / density,
              static_cast<float>(shown->height) / density};
    Size box = contentSize();
    float x = 0;
    // Unwrapped text in a wider box is aligned as a whole; wrapped text is already aligned
    // line by line inside the box width.
    if (text.width < box.width) {
        // A text 120 wide in a box of 200 starts at 40 when centred and at 80 when right-aligned.
        if (hAlign_ == TextHAlign::Center) x = (box.width - text.width) / 2;
        if (hAlign_ == TextHAlign::Right) x = box.width - text.width;
    }
    // With y pointing up, the top position is the box height less the text height; it turns
    // negative when the text is taller, which then overflows downwards.
    float y = box.height - text.height;  // top
    if (vAlign_ == TextVAlign::Center) y = (box.height - text.height) / 2;
    if (vAlign_ == TextVAlign::Bottom) y = 0;
    const AffineTransform at = world * AffineTransform::translation(x, y);
    if (outlineColor_) {
        // The glyphs once more in the outline colour at eight offsets around their place.
        const float w = outlineWidth_;
        const Color4B outline(*outlineColor_, displayedOpacity());
        // The offsets are in design units, so the outline keeps its width at every density. These
        // copies go first, leaving the text itself on top.
        for (const Vec2 offset : {Vec2{-w, 0}, Vec2{w, 0}, Vec2{0, -w}, Vec2{0, w}, Vec2{-w, -w},
                                  Vec2{w, -w}, Vec2{-w, w}, Vec2{w, w}}) {
            shown->draw(renderer, at * AffineTransform::translation(offset.x, offset.y),
                        1.0f / density, outline);
        }
    }
    shown->draw(renderer, at, 1.0f / density, Color4B(displayedColor(), displayedOpacity()));
}

void Label::setOutline(Color3B color, float width) {
    outlineColor_ = color;
    outlineWidth_ = width;
    markDrawChanged();
}

void Label::clearOutline() {
    outlineColor_.reset();
    markDrawChanged();
}

}  // namespace engine
