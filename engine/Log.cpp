#include "engine/Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>
#include <memory>

namespace engine {
namespace {

struct LogState {
    std::shared_ptr<spdlog::logger> stderrLogger = spdlog::stderr_logger_st("moonstar-debug");
    bool toStderr = true;
    std::size_t nextHandle = 1;
    std::map<std::size_t, LogListener> listeners;

    LogState() { stderrLogger->set_pattern("%H:%M:%S.%e %v"); }
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log(std::string_view line) {
    LogState& state = State();
    if (state.toStderr) state.stderrLogger->info("{}", line);
    // A listener may remove itself (or another) while lines are delivered.
    std::vector<std::size_t> handles;
    handles.reserve(state.listeners.size());
    for (const auto& [handle, listener] : state.listeners)
        handles.push_back(handle);
    for (std::size_t handle : handles) {
        auto it = state.listeners.find(handle);
        if (it != state.listeners.end()) it->second(line);
    }
}

std::size_t AddLogListener(LogListener listener) {
    LogState& state = State();
    std::size_t handle = state.nextHandle++;
    state.listeners.emplace(handle, std::move(listener));
    return handle;
}

void RemoveLogListener(std::size_t handle) {
    State().listeners.erase(handle);
}

void SetLogToStderr(bool enabled) {
    State().toStderr = enabled;
}

LogCapture::LogCapture()
    : handle_(AddLogListener([this](std::string_view line) { lines_.emplace_back(line); })) {}

LogCapture::~LogCapture() {
    RemoveLogListener(handle_);
}

bool LogCapture::contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(), [text](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

}  // namespace engine
