/*
 * Runs the connections from the io_context's thread: it accepts sockets, limits those not yet
 * logged in, and passes received payloads to the dispatcher. Database and pool work leaves that
 * thread with a pause on its session and comes back as a callback, which runs only if the session
 * is still active. The online and device maps hold session IDs, not pointers, so an entry whose
 * session has gone resolves to null. afterOlderSession() orders a login behind the older session's
 * work, and bindPlayer() then moves the player to the new session.
 */
#include "server/GameServer.h"

#include "server/Messages.h"
#include "server/ServerLog.h"

namespace server {
namespace {

constexpr auto kSweepInterval = std::chrono::seconds(1);

// Fractions of a second survive down to the millisecond: 0.25 gives 250 ms, and anything finer is
// cut off.
std::chrono::milliseconds Millis(double seconds) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

}  // namespace

GameServer::GameServer(asio::io_context& io, ServerContext context)
    : io_(io),
      context_(context),
      acceptor_(io),
      sweepTimer_(io),
      dayStart_(io, context.clock, [this] { return playerSessions(); }),
      writer_(context.store, io),
      answerWorkers_(static_cast<std::size_t>(std::max(1, context.config.workers))),
      streamWorkers_(static_cast<std::size_t>(std::max(1, context.config.workers))) {}

GameServer::~GameServer() {
    stop();
    writer_.stop();
    answerWorkers_.join();
    streamWorkers_.join();
}

void GameServer::start() {
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address(context_.config.bind),
                                     static_cast<unsigned short>(context_.config.gamePort));
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    // The accept loop relies on this: once no connection is waiting, accept returns would_block
    // instead of holding up the game thread.
    acceptor_.non_blocking(true);
    port_ = acceptor_.local_endpoint().port();
    stopped_ = false;
    // The rules have prepared their statements on this thread by now: from here on the
    // database connection is the writer's.
    writer_.start();
    accept();
    sweep();
    dayStart_.start();
}

void GameServer::stop() {
    if (stopped_) return;
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    sweepTimer_.cancel();
    dayStart_.stop();
    // onClosed() erases from sessions_, which would invalidate an iterator over it, so the loop
    // walks a copy. The copied pointers also keep each session alive through its own close.
    auto sessions = sessions_;
    for (auto& [id, session] : sessions)
        session->close();
    sessions_.clear();
    online_.clear();
    // What the writer holds is committed before it ends; replies to it can no longer go out.
    writer_.stop();
    answerWorkers_.join();
    streamWorkers_.join();
}

void GameServer::accept() {
    acceptor_.async_wait(asio::socket_base::wait_read, [this](const asio::error_code& ec) {
        // Closing the acceptor in stop() ends the wait with operation_aborted; returning here
        // keeps it from being armed again.
        if (stopped_ || ec == asio::error::operation_aborted) return;
        if (ec) ServerLog("accept failed: " + ec.message());
        // Take every connection that is waiting, not one per wake-up.
        while (!stopped_) {
            asio::error_code error;
            asio::ip::tcp::socket socket(io_);
            acceptor_.accept(socket, error);
            if (error == asio::error::would_block || error == asio::error::try_again) break;
            if (error) {
                ServerLog("accept failed: " + error.message());
                break;
            }
            if (admit(socket)) addSession(std::move(socket));
        }
        accept();
    });
}

// Both limits refuse at equality: with a maximum of 100 and 100 connections waiting, the next is
// turned away. A true result changes no total; addSession() does the counting.
bool GameServer::admit(asio::ip::tcp::socket& socket) {
    const ServerConfig& config = context_.config;
    asio::error_code ec;
    std::string address = socket.remote_endpoint(ec).address().to_string();
    const char* refusal = nullptr;
    if (unauthenticated_ >= static_cast<std::size_t>(config.maxUnauthenticated)) {
        refusal = "too many connections waiting to log in";
    } else if (unauthenticatedByAddress_[address] >= config.maxUnauthenticatedPerAddress) {
        refusal = "too many connections waiting to log in from this address";
    }
    if (!refusal) return true;
    // Reading the count with [] inserts a zero for a new address, so it is erased again; otherwise
    // refused addresses would pile up in the map.
    if (unauthenticatedByAddress_[address] == 0) unauthenticatedByAddress_.erase(address);
    ServerLog(std::string("refused a connection from ") + address + ": " + refusal);
    socket.close(ec);
    return false;
}

