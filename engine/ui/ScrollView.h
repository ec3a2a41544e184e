#pragma once
// A clipped view onto a larger inner container that the player drags. Add content to
// innerContainer(). Offsets stay within the content (no overscroll). Releasing a drag keeps
// the content moving with the release speed, slowing down (inertia), driven by the
// director's clock.
//
// Percentages: vertical 0 is the top of the content, 100 the bottom; horizontal 0 is the
// left edge, 100 the right edge.
#include <functional>
#include <vector>

#include "engine/ui/Panel.h"

namespace engine::ui {

enum class ScrollDirection { Vertical, Horizontal, Both };
enum class ScrollEventType {
    Scrolling,
    ScrolledToTop,
    ScrolledToBottom,
    ScrolledToLeft,
    ScrolledToRight
};

class ScrollView : public Panel {
public:
    using Ptr = std::shared_ptr<ScrollView>;
    using EventCallback = std::function<void(ScrollView& sender, ScrollEventType type)>;
    // A touch that travels this far (design units) becomes a drag.
    static constexpr float kDragThreshold = 10.0f;
    // Inertia: the speed decays with this time constant (seconds).
    static constexpr float kInertiaTimeConstant = 0.325f;

    ScrollView();
    static Ptr create(Size viewSize = {}, ScrollDirection direction = ScrollDirection::Vertical);

    Panel* innerContainer() const { return inner_.get(); }
    // Grows to at least the view's size; keeps the content's top-left edge in place.
    void setInnerContainerSize(Size size);
    Size innerContainerSize() const { return inner_->contentSize(); }
    void setContentSize(Size size) override;
    void setDirection(ScrollDirection direction) { direction_ = direction; }
    ScrollDirection direction() const { return direction_; }
    void setInertiaScrollEnabled(bool enabled) { inertia_ = enabled; }

    // Where the inner container lies: (0, 0) shows its bottom-left corner.
    Vec2 innerPosition() const { return inner_->position(); }
    void setInnerPosition(Vec2 position);  // clamped

    // With a time above 0 the move is animated over that time.
    void scrollToTop(float time = 0);
    void scrollToBottom(float time = 0);
    void scrollToLeft(float time = 0);
    void scrollToRight(float time = 0);
    void scrollToPercentVertical(float percent, float time = 0);
    void scrollToPercentHorizontal(float percent, float time = 0);
    void jumpToTop() { scrollToTop(0); }
    void jumpToBottom() { scrollToBottom(0); }
    void jumpToPercentVertical(float percent) { scrollToPercentVertical(percent, 0); }
    void jumpToPercentHorizontal(float percent) { scrollToPercentHorizontal(percent, 0); }
    float percentVertical() const;
    float percentHorizontal() const;
    bool isScrolling() const { return dragging_ || autoScrolling_ || inertiaActive_; }
    bool isDragging() const { return dragging_; }

    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    void interceptTouch(TouchEventType type, Widget& sender, const Touch& touch) override;
    // An outer scroll view took the touch over: stop following it.
    void cancelPress() override;

protected:
    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;

    // Drag steps, also used by subclasses (page view).
    virtual void handlePress(const Touch& touch);
    virtual void handleMove(const Touch& touch, Widget* sender);
    virtual void handleRelease(const Touch& touch);
    // Offsets the content may take.
    Vec2 minOffset() const;
    Vec2 maxOffset() const { return {0, 0}; }
    Vec2 clampOffset(Vec2 offset) const;
    void moveInner(Vec2 delta);
    // Animates the inner container to an offset over `time` seconds (0: at once).
    void startAutoScroll(Vec2 target, float time);
    void stopMotion();
    Vec2 releaseVelocity() const;
    void notify(ScrollEventType type);
    // The inner container moved or changed its size.
    virtual void onInnerMoved() {}

private:
    // Follows a touch (claimed by this view or by a descendant, `sender`) and shares it with
    // the scroll view around this one until either starts dragging.
    void route(TouchEventType type, Widget& sender, const Touch& touch);
    void ensureUpdate();
    void update(double dt);

    Panel::Ptr inner_;
    ScrollDirection direction_ = ScrollDirection::Vertical;
    bool inertia_ = true;
    bool tracking_ = false;
    bool sharing_ = false;             // the outer scroll view hears this touch too
    std::weak_ptr<Node> pressSender_;  // the descendant whose press a drag cancels
    bool dragging_ = false;
    Vec2 pressLocation_;
    struct Sample {
        double time;
        Vec2 location;
    };
    std::vector<Sample> samples_;
    bool autoScrolling_ = false;
    Vec2 autoStart_, autoTarget_;
    double autoElapsed_ = 0, autoDuration_ = 0;
    bool inertiaActive_ = false;
    Vec2 velocity_;
    bool updating_ = false;
    EventCallback eventCallback_;
};

}  // namespace engine::ui
