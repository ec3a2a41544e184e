#pragma once
// One client connection: reads frames, hands each payload on, and writes queued frames in
// order. A broken frame closes the connection; a client that stops reading is dropped once its
// queue grows past a limit, so no client can make the server hold unbounded memory.

#include <asio.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Codec.h"
#include "protocol/FrameDecoder.h"
#include "server/Player.h"

namespace server {

class Session : public std::enable_shared_from_this<Session> {
public:
    struct Callbacks {
        std::function<void(Session&, std::span<const std::uint8_t> payload)> onPayload;
        std::function<void(Session&)> onClosed;
    };

    static constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;

    Session(asio::ip::tcp::socket socket, std::uint64_t id, Callbacks callbacks);

    // Starts reading; a connection that has not logged in after loginTimeout is closed.
    void start(std::chrono::milliseconds loginTimeout);

    // Encodes the message through the catalogue and queues it.
    void send(std::string_view name, const std::vector<protocol::Value>& values);
    // Reads nothing more and closes once everything queued is written.
    void closeAfterFlush();
    void close();

    bool isOpen() const { return open_; }
    std::uint64_t id() const { return id_; }
    const std::string& peer() const { return peer_; }

    // The logged-in player, once the login succeeded. Rules change a copy and store it back here
    // only after the database has committed the change.
    std::optional<Player> player;
    void markLoggedIn();

    // Requests of this session that were dropped as malformed or not allowed.
    int droppedRequests = 0;

private:
    void readSome();
    void writeNext();
    void finishClose();

    asio::ip::tcp::socket socket_;
    asio::steady_timer loginTimer_;
    std::uint64_t id_;
    Callbacks callbacks_;
    std::string peer_;
    protocol::FrameDecoder decoder_;
    std::array<std::uint8_t, 16 * 1024> readBuffer_{};
    std::deque<std::vector<std::uint8_t>> queue_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool open_ = true;
    bool closing_ = false;
    bool loggedIn_ = false;
};

}  // namespace server
