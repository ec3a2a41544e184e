/*
 * Draws a string by cutting one fixed-size cell per byte out of a glyph sheet. create() loads the
 * sheet and sets the cell size before the text, because setString() computes the content size from
 * it. draw() finds each cell from the character's distance to the first one.
 */
#include "engine/text/LabelAtlas.h"

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

LabelAtlas::Ptr LabelAtlas::create(const std::string& text, const std::string& imageName,
                                   int glyphWidth, int glyphHeight, char firstChar) {
    auto label = Node::make<LabelAtlas>();
    label->texture_ = TextureCache::instance().load(imageName);
    label->glyphWidth_ = glyphWidth;
    label->glyphHeight_ = glyphHeight;
    label->firstChar_ = firstChar;
    label->setString(text);
    return label;
}

int LabelAtlas::glyphCount() const {
    // Guards the divisions here and in draw(), which stops on a count of zero.
    if (!texture_ || glyphWidth_ <= 0 || glyphHeight_ <= 0) return 0;
    return (texture_->width() / glyphWidth_) * (texture_->height() / glyphHeight_);
}

void LabelAtlas::setString(const std::string& text) {
    if (text != text_) changedLook();
    text_ = text;
    // Set even when the text is unchanged, so that a label created with an empty text still gets
    // its height.
    setContentSize(Size(static_cast<float>(glyphWidth_ * static_cast<int>(text_.size())),
                        static_cast<float>(glyphHeight_)));
}

void LabelAtlas::draw(Renderer& renderer, const AffineTransform& world) {
    int count = glyphCount();
    if (count == 0) return;
    int perRow = texture_->width() / glyphWidth_;
    Color3B c = displayedColor();
    Color4B color(c, displayedOpacity());
    Size glyph(static_cast<float>(glyphWidth_), static_cast<float>(glyphHeight_));
    for (std::size_t i = 0; i < text_.size(); ++i) {
        int index = static_cast<unsigned char>(text_[i]) - static_cast<unsigned char>(firstChar_);
        if (index < 0 || index >= count) continue;
        // Cells run row by row: with 10 per row and 13 x 16 cells, index 12 is column 2 of row 1,
        // at (26, 16).
        Rect cell(static_cast<float>((index % perRow) * glyphWidth_),
                  static_cast<float>((index / perRow) * glyphHeight_), glyph.width, glyph.height);
        // The position follows the byte's place in the string, so a skipped character leaves a gap
        // one cell wide.
        float x = static_cast<float>(static_cast<int>(i) * glyphWidth_);
        renderer.drawTexture(*texture_, cell, world * AffineTransform::translation(x, 0), glyph,
                             color);
    }
}

}  // namespace engine
