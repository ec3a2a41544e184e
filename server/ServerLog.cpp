/*
 * Sends each line through one process-wide LogState, which applies a budget per second and then
 * hands the line to stderr and to the live captures. One mutex guards the settings, the counters
 * and the capture list. A line over the budget reaches neither stderr nor the captures.
 */
#include "server/ServerLog.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "server/Player.h"

namespace server {
namespace {

// write() and admit() take no lock themselves; the caller must hold mutex.
struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> logger = spdlog::stderr_logger_mt("moonstar-server");
    bool toStderr = true;
    std::vector<ServerLogCapture*> captures;
    int linesPerSecond = 1000000;
    std::chrono::steady_clock::time_point second{};
    int linesThisSecond = 0;
    long dropped = 0;

    // Captures get the line even with stderr off. Each takes its own lock inside this one, so a
    // capture must not log from add().
    void write(std::string_view line) {
        if (toStderr) logger->info("{}", line);
        for (ServerLogCapture* capture : captures)
            capture->add(line);
    }
    // False when the line is over this second's budget.
    bool admit() {
        // The window opens with the first line after the old one has run out, not on the clock's
        // full second. With a rate of 2, five quick lines give two written and three dropped; the
        // next line after the window is preceded by "dropped 3 log lines over 2 a second", which
        // itself uses no budget.
        auto now = std::chrono::steady_clock::now();
        if (now - second >= std::chrono::seconds(1)) {
            second = now;
            linesThisSecond = 0;
            if (dropped > 0) {
                write("dropped " + std::to_string(dropped) + " log lines over " +
                      std::to_string(linesPerSecond) + " a second");
                dropped = 0;
            }
        }
        if (linesThisSecond >= linesPerSecond) {
            ++dropped;
            return false;
        }
        ++linesThisSecond;
        return true;
    }

    LogState() { logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %v"); }
};

LogState& State() {
    // Built on first use, which the language makes thread-safe, so logging works from any point of
    // start-up.
    static LogState state;
    return state;
}

}  // namespace

void ServerLog(std::string_view line) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.admit()) state.write(line);
}

std::string Who(std::int64_t actorID) {
    return "player " + std::to_string(actorID);
}

std::string Who(const Player& player) {
    return Who(player.actor.actorID);
}

void SetServerLogRate(int linesPerSecond) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.linesPerSecond = linesPerSecond;
}

void SetServerLogToStderr(bool enabled) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.toStderr = enabled;
}

// The log keeps a bare pointer to the capture, which is why the class cannot be copied.
ServerLogCapture::ServerLogCapture() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.captures.push_back(this);
}

// Takes the log's lock, so a write in progress finishes first and no later one can reach this
// object.
ServerLogCapture::~ServerLogCapture() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.captures.erase(std::remove(state.captures.begin(), state.captures.end(), this),
                         state.captures.end());
}

void ServerLogCapture::add(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<std::string> ServerLogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool ServerLogCapture::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [text](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

}  // namespace server
