#pragma once
// Game time in whole seconds. It runs `scale` times as fast as the wall clock from the moment
// the clock is made, so that tests can let hours of game time pass in moments. At scale 1 it is
// the wall clock's time; at any other scale a server goes on from the game time its previous run
// reached (continueFrom), so that game time never runs back across a restart.

#include <chrono>
#include <cstdint>
#include <functional>

namespace server {

class GameClock {
public:
    using Source = std::function<std::chrono::system_clock::time_point()>;

    explicit GameClock(
        double scale = 1.0, Source source = [] { return std::chrono::system_clock::now(); });

    // Seconds since the Unix epoch, in game time.
    std::int64_t nowSeconds() const;
    double scale() const { return scale_; }
    // True at scale 1: game time is then the wall clock's time and is never continued.
    bool isWallTime() const;
    // From now on the clock runs from this game time, when it is later than the clock's own
    // (ignored at scale 1). Call it before any other thread reads the clock.
    void continueFrom(std::int64_t gameSeconds);

private:
    double scale_;
    Source source_;
    std::chrono::system_clock::time_point start_;
    std::int64_t startSeconds_;  // game time at start_
};

}  // namespace server
