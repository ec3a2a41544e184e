#include "server/Session.h"

#include "server/ServerLog.h"

namespace server {
namespace {

// Input read ahead while the session waits for earlier work; beyond it the session stops
// reading, so a client that floods requests is held to the pace of its own answers.
constexpr std::size_t kMaxHeldBytes = 64 * 1024;

// Output room a session keeps between writes.
constexpr std::size_t kKeptQueueCapacity = 16 * 1024;

}  // namespace

Session::Resumer::~Resumer() {
    if (session_) session_->resume();
}

Session::Session(asio::ip::tcp::socket socket, std::uint64_t id, SessionLimits limits,
                 Callbacks callbacks)
    : socket_(std::move(socket)),
      loginTimer_(socket_.get_executor()),
      id_(id),
      limits_(limits),
      callbacks_(std::move(callbacks)) {
    asio::error_code ec;
    auto endpoint = socket_.remote_endpoint(ec);
    if (!ec) address_ = endpoint.address().to_string();
    peer_ = ec ? "session " + std::to_string(id_)
               : address_ + ":" + std::to_string(endpoint.port()) + " (session " +
                     std::to_string(id_) + ")";
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    socket_.non_blocking(true, ec);
}

void Session::start(std::chrono::milliseconds loginTimeout) {
    loginTimer_.expires_after(loginTimeout);
    loginTimer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (ec || self->loggedIn_ || !self->open_ || self->closing_) return;
        self->log("closing " + self->peer_ + ": no login in time");
        self->close();
    });
    readSome();
}

void Session::markLoggedIn() {
    loggedIn_ = true;
    loginTimer_.cancel();
}

void Session::log(std::string_view line) {
    auto now = Clock::now();
    if (now - logSecond_ >= std::chrono::seconds(1)) {
        flushDroppedLogs();
        logSecond_ = now;
        logLinesThisSecond_ = 0;
    }
    if (logLinesThisSecond_ >= limits_.logLinesPerSecond) {
        ++droppedLogLines_;
        return;
    }
    ++logLinesThisSecond_;
    ServerLog(line);
}

void Session::flushDroppedLogs() {
    if (droppedLogLines_ == 0) return;
    ServerLog("dropped " + std::to_string(droppedLogLines_) + " log lines about " + peer_);
    droppedLogLines_ = 0;
}

Session::Pause Session::pause() {
    ++pauses_;
    return std::make_shared<Resumer>(shared_from_this());
}

void Session::resume() {
    --pauses_;
    while (open_ && pauses_ == 0 && !(settled_.empty() && held_.empty())) {
        auto& next = settled_.empty() ? held_ : settled_;
        auto step = std::move(next.front());
        next.pop_front();
        step();
    }
    if (pauses_ == 0 && held_.empty()) heldPayloadBytes_ = 0;
    if (open_ && readStopped_ && heldPayloadBytes_ < kMaxHeldBytes) {
        readStopped_ = false;
        readSome();
    }
}

void Session::whenReady(std::function<void()> step) {
    if (pauses_ == 0) {
        step();
    } else {
        held_.push_back(std::move(step));
    }
}

void Session::whenSettled(std::function<void()> step) {
    if (!open_) {
        asio::post(socket_.get_executor(), std::move(step));
    } else if (pauses_ == 0) {
        step();
    } else {
        settled_.push_back(std::move(step));
    }
}

void Session::readSome() {
    socket_.async_read_some(
        asio::buffer(readBuffer_),
        [self = shared_from_this()](const asio::error_code& ec, std::size_t bytes) {
            if (!self->open_) return;
            if (ec) {
                if (ec != asio::error::eof && ec != asio::error::operation_aborted) {
                    self->log("connection " + self->peer_ + " failed: " + ec.message());
                }
                self->close();
                return;
            }
            self->onRead(bytes);
        });
}

void Session::onRead(std::size_t bytes) {
    lastActivity_ = Clock::now();
    bool intact = decoder_.feed(
        std::span<const std::uint8_t>(readBuffer_.data(), bytes),
        [&](std::span<const std::uint8_t> payload) {
            if (!open_ || closing_) return;
            if (pauses_ == 0) return callbacks_.onPayload(*this, payload);
            heldPayloadBytes_ += payload.size();
            held_.push_back(
                [this, copy = std::vector<std::uint8_t>(payload.begin(), payload.end())] {
                    heldPayloadBytes_ -= std::min(heldPayloadBytes_, copy.size());
                    if (!closing_) callbacks_.onPayload(*this, copy);
                });
            if (callbacks_.onHeld) callbacks_.onHeld(*this);
        });
    if (!intact) {
        log("closing " + peer_ + ": broken frame (" + decoder_.error().value_or("") + ")");
        close();
        return;
    }
    if (!open_) return;
    if (heldPayloadBytes_ >= kMaxHeldBytes) {
        readStopped_ = true;  // resume() reads on
        return;
    }
    readSome();
}

