/*
 * Plays the server side of the game connection in memory. NetLoopback and the transport it
 * installs share one State: the owner's methods change the link or append to toClient, and the
 * client notices nothing until its next poll, when State::poll makes the callbacks. In the other
 * direction, send feeds the client's bytes to a decoder at once, which collects the payloads in
 * sent. Both sides hold State by shared_ptr, so it lasts as long as either needs it.
 */
#include "bridge/NetLoopback.h"

#include <deque>
#include <optional>

#include "bridge/NetTransport.h"
#include "engine/Log.h"
#include "protocol/FrameDecoder.h"

struct NetLoopback::State {
    // The connect mode picks Held, AcceptAtPoll or RefuseAtPoll when the client opens; only a poll
    // turns AcceptAtPoll into Open, so a connect stays pending until then.
    enum class Link { Closed, Held, AcceptAtPoll, RefuseAtPoll, Open };

    // Bytes for the client, or (no bytes) the end of the link.
    struct Delivery {
        std::vector<std::uint8_t> bytes;
        bool close = false;
    };

    ConnectMode mode = ConnectMode::Accept;
    Link link = Link::Closed;
    NetTransportSink* sink = nullptr;
    int connects = 0;
    std::string host;
    int port = 0;
    std::deque<Delivery> toClient;
    protocol::FrameDecoder fromClient;
    std::vector<std::vector<std::uint8_t>> sent;

    void poll() {
        // No sink is known until the first open.
        if (!sink) return;
        if (link == Link::AcceptAtPoll) {
            // The link changes before the callback, so the sink meets the new state and may close
            // it again from there.
            link = Link::Open;
            sink->onConnected();
        } else if (link == Link::RefuseAtPoll) {
            link = Link::Closed;
            sink->onConnectFailed("connection refused");
        }
        // The sink may close the link from inside a callback; check before each delivery.
        while (link == Link::Open && !toClient.empty()) {
            // Moved out first: a callback that closes the link clears toClient, which would
            // destroy the bytes being delivered.
            Delivery next = std::move(toClient.front());
            toClient.pop_front();
            if (next.close) {
                link = Link::Closed;
                // Anything queued behind the close belongs to a link that no longer exists.
                toClient.clear();
                sink->onClosed("closed by the server");
            } else {
                sink->onReceived(next.bytes);
            }
        }
    }
};

namespace {

class LoopbackTransport : public NetTransport {
public:
    explicit LoopbackTransport(std::shared_ptr<NetLoopback::State> state)
        : state_(std::move(state)) {}

    void open(const std::string& host, int port, NetTransportSink& sink) override {
        using Link = NetLoopback::State::Link;
        state_->sink = &sink;
        state_->connects += 1;
        state_->host = host;
        state_->port = port;
        // A new link starts at a frame boundary; sent and connects are kept over reconnects.
        state_->fromClient.reset();
        switch (state_->mode) {
            case NetLoopback::ConnectMode::Accept:
                state_->link = Link::AcceptAtPoll;
                break;
            case NetLoopback::ConnectMode::Refuse:
                state_->link = Link::RefuseAtPoll;
                break;
            case NetLoopback::ConnectMode::Hold:
                state_->link = Link::Held;
                break;
        }
    }

    void close() override {
        // What was still on its way belonged to the old link.
        if (state_->link == NetLoopback::State::Link::Closed) return;
        state_->link = NetLoopback::State::Link::Closed;
        state_->toClient.clear();
    }

    void send(std::vector<std::uint8_t> bytes) override {
        if (state_->link != NetLoopback::State::Link::Open) return;
        state_->fromClient.feed(bytes, state_->sent);
        if (state_->fromClient.broken()) {
            engine::Log("NetLoopback, the client sent a bad frame: " + *state_->fromClient.error());
        }
    }

    void poll() override { state_->poll(); }

private:
    std::shared_ptr<NetLoopback::State> state_;
};

}  // namespace

NetLoopback::NetLoopback() : state_(std::make_shared<State>()) {
    SetNetTransport(std::make_unique<LoopbackTransport>(state_));
}

NetLoopback::~NetLoopback() {
    SetNetTransport(nullptr);
}

void NetLoopback::SetConnectMode(ConnectMode mode) {
    state_->mode = mode;
}

bool NetLoopback::AcceptPending() {
    // Only a held connect can be decided; the client learns of it at its next poll.
    if (state_->link != State::Link::Held) return false;
    state_->link = State::Link::AcceptAtPoll;
    return true;
}

bool NetLoopback::RefusePending() {
    if (state_->link != State::Link::Held) return false;
    state_->link = State::Link::RefuseAtPoll;
    return true;
}

int NetLoopback::ConnectCount() const {
    return state_->connects;
}
std::string NetLoopback::LastHost() const {
    return state_->host;
}
int NetLoopback::LastPort() const {
    return state_->port;
}
bool NetLoopback::IsConnected() const {
    return state_->link == State::Link::Open;
}

void NetLoopback::QueueBytes(std::span<const std::uint8_t> bytes) {
    state_->toClient.push_back({std::vector<std::uint8_t>(bytes.begin(), bytes.end()), false});
}

void NetLoopback::QueueFrame(std::span<const std::uint8_t> payload) {
    state_->toClient.push_back({protocol::Frame(payload), false});
}

bool NetLoopback::QueueMessage(std::string_view name, const std::vector<protocol::Value>& values) {
    auto frame = protocol::EncodeFrame(name, values);
    if (!frame) {
        engine::Log("NetLoopback, cannot encode: " + frame.error);
        return false;
    }
    state_->toClient.push_back({std::move(*frame.value), false});
    return true;
}

bool NetLoopback::QueueMessage(const protocol::Message& message) {
    return QueueMessage(message.name, message.values);
}

void NetLoopback::DropLink() {
    // The close is queued like data, which is what keeps it behind the bytes queued earlier.
    state_->toClient.push_back({{}, true});
}

void NetLoopback::CloseMidFrame(std::span<const std::uint8_t> payload, std::size_t sentBytes) {
    std::vector<std::uint8_t> frame = protocol::Frame(payload);
    // For a 10-byte payload the frame is 14 bytes: sentBytes 6 delivers the header and 2 payload
    // bytes, and 20 is cut to 14, so resize never pads with zeros.
    frame.resize(std::min(sentBytes, frame.size()));
    state_->toClient.push_back({std::move(frame), false});
    DropLink();
}

std::vector<std::vector<std::uint8_t>> NetLoopback::SentFrames() const {
    return state_->sent;
}

std::vector<protocol::Message> NetLoopback::SentMessages() const {
    std::vector<protocol::Message> messages;
    for (const auto& payload : state_->sent) {
        auto decoded = protocol::DecodePayload(payload);
        if (decoded) messages.push_back(std::move(*decoded.value));
    }
    return messages;
}

std::vector<protocol::Message> NetLoopback::TakeSentMessages() {
    std::vector<protocol::Message> messages = SentMessages();
    // Clears the raw payloads too, including those that did not decode and so are missing from the
    // result.
    state_->sent.clear();
    return messages;
}

void NetLoopback::ClearSent() {
    state_->sent.clear();
}
