// The client executable's bot session (--bot-seconds) against the server executable, each in its
// own process on free ports of 127.0.0.1, on the real clock: the bot logs in through the screens
// and taps around, and the server sees the login. Also scripts/play without a display, which
// runs the same session between starting and stopping the server.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "client/loginstrings.h"
#include "tests/e2e/E2EHelpers.h"
#include "tests/server/ChildProcess.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

constexpr const char* kBotSeconds = "8";

// A port of 127.0.0.1 that refuses connections while it lives: bound, never listening.
class RefusingPort {
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no free port";
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    unsigned short port() const { return port_; }

private:
    int fd_;
    unsigned short port_ = 0;
};

// The server executable with its log (stderr) written to logFile.
std::unique_ptr<ChildProcess> StartServer(const std::filesystem::path& dataDir,
                                          const std::filesystem::path& logFile,
                                          std::vector<std::string> extraArgs = {}) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$SERVER_LOG\""};
    for (auto& arg : ServerCommand(dataDir))
        argv.push_back(arg);
    for (auto& arg : extraArgs)
        argv.push_back(arg);
    return std::make_unique<ChildProcess>(
        argv, std::vector<std::string>{"SERVER_LOG=" + logFile.string()});
}

std::string BaseUrl(unsigned short port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

struct Session {
    std::vector<std::string> lines;  // the client's stdout
    int status = -1;
};

// Runs the client's bot session against the update host at base and the store's account
// service at storeBase (default: base).
Session RunBot(const std::string& seconds, const std::string& base,
               const std::filesystem::path& clientDir, std::string storeBase = {},
               const std::string& loginSeconds = "60") {
    if (storeBase.empty()) storeBase = base;
    ChildProcess client(
        {MOONSTAR_CLIENT_EXECUTABLE, "--backend", "none", "--writable-dir", clientDir.string(),
         "--bot-seconds", seconds, "--bot-login-seconds", loginSeconds},
        {"MOONSTAR_UPDATE_BASE_URL=" + base, "MOONSTAR_STORE_BASE_URL=" + storeBase,
         "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    Session session;
    while (auto line = client.readLine())
        session.lines.push_back(*line);
    session.status = client.wait();
    return session;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& pattern) {
    const std::regex re(pattern);
    for (const auto& line : lines) {
        if (std::regex_match(line, re)) return true;
    }
    return false;
}

TEST(BotSessionE2E, ReadsTheNoticeLogsInPlaysAndTheServerSeesTheLogin) {
    TempDir dir;
    const auto config = dir.path() / "server.conf";
    std::ofstream(config) << "notice = 欢迎来到星辰一区\n";
    auto server = StartServer(dir.path() / "server", dir.path() / "server.log",
                              {"--config", config.string()});
    const Ports ports = ReadPorts(*server);
    ASSERT_NE(ports.http, 0);

    const Session bot = RunBot(kBotSeconds, BaseUrl(ports.http), dir.path() / "client");
    const std::string out = Joined(bot.lines);
    EXPECT_EQ(bot.status, 0) << out;

    // The notice box covers the enter button until the bot closes it.
    EXPECT_TRUE(HasLine(bot.lines, "bot: closing the notice \"欢迎来到星辰一区\"")) << out;
    EXPECT_TRUE(HasLine(bot.lines, "bot: tapping the enter button for server 1.*")) << out;
    // What the main screen shows for a new account.
    EXPECT_TRUE(
        HasLine(bot.lines, "bot: logged in as a player with no name yet, level 1, gold 5000"))
        << out;
    // The taps reach the bottom menu through the touch dispatcher: its screens switch.
    EXPECT_TRUE(HasLine(bot.lines, "bot: tapped bottom menu button 2: screen 2 shown")) << out;
    ASSERT_FALSE(bot.lines.empty());
    EXPECT_TRUE(std::regex_match(bot.lines.back(),
                                 std::regex("bot: session over after 8 s and \\d+ taps, still "
                                            "logged in as .*, level 1, gold 5000")))
        << out;

    server->signal(SIGTERM);
    EXPECT_EQ(server->wait(), 0);
    const std::string log = ReadAll(dir.path() / "server.log");
    EXPECT_TRUE(std::regex_search(log, std::regex("player \\d+ created and logged in from "
                                                  "127\\.0\\.0\\.1:")))
        << log;
}

// The session ends with status 1 and the reason the screens show.
TEST(BotSessionE2E, FailedLoginsEndWithTheReason) {
    RefusingPort nowhere;
    enum class Hosts {
        None,            // nothing answers the update host and the store
        One,             // one server is the update host, the store and the game server
        StoreElsewhere,  // the store's account code comes from another server's secret
    };
    struct Case {
        const char* name;
        Hosts hosts;
        const char* loginSeconds;
        std::string lastLine;  // a pattern
    };
    const std::vector<Case> cases = {
        {"no update host", Hosts::None, "60",
         "bot: could not log in: the update check stopped: " + strLoginConnectFailed},
        {"account code the game server refuses", Hosts::StoreElsewhere, "60",
         "bot: could not log in: 账号验证失败，请重新登录"},
        // The update check alone takes four of its 0.5 s steps.
        {"way in too slow", Hosts::One, "0.5",
         "bot: could not log in: no login within 0.5 s: the update check shows .*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::unique_ptr<ChildProcess>> servers;
        std::vector<std::string> bases;
        const int serverCount = c.hosts == Hosts::None ? 0 : c.hosts == Hosts::One ? 1 : 2;
        for (int i = 0; i < serverCount; ++i) {
            const std::string name = "server" + std::to_string(i);
            servers.push_back(StartServer(dir.path() / name, dir.path() / (name + ".log")));
            const Ports ports = ReadPorts(*servers.back());
            ASSERT_NE(ports.http, 0);
            bases.push_back(BaseUrl(ports.http));
        }
        if (bases.empty()) bases.push_back(BaseUrl(nowhere.port()));
        const Session bot =
            RunBot(kBotSeconds, bases.front(), dir.path() / "client", bases.back(), c.loginSeconds);
        EXPECT_EQ(bot.status, 1) << Joined(bot.lines);
        ASSERT_FALSE(bot.lines.empty());
        EXPECT_TRUE(std::regex_match(bot.lines.back(), std::regex(c.lastLine)))
            << Joined(bot.lines);
        EXPECT_FALSE(HasLine(bot.lines, "bot: logged in as .*")) << Joined(bot.lines);
        for (auto& server : servers) {
            server->signal(SIGTERM);
            EXPECT_EQ(server->wait(), 0);
        }
    }
}

TEST(BotSessionE2E, AServerThatGoesAwayEndsTheSessionWithStatus1) {
    TempDir dir;
    auto server = StartServer(dir.path() / "server", dir.path() / "server.log");
    const Ports ports = ReadPorts(*server);
    ASSERT_NE(ports.http, 0);
    const std::string base = BaseUrl(ports.http);
    ChildProcess client({MOONSTAR_CLIENT_EXECUTABLE, "--backend", "none", "--writable-dir",
                         (dir.path() / "client").string(), "--bot-seconds", kBotSeconds},
                        {"MOONSTAR_UPDATE_BASE_URL=" + base, "MOONSTAR_STORE_BASE_URL=" + base,
                         "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(client.readUntil("bot: logged in as"));
    server->signal(SIGTERM);
    EXPECT_EQ(server->wait(), 0);

    std::vector<std::string> lines;
    while (auto line = client.readLine())
        lines.push_back(*line);
    EXPECT_EQ(client.wait(), 1) << Joined(lines);
    EXPECT_TRUE(HasLine(lines,
                        "bot: the link to the server was lost; the reconnection popup is "
                        "shown"))
        << Joined(lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bot: stopped: the link to the server was lost");
}

TEST(BotSessionE2E, BadSessionLengthsAreRefused) {
    for (const std::string option : {"--bot-seconds", "--bot-login-seconds"}) {
        for (const char* seconds : {"0", "-3", "abc", "5s"}) {
            SCOPED_TRACE(option + " " + seconds);
            ChildProcess client({MOONSTAR_CLIENT_EXECUTABLE, "--backend", "none", "--bot-seconds",
                                 "5", option, seconds},
                                {"SDL_VIDEODRIVER=dummy"}, STDERR_FILENO);
            auto lines = client.readUntil(option + " needs a number of seconds");
            EXPECT_TRUE(lines);
            EXPECT_EQ(client.wait(), 2);
        }
    }
}

// True when something accepts connections on the port of 127.0.0.1.
bool Accepts(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

TEST(PlayScriptE2E, WithoutADisplayPlaysABotSessionAndStopsTheServer) {
    TempDir dir;
    // The programs of this build, neither installed nor built again; data in the test's folder.
    // A home of the test's own shows that the client keeps nothing there.
    const auto home = dir.path() / "home";
    std::filesystem::create_directories(home);
    ChildProcess play({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                       "XDG_DATA_HOME", "HOME=" + home.string(),
                       "MOONSTAR_BUILD_DIR=" MOONSTAR_BINARY_DIR, "MOONSTAR_PLAY_NO_BUILD=1",
                       "MOONSTAR_PLAY_DATA_DIR=" + (dir.path() / "play-data").string(),
                       "MOONSTAR_BOT_SECONDS=6", "/bin/bash", MOONSTAR_SOURCE_DIR "/scripts/play"});
    std::vector<std::string> lines;
    while (auto line = play.readLine())
        lines.push_back(*line);
    const std::string out = Joined(lines);
    EXPECT_EQ(play.wait(), 0) << out;

    std::smatch ports;
    const std::string all = out;
    ASSERT_TRUE(std::regex_search(all, ports, std::regex("game port (\\d+), http port (\\d+)")))
        << out;
    EXPECT_TRUE(HasLine(lines,
                        "play: no display found; running the client headless for a "
                        "6-second bot session"))
        << out;
    EXPECT_TRUE(HasLine(lines, "bot: logged in as .*, level 1, gold 5000")) << out;
    EXPECT_TRUE(HasLine(lines, "play: the client ended \\(status 0\\); stopping the server"))
        << out;
    // The server was stopped with the client: its game port is closed.
    EXPECT_FALSE(Accepts(static_cast<unsigned short>(std::stoi(ports[1])))) << out;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "play-data" / "players.db"));
    // The device account is kept beside the server's data, and the home is left untouched.
    EXPECT_NE(
        ReadAll(dir.path() / "play-data" / "client" / "UserDefault.json").find("TarvoDeviceId"),
        std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(home));
}

}  // namespace
}  // namespace servertest
