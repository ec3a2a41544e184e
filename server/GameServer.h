#pragma once
// The game service: accepts connections on the game port, keeps one session per connection,
// hands each request to the dispatcher and knows which player is online where. Everything runs
// on the io_context's thread.

#include <asio.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/AccountCode.h"
#include "server/Config.h"
#include "server/Dispatcher.h"
#include "server/GameClock.h"
#include "server/GameData.h"
#include "server/GiftCodes.h"
#include "server/PlayerStore.h"
#include "server/Session.h"

namespace server {

// What a rule may use.
struct ServerContext {
    const ServerConfig& config;
    const GameData& data;
    const GiftCodeTable& gifts;
    PlayerStore& store;
    const GameClock& clock;
    const AccountKey& accountKey;
};

// Sends one part of the player's state right after a login; rule modules append theirs.
using LoginSender = std::function<void(Session&, const Player&)>;

class GameServer {
public:
    GameServer(asio::io_context& io, ServerContext context);
    ~GameServer();

    // Binds the game port (0: any free port) and starts accepting. Throws on failure.
    void start();
    // Stops accepting and closes every session.
    void stop();
    unsigned short port() const { return port_; }

    ServerContext& context() { return context_; }
    asio::io_context& io() { return io_; }
    Dispatcher& dispatcher() { return dispatcher_; }
    std::vector<LoginSender>& loginSequence() { return loginSequence_; }

    // Marks the session as the one where the player plays; an older session of the same player
    // is kicked with the reason.
    void bindPlayer(const std::shared_ptr<Session>& session, const std::string& kickReason);
    std::shared_ptr<Session> sessionOf(std::int64_t actorID) const;
    std::shared_ptr<Session> find(const Session& session) const;
    std::size_t sessionCount() const { return sessions_.size(); }

private:
    void accept();
    void onClosed(Session& session);

    asio::io_context& io_;
    ServerContext context_;
    asio::ip::tcp::acceptor acceptor_;
    Dispatcher dispatcher_;
    std::vector<LoginSender> loginSequence_;
    std::map<std::uint64_t, std::shared_ptr<Session>> sessions_;
    std::map<std::int64_t, std::uint64_t> online_;  // actor ID -> session ID
    std::uint64_t nextSessionID_ = 1;
    unsigned short port_ = 0;
    bool stopped_ = false;
};

// Registers every rule module with the server.
void RegisterAllRules(GameServer& server);

}  // namespace server
