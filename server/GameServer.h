#pragma once
// The game service: accepts connections on the game port, keeps one session per connection,
// hands each request to the dispatcher and knows which player is online where. Sessions, rules
// and messages live on the io_context's thread; database work goes to the database writer and
// battle simulations to the worker pool, whose results come back to that thread.

#include <asio.hpp>
#include <asio/thread_pool.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/AccountCode.h"
#include "server/Config.h"
#include "server/DayStart.h"
#include "server/DbWriter.h"
#include "server/Dispatcher.h"
#include "server/GameClock.h"
#include "server/GameData.h"
#include "server/GiftCodes.h"
#include "server/PlayerStore.h"
#include "server/Session.h"
#include "server/StoreCheckout.h"

namespace server {

// What a rule may use. The store belongs to the database writer's thread: rules reach it only
// through GameServer::store() (their own stores prepare statements on it while they are
// registered, before the writer starts).
struct ServerContext {
    const ServerConfig& config;
    const GameData& data;
    const GiftCodeTable& gifts;
    PlayerStore& store;
    const GameClock& clock;
    const AccountKey& accountKey;
    const AccountKey& payKey;  // signs the store stand-in's payment receipts
};

enum class Lane { Answer, Stream };

// Sends one part of the player's state right after a login; rule modules append theirs.
using LoginSender = std::function<void(Session&, const Player&)>;
// Reads what one part of the login needs on the database writer, inside the login's own job
// (so the part costs the login no commit of its own), and returns the part's sender. Besides
// reading it may store what the login itself changes (the day's login counted): that is kept
// exactly when the login is. What it throws refuses the login and keeps nothing of it.
using LoginLoad = std::function<LoginSender(PlayerStore&, const Player&)>;

class GameServer {
public:
    GameServer(asio::io_context& io, ServerContext context);
    ~GameServer();

    // Binds the game port (0: any free port), starts the database writer (the work the rules
    // handed it while they were registered runs now) and starts accepting. Throws on failure.
    void start();
    // Stops accepting, closes every session and ends the writer and the workers (what was
    // handed to the writer is committed first).
    void stop();
    unsigned short port() const { return port_; }

    ServerContext& context() { return context_; }
    asio::io_context& io() { return io_; }
    Dispatcher& dispatcher() { return dispatcher_; }
    std::vector<LoginSender>& loginSequence() { return loginSequence_; }
    // Adds a part to the login sequence, at its end, whose state is read with the login.
    void addLoginLoad(LoginLoad load);
    // Runs every login load for the player just loaded (on the writer, inside the login's job).
    std::vector<LoginSender> loadLoginParts(PlayerStore& store, const Player& player) const;
    // Sends the login sequence, each loaded part (in the order loadLoginParts returned them)
    // at the place where it was added.
    void sendLoginSequence(Session& session, const std::vector<LoginSender>& loadedParts);
    DbWriter& writer() { return writer_; }
    // The store stand-in's checkout, set by the payment rules (empty until then).
    StoreCheckout& storeCheckout() { return storeCheckout_; }
    // What each logged-in session is sent when a game day starts; rule modules add theirs.
    DayStart& dayStart() { return dayStart_; }

    // Runs `work` on the database writer for the session, holding the session's later work
    // until `then` ran here. `then` runs only while the session is still active; with a failed
    // outcome it is the caller's to answer.
    void store(Session& session, DbWriter::Work work,
               std::function<void(Session&, const DbOutcome&)> then,
               DbPatience patience = DbPatience::Refuse, DbPace pace = DbPace::Now);
    // The same for the worker pools: `work` must touch nothing of the game thread's. Work that
    // a player waits for (logins, requests) has workers of its own, so that it never queues
    // behind the battles of every stream.
    void compute(Lane lane, Session& session, std::function<void()> work,
                 std::function<void(Session&)> then);

    // Runs `then` once the account's older session (the one that began a login on the same
    // device before this one, or the one playing it) has no work in flight, so that every change
    // that session made is queued in the writer ahead of what `then` queues (the writer runs jobs
    // in order). The older session starts nothing new while the pause `then` is given lives
    // (null without an older session); this session holds its own later requests meanwhile.
    // When the older session does not settle within the database's busy timeout, `tooLong`
    // runs instead. The login calls endLogin once it has answered.
    void afterOlderSession(Session& session, const std::string& device,
                           std::function<void(Session&, Session::Pause olderHeld)> then,
                           std::function<void(Session&)> tooLong);
    void endLogin(const Session& session);
    // Marks the session as the one where the player plays; an older session of the same player
    // is kicked with the reason.
    void bindPlayer(const std::shared_ptr<Session>& session, const std::string& kickReason);
    std::shared_ptr<Session> sessionOf(std::int64_t actorID) const;
    // The session of every player online (for what goes to everyone, such as world chat).
    std::vector<std::shared_ptr<Session>> playerSessions() const;
    std::shared_ptr<Session> find(const Session& session) const;
    std::size_t sessionCount() const { return sessions_.size(); }
    std::size_t loggedInCount() const { return sessions_.size() - unauthenticated_; }
    // Counts the session among the logged-in ones (the login rule calls it on success).
    void markLoggedIn(Session& session);
    // A refused login: the connection is closed after too many of them.
    void countFailedLogin(Session& session);
    // Called for every session that closes (rule modules drop what they keep for it).
    void onSessionClosed(std::function<void(Session&)> listener) {
        closeListeners_.push_back(std::move(listener));
    }

private:
    void accept();
    bool admit(asio::ip::tcp::socket& socket);
    void addSession(asio::ip::tcp::socket socket);
    void onClosed(Session& session);
    void forgetUnauthenticated(const Session& session);
    struct OlderWait;
    void waitForOlder(const std::shared_ptr<OlderWait>& wait,
                      const std::shared_ptr<Session>& older);
    // Makes the session the last to begin a login on the device; the one before it, if that
    // one's login is still going on.
    std::shared_ptr<Session> beginLogin(const Session& session, const std::string& device);
    std::shared_ptr<Session> playingOn(const std::string& device, const Session& besides) const;
    std::shared_ptr<Session> openSession(std::uint64_t id, const Session& besides) const;
    void sweep();

    asio::io_context& io_;
    ServerContext context_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer sweepTimer_;
    DayStart dayStart_;
    Dispatcher dispatcher_;
    std::vector<LoginSender> loginSequence_;
    // Each load with the length the sequence had when it was added: where its sender goes.
    std::vector<std::pair<std::size_t, LoginLoad>> loginLoads_;
    StoreCheckout storeCheckout_;
    std::vector<std::function<void(Session&)>> closeListeners_;
    std::unordered_map<std::uint64_t, std::shared_ptr<Session>> sessions_;
    std::unordered_map<std::int64_t, std::uint64_t> online_;  // actor ID -> session ID
    // By device: the session playing it, and the last one that began a login on it and has not
    // answered it yet (with the device of each such session's login).
    std::unordered_map<std::string, std::uint64_t> playingOn_;
    std::unordered_map<std::string, std::uint64_t> loggingIn_;
    std::unordered_map<std::uint64_t, std::string> loginDevice_;
    // Connections that have not logged in: in all and by address.
    std::size_t unauthenticated_ = 0;
    std::unordered_map<std::string, int> unauthenticatedByAddress_;
    std::uint64_t nextSessionID_ = 1;
    unsigned short port_ = 0;
    bool stopped_ = false;
    DbWriter writer_;
    asio::thread_pool answerWorkers_;
    asio::thread_pool streamWorkers_;
};

// Registers every rule module with the server.
void RegisterAllRules(GameServer& server);

}  // namespace server
