#include "server/DayStart.h"

#include <chrono>

namespace server {
namespace {

std::int64_t DayOf(std::int64_t gameSeconds) {
    return gameSeconds >= 0 ? gameSeconds / kSecondsPerGameDay
                            : (gameSeconds - kSecondsPerGameDay + 1) / kSecondsPerGameDay;
}

}  // namespace

DayStart::DayStart(asio::io_context& io, const GameClock& clock, Sessions loggedIn)
    : timer_(io), clock_(clock), loggedInSessions_(std::move(loggedIn)) {}

std::int64_t DayStart::SecondsToNextDay(std::int64_t now) {
    return (DayOf(now) + 1) * kSecondsPerGameDay - now;
}

void DayStart::loggedIn(const Session& session) {
    servedDay_[session.id()] = DayOf(clock_.nowSeconds());
}

void DayStart::start() {
    running_ = true;
    day_ = DayOf(clock_.nowSeconds());
    arm();
}

void DayStart::stop() {
    running_ = false;
    timer_.cancel();
}

void DayStart::arm() {
    const double scale = clock_.scale() > 0 ? clock_.scale() : 1.0;
    const double wallSeconds = static_cast<double>(SecondsToNextDay(clock_.nowSeconds())) / scale;
    timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(wallSeconds)));
    timer_.async_wait([this](const asio::error_code& ec) {
        if (!ec && running_) fire();
    });
}

void DayStart::fire() {
    // The wall clock the timer runs on and the game clock may differ by a moment: a timer that
    // woke before the boundary only waits again.
    const std::int64_t day = DayOf(clock_.nowSeconds());
    if (day > day_) {
        day_ = day;
        for (const std::shared_ptr<Session>& session : loggedInSessions_()) {
            if (!session->isPaused()) {
                serve(*session, day);
                continue;
            }
            // A request still waiting for its store adopts its state first; the day rolls
            // after it.
            std::weak_ptr<Session> weak = session;
            std::weak_ptr<DayStart*> self = self_;
            session->whenReady([self, weak, day] {
                auto owner = self.lock();
                auto live = weak.lock();
                if (owner && live && live->isActive()) (*owner)->serve(*live, day);
            });
        }
    }
    arm();
}

void DayStart::serve(Session& session, std::int64_t day) {
    auto [served, fresh] = servedDay_.try_emplace(session.id(), day - 1);
    if (!fresh && served->second >= day) return;
    served->second = day;
    for (const Part& part : parts_)
        part(session);
}

}  // namespace server
