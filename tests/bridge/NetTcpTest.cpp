// The game connection over real TCP on 127.0.0.1: the test runs a small server on its own
// io_context and polls both sides in turn; nothing blocks and nothing sleeps.

#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <thread>

#include "bridge/Net.h"
#include "engine/Log.h"
#include "protocol/Codec.h"
#include "protocol/FrameDecoder.h"
#include "protocol/MessageIds.h"

namespace {

using protocol::Value;
using Bytes = std::vector<std::uint8_t>;

class TestServer {
public:
    TestServer() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        acceptor_.async_accept(peer_, [this](const asio::error_code& error) {
            if (!error) {
                accepted_ = true;
                readNext();
            }
        });
    }

    int port() const { return acceptor_.local_endpoint().port(); }
    bool accepted() const { return accepted_; }
    bool peerClosed() const { return peerClosed_; }
    const std::vector<Bytes>& received() const { return received_; }

    void write(const Bytes& bytes) { asio::write(peer_, asio::buffer(bytes)); }
    void closePeer() {
        asio::error_code ignored;
        peer_.close(ignored);
    }

    void poll() {
        io_.restart();
        io_.poll();
    }

private:
    void readNext() {
        peer_.async_read_some(asio::buffer(buffer_),
                              [this](const asio::error_code& error, std::size_t bytes) {
                                  decoder_.feed(std::span(buffer_).first(bytes), received_);
                                  if (error) {
                                      peerClosed_ = true;
                                      return;
                                  }
                                  readNext();
                              });
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket peer_{io_};
    std::array<std::uint8_t, 4096> buffer_{};
    protocol::FrameDecoder decoder_;
    std::vector<Bytes> received_;
    bool accepted_ = false;
    bool peerClosed_ = false;
};

class NetTcpTest : public ::testing::Test {
protected:
    void SetUp() override { engine::SetLogToStderr(false); }
    void TearDown() override {
        NetClose();
        engine::SetLogToStderr(true);
    }

    // Polls the server and the client until done() holds; the kernel needs a moment to pass
    // bytes over loopback, so this is bounded by wall time rather than by a count.
    template <typename Done>
    bool PollUntil(Done done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            server.poll();
            NetPoll();
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    Bytes FrameOf(const char* name, const std::vector<Value>& values) {
        auto frame = protocol::EncodeFrame(name, values);
        EXPECT_TRUE(frame) << frame.error;
        return frame.value.value_or(Bytes{});
    }

    TestServer server;
    engine::LogCapture log;
};

TEST_F(NetTcpTest, ConnectsSendsAndReceives) {
    NetConnect("127.0.0.1", server.port());
    // Connecting, or already connected: a loopback connect may finish within the first poll.
    int status = GetNetStatus();
    EXPECT_TRUE(status == NET_STATUS_CONNECTING || status == NET_STATUS_CONNECTED) << status;
    ASSERT_TRUE(PollUntil([&] { return server.accepted() && GetNetStatus() == 1; }));

    ClearSendBuffer();
    PushSendLong(MSG_CS_WORLDCHAT);
    PushSendString("hello", 512);
    SendNetPack();
    ASSERT_TRUE(PollUntil([&] { return server.received().size() == 1; }));
    auto request = protocol::DecodePayload(server.received()[0]);
    ASSERT_TRUE(request) << request.error;
    EXPECT_EQ(protocol::Format(*request.value), "MSG_CS_WORLDCHAT \"hello\"");

    // Three frames in one write, then one frame in two writes with a poll in between.
    Bytes burst;
    for (int exp : {1, 2, 3}) {
        Bytes frame = FrameOf("MSG_SC_ACTOREXP", {Value(std::int64_t{exp})});
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    server.write(burst);
    Bytes split = FrameOf("MSG_SC_ACTORNAME", {Value(std::string("Luna"))});
    server.write(Bytes(split.begin(), split.begin() + 7));

    std::vector<std::int32_t> exps;
    ASSERT_TRUE(PollUntil([&] {
        while (GetNetPack() > 0) {
            EXPECT_EQ(GetRecvLong(), MSG_SC_ACTOREXP);
            exps.push_back(GetRecvLong());
        }
        return exps.size() == 3;
    }));
    EXPECT_EQ(exps, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(GetNetPack(), 0);  // half a frame is not a packet

    server.write(Bytes(split.begin() + 7, split.end()));
    ASSERT_TRUE(PollUntil([] { return GetNetPack() > 0; }));
    EXPECT_EQ(GetRecvLong(), MSG_SC_ACTORNAME);
    EXPECT_EQ(GetRecvString(32), "Luna");
    EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
}

TEST_F(NetTcpTest, ResolvesNamesWithoutBlocking) {
    NetConnect("localhost", server.port());
    ASSERT_TRUE(PollUntil([] { return GetNetStatus() != NET_STATUS_CONNECTING; }));
    EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);

    NetClose();
    EXPECT_LT(GetNetStatus(), 0);
    EXPECT_TRUE(PollUntil([&] { return server.peerClosed(); }));
}

TEST_F(NetTcpTest, RefusedConnectionFails) {
    // A port held by a socket that never listens: connects to it are refused, and no other test
    // can take it meanwhile.
    asio::io_context io;
    asio::ip::tcp::socket holder(io);
    holder.open(asio::ip::tcp::v4());
    holder.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    int port = holder.local_endpoint().port();
    NetConnect("127.0.0.1", port);
    ASSERT_TRUE(PollUntil([] { return GetNetStatus() != NET_STATUS_CONNECTING; }));
    EXPECT_EQ(GetNetStatus(), NET_STATUS_FAILED);
    EXPECT_TRUE(log.contains("NetConnect, failed"));
}

TEST_F(NetTcpTest, PeerClosingInsideAFrameBreaksTheLink) {
    NetConnect("127.0.0.1", server.port());
    ASSERT_TRUE(PollUntil([&] { return server.accepted() && GetNetStatus() == 1; }));
    Bytes frame = FrameOf("MSG_SC_FLOATMSG", {Value(std::string("bye"))});
    server.write(Bytes(frame.begin(), frame.begin() + 20));
    server.closePeer();
    ASSERT_TRUE(PollUntil([] { return GetNetStatus() < 0; }));
    EXPECT_EQ(GetNetPack(), 0);
    EXPECT_TRUE(log.contains("Net, link closed inside a frame: 20 of 136 bytes"));

    // Sending on the broken link is dropped, not crashed.
    ClearSendBuffer();
    PushSendLong(MSG_CS_QIANDAO);
    SendNetPack();
    EXPECT_TRUE(log.contains("SendNetPack, not connected"));
}

TEST_F(NetTcpTest, OversizedFrameBreaksTheLink) {
    NetConnect("127.0.0.1", server.port());
    ASSERT_TRUE(PollUntil([&] { return server.accepted() && GetNetStatus() == 1; }));
    server.write(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    ASSERT_TRUE(PollUntil([] { return GetNetStatus() < 0; }));
    EXPECT_TRUE(log.contains("Net, bad frame from the server"));
    EXPECT_TRUE(PollUntil([&] { return server.peerClosed(); }));
}

}  // namespace
