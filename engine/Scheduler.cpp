/*
 * Drives three kinds of callback from one nanosecond clock: queued timers, timers that run at the
 * frame's end, and prioritised updates. timers_ owns the timers; targets_ finds them by target and
 * key, queue_ sorts pending ones by due time, and everyFrame_ lists those with a zero interval.
 * Cancelling or pausing leaves the queue entry in place; it is skipped when popped, because its
 * timer is gone or has another generation. A frame fires the queue, moves the clock to the frame's
 * end, then runs the other two kinds.
 */
#include "engine/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace engine {

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

std::int64_t Scheduler::toNanoseconds(double seconds) {
    if (!(seconds > 0.0)) return 0;  // also catches NaN
    // Rounds to the nearest nanosecond, so 1/60 s becomes 16666667. A positive value below half a
    // nanosecond becomes 0, which schedule() treats as an every-frame interval.
    return static_cast<std::int64_t>(std::llround(seconds * 1e9));
}

void Scheduler::schedule(Target target, const std::string& key, Callback cb, double interval,
                         double delay, unsigned times) {
    // Runs before the checks below, so passing zero times or an empty callback just cancels the
    // key. It must also precede the targets_ lookup, because it may erase the target's entry.
    unschedule(target, key);
    if (times == 0 || !cb) return;

    TargetState& state = targets_[target];
    const std::uint64_t id = nextId_++;
    Timer& timer = timers_[id];
    timer.target = target;
    timer.key = key;
    timer.cb = std::move(cb);
    timer.intervalNs = toNanoseconds(interval);
    timer.everyFrame = timer.intervalNs == 0;
    timer.firstDelayNs = delay < 0.0 ? timer.intervalNs : toNanoseconds(delay);
    timer.dueNs = nowNs_ + timer.firstDelayNs;
    timer.timesLeft = times;
    timer.order = nextOrder_++;
    state.timers[key] = id;
    // Every-frame timers are listed here even while paused and do not enter queue_;
    // fireEveryFrameTimers skips the paused ones.
    if (timer.everyFrame) everyFrame_.emplace(timer.order, id);

    // A paused target's new timer keeps its whole first delay in remainingNs, and resumeTarget
    // turns that into a due time.
    if (state.paused) {
        timer.paused = true;
        timer.remainingNs = timer.firstDelayNs;
    } else if (!timer.everyFrame) {
        push(id, timer);
    }
}

void Scheduler::scheduleOnce(Target target, const std::string& key, Callback cb, double delay) {
    // A one-shot of delay 0 fires at the end of the current (or next) frame.
    if (!(delay > 0.0)) {
        schedule(target, key, std::move(cb), 0.0, 0.0, 1);
        return;
    }
    // The delay doubles as the interval because a zero interval would make this an every-frame
    // timer, which fires at the frame's end and not at its exact due time.
    schedule(target, key, std::move(cb), delay, delay, 1);
}

void Scheduler::unschedule(Target target, const std::string& key) {
    const auto state = targets_.find(target);
    if (state == targets_.end()) return;
    const auto it = state->second.timers.find(key);
    if (it == state->second.timers.end()) return;
    removeTimer(it->second);
}

bool Scheduler::isScheduled(Target target, const std::string& key) const {
    const auto state = targets_.find(target);
    return state != targets_.end() && state->second.timers.contains(key);
}

void Scheduler::scheduleUpdate(Target target, const std::string& key, Callback cb, int priority) {
    unscheduleUpdate(target, key);
    if (!cb) return;
    auto update = std::make_shared<Update>();
    update->target = target;
    update->key = key;
    update->cb = std::move(cb);
    update->priority = priority;
    update->order = nextOrder_++;
    targets_[target].updates[key] = update;
    // runUpdates is walking updates_ by index, and an insertion would shift its entries, so new
    // ones wait for mergePendingUpdates.
    if (updating_) {
        pendingUpdates_.push_back(std::move(update));
    } else {
        const auto pos = std::upper_bound(
            updates_.begin(), updates_.end(), update, [](const auto& a, const auto& b) {
                return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
            });
        updates_.insert(pos, std::move(update));
    }
}

