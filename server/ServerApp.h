#pragma once
// The whole reference server: settings, data directory, account secret, player database, data
// tables, gift codes, the game service and the HTTP service, wired together. The executable and
// the tests both run it.

#include <asio.hpp>
#include <memory>
#include <optional>

#include "server/AccountCode.h"
#include "server/Config.h"
#include "server/GameClock.h"
#include "server/GameClockStore.h"
#include "server/GameData.h"
#include "server/GameServer.h"
#include "server/GiftCodes.h"
#include "server/HttpService.h"
#include "server/PlayerStore.h"

namespace server {

class ServerApp {
public:
    static std::chrono::system_clock::time_point SystemClock() {
        return std::chrono::system_clock::now();
    }

    // Prepares the data directory (created 0700 when missing), the account secret, the database
    // and the tables. Throws std::runtime_error with a message for the operator. The game clock
    // runs from `clock` (tests drive it by hand).
    explicit ServerApp(ServerConfig config, GameClock::Source clock = SystemClock);
    ~ServerApp();

    // Binds both ports and starts serving.
    void start();
    // Runs the game service on this thread until stop().
    void run();
    // Stops both services; callable from any thread.
    void stop();

    unsigned short gamePort() const { return game_->port(); }
    unsigned short httpPort() const { return http_ ? http_->port() : 0; }
    asio::io_context& io() { return io_; }
    const ServerConfig& config() const { return config_; }
    // The game service, for what is added to it before start().
    GameServer& game() { return *game_; }

private:
    void shutdown();
    // At a time scale other than 1 the game time reached is stored once a wall second (through
    // the writer) and at the end of the run, so that the next run goes on from it.
    void recordGameTime();
    void keepFinalGameTime();
    // "server.txt.sig" for the list, made with the update key; empty without that key.
    std::string SignServerList(const std::string& list) const;

    ServerConfig config_;
    asio::io_context io_;
    AccountKey key_{};
    AccountKey payKey_{};  // signs payment receipts
    std::optional<GameData> data_;
    std::optional<GiftCodeTable> gifts_;
    std::unique_ptr<PlayerStore> store_;
    GameClock clock_;
    std::unique_ptr<GameServer> game_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<GameClockStore> clockStore_;  // only at a time scale other than 1
    asio::steady_timer clockTimer_{io_};
    bool stopped_ = false;
};

}  // namespace server
