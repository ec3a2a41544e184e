#include "server/Session.h"

#include "server/ServerLog.h"

namespace server {

Session::Session(asio::ip::tcp::socket socket, std::uint64_t id, Callbacks callbacks)
    : socket_(std::move(socket)),
      loginTimer_(socket_.get_executor()),
      id_(id),
      callbacks_(std::move(callbacks)) {
    asio::error_code ec;
    auto endpoint = socket_.remote_endpoint(ec);
    peer_ = ec ? "session " + std::to_string(id_)
               : endpoint.address().to_string() + ":" + std::to_string(endpoint.port()) +
                     " (session " + std::to_string(id_) + ")";
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
}

void Session::start(std::chrono::milliseconds loginTimeout) {
    loginTimer_.expires_after(loginTimeout);
    loginTimer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (ec || self->loggedIn_ || !self->open_ || self->closing_) return;
        ServerLog("closing " + self->peer_ + ": no login in time");
        self->close();
    });
    readSome();
}

void Session::markLoggedIn() {
    loggedIn_ = true;
    loginTimer_.cancel();
}

void Session::readSome() {
    socket_.async_read_some(
        asio::buffer(readBuffer_),
        [self = shared_from_this()](const asio::error_code& ec, std::size_t bytes) {
            if (!self->open_) return;
            if (ec) {
                if (ec != asio::error::eof && ec != asio::error::operation_aborted) {
                    ServerLog("connection " + self->peer_ + " failed: " + ec.message());
                }
                self->close();
                return;
            }
            bool intact =
                self->decoder_.feed(std::span<const std::uint8_t>(self->readBuffer_.data(), bytes),
                                    [&](std::span<const std::uint8_t> payload) {
                                        if (self->open_ && !self->closing_)
                                            self->callbacks_.onPayload(*self, payload);
                                    });
            if (!intact) {
                ServerLog("closing " + self->peer_ + ": broken frame (" +
                          self->decoder_.error().value_or("") + ")");
                self->close();
                return;
            }
            if (self->open_) self->readSome();
        });
}

void Session::send(std::string_view name, const std::vector<protocol::Value>& values) {
    if (!open_ || closing_) return;
    auto frame = protocol::EncodeFrame(name, values);
    if (!frame) {
        ServerLog("cannot encode " + std::string(name) + ": " + frame.error);
        return;
    }
    queuedBytes_ += frame.value->size();
    if (queuedBytes_ > kMaxQueuedBytes) {
        ServerLog("closing " + peer_ + ": it does not read what it is sent");
        close();
        return;
    }
    queue_.push_back(std::move(*frame.value));
    if (!writing_) writeNext();
}

void Session::writeNext() {
    if (queue_.empty()) {
        writing_ = false;
        if (closing_) finishClose();
        return;
    }
    writing_ = true;
    asio::async_write(socket_, asio::buffer(queue_.front()),
                      [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                          if (!self->open_) return;
                          if (ec) {
                              self->close();
                              return;
                          }
                          self->queuedBytes_ -= self->queue_.front().size();
                          self->queue_.pop_front();
                          self->writeNext();
                      });
}

void Session::closeAfterFlush() {
    if (!open_ || closing_) return;
    closing_ = true;
    if (!writing_) finishClose();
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
    if (callbacks_.onClosed) callbacks_.onClosed(*this);
}

}  // namespace server
