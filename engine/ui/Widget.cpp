/*
 * Turns touches from the director's dispatcher into presses, cancels and clicks. A widget
 * registers its handler on entering the stage and removes it on leaving. pressing_ says whether a
 * click is still possible, and highlighted_ is set and cleared with it to drive the look. At each
 * step of a claimed touch the nearest scroll view above hears it before the widget's touch
 * listeners do, and cancelPress() lets it end the press.
 */
#include "engine/ui/Widget.h"

#include "engine/Director.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"

namespace engine::ui {

Widget::Widget() {
    Node::setTouchEnabled(false);
}

Widget::~Widget() {
    // The handler's lambdas capture this, so they must not outlive the widget.
    unregisterHandler();
}

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && pressing_) cancelPress();
}

void Widget::setTouchPriority(int priority) {
    touchPriority_ = priority;
    // Off the stage there is no handler; the stored priority is then used when registerHandler()
    // runs.
    if (handler_) Director::instance().touchDispatcher().setPriority(handler_, priority);
}

void Widget::onEnter() {
    Node::onEnter();
    registerHandler();
}

void Widget::onExit() {
    unregisterHandler();
    // A press cut short by leaving the stage resets the look but fires no Canceled event.
    if (pressing_ || highlighted_) {
        pressing_ = false;
        setHighlighted(false);
    }
    Node::onExit();
}

void Widget::registerHandler() {
    // A handler ID of 0 means not registered, which keeps a widget to one handler at a time.
    if (handler_) return;
    TouchHandler h;
    h.began = [this](const Touch& t) { return onTouchBegan(t); };
    h.moved = [this](const Touch& t) { onTouchMoved(t); };
    h.ended = [this](const Touch& t) { onTouchEnded(t); };
    h.cancelled = [this](const Touch& t) { onTouchCancelled(t); };
    handler_ = Director::instance().touchDispatcher().addTargetedHandler(this, std::move(h),
                                                                         touchPriority_, true);
}

void Widget::unregisterHandler() {
    if (!handler_) return;
    Director::instance().touchDispatcher().removeHandler(handler_);
    handler_ = 0;
}

bool Widget::hitTest(Vec2 worldPoint) const {
    Vec2 local = convertToNodeSpace(worldPoint);
    Size s = contentSize();
    // Points exactly on an edge count as inside. The rectangle is tested in local coordinates, the
    // clipping panels in world ones.
    if (local.x < 0 || local.y < 0 || local.x > s.width || local.y > s.height) return false;
    for (Node* n = parent(); n; n = n->parent()) {
        auto* panel = dynamic_cast<Panel*>(n);
        if (panel && panel->isClippingEnabled() && !panel->clipsPointIn(worldPoint)) return false;
    }
    return true;
}

ScrollView* Widget::scrollingAncestor() const {
    for (Node* n = parent(); n; n = n->parent())
        if (auto* s = dynamic_cast<ScrollView*>(n)) return s;
    return nullptr;
}

void Widget::fire(TouchEventType type) {
    if (touchCallback_) touchCallback_(*this, type);
    // On a click the touch listener hears Ended first, then the click listener runs.
    if (type == TouchEventType::Ended && clickCallback_) clickCallback_(*this);
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    onPressStateChanged();
}

bool Widget::onTouchBegan(const Touch& touch) {
    if (!enabled_ || !isTouchEnabled() || !isVisibleInTree() || !hitTest(touch.location))
        return false;
    pressing_ = true;
    setHighlighted(true);
    if (auto* s = scrollingAncestor()) s->interceptTouch(TouchEventType::Began, *this, touch);
    fire(TouchEventType::Began);
    return true;
}

void Widget::onTouchMoved(const Touch& touch) {
    if (auto* s = scrollingAncestor()) s->interceptTouch(TouchEventType::Moved, *this, touch);
    // The scroll view may just have cancelled the press. After a cancel, further moves still reach
    // the scroll view but no longer this widget's listeners.
    if (!pressing_) return;
    if (!hitTest(touch.location)) {
        cancelPress();
        return;
    }
    fire(TouchEventType::Moved);
}

void Widget::onTouchEnded(const Touch& touch) {
    // Keep this widget alive through its own callbacks (a click may remove it).
    auto self = shared_from_this();
    if (auto* s = scrollingAncestor()) s->interceptTouch(TouchEventType::Ended, *this, touch);
    if (!pressing_) return;
    // Cleared before any listener runs, so a cancelPress() or setEnabled(false) from inside one
    // cannot fire a second closing event.
    pressing_ = false;
    setHighlighted(false);
    if (enabled_ && hitTest(touch.location))
        fire(TouchEventType::Ended);
    else
        fire(TouchEventType::Canceled);
}

void Widget::onTouchCancelled(const Touch& touch) {
    auto self = shared_from_this();
    if (auto* s = scrollingAncestor()) s->interceptTouch(TouchEventType::Canceled, *this, touch);
    if (pressing_) cancelPress();
}

void Widget::cancelPress() {
    // Makes repeated calls harmless: one press yields at most one Canceled.
    if (!pressing_) return;
    pressing_ = false;
    setHighlighted(false);
    fire(TouchEventType::Canceled);
}

void Widget::interceptTouch(TouchEventType, Widget&, const Touch&) {}

}  // namespace engine::ui
