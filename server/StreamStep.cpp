/*
 * Turns a delay in game time into a real due time on a shared 5 ms grid.
 */
#include "server/StreamStep.h"

namespace server {
namespace {

constexpr auto kStepGrid =
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::milliseconds(5));

}  // namespace

std::chrono::steady_clock::time_point StreamStepDue(double gameSeconds, double timeScale) {
    double scale = timeScale > 0 ? timeScale : 1.0;
    auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(gameSeconds / scale));
    auto due = std::chrono::steady_clock::now() + delay;
    // Rounds up, so a step never falls due early: 12 ms becomes 15 ms, while 10 ms stays 10 ms.
    auto ticks =
        (due.time_since_epoch() + kStepGrid - std::chrono::steady_clock::duration(1)) / kStepGrid;
    return std::chrono::steady_clock::time_point(ticks * kStepGrid);
}

}  // namespace server