void Scheduler::unscheduleUpdate(Target target, const std::string& key) {
    const auto state = targets_.find(target);
    if (state == targets_.end()) return;
    const auto it = state->second.updates.find(key);
    if (it == state->second.updates.end()) return;
    // The entry is only marked dead, since updates_ may be in the middle of a walk. runUpdates
    // skips it and mergePendingUpdates erases it later.
    it->second->alive = false;
    updatesDirty_ = true;
    state->second.updates.erase(it);
    dropTargetIfEmpty(target);
}

bool Scheduler::isUpdateScheduled(Target target, const std::string& key) const {
    const auto state = targets_.find(target);
    return state != targets_.end() && state->second.updates.contains(key);
}

void Scheduler::unscheduleAllForTarget(Target target) {
    const auto state = targets_.find(target);
    if (state == targets_.end()) return;
    // The ids are copied first because erasing the target's entry destroys the map that lists
    // them.
    std::vector<std::uint64_t> ids;
    for (const auto& [key, id] : state->second.timers)
        ids.push_back(id);
    for (auto& [key, update] : state->second.updates) {
        update->alive = false;
        updatesDirty_ = true;
    }
    targets_.erase(state);
    for (const std::uint64_t id : ids) {
        const auto timer = timers_.find(id);
        if (timer == timers_.end()) continue;
        if (timer->second.everyFrame) everyFrame_.erase(timer->second.order);
        timers_.erase(timer);
    }
}

void Scheduler::unscheduleAll() {
    // A copy of the keys, as each call below erases from targets_.
    std::vector<Target> all;
    for (const auto& [target, state] : targets_)
        all.push_back(target);
    for (const Target target : all)
        unscheduleAllForTarget(target);
}

void Scheduler::pauseTarget(Target target) {
    // Creates the entry for an unknown target, so that timers and updates added later are held
    // back too. dropTargetIfEmpty keeps it for as long as it is paused.
    TargetState& state = targets_[target];
    if (state.paused) return;
    state.paused = true;
    for (const auto& [key, id] : state.timers) {
        Timer& timer = timers_.at(id);
        timer.paused = true;
        // An every-frame timer's due time is not advanced after it fires, so it can lie in the
        // past; the clamp makes that 0.
        timer.remainingNs = std::max<std::int64_t>(0, timer.dueNs - nowNs_);
        ++timer.generation;  // the queued entry is stale now
    }
}

void Scheduler::resumeTarget(Target target) {
    const auto state = targets_.find(target);
    if (state == targets_.end() || !state->second.paused) return;
    state->second.paused = false;
    for (const auto& [key, id] : state->second.timers) {
        Timer& timer = timers_.at(id);
        timer.paused = false;
        // The pause does not count towards the wait: a timer due at 3 s and paused at 1.2 s has
        // 1.8 s left, so resuming at 10 s makes it due at 11.8 s.
        timer.dueNs = nowNs_ + timer.remainingNs;
        if (!timer.everyFrame) push(id, timer);
    }
    dropTargetIfEmpty(target);
}

bool Scheduler::isTargetPaused(Target target) const {
    const auto state = targets_.find(target);
    return state != targets_.end() && state->second.paused;
}

void Scheduler::update(double dt) {
    updateNanoseconds(toNanoseconds(dt));
}

void Scheduler::updateNanoseconds(std::int64_t dtNs) {
    // A negative step counts as zero, so a frame cannot turn the clock back.
    if (dtNs < 0) dtNs = 0;
    const std::int64_t frameEnd = nowNs_ + dtNs;
    const double dt = static_cast<double>(dtNs) * 1e-9;
    fireDueTimers(frameEnd);
    nowNs_ = frameEnd;
    fireEveryFrameTimers(dt);
    runUpdates(dt);
}

void Scheduler::reset() {
    unscheduleAll();
    timers_.clear();
    everyFrame_.clear();
    queue_ = {};
    // When called from a per-frame callback, the walk over updates_ is still going on.
    // unscheduleAll has marked the entries dead, and mergePendingUpdates removes them after the
    // walk.
    if (!updating_) {
        updates_.clear();
        pendingUpdates_.clear();
        updatesDirty_ = false;
    }
    nowNs_ = 0;
}

