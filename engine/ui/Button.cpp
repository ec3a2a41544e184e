/*
 * Draws a button as three stacked sprites, one visible at a time, with a title created on demand.
 * Loading an image or changing the size goes through layout, which centres the children and ends
 * in refreshLook; enabling and pressing go to refreshLook directly. refreshLook asks
 * virtualRenderer which sprite to show, then rescales and tints all three, so the look is always
 * derived from current state.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

Button::Button()
    : normal_(Sprite::create()), pressed_(Sprite::create()), disabled_(Sprite::create()) {
    Node::setTouchEnabled(true);
    for (auto* s : {&normal_, &pressed_, &disabled_}) {
        (*s)->setAnchorPoint({0.5f, 0.5f});
        addChild(*s, -1);
    }
    refreshLook();
}

Button::Ptr Button::create(const std::string& normal, const std::string& pressed,
                           const std::string& disabled) {
    auto b = make<Button>();
    b->loadTextures(normal, pressed, disabled);
    return b;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
    loadTextureNormal(normal);
    loadTexturePressed(pressed);
    loadTextureDisabled(disabled);
}

void Button::loadTextureNormal(const std::string& name) {
    if (!name.empty()) normal_->setSpriteFrame(name);
    // The size follows the normal image until setContentSize is called. The base version is called
    // because the override would clear sizeFromImage_ and stop later images from setting the size.
    if (sizeFromImage_) Widget::setContentSize(normal_->contentSize());
    layout();
}

void Button::loadTexturePressed(const std::string& name) {
    // Stays false when the name is empty or the frame fails to load, and virtualRenderer then
    // falls back to another sprite.
    hasPressed_ = !name.empty() && pressed_->setSpriteFrame(name);
    layout();
}

void Button::loadTextureDisabled(const std::string& name) {
    hasDisabled_ = !name.empty() && disabled_->setSpriteFrame(name);
    layout();
}

void Button::setContentSize(Size size) {
    sizeFromImage_ = false;
    Widget::setContentSize(size);
    layout();
}

void Button::layout() {
    Size own = contentSize();
    for (auto* s : {normal_.get(), pressed_.get(), disabled_.get()}) {
        s->setPosition(own.width / 2, own.height / 2);
    }
    if (title_) title_->setPosition(own.width / 2, own.height / 2);
    refreshLook();
}

Sprite* Button::virtualRenderer() const {
    // Checked before the highlight, so a button disabled in mid-press shows its disabled image.
    if (!isEnabled() && hasDisabled_) return disabled_.get();
    if (isHighlighted() && hasPressed_) return pressed_.get();
    return normal_.get();
}

void Button::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    // Must follow the base call, since refreshLook reads isEnabled().
    refreshLook();
}

void Button::onPressStateChanged() {
    refreshLook();
}

void Button::refreshLook() {
    Sprite* shown = virtualRenderer();
    Size own = contentSize();
    float zoom = (zoomOnPress_ && isHighlighted()) ? kPressedZoom : 1.0f;
    for (auto* s : {normal_.get(), pressed_.get(), disabled_.get()}) {
        s->setVisible(s == shown);
        Size image = s->contentSize();
        // Stretches the image to the button: 200 over a 100 wide image gives 2, or 2.2 while
        // zoomed. An image without size keeps 1, which avoids dividing by zero.
        float sx = image.width > 0 ? own.width / image.width : 1.0f;
        float sy = image.height > 0 ? own.height / image.height : 1.0f;
        s->setScale(sx * zoom, sy * zoom);
        s->setColor(isEnabled() ? Color3B::white() : kDisabledColor);
    }
    // The title takes only the zoom, not the stretch, so its letters keep their proportions.
    if (title_) title_->setScale(zoom);
}

Label& Button::title() {
    if (!title_) {
        title_ = Label::create("", 24);
        title_->setAnchorPoint({0.5f, 0.5f});
        addChild(title_, 0);
        // Centres the new label and gives it the current zoom, as earlier layouts ran without it.
        layout();
    }
    return *title_;
}

void Button::setTitleText(const std::string& text) {
    title().setString(text);
}
void Button::setTitleFontSize(int size) {
    title().setFontSize(size);
}
void Button::setTitleColor(Color3B color) {
    title().setColor(color);
}

}  // namespace engine::ui
