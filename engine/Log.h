#pragma once
// The debug log. The game writes its debug lines here; they go to stderr (through spdlog)
// and to every listener, which is how tests and the scenario runner read them.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Writes one debug line.
void Log(std::string_view line);

using LogListener = std::function<void(std::string_view line)>;

// Adds a listener that sees every later line; returns its handle for RemoveLogListener.
std::size_t AddLogListener(LogListener listener);
void RemoveLogListener(std::size_t handle);

// Turns the stderr copy on or off (tests that expect many lines turn it off).
void SetLogToStderr(bool enabled);

// Collects every line written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // True when some captured line contains the text.
    bool contains(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    std::size_t handle_;
};

}  // namespace engine
