#pragma once
// The pace of the battle streams: a step runs after a delay in game time (shortened by the
// time scale), once the session's earlier work is done.

#include <asio.hpp>
#include <functional>
#include <memory>

#include "server/Session.h"

namespace server {

// Arms the timer for `step`. Steps fall on a grid of a few milliseconds, so that one wake-up of
// the game thread plays the steps of many streams instead of one. A cancelled timer runs
// nothing; a paused session runs the step when it resumes.
void ScheduleStreamStep(asio::steady_timer& timer, double gameSeconds, double timeScale,
                        std::weak_ptr<Session> session, std::function<void()> step);

}  // namespace server