void Scheduler::push(std::uint64_t id, Timer& timer) {
    // The new generation invalidates any entry already queued for this timer, so at most one entry
    // can fire it.
    ++timer.generation;
    queue_.push(Due{timer.dueNs, timer.order, id, timer.generation});
}

void Scheduler::removeTimer(std::uint64_t id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // Copied because the timer is erased before the last use.
    const Target target = it->second.target;
    const auto state = targets_.find(target);
    if (state != targets_.end()) {
        const auto key = state->second.timers.find(it->second.key);
        if (key != state->second.timers.end() && key->second == id) state->second.timers.erase(key);
    }
    if (it->second.everyFrame) everyFrame_.erase(it->second.order);
    timers_.erase(it);
    dropTargetIfEmpty(target);
}

void Scheduler::fireDueTimers(std::int64_t frameEnd) {
    // Timers pushed inside the loop are considered too. With an interval of 1 s from time 0 and a
    // first step of 2.5 s, a timer fires at 1 and 2, then waits in the queue for 3.
    while (!queue_.empty() && queue_.top().dueNs <= frameEnd) {
        const Due due = queue_.top();
        queue_.pop();
        const auto it = timers_.find(due.id);
        if (it == timers_.end() || it->second.generation != due.generation || it->second.paused)
            continue;
        Timer& timer = it->second;
        nowNs_ = due.dueNs;
        // With a delay of 0.5 s and an interval of 2 s, the first call gets 0.5 and later ones get
        // 2.
        const double dt =
            static_cast<double>(timer.fired ? timer.intervalNs : timer.firstDelayNs) * 1e-9;
        timer.fired = true;
        Callback cb = timer.cb;  // the timer may be replaced or dropped by its own callback
        if (timer.timesLeft != kRepeatForever) --timer.timesLeft;
        if (timer.timesLeft == 0) {
            removeTimer(due.id);
        } else {
            timer.dueNs += timer.intervalNs;
            // Requeued before the callback runs, so that the callback can cancel, replace or pause
            // the timer in its final state. The timer reference must not be used after the call.
            push(due.id, timer);
        }
        cb(dt);
    }
}

void Scheduler::fireEveryFrameTimers(double dt) {
    if (everyFrame_.empty()) return;
    // A snapshot, because callbacks may change everyFrame_. A timer added by one of them waits for
    // the next frame.
    std::vector<std::uint64_t> ids;
    ids.reserve(everyFrame_.size());
    for (const auto& [order, id] : everyFrame_)
        ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto it = timers_.find(id);
        // Here dueNs is just the earliest time to start: once the first delay has passed, the
        // timer fires in each frame.
        if (it == timers_.end() || it->second.paused || it->second.dueNs > nowNs_) continue;
        Timer& timer = it->second;
        Callback cb = timer.cb;
        if (timer.timesLeft != kRepeatForever) --timer.timesLeft;
        if (timer.timesLeft == 0) removeTimer(id);
        cb(dt);
    }
}

void Scheduler::runUpdates(double dt) {
    updating_ = true;
    for (std::size_t i = 0; i < updates_.size(); ++i) {
        const std::shared_ptr<Update> update = updates_[i];
        if (!update->alive) continue;
        // Checked right before each call, so a target paused by an earlier callback is already
        // skipped in this frame.
        if (isTargetPaused(update->target)) continue;
        const Callback cb = update->cb;
        cb(dt);
    }
    updating_ = false;
    mergePendingUpdates();
}

void Scheduler::mergePendingUpdates() {
    if (updatesDirty_) {
        std::erase_if(updates_, [](const auto& u) { return !u->alive; });
        updatesDirty_ = false;
    }
    // Erasing dead entries keeps the order, so a sort is needed only when something was added.
    if (pendingUpdates_.empty()) return;
    for (auto& update : pendingUpdates_)
        if (update->alive) updates_.push_back(std::move(update));
    pendingUpdates_.clear();
    std::stable_sort(updates_.begin(), updates_.end(), [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    });
}

// May erase the target's entry, so callers must not use a reference or iterator to it afterwards.
void Scheduler::dropTargetIfEmpty(Target target) {
    const auto state = targets_.find(target);
    if (state == targets_.end()) return;
    if (!state->second.paused && state->second.timers.empty() && state->second.updates.empty())
        targets_.erase(state);
}

}  // namespace engine
