// Start-up time: from the moment the client process is spawned to the moment it has drawn the
// first frame of the login scene, headless (offscreen back end). The client prints a line once
// that frame is drawn; the time is taken when the line arrives, so the process's own exit is not
// counted. Figure: the median of several runs.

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
std::optional<double> TimeOneStart(const std::string& client, const std::string& writableDir) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> args{client,           "--backend", "offscreen",
                                  "--writable-dir", writableDir, "--exit-after-first-frame"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, client.c_str(), &actions, nullptr, argv.data(), environ);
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

    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const std::optional<double> ms = TimeOneStart(client, writable.string());
        if (!ms) {
            std::fprintf(stderr, "bench_startup: %s did not start to its login scene\n",
                         client.c_str());
            std::filesystem::remove_all(writable);
            return 1;
        }
        times.push_back(*ms);
    }
    std::filesystem::remove_all(writable);
    std::sort(times.begin(), times.end());
    std::printf("runs %d, fastest %.2f ms, slowest %.2f ms\n", kRuns, times.front(), times.back());
    std::printf("{\"startup_to_login_ms\": %.2f}\n", times[times.size() / 2]);
    return 0;
}
