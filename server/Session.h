#pragma once
// One client connection: reads frames, hands each payload on, and writes everything queued in
// one gathered write. A broken frame closes the connection; so does a client that stops
// reading once its queue holds too many bytes or has waited too long (the game server checks
// the time), so no client can make the server hold unbounded memory.
//
// The requests of a connection run one after another: a request whose work goes to the database
// writer or the worker pool pauses the session, and the requests (and idle battle steps) that
// come meanwhile wait until it resumes, so every change starts from the state the one before it
// left. A session that waits reads no further than a small buffer.

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/FrameDecoder.h"
#include "protocol/MessageBuilder.h"
#include "server/Player.h"

namespace server {

struct SessionLimits {
    std::size_t maxQueuedBytes = 256 * 1024;  // output waiting for the peer to read it
    int logLinesPerSecond = 10;               // log lines about this connection
};

class Session : public std::enable_shared_from_this<Session> {
public:
    using Clock = std::chrono::steady_clock;

    struct Callbacks {
        std::function<void(Session&, std::span<const std::uint8_t> payload)> onPayload;
        std::function<void(Session&)> onClosed;
        // A request arrived while the session waits for earlier work, and is held.
        std::function<void(Session&)> onHeld;
    };

    // While a Pause lives the session's later work waits; the last one to go resumes it.
    class Resumer {
    public:
        explicit Resumer(std::shared_ptr<Session> session) : session_(std::move(session)) {}
        ~Resumer();
        Resumer(const Resumer&) = delete;
        Resumer& operator=(const Resumer&) = delete;

    private:
        std::shared_ptr<Session> session_;
    };
    using Pause = std::shared_ptr<Resumer>;

    Session(asio::ip::tcp::socket socket, std::uint64_t id, SessionLimits limits,
            Callbacks callbacks);

    // Starts reading; a connection that has not logged in after loginTimeout is closed.
    void start(std::chrono::milliseconds loginTimeout);

    // Queues the message built through the catalogue; one with a mistake in it is logged and
    // not sent.
    void send(const protocol::MessageBuilder& message);
    // Queues whole frames encoded before (through the catalogue, such as a battle's start).
    void sendFrames(std::span<const std::uint8_t> frames);
    // The same, written at once instead of after the handler: for a handler that sends nothing
    // else (a battle's turn), so the write needs no hand-off of its own.
    void sendFramesNow(std::span<const std::uint8_t> frames);
    // Reads nothing more and closes once everything queued is written.
    void closeAfterFlush();
    void close();

    // Holds the session's later requests until the returned pause and its copies are gone.
    Pause pause();
    // Runs the step now, or once the session resumes when it is paused.
    void whenReady(std::function<void()> step);
    bool isPaused() const { return pauses_ > 0; }
    // Runs the step as soon as none of the session's work is in flight (at once when none is),
    // ahead of the work held meanwhile; when the session closes first, soon after the close.
    void whenSettled(std::function<void()> step);

    // Logs a line about this connection, at most limits.logLinesPerSecond a second; the lines
    // dropped are counted in one line when the budget comes back (or when the session closes).
    void log(std::string_view line);

    bool isOpen() const { return open_; }
    // Open and not on its way out: work for it may still change the player and answer.
    bool isActive() const { return open_ && !closing_; }
    std::uint64_t id() const { return id_; }
    const std::string& peer() const { return peer_; }
    const std::string& address() const { return address_; }
    bool loggedIn() const { return loggedIn_; }

    // The logged-in player, once the login succeeded. Rules change a copy and store it back here
    // only after the database has committed the change.
    std::optional<Player> player;
    void markLoggedIn();

    // How long queued output has waited without a byte of it written (zero with nothing queued).
    Clock::duration unreadFor(Clock::time_point now) const;
    // When the peer last sent a request or read something it was sent.
    Clock::time_point lastActivity() const { return lastActivity_; }

    // Requests of this session that were dropped as malformed or not allowed.
    int droppedRequests = 0;
    // Logins of this connection that were refused.
    int failedLogins = 0;

private:
    friend class Resumer;
    void resume();
    void readSome();
    void onRead(std::size_t bytes);
    // Adds the frames to the queue; false when the session closed instead.
    bool queue(std::span<const std::uint8_t> frames);
    void writeQueued();
    void wrote(std::size_t bytes);
    void finishClose();
    void flushDroppedLogs();

    asio::ip::tcp::socket socket_;
    asio::steady_timer loginTimer_;
    std::uint64_t id_;
    SessionLimits limits_;
    Callbacks callbacks_;
    std::string peer_;
    std::string address_;
    protocol::FrameDecoder decoder_;
    std::array<std::uint8_t, 16 * 1024> readBuffer_{};
    std::vector<std::uint8_t> queue_;  // the frames not written yet, one after another
    bool writing_ = false;             // waiting for the socket to take the rest of them
    std::size_t queuedBytes_ = 0;
    Clock::time_point waitingSince_{};  // when the oldest unwritten frame was queued
    Clock::time_point lastActivity_ = Clock::now();
    std::deque<std::function<void()>> held_;
    std::deque<std::function<void()>> settled_;  // run before held_ (whenSettled)
    std::size_t heldPayloadBytes_ = 0;
    int pauses_ = 0;
    bool readStopped_ = false;
    bool flushPosted_ = false;
    bool open_ = true;
    bool closing_ = false;
    bool loggedIn_ = false;
    Clock::time_point logSecond_{};
    int logLinesThisSecond_ = 0;
    int droppedLogLines_ = 0;
};

}  // namespace server
