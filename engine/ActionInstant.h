#pragma once
// Actions without duration: they act once, on their first step, and hand the whole step on.

#include <functional>
#include <memory>

#include "engine/Action.h"

namespace engine {

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    bool isDone() const override { return done_; }
    virtual void execute() = 0;

protected:
    ActionInstant() : FiniteTimeAction(0.0) {}
    bool done_ = false;
};

class CallFunc : public ActionInstant {
public:
    static std::shared_ptr<CallFunc> create(std::function<void()> fn);
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void execute() override;

private:
    std::function<void()> fn_;
};

// Removes the target from its parent (with cleanup, which stops its other actions and timers).
class RemoveSelf : public ActionInstant {
public:
    static std::shared_ptr<RemoveSelf> create();
    void execute() override;
};

}  // namespace engine
