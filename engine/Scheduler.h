#pragma once
// The scheduler: per-frame callbacks and timers, each bound to a target (any address, usually
// a Node) and a string key.
//
// Time is kept as an integer count of nanoseconds, so timers never drift: an interval timer of
// 1 s fires at exactly 1, 2, 3 s of scheduler time, whatever the frame step. Within one frame
// update(dt):
//   1. timers due in (now, now + dt] fire in time order (ties: the order in which they were
//      first scheduled); while a timer runs, now() is its exact due time, so a timer scheduled
//      from inside it starts counting from that instant; if it falls due in the same frame it
//      fires in the same frame;
//   2. now() becomes the frame's end and the per-frame callbacks run, lower priority first
//      (ties: scheduling order), each with dt.
// Timer callbacks receive the nominal time since their previous call (delay, then interval).
//
// Scheduling a key again replaces the pending entry (this is the debounce: the pending call is
// cancelled and its delay starts again). Unscheduling and scheduling from inside callbacks are
// safe; a per-frame callback added during a frame first runs in the next frame.
// A paused target keeps its timers' remaining time and gets no calls until resumed.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();
// The priority of engine-internal per-frame work (the action manager) that runs first.
constexpr int kSystemPriority = std::numeric_limits<int>::min();

class Scheduler {
public:
    using Target = const void*;
    using Callback = std::function<void(double dt)>;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Calls cb every `interval` seconds (<= 0: once per frame at the frame's end, with the
    // frame's dt), first after `delay` seconds (negative: one interval), `times` calls in all.
    void schedule(Target target, const std::string& key, Callback cb, double interval,
                  double delay = -1.0, unsigned times = kRepeatForever);
    void scheduleOnce(Target target, const std::string& key, Callback cb, double delay);
    void unschedule(Target target, const std::string& key);
    bool isScheduled(Target target, const std::string& key) const;

    void scheduleUpdate(Target target, const std::string& key, Callback cb, int priority = 0);
    void unscheduleUpdate(Target target, const std::string& key);
    bool isUpdateScheduled(Target target, const std::string& key) const;

    // Drops every timer and per-frame callback of the target (and its paused state).
    void unscheduleAllForTarget(Target target);
    void unscheduleAll();

    void pauseTarget(Target target);
    void resumeTarget(Target target);
    bool isTargetPaused(Target target) const;

    // Runs one frame of dt seconds.
    void update(double dt);
    void updateNanoseconds(std::int64_t dtNs);

    // Scheduler time in seconds / nanoseconds since construction or the last reset.
    double now() const { return static_cast<double>(nowNs_) * 1e-9; }
    std::int64_t nowNanoseconds() const { return nowNs_; }
    std::size_t timerCount() const { return timers_.size(); }

    // Drops everything and sets the clock back to 0.
    void reset();

    static std::int64_t toNanoseconds(double seconds);

private:
    struct Timer {
        Target target = nullptr;
        std::string key;
        Callback cb;
        std::int64_t intervalNs = 0;
        std::int64_t firstDelayNs = 0;
        std::int64_t dueNs = 0;
        std::int64_t remainingNs = 0;  // while the target is paused
        unsigned timesLeft = 0;
        std::uint64_t order = 0;
        std::uint64_t generation = 0;
        bool fired = false;
        bool everyFrame = false;
        bool paused = false;
    };
    struct Due {
        std::int64_t dueNs;
        std::uint64_t order;
        std::uint64_t id;
        std::uint64_t generation;
        bool operator>(const Due& o) const {
            return dueNs != o.dueNs ? dueNs > o.dueNs : order > o.order;
        }
    };
    struct Update {
        Target target = nullptr;
        std::string key;
        Callback cb;
        int priority = 0;
        std::uint64_t order = 0;
        bool alive = true;
    };
    struct TargetState {
        bool paused = false;
        std::map<std::string, std::uint64_t> timers;  // key -> timer id
        std::map<std::string, std::shared_ptr<Update>> updates;
    };

    void push(std::uint64_t id, Timer& timer);
    void removeTimer(std::uint64_t id);
    void fireDueTimers(std::int64_t frameEndNs);
    void fireEveryFrameTimers(double dt);
    void runUpdates(double dt);
    void mergePendingUpdates();
    void dropTargetIfEmpty(Target target);

    std::int64_t nowNs_ = 0;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextOrder_ = 1;
    std::unordered_map<std::uint64_t, Timer> timers_;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> queue_;
    std::map<std::uint64_t, std::uint64_t> everyFrame_;  // order -> timer id
    std::unordered_map<Target, TargetState> targets_;
    std::vector<std::shared_ptr<Update>> updates_;  // sorted by (priority, order)
    std::vector<std::shared_ptr<Update>> pendingUpdates_;
    bool updating_ = false;
    bool updatesDirty_ = false;
};

}  // namespace engine
