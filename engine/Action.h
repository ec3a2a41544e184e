#pragma once
// Timed actions. An action runs on one target node through the director's action manager
// (Node::runAction). The manager calls step(dt) every frame with the frame's elapsed time.
//
// Exact timing: an action that is given more time than it needs finishes exactly at its end
// (its final state is applied with progress 1) and step() returns the time left over, which a
// sequence or repeat hands on to the next action, so a chain of actions keeps exact time
// whatever the frame step.
//
// An action object runs on one target at a time; to run the same motion on two nodes, create
// two actions.

#include <memory>

namespace engine {

class Node;

// Tolerance for the end of an action: sums of frame steps may miss an exact end by rounding.
constexpr double kTimeEpsilon = 1e-9;

class Action {
public:
    virtual ~Action() = default;

    // Binds the action to its target and resets it to its beginning.
    virtual void startWithTarget(Node* target);
    // Detaches the action; a stopped action does nothing more.
    virtual void stop();
    // Advances by dt seconds; returns the part of dt left over once finished (0 while running).
    virtual double step(double dt) = 0;
    virtual bool isDone() const = 0;

    Node* target() const { return target_; }
    Node* originalTarget() const { return originalTarget_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = -1;
};

// An action with a known duration (0 for instant actions).
class FiniteTimeAction : public Action {
public:
    double duration() const { return duration_; }

protected:
    explicit FiniteTimeAction(double duration) : duration_(duration > 0.0 ? duration : 0.0) {}
    double duration_;
};

using ActionPtr = std::shared_ptr<Action>;
using FiniteTimeActionPtr = std::shared_ptr<FiniteTimeAction>;

}  // namespace engine
