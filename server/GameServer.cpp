#include "server/GameServer.h"

#include "server/ServerLog.h"

namespace server {

GameServer::GameServer(asio::io_context& io, ServerContext context)
    : io_(io), context_(context), acceptor_(io) {}

GameServer::~GameServer() {
    stop();
}

void GameServer::start() {
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address(context_.config.bind),
                                     static_cast<unsigned short>(context_.config.gamePort));
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    stopped_ = false;
    accept();
}

void GameServer::stop() {
    if (stopped_) return;
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    auto sessions = sessions_;
    for (auto& [id, session] : sessions)
        session->close();
    sessions_.clear();
    online_.clear();
}

void GameServer::accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (stopped_) return;
        if (ec) {
            if (ec == asio::error::operation_aborted) return;
            ServerLog("accept failed: " + ec.message());
        } else if (sessions_.size() >= static_cast<std::size_t>(context_.config.maxSessions)) {
            ServerLog("refused a connection: too many sessions");
            asio::error_code ignored;
            socket.close(ignored);
        } else {
            Session::Callbacks callbacks{
                [this](Session& s, std::span<const std::uint8_t> payload) {
                    dispatcher_.dispatch(s, payload);
                },
                [this](Session& s) { onClosed(s); },
            };
            auto session = std::make_shared<Session>(std::move(socket), nextSessionID_++,
                                                     std::move(callbacks));
            sessions_[session->id()] = session;
            session->start(std::chrono::milliseconds(
                static_cast<std::int64_t>(context_.config.loginTimeoutSeconds * 1000)));
        }
        accept();
    });
}

void GameServer::onClosed(Session& session) {
    if (session.player) {
        auto online = online_.find(session.player->actor.actorID);
        if (online != online_.end() && online->second == session.id()) online_.erase(online);
    }
    // The session may be inside one of its own handlers: let it go once they return.
    auto it = sessions_.find(session.id());
    if (it != sessions_.end()) {
        auto keep = it->second;
        sessions_.erase(it);
        asio::post(io_, [keep] {});
    }
}

void GameServer::bindPlayer(const std::shared_ptr<Session>& session,
                            const std::string& kickReason) {
    std::int64_t actorID = session->player->actor.actorID;
    if (auto old = sessionOf(actorID); old && old.get() != session.get()) {
        ServerLog("player " + std::to_string(actorID) + " logged in again; kicking " + old->peer());
        old->player.reset();  // its requests no longer act for the player
        old->send("MSG_SC_BEKICKED", {kickReason});
        old->closeAfterFlush();
    }
    online_[actorID] = session->id();
}

std::shared_ptr<Session> GameServer::sessionOf(std::int64_t actorID) const {
    auto online = online_.find(actorID);
    if (online == online_.end()) return nullptr;
    auto session = sessions_.find(online->second);
    return session == sessions_.end() ? nullptr : session->second;
}

std::shared_ptr<Session> GameServer::find(const Session& session) const {
    auto it = sessions_.find(session.id());
    return it == sessions_.end() ? nullptr : it->second;
}

}  // namespace server
