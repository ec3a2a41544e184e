/*
 * Adds a stretched background image to a single-line text field. Setting the image or the size
 * ends in layoutBackground, so the two can come in either order.
 */
#include "engine/ui/EditBox.h"

namespace engine::ui {

EditBox::EditBox() : background_(Sprite::create()) {
    setOneLine(true);
    setTextPadding(kPadding);
    // Anchored at its corner, the image grows from there when scaled, so a resize needs no
    // repositioning.
    background_->setAnchorPoint({0, 0});
    addChild(background_, -2);
}

EditBox::Ptr EditBox::create(Size size, const std::string& backgroundImage, int fontSize) {
    auto box = make<EditBox>();
    box->setFontSize(fontSize);
    box->setContentSize(size);
    if (!backgroundImage.empty()) box->setBackgroundImage(backgroundImage);
    return box;
}

void EditBox::setBackgroundImage(const std::string& imageName) {
    background_->setSpriteFrame(imageName);
    layoutBackground();
}

void EditBox::setContentSize(Size size) {
    TextField::setContentSize(size);
    layoutBackground();
}

void EditBox::layoutBackground() {
    if (!background_) return;
    Size own = contentSize(), image = background_->contentSize();
    // A 300 wide box with a 100 wide image gives a scale of 3; an image without size keeps 1
    // instead of dividing by zero.
    background_->setScale(image.width > 0 ? own.width / image.width : 1.0f,
                          image.height > 0 ? own.height / image.height : 1.0f);
}

}  // namespace engine::ui
