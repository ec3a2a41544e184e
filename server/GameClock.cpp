#include "server/GameClock.h"

namespace server {

GameClock::GameClock(double scale, Source source)
    : scale_(scale), source_(std::move(source)), start_(source_()) {}

std::int64_t GameClock::nowSeconds() const {
    using namespace std::chrono;
    auto elapsed = duration<double>(source_() - start_).count() * scale_;
    auto start = duration_cast<seconds>(start_.time_since_epoch()).count();
    return start + static_cast<std::int64_t>(elapsed);
}

}  // namespace server
