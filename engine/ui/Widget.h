#pragma once
// The base of the widget set.
//
// Touches: a touch-enabled widget on the stage takes touches through the director's touch
// dispatcher at its touch priority (kDefaultTouchPriority unless set) and swallows those it
// claims. It claims a touch that begins inside its content rectangle (and inside every
// clipping ancestor), when it is enabled, touch-enabled and visible with all its ancestors.
// The press is "highlighted" while the touch stays inside; moving off the widget cancels the
// press for good, and only a release over the widget of a press never cancelled is a click.
// Plain widgets (images, labels, panels) start untouchable; controls start touchable.
//
// A widget inside a scroll view hands its touch moves to the scroll view first: once the
// touch has travelled far enough to be a drag, the scroll view takes over and the widget's
// press is cancelled. Scroll views inside scroll views (a list on a page of a page view) pass
// the touch on outwards until one of them starts dragging along its own direction; that one
// keeps the touch.
#include <functional>
#include <memory>

#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

namespace engine::ui {

class ScrollView;

enum class TouchEventType { Began, Moved, Ended, Canceled };

class Widget : public Node {
public:
    using Ptr = std::shared_ptr<Widget>;
    using TouchCallback = std::function<void(Widget& sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Widget& sender)>;

    Widget();
    ~Widget() override;
    static Ptr create() { return make<Widget>(); }

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // A disabled widget takes no touches; controls also change their look.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isHighlighted() const { return highlighted_; }

    void setTouchPriority(int priority);
    int touchPriority() const { return touchPriority_; }

    // Whether a world point lies on the widget (its content rectangle, inside every clipping
    // ancestor).
    virtual bool hitTest(Vec2 worldPoint) const;

    void onEnter() override;
    void onExit() override;

    // Ends the current press without a click (a scroll view took the touch over).
    virtual void cancelPress();
    // A scroll view hears the touches its descendants claimed.
    virtual void interceptTouch(TouchEventType type, Widget& sender, const Touch& touch);

protected:
    // Touch steps; subclasses extend them and call the base.
    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    virtual void onTouchEnded(const Touch& touch);
    virtual void onTouchCancelled(const Touch& touch);
    // The look of a press; controls override it.
    virtual void onPressStateChanged() {}
    void fire(TouchEventType type);
    ScrollView* scrollingAncestor() const;

private:
    void setHighlighted(bool highlighted);
    void registerHandler();
    void unregisterHandler();

    bool enabled_ = true;
    bool highlighted_ = false;
    bool pressing_ = false;  // a press that may still become a click
    int touchPriority_ = kDefaultTouchPriority;
    TouchDispatcher::HandlerId handler_ = 0;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;

    friend class ScrollView;
};

}  // namespace engine::ui
