#pragma once
// Game time in whole seconds. It runs `scale` times as fast as the wall clock from the moment
// the clock is made, so that tests can let hours of game time pass in moments.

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

private:
    double scale_;
    Source source_;
    std::chrono::system_clock::time_point start_;
};

}  // namespace server