void GameServer::addSession(asio::ip::tcp::socket socket) {
    const ServerConfig& config = context_.config;
    Session::Callbacks callbacks{
        [this](Session& s, std::span<const std::uint8_t> payload) {
            dispatcher_.dispatch(s, payload);
        },
        [this](Session& s) { onClosed(s); },
        // What the session waits for may be a change gathered for a later commit: the
        // player's request should not wait for that gathering too.
        [this](Session&) { writer_.hurry(); },
    };
    SessionLimits limits{static_cast<std::size_t>(config.maxQueuedBytes),
                         config.logLinesPerConnection};
    auto session = std::make_shared<Session>(std::move(socket), nextSessionID_++, limits,
                                             std::move(callbacks));
    // The session is registered and counted before it starts, so that onClosed() finds it and
    // takes the counts back however early it closes.
    sessions_[session->id()] = session;
    ++unauthenticated_;
    ++unauthenticatedByAddress_[session->address()];
    session->start(Millis(config.loginTimeoutSeconds));
}

// Must run once per session: either at login or, for a session that never logged in, on close. A
// second call would take another connection's place out of the totals.
void GameServer::forgetUnauthenticated(const Session& session) {
    --unauthenticated_;
    auto it = unauthenticatedByAddress_.find(session.address());
    if (it != unauthenticatedByAddress_.end() && --it->second <= 0) {
        unauthenticatedByAddress_.erase(it);
    }
}

void GameServer::markLoggedIn(Session& session) {
    // A repeated call must not lower the unauthenticated counts again.
    if (session.loggedIn()) return;
    session.markLoggedIn();
    forgetUnauthenticated(session);
}

void GameServer::countFailedLogin(Session& session) {
    // With a maximum of 3, the first two refusals return here and the third closes the connection.
    if (++session.failedLogins < context_.config.maxFailedLogins) return;
    session.log("closing " + session.peer() + ": too many refused logins");
    session.closeAfterFlush();
}

void GameServer::onClosed(Session& session) {
    // Listeners run first, while the session is still in the maps and its player is still
    // attached.
    for (const auto& listener : closeListeners_)
        listener(session);
    dayStart_.forget(session);
    endLogin(session);
    if (session.player) {
        auto online = online_.find(session.player->actor.actorID);
        // The entry goes only if it still names this session: when session 7 closes after session
        // 9 has taken over the player, the entry for 9 stays. The device map below follows the
        // same rule.
        if (online != online_.end() && online->second == session.id()) online_.erase(online);
        auto playing = playingOn_.find(session.player->actor.device);
        if (playing != playingOn_.end() && playing->second == session.id()) {
            playingOn_.erase(playing);
        }
    }
    // The session may be inside one of its own handlers: let it go once they return.
    auto it = sessions_.find(session.id());
    if (it != sessions_.end()) {
        if (!session.loggedIn()) forgetUnauthenticated(session);
        auto keep = it->second;
        sessions_.erase(it);
        asio::post(io_, [keep] {});
    }
}

// Expired sessions are gathered first and closed after the loop, since closing can erase from the
// map being walked. The idle limit applies to logged-in sessions alone; the others were given the
// login timeout when they started.
void GameServer::sweep() {
    if (stopped_) return;
    const ServerConfig& config = context_.config;
    auto now = Session::Clock::now();
    auto unreadLimit = Millis(config.maxUnreadSeconds);
    auto idleLimit = Millis(config.idleTimeoutSeconds);
    std::vector<std::shared_ptr<Session>> expired;
    for (const auto& [id, session] : sessions_) {
        if (session->unreadFor(now) > unreadLimit) {
            session->log("closing " + session->peer() + ": it has not read for too long");
            expired.push_back(session);
        } else if (session->loggedIn() && now - session->lastActivity() > idleLimit) {
            session->log("closing " + session->peer() + ": idle for too long");
            expired.push_back(session);
        }
    }
    for (const auto& session : expired)
        session->close();
    sweepTimer_.expires_after(kSweepInterval);
    sweepTimer_.async_wait([this](const asio::error_code& ec) {
        // Cancelling the timer in stop() arrives as an error, which ends the chain of sweeps.
        if (!ec) sweep();
    });
}

void GameServer::store(Session& session, DbWriter::Work work,
                       std::function<void(Session&, const DbOutcome&)> then, DbPatience patience,
                       DbPace pace) {
    // The callback owns this pause, so the session's later work stays held until the callback is
    // destroyed, even when `then` is skipped. The weak pointer lets a closed session go without
    // waiting for the writer.
    auto pause = session.pause();
    std::weak_ptr<Session> weak = session.weak_from_this();
    writer_.submit(
        std::move(work),
        [pause, weak, then = std::move(then)](const DbOutcome& outcome) {
            auto live = weak.lock();
            if (live && live->isActive()) then(*live, outcome);
        },
        patience, pace);
}

