// Requests that must not be trusted: broken frames, unknown or misdirected IDs, wrong sizes,
// requests before login, random bytes, and clients that vanish mid-frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "protocol/FrameDecoder.h"
#include "protocol/MessageIds.h"
#include "protocol/PacketWriter.h"
#include "server/Dispatcher.h"
#include "server/ServerLog.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

std::vector<std::uint8_t> Payload(std::int32_t id, std::size_t extraBytes) {
    protocol::PacketWriter writer;
    writer.writeInt32(id);
    for (std::size_t i = 0; i < extraBytes; ++i)
        writer.writeUint8(0x41);
    return writer.take();
}

class RobustnessTest : public ::testing::Test {
protected:
    // A fresh client still gets the whole login sequence: the server is alive and well.
    void expectServerServes() {
        TestClient probe(server.gamePort());
        auto messages = probe.login(server.codeFor("abcdefabcdef0000"));
        EXPECT_NE(Find(messages, "MSG_SC_HEROINFO"), nullptr);
    }

    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    RunningServer server{config};
};

TEST_F(RobustnessTest, BrokenFramesCloseOnlyTheirConnection) {
    const std::vector<std::vector<std::uint8_t>> broken = {
        {0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0},  // announces 4 GiB
        {0x01, 0x00, 0x01, 0x00, 1, 0, 0, 0},  // just above the largest payload
        {0x00, 0x00, 0x00, 0x00},              // empty frame
    };
    for (const auto& bytes : broken) {
        TestClient client(server.gamePort());
        client.sendRaw(bytes);
        EXPECT_TRUE(client.waitClosed());
    }
    expectServerServes();
}

TEST_F(RobustnessTest, ClientsVanishingMidFrameCostNothing) {
    for (std::size_t cut : {1u, 3u, 6u, 40u}) {
        TestClient client(server.gamePort());
        auto frame = protocol::Frame(Payload(MSG_CS_USERLOGIN, 64 + 64 + 4));
        frame.resize(cut);
        client.sendRaw(frame);
        client.close();
    }
    expectServerServes();
}

TEST_F(RobustnessTest, UntrustedRequestsAreLoggedAndDroppedAndTheSessionGoesOn) {
    server::ServerLogCapture log;
    TestClient client(server.gamePort());
    const std::vector<std::vector<std::uint8_t>> dropped = {
        Payload(9999, 0),               // unknown ID
        Payload(MSG_SC_FLOATMSG, 128),  // a server message
        Payload(MSG_CS_RENAME, 10),     // too short
        Payload(MSG_CS_SETFACE, 8),     // too long
        Payload(MSG_CS_RENAME, 32),     // well formed, but before login
        {0x01, 0x00},                   // shorter than an ID
    };
    for (const auto& payload : dropped)
        client.sendRaw(protocol::Frame(payload));

    // None of them got an answer: the first reply belongs to the login.
    auto messages = client.login(server.codeFor("1111222233334444"));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().name, "MSG_SC_USERID");
    EXPECT_NE(Find(messages, "MSG_SC_HEROINFO"), nullptr);

    // After login, malformed requests are still dropped and good ones answered.
    client.sendRaw(protocol::Frame(Payload(MSG_CS_RENAME, 31)));
    client.send("MSG_CS_SETFACE", {std::int64_t{11}});
    auto reply = client.read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->name, "MSG_SC_ACTORFACE");

    EXPECT_TRUE(log.contains("unknown message ID 9999"));
    EXPECT_TRUE(log.contains("MSG_SC_FLOATMSG is not a request"));
    EXPECT_TRUE(log.contains("MSG_CS_RENAME before login"));
    EXPECT_TRUE(log.contains("wrong size"));
}

TEST_F(RobustnessTest, RandomPayloadsNeverHurtTheServer) {
    server::ServerLogCapture log;
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> requestID(0, 120);
    std::uniform_int_distribution<std::size_t> size(0, 700);
    for (int connection = 0; connection < 4; ++connection) {
        TestClient client(server.gamePort());
        if (connection % 2 == 1) client.login(server.codeFor("5555666677778888"));
        for (int i = 0; i < 200; ++i) {
            auto payload = Payload(requestID(random), 0);
            std::size_t extra = size(random);
            for (std::size_t k = 0; k < extra; ++k)
                payload.push_back(static_cast<std::uint8_t>(byte(random)));
            client.sendRaw(protocol::Frame(payload));
        }
    }
    expectServerServes();
    // Each connection logs a bounded number of drops, however much garbage it sends.
    auto lines = log.lines();
    auto drops = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("dropped a request") != std::string::npos;
    });
    EXPECT_GT(drops, 0);
    EXPECT_LE(drops, 4 * server::kLoggedDropsPerSession);
    EXPECT_TRUE(log.contains("no longer logged"));
}

TEST(SessionLimitTest, LoginsBeyondThePlayerLimitAreRefusedUntilAPlaceIsFree) {
    TempDir dir;
    auto config = TestConfig(dir.path());
    config.maxSessions = 2;
    RunningServer server(config);
    TestClient first(server.gamePort());
    ASSERT_NE(Find(first.login(server.codeFor("0000000000000a01")), "MSG_SC_HEROINFO"), nullptr);
    TestClient second(server.gamePort());
    ASSERT_NE(Find(second.login(server.codeFor("0000000000000a02")), "MSG_SC_HEROINFO"), nullptr);
    TestClient third(server.gamePort());
    auto refused = third.login(server.codeFor("0000000000000a03"));
    ASSERT_EQ(Names(refused), std::vector<std::string>{"MSG_SC_USERLOGINRET"});
    EXPECT_EQ(Int(refused[0], 0), 0);
    EXPECT_FALSE(Text(refused[0], 1).empty());

    // A place freed is a place to take again, on the same connection.
    first.close();
    bool served = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!served && std::chrono::steady_clock::now() < deadline)
        served = Find(third.login(server.codeFor("0000000000000a03")), "MSG_SC_HEROINFO");
    EXPECT_TRUE(served);
}

TEST(LoginTimeoutTest, ConnectionsThatNeverLogInAreClosed) {
    TempDir dir;
    auto config = TestConfig(dir.path());
    config.loginTimeoutSeconds = 0.5;
    RunningServer server(config);
    TestClient idle(server.gamePort());
    idle.sendRaw({0x10, 0x00});  // half a frame header, then nothing
    EXPECT_TRUE(idle.waitClosed());

    // A player who logged in in time is not cut off by the timer.
    TestClient player(server.gamePort());
    ASSERT_NE(Find(player.login(server.codeFor("0102030405060708")), "MSG_SC_HEROINFO"), nullptr);
    TestClient late(server.gamePort());
    EXPECT_TRUE(late.waitClosed()) << "the timer of a later connection fired";
    player.send("MSG_CS_SETFACE", {std::int64_t{11}});
    auto reply = player.read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->name, "MSG_SC_ACTORFACE");
}

}  // namespace
}  // namespace servertest
