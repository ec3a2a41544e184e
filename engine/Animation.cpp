/*
 * Plays a list of named frames by swapping the display frame of the target node. The Animate
 * constructor works out when each frame starts, and update turns progress into a frame index and
 * touches the target only when that index changes.
 */
#include "engine/Animation.h"

#include "engine/Node.h"

namespace engine {

std::shared_ptr<Animation> Animation::create(const std::vector<std::string>& frameNames,
                                             double delayPerFrame) {
    auto animation = create();
    for (const std::string& name : frameNames)
        animation->addFrame(name, delayPerFrame);
    return animation;
}

void Animation::addFrame(std::string name, double delay) {
    // The negated test also catches NaN, so a bad delay counts as 0 and the total never shrinks.
    if (!(delay > 0.0)) delay = 0.0;
    frames_.push_back({std::move(name), delay});
    total_ += delay;
}

std::shared_ptr<Animate> Animate::create(std::shared_ptr<const Animation> animation) {
    return std::make_shared<Animate>(std::move(animation));
}

std::shared_ptr<RepeatForever> Animate::createLooping(std::shared_ptr<const Animation> animation) {
    return RepeatForever::create(create(std::move(animation)));
}

// The base is initialised before animation_, so the duration is read before the pointer is moved
// from. A null animation becomes an empty one of duration 0.
Animate::Animate(std::shared_ptr<const Animation> animation)
    : ActionInterval(animation ? animation->totalDuration() : 0.0),
      animation_(animation ? std::move(animation) : Animation::create()) {
    double start = 0.0;
    for (const AnimationFrame& frame : animation_->frames()) {
        starts_.push_back(start);
        start += frame.delay;
    }
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No frame has index -1, so the first update of each run sets its frame.
    current_ = -1;
    originalFrame_ = target->displayFrameName();
}

void Animate::stop() {
    if (target_ != nullptr && animation_->restoreOriginalFrame())
        target_->setDisplayFrameName(originalFrame_);
    ActionInterval::stop();
}

void Animate::update(double progress) {
    const auto& frames = animation_->frames();
    if (target_ == nullptr || frames.empty()) return;
    int index = static_cast<int>(frames.size()) - 1;
    if (progress < 1.0) {
        // With delays 0.1, 0.2 and 0.1 the starts are 0, 0.1 and 0.3; progress 0.5 gives time 0.2
        // and so index 1. The epsilon keeps rounding from holding back a frame that is due.
        const double time = progress * duration_ + kTimeEpsilon;
        index = 0;
        while (index + 1 < static_cast<int>(frames.size()) && starts_[index + 1] <= time)
            ++index;
    }
    if (index == current_) return;
    current_ = index;
    target_->setDisplayFrameName(frames[static_cast<std::size_t>(index)].name);
}

}  // namespace engine
