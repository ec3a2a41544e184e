#pragma once
// The pace of the battle streams: a step runs after a delay in game time (shortened by the
// time scale), once the session's earlier work is done.

#include <asio.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "server/Session.h"

namespace server {

// When a step `gameSeconds` from now falls due. Steps fall on a grid of a few milliseconds, so
// that one wake-up of the game thread plays the steps of many streams instead of one.
std::chrono::steady_clock::time_point StreamStepDue(double gameSeconds, double timeScale);

// Arms the timer for `step`. A cancelled timer runs nothing; a paused session runs the step
// when it resumes. The step travels in the timer's handler as it is (a stream arms one every
// turn, so it is not wrapped in anything that allocates while the session runs).
template <typename Step>
void ScheduleStreamStep(asio::steady_timer& timer, double gameSeconds, double timeScale,
                        std::weak_ptr<Session> session, Step step) {
    timer.expires_at(StreamStepDue(gameSeconds, timeScale));
    timer.async_wait(
        [session = std::move(session), step = std::move(step)](const asio::error_code& ec) {
            if (ec) return;
            auto live = session.lock();
            if (live && live->isPaused()) {
                live->whenReady(std::function<void()>(step));
            } else {
                step();
            }
        });
}

// One timer for the steps of many streams. Steps fall on the grid, so every step due at one grid
// point waits in that point's bucket, and the buckets due run one after another when the timer
// fires: a step costs a push onto a bucket, not an operation in the io_context's timer heap and
// a handler of its own. A step is a callable run once; it checks for itself whether its stream
// still wants it (a stream that ends or is replaced leaves its step to find that out).
template <typename Step>
class StreamClock {
public:
    explicit StreamClock(asio::io_context& io) : timer_(io) {}
    StreamClock(const StreamClock&) = delete;
    StreamClock& operator=(const StreamClock&) = delete;

    // Runs `step` on the game thread once `gameSeconds` of game time have passed.
    void schedule(double gameSeconds, double timeScale, Step step) {
        const Clock::time_point due = StreamStepDue(gameSeconds, timeScale);
        auto bucket = buckets_.find(due);
        if (bucket == buckets_.end()) bucket = buckets_.emplace(due, takeSpare()).first;
        bucket->second.push_back(std::move(step));
        if (!armed_ || due < armedFor_) arm(due);
    }

    // Steps waiting (for tests).
    std::size_t pending() const {
        std::size_t steps = 0;
        for (const auto& [due, bucket] : buckets_)
            steps += bucket.size();
        return steps;
    }

private:
    using Clock = std::chrono::steady_clock;
    // Emptied buckets keep their room for the next grid points (a few dozen are in use at once).
    static constexpr std::size_t kSpareBuckets = 64;

    void arm(Clock::time_point due) {
        armed_ = true;
        armedFor_ = due;
        timer_.expires_at(due);
        // A wait cancelled by an earlier due point, or by the clock's end, runs nothing.
        timer_.async_wait([this](const asio::error_code& ec) {
            if (!ec) fire();
        });
    }

    void fire() {
        armed_ = false;
        // Steps scheduled while these run fall on later points, even at a high time scale.
        const Clock::time_point now = Clock::now();
        while (!buckets_.empty() && buckets_.begin()->first <= now) {
            std::vector<Step> steps = std::move(buckets_.begin()->second);
            buckets_.erase(buckets_.begin());
            for (Step& step : steps)
                step();
            steps.clear();
            if (spare_.size() < kSpareBuckets) spare_.push_back(std::move(steps));
        }
        if (!buckets_.empty() && (!armed_ || buckets_.begin()->first < armedFor_))
            arm(buckets_.begin()->first);
    }

    std::vector<Step> takeSpare() {
        if (spare_.empty()) return {};
        std::vector<Step> bucket = std::move(spare_.back());
        spare_.pop_back();
        return bucket;
    }

    asio::steady_timer timer_;
    std::map<Clock::time_point, std::vector<Step>> buckets_;
    std::vector<std::vector<Step>> spare_;
    bool armed_ = false;
    Clock::time_point armedFor_{};
};

}  // namespace server
