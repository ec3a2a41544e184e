#pragma once
// The server's log: one line per event, to stderr, with a timestamp. The server writes from its
// game thread and from the HTTP thread, so every line passes one lock. Tests read the lines
// through ServerLogCapture.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct Player;

void ServerLog(std::string_view line);

// How a log line names a player: by actor ID, which no rename changes.
std::string Who(std::int64_t actorID);
std::string Who(const Player& player);

// Turns the stderr copy on or off.
void SetServerLogToStderr(bool enabled);

// At most this many lines a second are written; the lines dropped are counted in one line
// written with the next line of a later second.
void SetServerLogRate(int linesPerSecond);

// Collects every line written while it lives (from any thread).
class ServerLogCapture {
public:
    ServerLogCapture();
    ~ServerLogCapture();
    ServerLogCapture(const ServerLogCapture&) = delete;
    ServerLogCapture& operator=(const ServerLogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const;
    // Called by the log for every line written.
    void add(std::string_view line);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace server
