#pragma once
// What the game connection runs on: TCP in the game, a loopback in tests. A transport reports to
// its sink only from inside poll(), on the main thread, and never after close().

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class NetTransportSink {
public:
    virtual ~NetTransportSink() = default;
    virtual void onConnected() = 0;
    virtual void onConnectFailed(const std::string& reason) = 0;
    virtual void onReceived(std::span<const std::uint8_t> bytes) = 0;
    virtual void onClosed(const std::string& reason) = 0;
};

class NetTransport {
public:
    virtual ~NetTransport() = default;
    // Starts connecting; the outcome is reported by a later poll().
    virtual void open(const std::string& host, int port, NetTransportSink& sink) = 0;
    // Drops the connection at once; nothing more is reported for it.
    virtual void close() = 0;
    // Queues bytes to send on the open connection.
    virtual void send(std::vector<std::uint8_t> bytes) = 0;
    // Runs whatever is ready without blocking.
    virtual void poll() = 0;
};

std::unique_ptr<NetTransport> MakeTcpTransport();

// Puts a transport under the game connection (nullptr: TCP again). The connection is dropped
// and the bridge starts afresh: status 0, no packets waiting.
void SetNetTransport(std::unique_ptr<NetTransport> transport);
