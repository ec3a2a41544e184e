/*
 * Turns touch events into calls on the handlers that claimed the touch. touchBegan asks the
 * candidates and records the claimants in active_; later events go through deliver(), which
 * updates the stored positions and calls just those handlers. Handlers are held by id and looked
 * up again before each call, because a callback may remove some of them. Ids are not reused, even
 * after reset(), so an old claim cannot reach a newer handler.
 */
#include "engine/TouchDispatcher.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"

namespace engine {

// Returns 0 for a null node, which is no valid id because ids start at 1. The node pointer is kept
// as it is and candidatesInOrder calls through it, so a node's handlers must be removed before it
// is destroyed.
TouchDispatcher::HandlerId TouchDispatcher::addTargetedHandler(Node* node, TouchHandler handler,
                                                               int priority, bool swallows) {
    if (node == nullptr) return 0;
    const HandlerId id = nextId_++;
    handlers_.emplace(id, Entry{node, std::move(handler), priority, swallows, id});
    return id;
}

void TouchDispatcher::removeHandler(HandlerId id) {
    handlers_.erase(id);
}

void TouchDispatcher::removeHandlersFor(const Node* node) {
    std::erase_if(handlers_, [node](const auto& item) { return item.second.node == node; });
}

// The priority is read when a touch begins; touches in progress keep their claimants.
void TouchDispatcher::setPriority(HandlerId id, int priority) {
    const auto it = handlers_.find(id);
    if (it != handlers_.end()) it->second.priority = priority;
}

std::vector<TouchDispatcher::HandlerId> TouchDispatcher::candidatesInOrder() const {
    std::vector<HandlerId> result;
    Scene* scene = Director::instance().runningScene();
    if (scene == nullptr || handlers_.empty()) return result;

    // Drawing order of the visible, running tree: later = in front.
    std::unordered_map<const Node*, std::size_t> drawIndex;
    std::size_t next = 0;
    scene->walkInDrawOrder([&](Node& node, const AffineTransform&) { drawIndex[&node] = next++; },
                           AffineTransform::identity());

    struct Candidate {
        HandlerId id;
        int priority;
        std::size_t drawIndex;
    };
    std::vector<Candidate> candidates;
    for (const auto& [id, entry] : handlers_) {
        const Node* node = entry.node;
        if (!node->isRunning() || !node->isTouchEnabled()) continue;
        const auto drawn = drawIndex.find(node);
        if (drawn == drawIndex.end()) continue;  // hidden, or not in the running scene
        candidates.push_back({id, entry.priority, drawn->second});
    }
    // For example, a handler of priority -128 drawn at index 3 comes before two of priority 0
    // drawn at 9 and 4, and of those the one at 9 comes first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.priority != b.priority) return a.priority < b.priority;
                         if (a.drawIndex != b.drawIndex) return a.drawIndex > b.drawIndex;
                         return a.id > b.id;  // same node: the later handler first
                     });
    result.reserve(candidates.size());
    for (const Candidate& c : candidates)
        result.push_back(c.id);
    return result;
}

void TouchDispatcher::touchBegan(int touchId, Vec2 location) {
    observe(TouchPhase::Began, touchId, location);
    // A new "began" for an id still in progress means its end was lost: cancel it first.
    if (active_.contains(touchId))
        deliver(touchId, active_[touchId].touch.location, Phase::Cancelled);

    ActiveTouch active;
    active.touch.id = touchId;
    active.touch.location = location;
    active.touch.previousLocation = location;
    active.touch.startLocation = location;
    const Touch touch = active.touch;

    for (const HandlerId id : candidatesInOrder()) {
        const auto it = handlers_.find(id);
        if (it == handlers_.end()) continue;  // removed by an earlier handler
        // Earlier handlers may have hidden or removed this node.
        const Node* node = it->second.node;
        if (!node->isRunning() || !node->isVisibleInTree() || !node->isTouchEnabled()) continue;
        // The function and the flag are copied before the call, because began may remove its own
        // handler and so invalidate the iterator.
        const auto began = it->second.handler.began;
        const bool swallows = it->second.swallows;
        if (!began || !began(touch)) continue;
        active.claimedBy.push_back(id);
        if (swallows) break;
    }
    // An unclaimed touch is not stored, so deliver() ignores its later events.
    if (!active.claimedBy.empty()) active_[touchId] = std::move(active);
}

void TouchDispatcher::touchMoved(int touchId, Vec2 location) {
    observe(TouchPhase::Moved, touchId, location);
    deliver(touchId, location, Phase::Moved);
}

void TouchDispatcher::touchEnded(int touchId, Vec2 location) {
    observe(TouchPhase::Ended, touchId, location);
    deliver(touchId, location, Phase::Ended);
}

void TouchDispatcher::touchCancelled(int touchId, Vec2 location) {
    observe(TouchPhase::Cancelled, touchId, location);
    deliver(touchId, location, Phase::Cancelled);
}

void TouchDispatcher::cancelAllTouches() {
    // Copied first, since deliver() erases from active_ and the callbacks may change it as well.
    std::vector<std::pair<int, Vec2>> ids;
    for (const auto& [id, active] : active_)
        ids.emplace_back(id, active.touch.location);
    for (const auto& [id, location] : ids) {
        observe(TouchPhase::Cancelled, id, location);
        deliver(id, location, Phase::Cancelled);
    }
}

void TouchDispatcher::deliver(int touchId, Vec2 location, Phase phase) {
    const auto found = active_.find(touchId);
    if (found == active_.end()) return;
    // A touch at (10, 10) that moves to (12, 15) reports (10, 10) as previous and (12, 15) as
    // current; its start location stays as it was.
    found->second.touch.previousLocation = found->second.touch.location;
    found->second.touch.location = location;
    const Touch touch = found->second.touch;
    const std::vector<HandlerId> claimedBy = found->second.claimedBy;
    // An ended or cancelled touch is erased before its handlers run, so a callback that cancels
    // all touches does not reach this one again. The copies above keep its data for the loop.
    if (phase != Phase::Moved) active_.erase(found);

    for (const HandlerId id : claimedBy) {
        const auto it = handlers_.find(id);
        if (it == handlers_.end()) continue;
        const TouchHandler& h = it->second.handler;
        // Copied so that a handler may remove itself during the call.
        std::function<void(const Touch&)> fn =
            phase == Phase::Moved ? h.moved : (phase == Phase::Ended ? h.ended : h.cancelled);
        if (fn) fn(touch);
    }
}

// Touches in progress are dropped without a cancelled call to their handlers.
void TouchDispatcher::reset() {
    handlers_.clear();
    active_.clear();
    observer_ = nullptr;
}

}  // namespace engine
