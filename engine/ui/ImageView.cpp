/*
 * Shows one image in a child sprite stretched to the widget's size. Loading or clearing an image
 * resets the widget's size, while setContentSize overrides it until the next successful load or
 * clear; each path ends in layoutSprite.
 */
#include "engine/ui/ImageView.h"

namespace engine::ui {

ImageView::ImageView() : sprite_(Sprite::create()) {
    sprite_->setAnchorPoint({0.5f, 0.5f});
    addChild(sprite_, -1);
}

ImageView::Ptr ImageView::create(const std::string& imageName) {
    auto image = make<ImageView>();
    if (!imageName.empty()) image->loadTexture(imageName);
    return image;
}

bool ImageView::loadTexture(const std::string& imageName) {
    imageName_ = imageName;
    // On failure the size and layout stay as they were, though imageName_ already holds the
    // requested name.
    if (!sprite_->setSpriteFrame(imageName)) return false;
    Widget::setContentSize(sprite_->contentSize());
    layoutSprite();
    return true;
}

void ImageView::clearTexture() {
    imageName_.clear();
    sprite_->setSpriteFrame(SpriteFrame{});
    Widget::setContentSize({});
    layoutSprite();
}

void ImageView::setContentSize(Size size) {
    Widget::setContentSize(size);
    layoutSprite();
}

void ImageView::layoutSprite() {
    Size own = contentSize(), image = sprite_->contentSize();
    sprite_->setPosition(own.width / 2, own.height / 2);
    // An image 50 wide in a widget 100 wide is scaled by 2. After clearTexture both sizes are
    // meant to be empty, and the guard avoids 0 / 0.
    sprite_->setScale(image.width > 0 ? own.width / image.width : 1.0f,
                      image.height > 0 ? own.height / image.height : 1.0f);
}

void ImageView::setFlippedX(bool flipped) {
    Widget::setFlippedX(flipped);
    sprite_->setFlippedX(flipped);
}

void ImageView::setFlippedY(bool flipped) {
    Widget::setFlippedY(flipped);
    sprite_->setFlippedY(flipped);
}

}  // namespace engine::ui
