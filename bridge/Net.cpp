/*
 * Runs the game's single server connection behind free functions that forward to one NetCore.
 * Polling drives the receiving side: the transport calls back into NetCore, onReceived feeds the
 * bytes to the decoder, the decoder puts whole packets into inbox_, and nextPacket points reader_
 * at one of them for the GetRecv calls. Outgoing fields gather in outgoing_ until send takes them
 * as one frame. status_ decides whether received bytes and sends count, so code that opens or
 * closes the link has to set it as well.
 */
#include "bridge/Net.h"

#include <string>
#include <vector>

#include "bridge/NetTransport.h"
#include "engine/Log.h"
#include "protocol/FrameDecoder.h"
#include "protocol/PacketQueue.h"
#include "protocol/PacketReader.h"
#include "protocol/PacketWriter.h"

namespace {

// Received packets the game may leave unread before the link is given up.
constexpr std::size_t kMaxWaitingBytes = 16 * 1024 * 1024;

// The one game connection, its received packets and the packet under construction.
class NetCore : public NetTransportSink {
public:
    NetCore() : transport_(MakeTcpTransport()) {}

    void setTransport(std::unique_ptr<NetTransport> transport) {
        transport_->close();
        transport_ = transport ? std::move(transport) : MakeTcpTransport();
        resetLink();
        status_ = NET_STATUS_IDLE;
    }

    void connect(std::string_view ip, int port) {
        if (status_ == NET_STATUS_CONNECTED || status_ == NET_STATUS_CONNECTING) {
            engine::Log("NetConnect, replacing the current connection");
        }
        // The old link goes first, so a bad address still drops it and ends in NET_STATUS_FAILED
        // with nothing open.
        transport_->close();
        resetLink();
        if (ip.empty() || port <= 0 || port > 65535) {
            engine::Log("NetConnect, bad address " + std::string(ip) + ":" + std::to_string(port));
            status_ = NET_STATUS_FAILED;
            return;
        }
        engine::Log("NetConnect, " + std::string(ip) + ":" + std::to_string(port));
        // Set before open, because onConnected is ignored in any other state.
        status_ = NET_STATUS_CONNECTING;
        transport_->open(std::string(ip), port, *this);
    }

    void close() {
        transport_->close();
        resetLink();
        status_ = NET_STATUS_BROKEN;
    }

    int status() {
        poll();
        // What the server sent before it closed the link (a kick, a maintenance notice) is
        // still read first: the link counts as broken once those packets are taken.
        if (status_ == NET_STATUS_BROKEN && drainAfterClose_ && !inbox_.empty()) {
            // If two packets are queued when the server closes, the status stays 1 until
            // GetNetPack has taken both, then turns -2.
            return NET_STATUS_CONNECTED;
        }
        return status_;
    }

    int nextPacket() {
        // Measured before reader_ moves on: a 12-byte packet of which 8 bytes were read gives size
        // 12 and unread 4.
        if (current_) {
            lastReadout_ = {static_cast<int>(reader_.position() + reader_.remaining()),
                            static_cast<int>(reader_.remaining()), reader_.overrun()};
        }
        current_ = false;
        // The network is polled only when nothing is queued, so a loop that drains the inbox does
        // not keep extending it.
        if (inbox_.empty()) poll();
        // Read in place: the queue keeps the packet's bytes until the next call.
        std::optional<std::span<const std::uint8_t>> packet = inbox_.next();
        if (!packet) {
            // A fresh reader keeps later reads from reaching the previous packet's bytes, which
            // the queue need not hold any longer.
            reader_ = protocol::PacketReader();
            return 0;
        }
        reader_ = protocol::PacketReader(*packet);
        current_ = true;
        return static_cast<int>(packet->size());
    }

    protocol::PacketReader& reader() { return reader_; }
    NetPackReadout lastReadout() const { return lastReadout_; }
    protocol::PacketWriter& outgoing() { return outgoing_; }

    void send() {
        // Taken before the checks, so a packet that is dropped does not leave its fields in the
        // next one.
        std::vector<std::uint8_t> payload = outgoing_.take();
        outgoing_.clear();
        std::string id = payload.size() >= 4
                             ? std::to_string(protocol::PacketReader(payload).readInt32())
                             : std::string("none");
        if (status_ != NET_STATUS_CONNECTED) {
            engine::Log("SendNetPack, not connected, dropped msgID=" + id);
            return;
        }
        if (payload.empty() || payload.size() > protocol::kMaxPayload) {
            engine::Log("SendNetPack, bad packet size " + std::to_string(payload.size()) +
                        ", dropped msgID=" + id);
            return;
        }
        transport_->send(protocol::Frame(payload));
        poll();
    }

    void poll() {
        if (polling_) return;  // a sink callback polling again
        polling_ = true;
        transport_->poll();
        polling_ = false;
    }

