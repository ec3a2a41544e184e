#pragma once
// The pace of the battle streams: a step runs after a delay in game time (shortened by the
// time scale), once the session's earlier work is done.

#include <asio.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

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

}  // namespace server
