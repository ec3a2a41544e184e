/*
 * Draws a toggle from a background sprite and a cross sprite laid over it. Both setSelected and a
 * click change selected_ and then call refresh, which derives visibility and tint from the current
 * state; only the click path invokes the callback.
 */
#include "engine/ui/CheckBox.h"

#include "engine/ui/Button.h"

namespace engine::ui {

CheckBox::CheckBox() : background_(Sprite::create()), cross_(Sprite::create()) {
    Node::setTouchEnabled(true);
    for (auto* s : {&background_, &cross_}) {
        (*s)->setAnchorPoint({0.5f, 0.5f});
        addChild(*s, -1);
    }
    refresh();
}

CheckBox::Ptr CheckBox::create(const std::string& background, const std::string& cross) {
    auto box = make<CheckBox>();
    box->loadTextures(background, cross);
    return box;
}

void CheckBox::loadTextures(const std::string& background, const std::string& cross) {
    background_->setSpriteFrame(background);
    cross_->setSpriteFrame(cross);
    Size size = background_->contentSize();
    // The background alone sets the size; the cross is centred on it at its own size.
    setContentSize(size);
    background_->setPosition(size.width / 2, size.height / 2);
    cross_->setPosition(size.width / 2, size.height / 2);
    refresh();
}

void CheckBox::setSelected(bool selected) {
    selected_ = selected;
    refresh();
}

void CheckBox::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    refresh();
}

void CheckBox::refresh() {
    cross_->setVisible(selected_);
    Color3B c = isEnabled() ? Color3B::white() : Button::kDisabledColor;
    background_->setColor(c);
    cross_->setColor(c);
}

void CheckBox::onTouchEnded(const Touch& touch) {
    // Decided before the callback and the base handler run, as either may alter the state it
    // depends on.
    bool click = isHighlighted() && isEnabled() && hitTest(touch.location);
    // Keeps the box alive if the callback drops the last outside reference, since the base handler
    // still runs on it afterwards.
    auto self = shared_from_this();
    if (click) {
        // Toggled before the callback, so isSelected() there agrees with the reported event.
        setSelected(!selected_);
        if (eventCallback_)
            eventCallback_(*this,
                           selected_ ? CheckBoxEventType::Selected : CheckBoxEventType::Unselected);
    }
    Widget::onTouchEnded(touch);
}

}  // namespace engine::ui