void Session::send(const protocol::MessageBuilder& message) {
    if (!open_ || closing_) return;
    auto frame = message.frame();
    if (!frame) {
        log("cannot encode " + message.name() + ": " + frame.error);
        return;
    }
    sendFrames(*frame.value);
}

bool Session::queue(std::span<const std::uint8_t> frames) {
    if (!open_ || closing_) return false;
    if (queuedBytes_ == 0) waitingSince_ = Clock::now();
    queuedBytes_ += frames.size();
    if (queuedBytes_ > limits_.maxQueuedBytes) {
        log("closing " + peer_ + ": it does not read what it is sent");
        close();
        return false;
    }
    queue_.insert(queue_.end(), frames.begin(), frames.end());
    return true;
}

void Session::sendFramesNow(std::span<const std::uint8_t> frames) {
    if (!open_ || closing_) return;
    if (queue_.empty() && !writing_) {
        // Nothing waits before these frames: they go out from the caller's bytes, and only
        // what the peer's window does not take yet is queued.
        asio::error_code ec;
        std::size_t sent = socket_.write_some(asio::buffer(frames.data(), frames.size()), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            ec.clear();
            sent = 0;
        }
        if (ec) return close();
        if (sent > 0) lastActivity_ = Clock::now();
        frames = frames.subspan(sent);
        if (frames.empty()) return;
    }
    if (queue(frames) && !writing_) writeQueued();
}

void Session::sendFrames(std::span<const std::uint8_t> frames) {
    if (!queue(frames)) return;
    // The messages a handler sends go out together: the write starts once the handler is done.
    if (!writing_ && !flushPosted_) {
        flushPosted_ = true;
        asio::post(socket_.get_executor(), [self = shared_from_this()] {
            self->flushPosted_ = false;
            if (self->open_ && !self->writing_) self->writeQueued();
        });
    }
}

void Session::wrote(std::size_t bytes) {
    if (bytes == 0) return;
    queuedBytes_ -= bytes;
    lastActivity_ = Clock::now();
    waitingSince_ = lastActivity_;
}

void Session::writeQueued() {
    if (queue_.empty()) {
        if (closing_) finishClose();
        return;
    }
    // Most writes go out whole at once; only what the peer's window does not take yet waits
    // for the socket to be writable.
    asio::error_code ec;
    std::size_t sent = socket_.write_some(asio::buffer(queue_), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
        ec.clear();
        sent = 0;
    }
    if (ec) {
        close();
        return;
    }
    wrote(sent);
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(sent));
    if (queue_.empty()) {
        // A burst (the login's state) need not keep its room for the rest of the session.
        if (queue_.capacity() > kKeptQueueCapacity) queue_.shrink_to_fit();
        if (closing_) finishClose();
        return;
    }
    writing_ = true;
    socket_.async_wait(asio::ip::tcp::socket::wait_write,
                       [self = shared_from_this()](const asio::error_code& error) {
                           if (!self->open_) return;
                           self->writing_ = false;
                           if (error) {
                               self->close();
                               return;
                           }
                           self->writeQueued();
                       });
}

Session::Clock::duration Session::unreadFor(Clock::time_point now) const {
    if (queuedBytes_ == 0) return Clock::duration::zero();
    return now - waitingSince_;
}

void Session::closeAfterFlush() {
    if (!open_ || closing_) return;
    closing_ = true;
    flushDroppedLogs();
    if (!writing_) writeQueued();  // finishes the close once the queue is out
}

void Session::finishClose() {
    // Half-close and keep reading (and ignoring) until the peer closes too, so that what was
    // just sent is not thrown away by a reset; a peer that never closes is cut off soon.
    asio::error_code ec;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    if (ec) {
        close();
        return;
    }
    loginTimer_.expires_after(std::chrono::seconds(2));
    loginTimer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error) self->close();
    });
}

void Session::close() {
    if (!open_) return;
    open_ = false;
    asio::error_code ec;
    loginTimer_.cancel();
    socket_.close(ec);
    queue_.clear();
    queuedBytes_ = 0;
    held_.clear();
    // What waits for this session to settle waits no longer.
    for (auto& step : settled_)
        asio::post(socket_.get_executor(), std::move(step));
    settled_.clear();
    flushDroppedLogs();
    if (callbacks_.onClosed) callbacks_.onClosed(*this);
}

}  // namespace server
