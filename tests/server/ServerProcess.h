#pragma once
// The reference server's executable for end-to-end tests: started on free ports of 127.0.0.1
// with its game clock sped up, its ports read from its "listening" line.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "tests/server/ChildProcess.h"

namespace servertest {

// Noon of the next day (UTC), in seconds, for `--game-time-start`: at the time scale an
// end-to-end test runs, twelve game hours pass before a day starts and resets the daily counts
// and tasks, where from the wall clock's time a test run shortly before midnight would see one.
inline std::int64_t NoonOfTomorrow() {
    constexpr std::int64_t kDay = 86400;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return (now / kDay + 1) * kDay + kDay / 2;
}

struct ServerProcess {
    std::unique_ptr<ChildProcess> process;
    int gamePort = 0;
    int httpPort = 0;
};

// Nothing when the server did not start (the reason in error). More command-line options may
// follow the usual ones.
inline std::optional<ServerProcess> StartServerProcess(const std::string& executable,
                                                       const std::filesystem::path& dataDir,
                                                       int timeScale, std::string& error,
                                                       const std::vector<std::string>& more = {}) {
    ServerProcess server;
    std::vector<std::string> args{
        executable, "--data-dir",   dataDir.string(),         "--game-port", "0", "--http-port",
        "0",        "--time-scale", std::to_string(timeScale)};
    args.insert(args.end(), more.begin(), more.end());
    server.process = std::make_unique<ChildProcess>(args);
    const auto lines = server.process->readUntil("listening game=");
    if (!lines) {
        error = "the server did not start";
        return std::nullopt;
    }
    std::smatch match;
    const std::regex ports("listening game=([0-9]+) http=([0-9]+)");
    if (!std::regex_search(lines->back(), match, ports)) {
        error = "no ports in: " + lines->back();
        return std::nullopt;
    }
    server.gamePort = std::stoi(match[1]);
    server.httpPort = std::stoi(match[2]);
    return server;
}

}  // namespace servertest
