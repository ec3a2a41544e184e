/*
 * Implements the timed actions and the composites that chain them. For a simple action, step()
 * adds up elapsed time and turns it into a progress value, and update() sets the node's state from
 * the values captured in startWithTarget(). Composites work the other way round: step() drives the
 * inner actions, and update() converts a progress into a time step. Starting must come before
 * stepping, and starting again resets the clock, which is how the repeats reuse one inner action.
 * After each inner step the composites check target_, because a callback may have stopped them.
 */
#include "engine/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"

namespace engine {

namespace {

std::uint8_t lerpChannel(std::uint8_t from, std::uint8_t to, double progress) {
    // The sum is done in double so that fading down works: from 255 to 0 at progress 0.5 gives
    // 127.5, which rounds to 128. The clamp covers a progress outside 0..1.
    const double value = from + (static_cast<double>(to) - from) * progress;
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

// ----- ActionInterval -----

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
    done_ = false;
}

double ActionInterval::step(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    // A duration of 0 ends here on its first step, so the division below is not reached with zero.
    // With duration 1.0, elapsed 0.9 and dt 0.25, the action ends and 0.15 is left over.
    if (elapsed_ >= duration_ - kTimeEpsilon) {
        const double left = std::max(0.0, elapsed_ - duration_);
        elapsed_ = duration_;
        done_ = true;
        update(1.0);
        return left;
    }
    update(elapsed_ / duration_);
    return 0.0;
}

// ----- motion -----

std::shared_ptr<MoveBy> MoveBy::create(double duration, Vec2 delta) {
    return std::make_shared<MoveBy>(duration, delta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->position();
}

void MoveBy::update(double progress) {
    if (target_ == nullptr) return;
    // Computed from the start position each time instead of added to the current one, so rounding
    // errors do not build up; position changes made by others during the move are overwritten.
    target_->setPosition(start_ + delta_ * static_cast<float>(progress));
}

std::shared_ptr<MoveTo> MoveTo::create(double duration, Vec2 position) {
    return std::make_shared<MoveTo>(duration, position);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // The distance is known only once the base has captured start_, so it is worked out anew at
    // every start. A repeated MoveTo therefore has nothing left to travel on its second run if the
    // node stayed at the end.
    delta_ = end_ - start_;
}

// ----- scale -----

std::shared_ptr<ScaleTo> ScaleTo::create(double duration, float scale) {
    return std::make_shared<ScaleTo>(duration, scale, scale);
}

std::shared_ptr<ScaleTo> ScaleTo::create(double duration, float scaleX, float scaleY) {
    return std::make_shared<ScaleTo>(duration, scaleX, scaleY);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->scaleX();
    startY_ = target->scaleY();
}

void ScaleTo::update(double progress) {
    if (target_ == nullptr) return;
    const auto p = static_cast<float>(progress);
    target_->setScale(startX_ + (endX_ - startX_) * p, startY_ + (endY_ - startY_) * p);
}

std::shared_ptr<ScaleBy> ScaleBy::create(double duration, float factor) {
    return std::make_shared<ScaleBy>(duration, factor, factor);
}

std::shared_ptr<ScaleBy> ScaleBy::create(double duration, float factorX, float factorY) {
    return std::make_shared<ScaleBy>(duration, factorX, factorY);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // The end follows from the scale captured just now, so repeated runs multiply: factor 2 takes
    // a node from 1 to 2, then from 2 to 4.
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}

// ----- rotation -----

std::shared_ptr<RotateBy> RotateBy::create(double duration, float degrees) {
    return std::make_shared<RotateBy>(duration, degrees);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->rotation();
}

void RotateBy::update(double progress) {
    if (target_ == nullptr) return;
    target_->setRotation(start_ + delta_ * static_cast<float>(progress));
}

std::shared_ptr<RotateTo> RotateTo::create(double duration, float degrees) {
    return std::make_shared<RotateTo>(duration, degrees);
}

void RotateTo::startWithTarget(Node* target) {
    RotateBy::startWithTarget(target);
    // fmod drops full turns and keeps the sign, leaving a value between -360 and 360. From 350 to
    // 10 degrees it gives -340, which becomes +20; a difference of exactly 180 keeps its
    // direction.
    float diff = std::fmod(end_ - start_, 360.0f);
    if (diff > 180.0f) diff -= 360.0f;
    if (diff < -180.0f) diff += 360.0f;
    delta_ = diff;
}

// ----- colour -----

std::shared_ptr<FadeTo> FadeTo::create(double duration, std::uint8_t opacity) {
    return std::make_shared<FadeTo>(duration, opacity);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->opacity();
}

void FadeTo::update(double progress) {
    if (target_ == nullptr) return;
    target_->setOpacity(lerpChannel(start_, end_, progress));
}

std::shared_ptr<TintTo> TintTo::create(double duration, Color3B color) {
    return std::make_shared<TintTo>(duration, color);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->color();
}

void TintTo::update(double progress) {
    if (target_ == nullptr) return;
    target_->setColor({lerpChannel(start_.r, end_.r, progress),
                       lerpChannel(start_.g, end_.g, progress),
                       lerpChannel(start_.b, end_.b, progress)});
}

std::shared_ptr<DelayTime> DelayTime::create(double duration) {
    return std::make_shared<DelayTime>(duration);
}

namespace {

// Entries are used without a null check: ActionGroup filters the list through withoutNulls before
// it calls this.
double totalDuration(const std::vector<FiniteTimeActionPtr>& actions) {
    double total = 0.0;
    for (const auto& a : actions)
        total += a->duration();
    return total;
}

double longestDuration(const std::vector<FiniteTimeActionPtr>& actions) {
    double longest = 0.0;
    for (const auto& a : actions)
        longest = std::max(longest, a->duration());
    return longest;
}

}  // namespace

// ----- composites -----

void ActionComposite::update(double progress) {
    // Turns a progress into the time still missing. With duration 4, elapsed 1 and progress 0.5,
    // the step is 1 second. A progress behind the clock gives a step of 0, as composites cannot
    // run backwards.
    const double delta = progress * duration_ - elapsed_;
    step(std::max(0.0, delta));
}

std::vector<FiniteTimeActionPtr> ActionComposite::withoutNulls(
    std::vector<FiniteTimeActionPtr> actions) {
    std::erase(actions, nullptr);
    return actions;
}

// ----- Sequence -----

Sequence::Sequence(Actions actions) : ActionGroup(std::move(actions), totalDuration) {}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No inner action is started here; step() starts each one when its turn comes, so that it
    // captures the state its predecessor left.
    index_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Actions before index_ have finished and those after it have not been started, so only the
    // current one can need stopping.
    if (currentStarted_ && index_ < actions_.size() && !actions_[index_]->isDone())
        actions_[index_]->stop();
    ActionInterval::stop();
}

double Sequence::step(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    double remaining = dt;
    while (index_ < actions_.size()) {
        // This copy keeps the action alive until its step has returned.
        const FiniteTimeActionPtr action = actions_[index_];
        if (!currentStarted_) {
            action->startWithTarget(target_);
            currentStarted_ = true;
        }
        // For a 0.5 s move, a callback and a second move, a step of 0.7 finishes the first move,
        // runs the callback and gives the second move 0.2.
        remaining = action->step(remaining);
        if (target_ == nullptr) return 0.0;  // stopped from inside the step
        if (!action->isDone()) return 0.0;
        ++index_;
        currentStarted_ = false;
    }
    // Also reached at once by an empty sequence, which hands back the whole dt.
    done_ = true;
    elapsed_ = duration_;
    return remaining;
}

// ----- Spawn -----

Spawn::Spawn(Actions actions) : ActionGroup(std::move(actions), longestDuration) {}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // All actions capture the node's state at the same moment, unlike those of a sequence.
    for (const auto& a : actions_)
        a->startWithTarget(target);
}

void Spawn::stop() {
    for (const auto& a : actions_)
        if (!a->isDone()) a->stop();
    ActionInterval::stop();
}

double Spawn::step(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    bool allDone = true;
    for (const auto& a : actions_) {
        // Finished actions are skipped, and what step() returns is ignored: the time left over is
        // taken from the group's own clock below.
        if (!a->isDone()) a->step(dt);
        if (target_ == nullptr) return 0.0;
        allDone = allDone && a->isDone();
    }
    if (!allDone) return 0.0;
    done_ = true;
    // For actions of 1 and 2 seconds, a step of 0.3 at elapsed 1.9 leaves 0.2.
    const double left = std::max(0.0, elapsed_ - duration_);
    elapsed_ = duration_;
    return left;
}

// ----- Repeat -----

std::shared_ptr<Repeat> Repeat::create(FiniteTimeActionPtr action, unsigned times) {
    return std::make_shared<Repeat>(std::move(action), times);
}

// The duration is read in the base initialiser, before action is moved into inner_. A null action
// forces times_ to 0, and the other methods rely on this: a positive times_ means inner_ is set.
Repeat::Repeat(FiniteTimeActionPtr action, unsigned times)
    : ActionComposite(action ? action->duration() * times : 0.0),
      inner_(std::move(action)),
      times_(inner_ ? times : 0) {}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    count_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (inner_ && !inner_->isDone()) inner_->stop();
    ActionInterval::stop();
}

