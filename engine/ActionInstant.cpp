/*
 * Runs one-shot actions: the first step after a start calls execute(), and later steps only pass
 * their time through.
 */
#include "engine/ActionInstant.h"

#include "engine/Node.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

double ActionInstant::step(double dt) {
    if (!done_) {
        // Set before execute(), so a nested step from inside the call cannot run it a second time.
        done_ = true;
        if (target_ != nullptr) execute();
    }
    return dt;
}

std::shared_ptr<CallFunc> CallFunc::create(std::function<void()> fn) {
    return std::make_shared<CallFunc>(std::move(fn));
}

void CallFunc::execute() {
    if (!fn_) return;
    const std::function<void()> fn = fn_;  // the call may drop this action
    fn();
}

std::shared_ptr<RemoveSelf> RemoveSelf::create() {
    return std::make_shared<RemoveSelf>();
}

void RemoveSelf::execute() {
    target_->removeFromParent(true);
}

}  // namespace engine
