#include "server/StreamStep.h"

#include <chrono>

namespace server {
namespace {

constexpr auto kStepGrid =
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::milliseconds(5));

}  // namespace

void ScheduleStreamStep(asio::steady_timer& timer, double gameSeconds, double timeScale,
                        std::weak_ptr<Session> session, std::function<void()> step) {
    double scale = timeScale > 0 ? timeScale : 1.0;
    auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(gameSeconds / scale));
    auto due = std::chrono::steady_clock::now() + delay;
    auto ticks =
        (due.time_since_epoch() + kStepGrid - std::chrono::steady_clock::duration(1)) / kStepGrid;
    timer.expires_at(std::chrono::steady_clock::time_point(ticks * kStepGrid));
    timer.async_wait(
        [session = std::move(session), step = std::move(step)](const asio::error_code& ec) {
            if (ec) return;
            auto live = session.lock();
            if (live && live->isPaused()) {
                live->whenReady(step);
            } else {
                step();
            }
        });
}

}  // namespace server
