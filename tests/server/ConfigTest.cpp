// Settings file and command line.

#include <gtest/gtest.h>

#include <fstream>

#include "server/Config.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Writes small settings files and parses each through the command line's --config option, so file
// and arguments are tested together. One test checks accepted values and which source wins; the
// other walks a table of mistakes, each of which must fail with a telling message.
TEST(ConfigTest, FileSettingsThenCommandLineOverrides) {
    TempDir dir;
    auto file = dir.path() / "server.conf";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // parser opens it.
    std::ofstream(file) << "# comment\n\ngame_port = 1234\nhttp_port=2345\n"
                           "server_name = 星辰二区\nmaintenance = 维护\nassets = /a\n";
    std::string error;
    auto parsed =
        server::ParseCommandLine({"--config", file.string(), "--http-port", "0", "--assets", "/b",
                                  "--time-scale", "60", "--game-time-start", "2000043200"},
                                 error);
    ASSERT_TRUE(parsed) << error;
    const auto& c = parsed->config;
    EXPECT_EQ(c.gamePort, 1234);
    EXPECT_EQ(c.httpPort, 0);
    EXPECT_EQ(c.serverName, "星辰二区");
    EXPECT_EQ(c.maintenance, std::optional<std::string>("维护"));
    // The option replaces the file's list instead of adding to it: /a is gone.
    EXPECT_EQ(c.assetRoots, std::vector<std::filesystem::path>{"/b"});
    EXPECT_DOUBLE_EQ(c.timeScale, 60);
    EXPECT_EQ(c.gameTimeStart, std::optional<std::int64_t>(2'000'043'200));
    // Neither source sets an update directory, so it falls back to one under the data directory.
    EXPECT_EQ(c.effectiveUpdateDir(), c.dataDir / "updates");
}

TEST(ConfigTest, MistakesAreReportedNotIgnored) {
    TempDir dir;
    struct Case {
        std::string fileText;
        std::vector<std::string> args;
        std::string expected;
    };
    // Each row has its mistake in the file or in the arguments, not both. 65536 is one above the
    // highest port, and 12x must not pass as 12.
    const std::vector<Case> cases = {
        {"gamePort = 1\n", {}, "unknown setting 'gamePort'"},
        {"game_port = 65536\n", {}, "bad value"},
        {"game_port = 12x\n", {}, "bad value"},
        {"just words\n", {}, ":1: expected key = value"},
        {"server_status = 6\n", {}, "bad value"},
        {"server_name = a,b\n", {}, "bad value"},
        {"", {"--time-scale", "0"}, "bad value"},
        {"", {"--time-scale", "-2"}, "bad value"},
        {"", {"--game-time-start", "-1"}, "bad value"},
        {"", {"--game-time-start", "12x"}, "bad value"},
        {"", {"--http-port"}, "needs a value"},
        {"", {"--frobnicate", "1"}, "unknown option"},
    };
    for (const auto& c : cases) {
        auto file = dir.path() / "bad.conf";
        // Opening for output truncates, so nothing of the previous case's text remains.
        std::ofstream(file) << c.fileText;
        std::vector<std::string> args = {"--config", file.string()};
        // The case's arguments go last, which leaves a lone --http-port with nothing after it to
        // take as its value.
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string error;
        EXPECT_FALSE(server::ParseCommandLine(args, error)) << c.fileText;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace servertest
