// The server executable as its own process: it prints the ports it chose, stops cleanly on
// SIGTERM and SIGINT with everything committed kept, and refuses bad command lines.

#include <gtest/gtest.h>

#include <ostream>
#include <regex>

#include "tests/server/ChildProcess.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// The server with its stdout (where it reports its ports) on a pipe.
class ServerProcess : public ChildProcess {
public:
    explicit ServerProcess(std::vector<std::string> args)
        : ChildProcess(WithProgram(std::move(args))) {}

private:
    static std::vector<std::string> WithProgram(std::vector<std::string> args) {
        args.insert(args.begin(), MOONSTAR_SERVER_EXECUTABLE);
        return args;
    }
};

std::vector<std::string> ServerArgs(const std::filesystem::path& data) {
    return {"--data-dir",  data.string(), "--game-port", "0",
            "--http-port", "0",           "--assets",    (data / "assets").string()};
}

// Reads "listening game=PORT http=PORT".
unsigned short GamePort(ServerProcess& process) {
    std::string line = process.readLine().value_or("");
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, std::regex("listening game=(\\d+) http=(\\d+)")))
        << line;
    return match.empty() ? 0 : static_cast<unsigned short>(std::stoi(match[1]));
}

struct Stop {
    int signal;
    bool clean;  // a clean stop exits with status 0; SIGKILL is a crash
    const char* name;
};

// Named after the signal: the default printer would show the struct's bytes, padding and all,
// and give the test another name at every listing.
void PrintTo(const Stop& stop, std::ostream* out) {
    *out << stop.name;
}

class SignalTest : public ::testing::TestWithParam<Stop> {};

TEST_P(SignalTest, KeepsCommittedStateAndStopsCleanlyWhenAsked) {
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
        process.signal(GetParam().signal);
        int status = process.wait();
        if (GetParam().clean) {
            EXPECT_EQ(status, 0);
        }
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

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(Stop{SIGTERM, true, "SIGTERM"},
                                           Stop{SIGINT, true, "SIGINT"},
                                           Stop{SIGKILL, false, "SIGKILL"}));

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
        EXPECT_EQ(process.readLine(), std::nullopt) << args.front();
        EXPECT_NE(process.wait(), 0) << args.front();
    }
}

}  // namespace
}  // namespace servertest
