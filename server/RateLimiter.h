#pragma once
// Requests per address over a sliding minute, for routes that make something for whoever asks
// (the store route mints device accounts). Safe to call from several threads.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

    // True when the address may make one more request now (and counts it).
    bool allow(const std::string& address, Clock::time_point now = Clock::now());

private:
    void forgetQuietAddresses(Clock::time_point now);

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
    Clock::time_point lastSweep_{};
};

}  // namespace server
