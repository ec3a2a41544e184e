// Reference server figures under load, from the load tool against the server executable on
// free ports of 127.0.0.1: newcomers' logins while 2,000 players stream at time scale 10 and the
// longest silence any of them met, the server's CPU time per player and game hour at time scale
// 60, and newcomers' logins while one client floods valid team changes. Sizes fit a 2-core
// machine within a minute each.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/moonstar-load/LoadRun.h"

extern char** environ;

namespace {

// The server executable on a data directory of its own, stopped on destruction.
class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& dir, double timeScale) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The load comes from one address and makes its accounts through the store route.
        std::ofstream(dir / "load.conf") << "store_logins_per_minute = 1000000\n"
                                            "max_unauthenticated = 100000\n"
                                            "max_unauthenticated_per_address = 100000\n"
                                            "max_sessions = 100000\n";
        // MOONSTAR_SERVER names another server executable (to compare two builds).
        const char* executable = std::getenv("MOONSTAR_SERVER");
        std::vector<std::string> args = {
            executable ? executable : MOONSTAR_BINARY_DIR "/bin/moonstar-server",
            "--config",
            (dir / "load.conf").string(),
            "--data-dir",
            (dir / "data").string(),
            "--game-port",
            "0",
            "--http-port",
            "0",
            "--time-scale",
            std::to_string(timeScale)};
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string log = (dir / "server.log").string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        std::smatch match;
        if (!std::regex_search(line, match, std::regex("game=(\\d+) http=(\\d+)"))) {
            throw std::runtime_error("the server did not start: " + line);
        }
        gamePort = static_cast<unsigned short>(std::stoi(match[1]));
        httpPort = static_cast<unsigned short>(std::stoi(match[2]));
    }

    ~ServerProcess() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    // User and system CPU time the server has used so far.
    double cpuMs() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) ticks += std::stod(field);
        }
        return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    unsigned short gamePort = 0;
    unsigned short httpPort = 0;

private:
    pid_t pid_ = -1;
};

load::LoadOptions Options(const ServerProcess& server, int players, int newcomers, double window) {
    load::LoadOptions options;
    options.gamePort = server.gamePort;
    options.httpPort = server.httpPort;
    options.players = players;
    options.newcomers = newcomers;
    options.windowSeconds = window;
    return options;
}

int failures = 0;

load::LoadFigures Check(const char* what, const load::LoadOptions& options,
                        load::LoadFigures figures) {
    std::fprintf(stderr,
                 "%s: %d of %d players streaming, %d failed logins, newcomer login p50 %.1f ms "
                 "p99 %.1f ms, longest silence %.2f s\n",
                 what, figures.streaming, options.players, figures.failedLogins,
                 load::Percentile(figures.newcomerLoginMs, 0.5),
                 load::Percentile(figures.newcomerLoginMs, 0.99), figures.maxStreamGapSeconds);
    if (figures.failedLogins > 0 || figures.streaming < options.players) ++failures;
    return figures;
}

}  // namespace

// With arguments, only the named runs ("stream", "cpu", "flood"); the others report 0.
int main(int argc, char** argv) {
    std::vector<std::string> only(argv + 1, argv + argc);
    auto runs = [&](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    auto base = std::filesystem::temp_directory_path() /
                ("moonstar-bench-load-" + std::to_string(::getpid()));
    double newcomerP99 = 0, maxGap = 0, cpuPerPlayerHour = 0, floodP99 = 0;
    try {
        if (runs("stream")) {
            ServerProcess server(base / "stream", 10);
            auto options = Options(server, 2000, 40, 20);
            auto figures = Check("2000 streaming", options, load::RunLoad(options));
            newcomerP99 = load::Percentile(figures.newcomerLoginMs, 0.99);
            maxGap = figures.maxStreamGapSeconds;
        }
        if (runs("cpu")) {
            constexpr double kScale = 60;
            ServerProcess server(base / "cpu", kScale);
            auto options = Options(server, 1000, 1, 20);
            // The CPU of the window only: the logins of the ramp are not idle play.
            double before = 0;
            auto figures = load::RunLoad(options, [&] { before = server.cpuMs(); });
            double used = server.cpuMs() - before;
            Check("CPU at time scale 60", options, figures);
            double playerHours = options.players * figures.windowSeconds * kScale / 3600.0;
            cpuPerPlayerHour = used / playerHours;
        }
        if (runs("flood")) {
            ServerProcess server(base / "flood", 10);
            auto options = Options(server, 200, 40, 10);
            options.hostile = load::Hostile::Flood;
            auto figures = Check("one client flooding", options, load::RunLoad(options));
            floodP99 = load::Percentile(figures.newcomerLoginMs, 0.99);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_load: %s\n", failure.what());
        ++failures;
    }
    std::filesystem::remove_all(base);
    std::printf(
        "{\"server_newcomer_login_p99_ms\": %.1f, \"server_stream_max_gap_s\": %.2f, "
        "\"server_cpu_ms_per_player_hour\": %.2f, \"server_flood_login_p99_ms\": %.1f}\n",
        newcomerP99, maxGap, cpuPerPlayerHour, floodP99);
    return failures == 0 ? 0 : 1;
}
