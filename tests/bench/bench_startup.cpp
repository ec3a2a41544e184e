// Start-up time: from the moment the client process is spawned to the moment it has drawn the
// first frame of the login scene, headless (offscreen back end). The client prints a line once
// that frame is drawn; the time is taken when the line arrives, so the process's own exit is not
// counted.
//   startup_to_login_ms: the median of several runs
//   startup_ratio_vs_raw_sdl: that against a minimal SDL program that presents one offscreen
//     frame (bin/bench-support/raw_sdl_first_frame), timed the same way, runs interleaved

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 15;
constexpr const char* kReadyPrefix = "first_frame_ms";

// Spawns the client and returns the milliseconds until it reports its first drawn frame.
std::optional<double> TimeOneStart(const std::string& program, std::vector<std::string> args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }

    std::optional<double> ms;
    std::string output;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
        if (!ms && output.find(kReadyPrefix) != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return ms;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string client = std::string(MOONSTAR_BINARY_DIR) + "/bin/moonstar";
    const std::filesystem::path writable = std::filesystem::temp_directory_path() /
                                           ("moonstar-bench-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(writable);

    const std::string raw =
        std::string(MOONSTAR_BINARY_DIR) + "/bin/bench-support/raw_sdl_first_frame";
    const std::vector<std::string> clientArgs{"--backend", "offscreen", "--writable-dir",
                                              writable.string(), "--exit-after-first-frame"};

    std::vector<double> times, rawTimes;
    for (int i = 0; i < kRuns; ++i) {
        const std::optional<double> ms = TimeOneStart(client, clientArgs);
        const std::optional<double> rawMs = TimeOneStart(raw, {});
        if (!ms || !rawMs) {
            std::fprintf(stderr, "bench_startup: %s did not show its first frame\n",
                         (!ms ? client : raw).c_str());
            std::filesystem::remove_all(writable);
            return 1;
        }
        times.push_back(*ms);
        rawTimes.push_back(*rawMs);
    }
    std::filesystem::remove_all(writable);
    std::sort(times.begin(), times.end());
    std::sort(rawTimes.begin(), rawTimes.end());
    const double median = times[times.size() / 2], rawMedian = rawTimes[rawTimes.size() / 2];
    std::printf("runs %d, fastest %.2f ms, slowest %.2f ms; plain SDL %.2f ms\n", kRuns,
                times.front(), times.back(), rawMedian);
    std::printf("{\"startup_to_login_ms\": %.2f, \"startup_ratio_vs_raw_sdl\": %.2f}\n", median,
                median / rawMedian);
    return 0;
}
