// The TCP transport of the game connection: standalone Asio, polled from the main thread, so
// resolving, connecting, reading and writing never block the frame.

#include <array>
#include <deque>
#include <memory>

#include <asio.hpp>

#include "bridge/NetTransport.h"

namespace {

// Completion handlers run per poll at most; a peer that floods the link cannot keep one poll
// busy for long.
constexpr int kHandlersPerPoll = 64;
// One read hands the sink at most 16 KiB, so a poll of 64 handlers delivers at most 64 * 16 KiB =
// 1 MiB.
constexpr std::size_t kReadChunk = 16 * 1024;

// One connection attempt and, once it is up, the link. Handlers hold it alive; after close()
// they report nothing.
class TcpLink : public std::enable_shared_from_this<TcpLink> {
public:
    TcpLink(asio::io_context& io, NetTransportSink& sink)
        : resolver_(io), socket_(io), sink_(sink) {}

    // Kept apart from the constructor because shared_from_this() needs a shared_ptr that already
    // owns the link. numeric_service makes the resolver take the port text as a number.
    void start(const std::string& host, int port) {
        auto self = shared_from_this();
        resolver_.async_resolve(
            host, std::to_string(port), asio::ip::tcp::resolver::numeric_service,
            [self](const asio::error_code& error, asio::ip::tcp::resolver::results_type results) {
                self->onResolved(error, std::move(results));
            });
    }

    void send(std::vector<std::uint8_t> bytes) {
        // Bytes handed over before the connection is up or after it has closed are dropped, not
        // kept for later.
        if (closed_ || !connected_) return;
        outbox_.push_back(std::move(bytes));
        // A size of 1 means no write was under way. With A, B and C sent in a row only A starts
        // one here; onWritten() sends B and then C, so writes never overlap on the socket.
        if (outbox_.size() == 1) writeNext();
    }

    void close() {
        if (closed_) return;
        // Handlers still pending run in a later poll() and return on this flag. Their error code
        // alone would not do: an operation that finished just before the close reports success.
        closed_ = true;
        resolver_.cancel();
        asio::error_code ignored;
        // Shutting down a socket that never connected is an error; the error_code form keeps it
        // from throwing.
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        outbox_.clear();
    }

private:
    void onResolved(const asio::error_code& error, asio::ip::tcp::resolver::results_type results) {
        if (closed_) return;
        if (error) return fail("cannot resolve the address: " + error.message());
        auto self = shared_from_this();
        asio::async_connect(
            socket_, results,
            [self](const asio::error_code& connectError, const asio::ip::tcp::endpoint&) {
                self->onConnected(connectError);
            });
    }

    void onConnected(const asio::error_code& error) {
        if (closed_) return;
        if (error) return fail(error.message());
        asio::error_code ignored;
        socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
        // Set before the report so that the sink can already send from inside onConnected(). It
        // may also close there, hence the check before reading.
        connected_ = true;
        sink_.onConnected();
        if (!closed_) readNext();
    }

    void readNext() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(buffer_),
                                [self](const asio::error_code& error, std::size_t bytes) {
                                    self->onRead(error, bytes);
                                });
    }

    void onRead(const asio::error_code& error, std::size_t bytes) {
        if (closed_) return;
        // Bytes that came with an error are delivered first. The sink may close the link while it
        // handles them, and then neither the error nor another read follows.
        if (bytes > 0) {
            sink_.onReceived(std::span<const std::uint8_t>(buffer_.data(), bytes));
            if (closed_) return;
        }
        if (error) {
            return broken(error == asio::error::eof ? std::string("closed by the server")
                                                    : error.message());
        }
        readNext();
    }

    void writeNext() {
        auto self = shared_from_this();
        asio::async_write(
            socket_, asio::buffer(outbox_.front()),
            [self](const asio::error_code& error, std::size_t) { self->onWritten(error); });
    }

    void onWritten(const asio::error_code& error) {
        if (closed_) return;
        if (error) return broken("send failed: " + error.message());
        // The buffer had to stay at the front until now, because async_write() reads from it
        // without copying.
        outbox_.pop_front();
        if (!outbox_.empty()) writeNext();
    }

    // Closes before reporting, so the sink may open a new connection from inside the call; the
    // running handler keeps this link alive meanwhile.
    void fail(const std::string& reason) {
        close();
        sink_.onConnectFailed(reason);
    }

    void broken(const std::string& reason) {
        close();
        sink_.onClosed(reason);
    }

    asio::ip::tcp::resolver resolver_;
    asio::ip::tcp::socket socket_;
    NetTransportSink& sink_;
    std::array<std::uint8_t, kReadChunk> buffer_{};
    std::deque<std::vector<std::uint8_t>> outbox_;
    bool connected_ = false;
    bool closed_ = false;
};

class TcpTransport : public NetTransport {
public:
    ~TcpTransport() override { close(); }

    void open(const std::string& host, int port, NetTransportSink& sink) override {
        close();
        link_ = std::make_shared<TcpLink>(io_, sink);
        link_->start(host, port);
    }

    void close() override {
        if (link_) link_->close();
        link_.reset();
    }

    void send(std::vector<std::uint8_t> bytes) override {
        if (link_) link_->send(std::move(bytes));
    }

    void poll() override {
        // An io_context that ran out of work stays stopped, and poll_one() would then return 0
        // even with new work queued.
        if (io_.stopped()) io_.restart();
        for (int i = 0; i < kHandlersPerPoll; ++i) {
            if (io_.poll_one() == 0) break;
        }
    }

private:
    asio::io_context io_;
    std::shared_ptr<TcpLink> link_;
};

}  // namespace

std::unique_ptr<NetTransport> MakeTcpTransport() {
    return std::make_unique<TcpTransport>();
}
