#include "engine/text/Label.h"

#include <cmath>

#include "engine/render/Renderer.h"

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

void Label::refresh() {
    int wrap = static_cast<int>(dimensions_.width);
    texture_ = TextCache::instance().get(TextKey{text_, fontSize_, wrap, hAlign_});
    Size text = textSize();
    Size content{dimensions_.width > 0 ? dimensions_.width : text.width,
                 dimensions_.height > 0 ? dimensions_.height : text.height};
    setContentSize(content);
}

Size Label::textSize() {
    if (!texture_) return {};
    return {static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
}

void Label::draw(Renderer& renderer, const AffineTransform& world) {
    if (!texture_) return;
    // On a screen with more (or fewer) pixels per unit the text is rendered at the screen's
    // resolution, so that it stays sharp, and drawn back at the design size.
    std::shared_ptr<Texture> texture = texture_;
    float density = renderer.pixelsPerUnit();
    if (density > 1.05f || density < 0.95f) {
        int size = static_cast<int>(std::lround(static_cast<float>(fontSize_) * density));
        int wrap = static_cast<int>(std::lround(dimensions_.width * density));
        if (auto sharp = TextCache::instance().get(TextKey{text_, size, wrap, hAlign_}))
            texture = sharp;
        else
            density = 1.0f;
    } else {
        density = 1.0f;
    }
    Size text{static_cast<float>(texture->width()) / density,
              static_cast<float>(texture->height()) / density};
    Size box = contentSize();
    float x = 0;
    // Unwrapped text in a wider box is aligned as a whole; wrapped text is already aligned
    // line by line inside the box width.
    if (text.width < box.width) {
        if (hAlign_ == TextHAlign::Center) x = (box.width - text.width) / 2;
        if (hAlign_ == TextHAlign::Right) x = box.width - text.width;
    }
    float y = box.height - text.height;  // top
    if (vAlign_ == TextVAlign::Center) y = (box.height - text.height) / 2;
    if (vAlign_ == TextVAlign::Bottom) y = 0;
    Color3B c = displayedColor();
    renderer.drawTexture(
        *texture,
        Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
        world * AffineTransform::translation(x, y), text, Color4B(c, displayedOpacity()));
}

}  // namespace engine