// A throw from `work` is logged and `then` does not run; the pause is still released on the game
// thread. Work whose failure needs an answer has to catch it and pass the result on to `then`.
void GameServer::compute(Lane lane, Session& session, std::function<void()> work,
                         std::function<void(Session&)> then) {
    auto pause = session.pause();
    std::weak_ptr<Session> weak = session.weak_from_this();
    // Only the game thread may drop the pause: the finishing step is moved back to it whole.
    auto finish = [pause = std::move(pause), weak, then = std::move(then)]() {
        auto live = weak.lock();
        if (live && live->isActive()) then(*live);
    };
    auto& pool = lane == Lane::Answer ? answerWorkers_ : streamWorkers_;
    // mutable lets finish be moved, not copied, into the second post, so no copy of the pause is
    // left to die on a pool thread.
    asio::post(pool, [this, work = std::move(work), finish = std::move(finish)]() mutable {
        bool done = true;
        try {
            work();
        } catch (const std::exception& failure) {
            ServerLog(std::string("a background computation failed: ") + failure.what());
            done = false;
        }
        asio::post(io_, [finish = std::move(finish), done]() mutable {
            if (done) finish();
        });
    });
}

void GameServer::addLoginLoad(LoginLoad load) {
    // The current sequence length is the load's place: added after two senders it gets 2, and its
    // part goes out before the sender at index 2.
    loginLoads_.emplace_back(loginSequence_.size(), std::move(load));
}

// The result runs parallel to loginLoads_: part i belongs to load i, and sendLoginSequence()
// depends on that.
std::vector<LoginSender> GameServer::loadLoginParts(PlayerStore& store,
                                                    const Player& player) const {
    std::vector<LoginSender> parts;
    parts.reserve(loginLoads_.size());
    for (const auto& [place, load] : loginLoads_)
        parts.push_back(load(store, player));
    return parts;
}

// Merges two lists by place. If sender A, load X, sender B and load Y were added in that order, X
// has place 1 and Y place 2, and the parts go out as A, X, B, Y. The player is tested before each
// part, so the rest is skipped once the session has none.
void GameServer::sendLoginSequence(Session& session, const std::vector<LoginSender>& loadedParts) {
    std::size_t loaded = 0;
    auto sendLoadedUpTo = [&](std::size_t place) {
        for (; loaded < loadedParts.size() && loginLoads_[loaded].first <= place; ++loaded) {
            if (session.player) loadedParts[loaded](session, *session.player);
        }
    };
    for (std::size_t place = 0; place < loginSequence_.size(); ++place) {
        sendLoadedUpTo(place);
        if (session.player) loginSequence_[place](session, *session.player);
    }
    // Sends the loads added after the last plain sender, which the loop does not reach.
    sendLoadedUpTo(loginSequence_.size());
}

std::shared_ptr<Session> GameServer::openSession(std::uint64_t id, const Session& besides) const {
    auto found = sessions_.find(id);
    if (found == sessions_.end() || id == besides.id() || !found->second->isOpen()) return nullptr;
    return found->second;
}

std::shared_ptr<Session> GameServer::playingOn(const std::string& device,
                                               const Session& besides) const {
    auto playing = playingOn_.find(device);
    return playing == playingOn_.end() ? nullptr : openSession(playing->second, besides);
}

// An earlier login of this session is ended first, so it can neither find itself nor leave an
// entry under another device.
std::shared_ptr<Session> GameServer::beginLogin(const Session& session, const std::string& device) {
    endLogin(session);
    auto& last = loggingIn_[device];
    // A new map entry starts at 0, which is no session's ID because numbering starts at 1.
    auto before = last == 0 ? nullptr : openSession(last, session);
    last = session.id();
    loginDevice_[session.id()] = device;
    return before;
}

void GameServer::endLogin(const Session& session) {
    auto mine = loginDevice_.find(session.id());
    if (mine == loginDevice_.end()) return;
    auto last = loggingIn_.find(mine->second);
    // If session 5 and then 8 began a login on one device, ending 5 must leave the entry for 8 in
    // place.
    if (last != loggingIn_.end() && last->second == session.id()) loggingIn_.erase(last);
    loginDevice_.erase(mine);
}

