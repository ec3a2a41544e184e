/*
 * Bends the progress of a wrapped action. The inherited step() keeps the clock and calls update(),
 * which passes the eased value straight to the inner action's update(); the wrapper never calls
 * the inner step() itself.
 */
#include "engine/ActionEase.h"

#include <cmath>

namespace engine {

// The base is initialised first, so the duration is read before inner is moved away.
ActionEase::ActionEase(ActionIntervalPtr inner)
    : ActionInterval(inner ? inner->duration() : 0.0), inner_(std::move(inner)) {}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void ActionEase::stop() {
    if (inner_) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(double progress) {
    if (inner_ && target_ != nullptr) inner_->update(ease(progress));
}

std::shared_ptr<EaseExponentialIn> EaseExponentialIn::create(ActionIntervalPtr inner) {
    return std::make_shared<EaseExponentialIn>(std::move(inner));
}

double EaseExponentialIn::ease(double progress) const {
    if (progress <= 0.0) return 0.0;
    if (progress >= 1.0) return 1.0;
    // Progress 0.5 gives 2^-5 = 0.03125; at 0 the formula would give 2^-10, hence the explicit
    // ends.
    return std::pow(2.0, 10.0 * (progress - 1.0));
}

std::shared_ptr<EaseIn> EaseIn::create(ActionIntervalPtr inner, double rate) {
    return std::make_shared<EaseIn>(std::move(inner), rate);
}

double EaseIn::ease(double progress) const {
    if (progress <= 0.0) return 0.0;
    if (progress >= 1.0) return 1.0;
    return std::pow(progress, rate_);
}

}  // namespace engine
