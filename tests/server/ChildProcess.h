#pragma once
// A program started as a process of its own for a test, with one of its output streams on a
// pipe that the test reads line by line. Reads wait for the program's output (never for a
// fixed time) and give up after a generous limit, so a stuck program fails the test instead of
// hanging it. The process is killed if the test ends without waiting for it.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace servertest {

class ChildProcess {
public:
    // argv[0] is the program's path; extraEnv holds "NAME=value" entries added to this
    // process's environment; pipedFd is the child's stream to read (stdout or stderr).
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv = {},
                 int pipedFd = STDOUT_FILENO) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], pipedFd);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> args;
        for (auto& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (auto& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        pipe_ = out[0];
        if (rc != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
        }
    }

    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(pipe_);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line; nothing once the stream ended or nothing came for timeoutMs.
    std::optional<std::string> readLine(int timeoutMs = 30000) {
        std::string line;
        char c = 0;
        pollfd ready{pipe_, POLLIN, 0};
        while (true) {
            if (::poll(&ready, 1, timeoutMs) != 1 || ::read(pipe_, &c, 1) != 1) {
                if (line.empty()) return std::nullopt;
                return line;
            }
            if (c == '\n') return line;
            line += c;
        }
    }

    // Reads lines until one contains the text; returns every line read (the last one holding
    // the text), or nothing when the stream ended first. At most maxLines are read, within
    // seconds in all: a program that keeps writing other lines cannot keep the test waiting.
    std::optional<std::vector<std::string>> readUntil(const std::string& text, int maxLines = 5000,
                                                      int seconds = 60) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        std::vector<std::string> lines;
        while (static_cast<int>(lines.size()) < maxLines) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            auto line = readLine(static_cast<int>(std::min<long long>(left, 30000)));
            if (!line) return std::nullopt;
            lines.push_back(*line);
            if (line->find(text) != std::string::npos) return lines;
        }
        return std::nullopt;
    }

    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }

    // The exit status; -1 when the process did not exit normally (a signal ended it).
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int pipe_ = -1;
};

}  // namespace servertest
