/*
 * Moves an inner panel behind a clipped view by touch, animation or inertia. Offsets run from
 * minOffset() up to 0, and movement ends in setInnerPosition, which clamps and sends the events.
 * Touches pass through route, which calls the press, move and release steps and shares the touch
 * with an outer scroll view. One scheduled update drives both animation and inertia, and removes
 * itself when neither is active.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"

namespace engine::ui {

ScrollView::ScrollView() : inner_(Panel::create()) {
    Node::setTouchEnabled(true);
    setClippingEnabled(true);
    addChild(inner_, 0);
}

ScrollView::Ptr ScrollView::create(Size viewSize, ScrollDirection direction) {
    auto view = make<ScrollView>();
    view->direction_ = direction;
    view->setContentSize(viewSize);
    return view;
}

void ScrollView::setContentSize(Size size) {
    Panel::setContentSize(size);
    // Runs the size rule again, so the inner container is never smaller than the resized view.
    if (inner_) setInnerContainerSize(inner_->contentSize());
}

void ScrollView::setInnerContainerSize(Size size) {
    Size view = contentSize();
    Size old = inner_->contentSize();
    Size grown{std::max(size.width, view.width), std::max(size.height, view.height)};
    // Keep the top-left corner of the content where it was on screen (the top at first).
    Vec2 pos = inner_->position();
    // y grows upwards, so the top edge is y + height. In a 100-high view, content 300 high at y =
    // -200 has its top at 100; grown to 400 it moves to y = -300 and the top stays at 100. An
    // inner container without height starts with its top at the view's top.
    float top = (old.height > 0) ? pos.y + old.height : view.height;
    inner_->setContentSize(grown);
    inner_->setPosition(clampOffset({pos.x, top - grown.height}));
    onInnerMoved();
}

// A view 100 high over content 300 high gives -200. The limit is never above 0, which std::clamp
// in clampOffset needs for a valid range.
Vec2 ScrollView::minOffset() const {
    Size view = contentSize(), inner = inner_->contentSize();
    return {std::min(0.0f, view.width - inner.width), std::min(0.0f, view.height - inner.height)};
}

Vec2 ScrollView::clampOffset(Vec2 offset) const {
    Vec2 lo = minOffset();
    return {std::clamp(offset.x, lo.x, 0.0f), std::clamp(offset.y, lo.y, 0.0f)};
}

// Sends no event when the clamped position equals the present one. Otherwise Scrolling comes
// first, then any edge reached. The exact comparisons with the limits work because clamping
// returns the limit itself.
void ScrollView::setInnerPosition(Vec2 position) {
    Vec2 before = inner_->position();
    Vec2 after = clampOffset(position);
    if (after == before) return;
    inner_->setPosition(after);
    onInnerMoved();
    notify(ScrollEventType::Scrolling);
    // Reaching an edge is reported once, when the content arrives there.
    Vec2 lo = minOffset();
    // An axis whose content fits the view has a limit of 0 and reports no edges.
    bool vertical = direction_ != ScrollDirection::Horizontal && lo.y < 0;
    bool horizontal = direction_ != ScrollDirection::Vertical && lo.x < 0;
    if (vertical && after.y == lo.y && before.y != lo.y) notify(ScrollEventType::ScrolledToTop);
    if (vertical && after.y == 0 && before.y != 0) notify(ScrollEventType::ScrolledToBottom);
    if (horizontal && after.x == 0 && before.x != 0) notify(ScrollEventType::ScrolledToLeft);
    if (horizontal && after.x == lo.x && before.x != lo.x) notify(ScrollEventType::ScrolledToRight);
}

void ScrollView::moveInner(Vec2 delta) {
    if (direction_ == ScrollDirection::Vertical) delta.x = 0;
    if (direction_ == ScrollDirection::Horizontal) delta.y = 0;
    setInnerPosition(inner_->position() + delta);
}

void ScrollView::notify(ScrollEventType type) {
    if (eventCallback_) eventCallback_(*this, type);
}

void ScrollView::scrollToTop(float time) {
    scrollToPercentVertical(0, time);
}
void ScrollView::scrollToBottom(float time) {
    scrollToPercentVertical(100, time);
}
void ScrollView::scrollToLeft(float time) {
    scrollToPercentHorizontal(0, time);
}
void ScrollView::scrollToRight(float time) {
    scrollToPercentHorizontal(100, time);
}

void ScrollView::scrollToPercentVertical(float percent, float time) {
    float p = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    // The percentage runs down from the top while y rises towards 0 at the bottom: with a limit of
    // -200, 25 percent gives y = -150. percentVertical() turns this round.
    Vec2 target{inner_->position().x, minOffset().y * (1.0f - p)};
    startAutoScroll(target, time);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time) {
    float p = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    Vec2 target{minOffset().x * p, inner_->position().y};
    startAutoScroll(target, time);
}

float ScrollView::percentVertical() const {
    float lo = minOffset().y;
    // Content that fits has no range to divide by and counts as 0 percent.
    return lo == 0 ? 0.0f : (1.0f - inner_->position().y / lo) * 100.0f;
}

float ScrollView::percentHorizontal() const {
    float lo = minOffset().x;
    return lo == 0 ? 0.0f : inner_->position().x / lo * 100.0f;
}

// Ends any running animation or inertia first, so two motions never compete. With no time the move
// is made at once and still sends its events.
void ScrollView::startAutoScroll(Vec2 target, float time) {
    stopMotion();
    target = clampOffset(target);
    if (time <= 0) {
        setInnerPosition(target);
        return;
    }
    autoScrolling_ = true;
    autoStart_ = inner_->position();
    autoTarget_ = target;
    autoElapsed_ = 0;
    autoDuration_ = time;
    ensureUpdate();
}

// Leaves the scheduled update in place; its next run finds nothing active and removes it, unless a
// new motion has started and uses it again.
void ScrollView::stopMotion() {
    autoScrolling_ = false;
    inertiaActive_ = false;
    velocity_ = {};
}

void ScrollView::ensureUpdate() {
    if (updating_) return;
    updating_ = true;
    scheduleUpdate([this](double dt) { update(dt); }, 0, "ScrollView.motion");
}

void ScrollView::update(double dt) {
    if (autoScrolling_) {
        autoElapsed_ += dt;
        float t = static_cast<float>(std::min(1.0, autoElapsed_ / autoDuration_));
        // Fast at first, slow at the end: half the time covers 0.75 of the way.
        float eased = 1.0f - (1.0f - t) * (1.0f - t);  // ease out
        setInnerPosition(autoStart_ + (autoTarget_ - autoStart_) * eased);
        if (t >= 1.0f) autoScrolling_ = false;
    } else if (inertiaActive_) {
        Vec2 before = inner_->position();
        moveInner(velocity_ * static_cast<float>(dt));
        // Using the real time step makes the speed decay alike at any frame rate. From 600 units
        // per second it takes about 1.6 seconds to fall below 5.
        velocity_ *= static_cast<float>(std::exp(-dt / kInertiaTimeConstant));
        // Stops when slow, or when the content has reached its edge.
        if (velocity_.length() < 5.0f || inner_->position() == before) inertiaActive_ = false;
    }
    if (!autoScrolling_ && !inertiaActive_) {
        updating_ = false;
        unscheduleUpdate("ScrollView.motion");
    }
}

// Takes the oldest sample no more than 0.1 seconds before the last one. With x = 0, 30 and 70 at
// times 0, 0.07 and 0.15, the first is too old and the result is 40 / 0.08 = 500. Too few samples
// or no time between them gives zero.
Vec2 ScrollView::releaseVelocity() const {
    if (samples_.size() < 2) return {};
    const Sample& last = samples_.back();
    // The speed over the last tenth of a second of the drag.
    const Sample* first = &samples_.front();
    for (const auto& s : samples_)
        if (last.time - s.time <= 0.1) {
            first = &s;
            break;
        }
    double span = last.time - first->time;
    if (span <= 0) return {};
    return (last.location - first->location) / static_cast<float>(span);
}

void ScrollView::handlePress(const Touch& touch) {
    // A press catches content that is still moving.
    stopMotion();
    tracking_ = true;
    dragging_ = false;
    pressLocation_ = touch.location;
    samples_.clear();
    samples_.push_back({Director::instance().time(), touch.location});
}

void ScrollView::handleMove(const Touch& touch, Widget* sender) {
    if (!tracking_) return;
    Vec2 travel = touch.location - pressLocation_;
    if (!dragging_) {
        float along = direction_ == ScrollDirection::Vertical     ? std::fabs(travel.y)
                      : direction_ == ScrollDirection::Horizontal ? std::fabs(travel.x)
                                                                  : travel.length();
        // Only travel along the scroll direction counts, so a sideways swipe does not start a
        // vertical drag.
        if (along < kDragThreshold) return;
        dragging_ = true;
        // The widget under the finger loses its press, so the drag does not also end as a click on
        // it.
        if (sender && sender != this) sender->cancelPress();
    }
    // Only the latest step is applied, so content does not jump by the distance travelled before
    // the drag began.
    Vec2 delta = touch.location - touch.previousLocation;
    moveInner(delta);
    samples_.push_back({Director::instance().time(), touch.location});
    if (samples_.size() > 32) samples_.erase(samples_.begin());
}

void ScrollView::handleRelease(const Touch&) {
    bool wasDragging = dragging_;
    tracking_ = false;
    dragging_ = false;
    if (!wasDragging || !inertia_) return;
    velocity_ = releaseVelocity();
    if (direction_ == ScrollDirection::Vertical) velocity_.x = 0;
    if (direction_ == ScrollDirection::Horizontal) velocity_.y = 0;
    if (velocity_.length() >= 5.0f) {
        inertiaActive_ = true;
        ensureUpdate();
    }
}

// This view handles each move before the outer one, so it wins when both would start dragging on
// the same step. The handlers are virtual, which lets a subclass add to them.
void ScrollView::route(TouchEventType type, Widget& sender, const Touch& touch) {
    ScrollView* outer = scrollingAncestor();
    switch (type) {
        case TouchEventType::Began:
            handlePress(touch);
            pressSender_.reset();
            if (&sender != this) pressSender_ = sender.weak_from_this();
            sharing_ = outer != nullptr;
            if (sharing_) outer->interceptTouch(TouchEventType::Began, *this, touch);
            break;
        case TouchEventType::Moved: {
            bool wasDragging = dragging_;
            handleMove(touch, &sender);
            if (!sharing_ || !outer) break;
            if (!wasDragging && dragging_) {
                // This view took the drag: the outer one lets go of the touch.
                sharing_ = false;
                outer->interceptTouch(TouchEventType::Canceled, *this, touch);
            } else {
                outer->interceptTouch(TouchEventType::Moved, *this, touch);
            }
            break;
        }
        case TouchEventType::Ended:
        case TouchEventType::Canceled:
            handleRelease(touch);
            if (sharing_ && outer) outer->interceptTouch(type, *this, touch);
            sharing_ = false;
            pressSender_.reset();
            break;
    }
}

void ScrollView::cancelPress() {
    // The outer view drags now; keep passing the touch on, but do not follow it.
    tracking_ = false;
    dragging_ = false;
    // Passes the cancellation down to the widget that was pressed. sharing_ stays set, so route
    // goes on sending moves to the outer view.
    if (auto sender = pressSender_.lock()) static_cast<Widget*>(sender.get())->cancelPress();
    pressSender_.reset();
    Widget::cancelPress();
}

// An inner scroll view calls this with itself as the sender, so this view runs the same steps as
// for its own touch.
void ScrollView::interceptTouch(TouchEventType type, Widget& sender, const Touch& touch) {
    route(type, sender, touch);
}

bool ScrollView::onTouchBegan(const Touch& touch) {
    if (!isEnabled() || !isTouchEnabled() || !isVisibleInTree() || !hitTest(touch.location))
        return false;
    route(TouchEventType::Began, *this, touch);
    return true;
}

void ScrollView::onTouchMoved(const Touch& touch) {
    route(TouchEventType::Moved, *this, touch);
}
void ScrollView::onTouchEnded(const Touch& touch) {
    route(TouchEventType::Ended, *this, touch);
}
void ScrollView::onTouchCancelled(const Touch& touch) {
    route(TouchEventType::Canceled, *this, touch);
}

}  // namespace engine::ui
