#pragma once
// The start of a game day for the players online. Rule modules register what a logged-in
// session is sent when a new game day starts (the day's counts); one timer for the whole server
// fires at each day boundary of the game clock and runs every part for every logged-in session,
// on the game thread. A session is served once a day: one that logged in on the new day already
// had that day's state at its login.

#include <asio.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "server/GameClock.h"
#include "server/Session.h"

namespace server {

inline constexpr std::int64_t kSecondsPerGameDay = 24 * 3600;

class DayStart {
public:
    using Part = std::function<void(Session&)>;
    using Sessions = std::function<std::vector<std::shared_ptr<Session>>()>;

    DayStart(asio::io_context& io, const GameClock& clock, Sessions loggedIn);

    // Registers what a session is sent at the start of a day (in the order of registration).
    void add(Part part) { parts_.push_back(std::move(part)); }
    // The session logged in now: it holds the current day's state.
    void loggedIn(const Session& session);
    void forget(const Session& session) { servedDay_.erase(session.id()); }

    // Arms the timer for the next boundary; stop() cancels it.
    void start();
    void stop();

    // Game seconds from `now` to the start of the next game day.
    static std::int64_t SecondsToNextDay(std::int64_t now);

private:
    void arm();
    void fire();
    void serve(Session& session, std::int64_t day);

    asio::steady_timer timer_;
    const GameClock& clock_;
    Sessions loggedInSessions_;
    std::vector<Part> parts_;
    std::unordered_map<std::uint64_t, std::int64_t> servedDay_;  // session ID -> game day
    std::int64_t day_ = 0;                                       // the day last started
    bool running_ = false;
    // Work held by a session may outlive the server; it checks this first.
    std::shared_ptr<DayStart*> self_ = std::make_shared<DayStart*>(this);
};

}  // namespace server
