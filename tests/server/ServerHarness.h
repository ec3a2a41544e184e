#pragma once
// Test fixtures for the reference server: a data directory with small data tables of its own,
// the server running on a thread of its own on free ports of 127.0.0.1, and a blocking test
// client that speaks through the catalogue.

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Codec.h"
#include "server/AccountCode.h"
#include "server/Config.h"
#include "server/ServerApp.h"

namespace servertest {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes an encoded data file (its folders made as needed), and joins lines with CR LF.
void WriteEncoded(const std::filesystem::path& path, const std::string& lines);
std::string Crlf(const std::vector<std::string>& lines);

// Writes the nine encoded data files under root/scripts: two heroes (IDs 1 and 2, portraits 11
// and 12, soul goods 501 and 502), goods 501, 502 and 601..606 (hero 1's rank-0 equipment), and
// for combining: materials 701 and 702, 710 (2 x 701 + 1 x 702, 500 gold), 711 (1 x 710 +
// 1 x 701, free) and 712 (1 x 701, 999999 gold).
void WriteFixtureTables(const std::filesystem::path& root);

// Writes an encoded data file under root/scripts: two header lines, then these lines.
void WriteScript(const std::filesystem::path& root, const std::string& name,
                 const std::vector<std::string>& lines);

// A config for a test: free ports, the given data dir, fixture tables in dataDir/assets, and
// these gift codes: "WELCOME" (1000 money, 50 diamonds, 3 x goods 501), "GEMS" (20 diamonds),
// "SOULS" (30 x goods 502, exactly what calling hero 2 takes), "MATS" (3 x 701, 1 x 702).
server::ServerConfig TestConfig(const std::filesystem::path& dataDir);

// A clock source that stands still until the test moves it. A server that runs from it (the
// clock of RunningServer) at time scale 1 sees game time pass only through advance().
class StillClock {
public:
    // A moment `before` ahead of the start of a game day (tomorrow's, on the wall
    // clock), so that the day starts at the first advance past it.
    static StillClock BeforeADay(std::chrono::seconds before);

    explicit StillClock(std::chrono::system_clock::time_point start);
    server::GameClock::Source source() const;
    void advance(std::chrono::system_clock::duration by);

private:
    std::shared_ptr<std::atomic<std::int64_t>> micros_;  // since the epoch
};

// The wall clock's pace from today's noon (UTC) on: a server at a high time scale on this
// clock meets no game day's start for many game hours, whatever the hour the test runs.
server::GameClock::Source FromMidday();

// The server on its own thread, stopped and joined on destruction.
class RunningServer {
public:
    explicit RunningServer(server::ServerConfig config);
    // The same, with `extend` run on the game service before it starts (a test's own parts).
    RunningServer(server::ServerConfig config,
                  const std::function<void(server::GameServer&)>& extend);
    // The same on a game clock that runs from `clock` (a test moves it by hand).
    RunningServer(server::ServerConfig config, server::GameClock::Source clock);
    ~RunningServer();

    unsigned short gamePort() const { return app_->gamePort(); }
    unsigned short httpPort() const { return app_->httpPort(); }
    // The account secret the server uses (read from its data dir).
    server::AccountKey accountKey() const;
    std::string codeFor(const std::string& device) const;
    // The server's game time now.
    std::int64_t gameSeconds() const { return app_->game().context().clock.nowSeconds(); }

private:
    void start(const std::function<void(server::GameServer&)>& extend,
               server::GameClock::Source clock);

    std::unique_ptr<server::ServerApp> app_;
    std::thread thread_;
    server::ServerConfig config_;
};

// A blocking client over a real socket. A read gives up after kReadTimeout, and a wait over
// many reads (readUntil, login, waitClosed) after kWaitTimeout in all, so a test that waits for
// a message the server never sends fails with what did arrive instead of hanging.
class TestClient {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kReadTimeout{5};
    static constexpr std::chrono::seconds kWaitTimeout{20};

    explicit TestClient(unsigned short port);
    ~TestClient();

    void send(std::string_view name, const std::vector<protocol::Value>& values);
    void sendRaw(const std::vector<std::uint8_t>& bytes);
    // Sends what it can; false once the server no longer takes it (the test goes on).
    bool trySendRaw(const std::vector<std::uint8_t>& bytes);
    // The next message, or nothing when the server closed the connection (or nothing came in
    // time).
    std::optional<protocol::Message> read();
    std::optional<protocol::Message> read(Clock::time_point deadline);
    // Messages up to and including the first with this name; fails the test if it never comes.
    std::vector<protocol::Message> readUntil(std::string_view name);
    // True when the server closes the connection (reading past any messages still queued).
    bool waitClosed();
    // Logs in with the code and returns every message up to and including the sign-in calendar,
    // the last of the state sent at once (or up to a refusal); idle play follows on its own. It
    // also reads on to the payment state that ends the login and keeps it (loginPayInfo); the
    // messages that came before it are handed out by the next reads. `sentBefore` (whole frames)
    // goes out in the same write, ahead of the login.
    std::vector<protocol::Message> login(const std::string& code,
                                         const std::vector<std::uint8_t>& sentBefore = {});
    void close();
    const std::optional<protocol::Message>& loginPayInfo() const { return loginPayInfo_; }
    // The economy's part of the login (shops, treasure and gold purchase, up to
    // kLastEconomyLoginMessage), which follows the sign-in calendar.
    const std::vector<protocol::Message>& economyAtLogin() const { return economyAtLogin_; }
    static constexpr const char* kLastEconomyLoginMessage = "MSG_SC_BUYMONEY";
    // The arena's, the battlefield's and the clan battle's part of the login, which come before
    // the payment state.
    const std::vector<protocol::Message>& challengeAtLogin() const { return challengeAtLogin_; }
    // The clan membership sent at login (MSG_SC_MYFACTIONID), which comes before the payment
    // state.
    const std::optional<protocol::Message>& clanAtLogin() const { return clanAtLogin_; }

private:
    bool fill(std::size_t bytes, Clock::time_point deadline);

    int fd_ = -1;
    bool peerClosed_ = false;
    std::vector<std::uint8_t> buffer_;
    std::deque<protocol::Message> held_;  // read during the login, handed out first
    std::optional<protocol::Message> loginPayInfo_;
    std::vector<protocol::Message> economyAtLogin_;
    std::vector<protocol::Message> challengeAtLogin_;
    std::optional<protocol::Message> clanAtLogin_;
};

const protocol::Message* Find(const std::vector<protocol::Message>& messages,
                              std::string_view name);
std::vector<std::string> Names(const std::vector<protocol::Message>& messages);
std::int64_t Int(const protocol::Message& message, std::size_t index);
// Every value of a message made only of integers.
std::vector<std::int64_t> Ints(const protocol::Message& message);
std::string Text(const protocol::Message& message, std::size_t index);

// The messages up to and including the first `name` that is not the idle stream's, with the
// idle stream's battle messages (battle type 0) left out: what a challenge mode's test reads.
std::vector<protocol::Message> ChallengeMessagesUntil(TestClient& client, std::string_view name);
// The login with the arena's and the battlefield's part at its end.
std::vector<protocol::Message> LoginWithChallengeParts(TestClient& client, const std::string& code);

}  // namespace servertest
