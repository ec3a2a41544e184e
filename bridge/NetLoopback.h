#pragma once
// A loopback transport for tests and the scenario runner: while a NetLoopback lives, the bridge
// calls of Net.h talk to it instead of TCP. The owner plays the server: it accepts or refuses
// connects, queues bytes or messages for the client, breaks the link and reads back every frame
// the client sent.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Codec.h"

class NetLoopback {
public:
    // What happens to a connect: accepted or refused at the client's next poll, or held in
    // "connecting" until AcceptPending or RefusePending.
    enum class ConnectMode { Accept, Refuse, Hold };

    // Installs the loopback in place of TCP (any open connection is dropped).
    NetLoopback();
    // Restores TCP; the bridge starts afresh (status 0, nothing waiting).
    ~NetLoopback();
    NetLoopback(const NetLoopback&) = delete;
    NetLoopback& operator=(const NetLoopback&) = delete;

    // The mode for the following connects (Accept at first).
    void SetConnectMode(ConnectMode mode);
    // Decides a held connect; false when none is held.
    bool AcceptPending();
    bool RefusePending();

    // Number of NetConnect calls seen, and the address of the last one.
    int ConnectCount() const;
    std::string LastHost() const;
    int LastPort() const;
    bool IsConnected() const;

    // Bytes for the client, delivered at its next poll: raw bytes as they stand, a payload with
    // its frame length, or a message encoded through the catalogue (false when it does not
    // encode; the error is written to the debug log).
    void QueueBytes(std::span<const std::uint8_t> bytes);
    void QueueFrame(std::span<const std::uint8_t> payload);
    bool QueueMessage(std::string_view name, const std::vector<protocol::Value>& values);
    bool QueueMessage(const protocol::Message& message);

    // Breaks the link after the queued bytes: the client's status turns negative at its next poll.
    void DropLink();
    // Delivers the first `sentBytes` bytes of the framed payload, then closes the link.
    void CloseMidFrame(std::span<const std::uint8_t> payload, std::size_t sentBytes);

    // Every frame payload the client sent, oldest first, raw or decoded through the catalogue
    // (a payload that does not decode is left out of SentMessages).
    std::vector<std::vector<std::uint8_t>> SentFrames() const;
    std::vector<protocol::Message> SentMessages() const;
    // Removes and returns what the client sent so far.
    std::vector<protocol::Message> TakeSentMessages();
    void ClearSent();

    struct State;

private:
    std::shared_ptr<State> state_;
};