// A login waiting for an older session of its account: whichever comes first, that session
// settling or the timer, ends the wait.
struct GameServer::OlderWait {
    OlderWait(asio::io_context& io, Session& session, std::string device)
        : session(session.weak_from_this()),
          device(std::move(device)),
          waiting(session.pause()),
          timer(io) {}
    std::weak_ptr<Session> session;
    std::string device;
    Session::Pause waiting;  // holds what the waiting connection sends meanwhile
    asio::steady_timer timer;
    bool over = false;
    std::function<void(Session&, Session::Pause)> then;
    std::function<void(Session&)> tooLong;
};

void GameServer::afterOlderSession(Session& session, const std::string& device,
                                   std::function<void(Session&, Session::Pause)> then,
                                   std::function<void(Session&)> tooLong) {
    // A login still under way comes before the session that is playing, because it may be about to
    // take the account over. With neither, `then` runs at once, inside this call.
    auto older = beginLogin(session, device);
    if (!older) older = playingOn(device, session);
    if (!older) return then(session, nullptr);
    auto wait = std::make_shared<OlderWait>(io_, session, device);
    wait->then = std::move(then);
    wait->tooLong = std::move(tooLong);
    wait->timer.expires_after(Millis(context_.config.dbBusyTimeoutSeconds));
    wait->timer.async_wait([wait](const asio::error_code& ec) {
        if (ec || wait->over) return;
        wait->over = true;
        // Moving the pause into a local releases it when this handler returns. Left in `wait`, it
        // would last as long as the older session's callback, which also holds `wait`.
        auto waiting = std::move(wait->waiting);
        auto live = wait->session.lock();
        if (live && live->isActive()) wait->tooLong(*live);
    });
    waitForOlder(wait, older);
}

void GameServer::waitForOlder(const std::shared_ptr<OlderWait>& wait,
                              const std::shared_ptr<Session>& older) {
    older->whenSettled([this, wait, weakOlder = std::weak_ptr<Session>(older)] {
        if (wait->over) return;
        auto live = wait->session.lock();
        // The waiting session has gone, so neither `then` nor `tooLong` has anyone to answer.
        if (!live || !live->isActive()) {
            wait->over = true;
            wait->timer.cancel();
            return;
        }
        auto held = weakOlder.lock();
        // The login waited for may have failed: the account is then still played where it was.
        if (auto playing = playingOn(wait->device, *live); playing && playing != held) {
            return waitForOlder(wait, playing);
        }
        wait->over = true;
        wait->timer.cancel();
        auto waiting = std::move(wait->waiting);
        // The older session is paused before `then` starts, so it cannot queue new work in
        // between; a closed one needs no pause and gives null. The local `waiting` holds this
        // session's own requests until `then` returns.
        wait->then(*live, held && held->isOpen() ? held->pause() : nullptr);
    });
}

// Needs session->player to be set. A second call for the same session kicks nobody and just renews
// the entries.
void GameServer::bindPlayer(const std::shared_ptr<Session>& session,
                            const std::string& kickReason) {
    std::int64_t actorID = session->player->actor.actorID;
    if (auto old = sessionOf(actorID); old && old.get() != session.get()) {
        ServerLog(Who(actorID) + " logged in again; kicking " + old->peer());
        // Without a player, the old session's onClosed() also skips the online and device maps,
        // which the lines below point at the new session.
        old->player.reset();  // its requests no longer act for the player
        old->send(KickedMessage(kickReason));
        old->closeAfterFlush();
    }
    online_[actorID] = session->id();
    playingOn_[session->player->actor.device] = session->id();
    dayStart_.loggedIn(*session);
}

std::shared_ptr<Session> GameServer::sessionOf(std::int64_t actorID) const {
    auto online = online_.find(actorID);
    if (online == online_.end()) return nullptr;
    auto session = sessions_.find(online->second);
    return session == sessions_.end() ? nullptr : session->second;
}

std::vector<std::shared_ptr<Session>> GameServer::playerSessions() const {
    std::vector<std::shared_ptr<Session>> players;
    players.reserve(online_.size());
    for (const auto& [actorID, sessionID] : online_) {
        auto found = sessions_.find(sessionID);
        // Sessions that are no longer active are left out even while the online map still lists
        // them.
        if (found != sessions_.end() && found->second->isActive()) players.push_back(found->second);
    }
    return players;
}

// Turns a plain reference into shared ownership, for callers that must keep the session alive;
// null once it has left the map.
std::shared_ptr<Session> GameServer::find(const Session& session) const {
    auto it = sessions_.find(session.id());
    return it == sessions_.end() ? nullptr : it->second;
}

}  // namespace server
