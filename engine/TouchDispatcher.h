#pragma once
// Targeted touch dispatch. Touches arrive in design-surface coordinates (the window backend
// converts); tests inject them directly with touchBegan/touchMoved/touchEnded/touchCancelled.
//
// Each handler is bound to a node. On "began" the handlers are asked in order:
//   - lower priority value first (kMenuTouchPriority for menus, popups and dialog boxes, ahead
//     of the screens' widgets at kDefaultTouchPriority);
//   - among equal priorities, the node drawn in front (later in drawing order) first;
//   - a handler whose node is not running, not visible (itself or an ancestor) or not
//     touch-enabled is skipped.
// A handler claims the touch by returning true from began; it then gets that touch's moved,
// ended or cancelled calls. A claiming handler that swallows stops the search, so handlers
// behind it never see the touch. Adding or removing handlers during dispatch is safe: a handler
// added during a dispatch is first asked at the next "began"; a removed one is never called
// again.

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Node;

constexpr int kMenuTouchPriority = -128;
constexpr int kDefaultTouchPriority = 0;

struct Touch {
    int id = 0;
    Vec2 location;          // now
    Vec2 previousLocation;  // at the previous event of this touch
    Vec2 startLocation;     // at "began"
};

struct TouchHandler {
    std::function<bool(const Touch&)> began;
    std::function<void(const Touch&)> moved;
    std::function<void(const Touch&)> ended;
    std::function<void(const Touch&)> cancelled;
};

class TouchDispatcher {
public:
    using HandlerId = std::uint64_t;
    enum class TouchPhase { Began, Moved, Ended, Cancelled };
    // Sees every touch event as it arrives, before the handlers (a session recorder).
    using Observer = std::function<void(TouchPhase phase, int touchId, Vec2 location)>;

    HandlerId addTargetedHandler(Node* node, TouchHandler handler,
                                 int priority = kDefaultTouchPriority, bool swallows = false);
    void removeHandler(HandlerId id);
    void removeHandlersFor(const Node* node);
    void setPriority(HandlerId id, int priority);
    bool hasHandler(HandlerId id) const { return handlers_.contains(id); }
    std::size_t handlerCount() const { return handlers_.size(); }

    void touchBegan(int touchId, Vec2 location);
    void touchMoved(int touchId, Vec2 location);
    void touchEnded(int touchId, Vec2 location);
    void touchCancelled(int touchId, Vec2 location);
    // Cancels every touch in progress (the app went to the background); the observer sees one
    // cancel for each.
    void cancelAllTouches();

    // One observer at most; reset() removes it.
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    void reset();

private:
    struct Entry {
        Node* node = nullptr;
        TouchHandler handler;
        int priority = 0;
        bool swallows = false;
        std::uint64_t order = 0;
    };
    struct ActiveTouch {
        Touch touch;
        std::vector<HandlerId> claimedBy;
    };
    enum class Phase { Moved, Ended, Cancelled };
    void observe(TouchPhase phase, int touchId, Vec2 location) const {
        if (observer_) observer_(phase, touchId, location);
    }

    std::vector<HandlerId> candidatesInOrder() const;
    void deliver(int touchId, Vec2 location, Phase phase);

    HandlerId nextId_ = 1;
    std::map<HandlerId, Entry> handlers_;
    Observer observer_;
    std::unordered_map<int, ActiveTouch> active_;
};

}  // namespace engine
