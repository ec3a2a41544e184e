/*
 * Derives game time from one anchor, a wall-clock start and the game second it stands for, which
 * continueFrom() replaces as a pair.
 */
#include "server/GameClock.h"

namespace server {

GameClock::GameClock(double scale, Source source)
    : scale_(scale),
      source_(std::move(source)),
      start_(source_()),
      startSeconds_(
          std::chrono::duration_cast<std::chrono::seconds>(start_.time_since_epoch()).count()) {}

std::int64_t GameClock::nowSeconds() const {
    using namespace std::chrono;
    // At scale 60, 1.5 wall seconds add 90 game seconds; the cast below drops any fraction.
    auto elapsed = duration<double>(source_() - start_).count() * scale_;
    return startSeconds_ + static_cast<std::int64_t>(elapsed);
}

bool GameClock::isWallTime() const {
    return scale_ == 1.0;
}

void GameClock::continueFrom(std::int64_t gameSeconds) {
    if (isWallTime() || gameSeconds <= nowSeconds()) return;
    start_ = source_();
    startSeconds_ = gameSeconds;
}

}  // namespace server