    std::string userCode;

private:
    // Forgets what was received over the old link; status_ and the outgoing packet are left alone,
    // so the caller sets the status itself.
    void resetLink() {
        drainAfterClose_ = false;
        decoder_.reset();
        // The reader lets go of its packet before the inbox that holds the bytes is cleared.
        reader_ = protocol::PacketReader();
        current_ = false;
        lastReadout_ = {};
        inbox_.clear();
    }

    void onConnected() override {
        // A late callback for an attempt that was already given up must not revive the link.
        if (status_ != NET_STATUS_CONNECTING) return;
        engine::Log("NetConnect, connected");
        status_ = NET_STATUS_CONNECTED;
    }

    void onConnectFailed(const std::string& reason) override {
        engine::Log("NetConnect, failed: " + reason);
        status_ = NET_STATUS_FAILED;
    }

    void onReceived(std::span<const std::uint8_t> bytes) override {
        // Pieces that still arrive after the link was given up are dropped.
        if (status_ != NET_STATUS_CONNECTED) return;
        decoder_.feed(bytes, inbox_);
        if (decoder_.broken()) {
            engine::Log("Net, bad frame from the server (" + *decoder_.error() + "), link closed");
            // This path does not set drainAfterClose_, so the status can turn negative at once
            // even with packets queued, unlike after a close by the server.
            transport_->close();
            status_ = NET_STATUS_BROKEN;
        } else if (inbox_.waitingBytes() > kMaxWaitingBytes) {
            // A server that sends far faster than the game reads cannot make it hold without
            // end.
            engine::Log("Net, " + std::to_string(inbox_.size()) +
                        " packets waiting unread, link closed");
            transport_->close();
            status_ = NET_STATUS_BROKEN;
        }
    }

    void onClosed(const std::string& reason) override {
        if (decoder_.pendingBytes() > 0) {
            // With an announced length of 100 the whole frame is 104 bytes, header included; "?"
            // stands for a length that is not known yet.
            std::string expected =
                decoder_.pendingLength()
                    ? std::to_string(*decoder_.pendingLength() + protocol::kFrameHeaderSize)
                    : std::string("?");
            engine::Log("Net, link closed inside a frame: " +
                        std::to_string(decoder_.pendingBytes()) + " of " + expected + " bytes");
        }
        engine::Log("Net, link closed: " + reason);
        decoder_.reset();
        // Read before status_ is overwritten below; packets are worth draining only if the link
        // had been up.
        drainAfterClose_ = status_ == NET_STATUS_CONNECTED;
        status_ = NET_STATUS_BROKEN;
    }

    std::unique_ptr<NetTransport> transport_;
    int status_ = NET_STATUS_IDLE;
    bool polling_ = false;
    bool drainAfterClose_ = false;  // the peer closed; its last packets are still queued
    protocol::FrameDecoder decoder_;
    protocol::PacketQueue inbox_;
    protocol::PacketReader reader_;
    bool current_ = false;  // reader_ is on a packet that GetNetPack handed out
    NetPackReadout lastReadout_;
    protocol::PacketWriter outgoing_;
};

NetCore& Core() {
    static NetCore core;
    return core;
}

}  // namespace

void SetNetTransport(std::unique_ptr<NetTransport> transport) {
    Core().setTransport(std::move(transport));
}

void NetConnect(std::string_view ip, int port) {
    Core().connect(ip, port);
}
void NetClose() {
    Core().close();
}
int GetNetStatus() {
    return Core().status();
}
int GetNetPack() {
    return Core().nextPacket();
}
void NetPoll() {
    Core().poll();
}

std::int32_t GetRecvLong() {
    return Core().reader().readInt32();
}
std::uint16_t GetRecvWord() {
    return Core().reader().readUint16();
}
std::uint8_t GetRecvByte() {
    return Core().reader().readUint8();
}
std::int64_t GetRecvLongLong() {
    return Core().reader().readInt64();
}
NetPackReadout GetLastPackReadout() {
    return Core().lastReadout();
}
std::string GetRecvString(int width) {
    return Core().reader().readText(width);
}

void ClearSendBuffer() {
    Core().outgoing().clear();
}
void PushSendLong(std::int32_t value) {
    Core().outgoing().writeInt32(value);
}

void PushSendString(std::string_view text, int width) {
    // No packet can hold a field wider than a frame; such a width is a caller's mistake.
    if (width <= 0 || static_cast<std::size_t>(width) > protocol::kMaxPayload) {
        engine::Log("PushSendString, bad width " + std::to_string(width));
        return;
    }
    Core().outgoing().writeText(text, width);
}

void SendNetPack() {
    Core().send();
}

int GetLongBit(std::int32_t value, int bit) {
    // Shifting by a negative count or by 32 and more is undefined, so such bits read as 0.
    if (bit < 0 || bit > 31) return 0;
    // The unsigned cast makes the shift bring in zeros: value -1 gives 1 for bit 31, and value 6
    // gives 0, 1 and 1 for bits 0 to 2.
    return static_cast<int>((static_cast<std::uint32_t>(value) >> bit) & 1U);
}

std::string GetUserCode() {
    return Core().userCode;
}
void SetUserCode(std::string code) {
    Core().userCode = std::move(code);
}