double Repeat::step(double dt) {
    if (done_) return dt;
    if (times_ == 0) {
        done_ = true;
        return dt;
    }
    elapsed_ += dt;
    double remaining = dt;
    for (;;) {
        remaining = inner_->step(remaining);
        if (target_ == nullptr) return 0.0;
        if (!inner_->isDone()) return 0.0;
        // Counted before the restart, so the inner action is not started again after its last run.
        // With an inner duration of 0.4 and three runs, a step of 1.0 completes two and puts 0.2
        // into the third.
        if (++count_ >= times_) break;
        inner_->startWithTarget(target_);
    }
    done_ = true;
    elapsed_ = duration_;
    return remaining;
}

// ----- RepeatForever -----

std::shared_ptr<RepeatForever> RepeatForever::create(FiniteTimeActionPtr action) {
    return std::make_shared<RepeatForever>(std::move(action));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (inner_) inner_->stop();
    Action::stop();
}

double RepeatForever::step(double dt) {
    if (!inner_ || target_ == nullptr) return 0.0;
    double remaining = dt;
    for (;;) {
        // With an inner duration of 0.3, a frame of 0.7 completes two runs and puts 0.1 into the
        // third, so the rhythm does not depend on the frame rate.
        remaining = inner_->step(remaining);
        if (target_ == nullptr) return 0.0;
        if (!inner_->isDone()) return 0.0;
        inner_->startWithTarget(target_);
        // Without duration the loop would never use up the frame: once per frame is enough.
        if (inner_->duration() <= kTimeEpsilon) return 0.0;
    }
}

}  // namespace engine
