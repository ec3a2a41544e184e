// The server executable as its own process: it prints the ports it chose, stops cleanly on
// SIGTERM and SIGINT with everything committed kept, and refuses bad command lines.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <regex>

#include "tests/server/ServerHarness.h"

extern char** environ;

namespace servertest {
namespace {

// One server process with its stdout on a pipe.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        args.insert(args.begin(), MOONSTAR_SERVER_EXECUTABLE);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        stdout_ = out[0];
        if (rc != 0) throw std::runtime_error(std::string("spawn: ") + std::strerror(rc));
    }

    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(stdout_);
    }

    // The next line of its stdout; empty when it ended or printed nothing for 20 seconds.
    std::string readLine() {
        std::string line;
        char c = 0;
        pollfd ready{stdout_, POLLIN, 0};
        while (::poll(&ready, 1, 20000) == 1 && ::read(stdout_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    void signal(int number) { ::kill(pid_, number); }

    // Its exit status; -1 when it did not exit normally.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

std::vector<std::string> ServerArgs(const std::filesystem::path& data) {
    return {"--data-dir",  data.string(), "--game-port", "0",
            "--http-port", "0",           "--assets",    (data / "assets").string()};
}

// Reads "listening game=PORT http=PORT".
unsigned short GamePort(ServerProcess& process) {
    std::string line = process.readLine();
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, std::regex("listening game=(\\d+) http=(\\d+)")))
        << line;
    return match.empty() ? 0 : static_cast<unsigned short>(std::stoi(match[1]));
}

class SignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalTest, StopsCleanlyAndKeepsCommittedState) {
    TempDir dir;
    TestConfig(dir.path());
    std::string error;
    auto key = server::LoadOrCreateAccountKey(dir.path() / "account.key", error);
    ASSERT_TRUE(key) << error;
    const std::string code = server::MakeAccountCode(*key, "feedfacecafebeef");
    {
        ServerProcess process(ServerArgs(dir.path()));
        unsigned short port = GamePort(process);
        ASSERT_NE(port, 0);
        TestClient client(port);
        ASSERT_NE(Find(client.login(code), "MSG_SC_HEROINFO"), nullptr);
        client.send("MSG_CS_RENAME", {std::string("Survivor")});
        client.readUntil("MSG_SC_ACTORNAME");
        process.signal(GetParam());
        EXPECT_EQ(process.wait(), 0);
        EXPECT_TRUE(client.waitClosed());
    }
    ServerProcess again(ServerArgs(dir.path()));
    TestClient client(GamePort(again));
    auto messages = client.login(code);
    const auto* actor = Find(messages, "MSG_SC_ACTORINFO");
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(Text(*actor, 1), "Survivor");
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGTERM, SIGINT));

TEST(ServerProcessTest, BadStartsExitWithAnError) {
    TempDir dir;
    TestConfig(dir.path());
    const std::vector<std::vector<std::string>> bad = {
        {"--no-such-option", "1"},
        {"--game-port", "70000"},
        {"--game-port"},
        {"--config", (dir.path() / "missing.conf").string()},
        {"--data-dir", dir.path().string(), "--assets", (dir.path() / "nothing").string()},
    };
    for (const auto& args : bad) {
        ServerProcess process(args);
        EXPECT_EQ(process.readLine(), "") << args.front();
        EXPECT_NE(process.wait(), 0) << args.front();
    }
}

}  // namespace
}  // namespace servertest
