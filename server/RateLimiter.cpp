#include "server/RateLimiter.h"

namespace server {
namespace {

constexpr auto kWindow = std::chrono::minutes(1);

}  // namespace

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forgetQuietAddresses(now);
    auto& times = recent_[address];
    while (!times.empty() && now - times.front() >= kWindow)
        times.pop_front();
    if (static_cast<int>(times.size()) >= perMinute_) return false;
    times.push_back(now);
    return true;
}

void RateLimiter::forgetQuietAddresses(Clock::time_point now) {
    // Addresses seen once are not kept for ever: the table holds only the last minute's.
    if (now - lastSweep_ < kWindow) return;
    lastSweep_ = now;
    std::erase_if(recent_, [&](const auto& entry) {
        return entry.second.empty() || now - entry.second.back() >= kWindow;
    });
}

}  // namespace server
