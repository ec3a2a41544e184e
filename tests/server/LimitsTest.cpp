// The limits that keep one client from hurting the others: output a client does not read (by
// bytes and by time), connections waiting to log in (in all and per address, apart from the
// players), idle players, refused logins per connection and log lines per connection.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "protocol/MessageIds.h"
#include "server/ServerLog.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Answers that need no database and come at once: a portrait the player does not own.
bool FloodRefusedRequests(TestClient& client, int count) {
    // One frame is encoded once and repeated into a single buffer, so a call with 20,000 hands
    // over everything in one send instead of 20,000 small ones.
    auto frame = protocol::EncodeFrame("MSG_CS_SETFACE", {std::int64_t{999}});
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        bytes.insert(bytes.end(), frame.value->begin(), frame.value->end());
    // The result ends the caller's loop: once the flood can no longer be sent, there is no point
    // in another round.
    return client.trySendRaw(bytes);
}

// Each case makes one limit tight and leaves the other out of reach. `logged` is the text that
// tells which of the two closed the connection, as a closed socket alone would not show it.
struct UnreadCase {
    const char* what;
    int maxQueuedBytes;
    double maxUnreadSeconds;
    const char* logged;
};

class UnreadOutputTest : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadOutputTest, AClientThatStopsReadingIsClosed) {
    const UnreadCase& limit = GetParam();
    TempDir dir;
    auto config = TestConfig(dir.path());
    config.maxQueuedBytes = limit.maxQueuedBytes;
    config.maxUnreadSeconds = limit.maxUnreadSeconds;
    server::ServerLogCapture log;
    RunningServer server(config);
    TestClient reader(server.gamePort());
    // The reader is logged in before the flood starts, so the check at the end concerns a session
    // that lived through it.
    ASSERT_NE(Find(reader.login(server.codeFor("00000000000000c1")), "MSG_SC_HEROINFO"), nullptr);
    TestClient stalled(server.gamePort());
    ASSERT_NE(Find(stalled.login(server.codeFor("00000000000000c2")), "MSG_SC_HEROINFO"), nullptr);

    // Every 12 bytes sent ask for a refusal of more than a hundred; it is never read.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop ends at the expected log line, at a failed send or at the deadline, which keeps the
    // test from running on if no limit acts. One round asks for more than 2,000,000 bytes of
    // refusals, far above the 65,536 of the first case, though socket buffers take up a part
    // before the server must queue.
    while (!log.contains(limit.logged) && std::chrono::steady_clock::now() < deadline &&
           FloodRefusedRequests(stalled, 20000)) {
    }
    EXPECT_TRUE(log.contains(limit.logged));
    EXPECT_TRUE(stalled.waitClosed());

    // The other player is served as before.
    reader.send("MSG_CS_SETFACE", {std::int64_t{11}});
    EXPECT_EQ(reader.readUntil("MSG_SC_ACTORFACE").size(), 1u);
}

// The 1000 seconds of the first case outlast the 30-second deadline, so only the bytes can trip
// it; the second allows 1 GiB but only 0.3 seconds.
INSTANTIATE_TEST_SUITE_P(
    Limits, UnreadOutputTest,
    ::testing::Values(UnreadCase{"bytes", 64 * 1024, 1000, "does not read what it is sent"},
                      UnreadCase{"time", 1 << 30, 0.3, "has not read for too long"}),
    [](const auto& info) { return std::string(info.param.what); });

struct WaitingCase {
    const char* what;
    int total;
    int perAddress;
};

class WaitingConnectionsTest : public ::testing::TestWithParam<WaitingCase> {};

// Both cases come to two waiting connections, so the same steps serve each: the third is closed,
// and a login makes room for one more.
TEST_P(WaitingConnectionsTest, ConnectionsBeyondTheLimitAreClosedAndPlayersDoNotCount) {
    TempDir dir;
    auto config = TestConfig(dir.path());
    config.maxUnauthenticated = GetParam().total;
    config.maxUnauthenticatedPerAddress = GetParam().perAddress;
    RunningServer server(config);
    TestClient first(server.gamePort());
    TestClient second(server.gamePort());
    TestClient third(server.gamePort());
    // This wait must come before the first login, which would free a place that the third
    // connection could then take.
    EXPECT_TRUE(third.waitClosed());

    // Once one of the two logs in, its place among those waiting is free for another.
    ASSERT_NE(Find(first.login(server.codeFor("00000000000000d1")), "MSG_SC_HEROINFO"), nullptr);
    // The second connection is still waiting here, so the fourth fills the limit of two again. It
    // would be closed if the logged-in first one still counted.
    TestClient fourth(server.gamePort());
    EXPECT_NE(Find(fourth.login(server.codeFor("00000000000000d4")), "MSG_SC_HEROINFO"), nullptr);
    EXPECT_NE(Find(second.login(server.codeFor("00000000000000d2")), "MSG_SC_HEROINFO"), nullptr);
}

// At most three connections wait at a time, so the limit of 100 never acts and each case tests the
// other one alone.
INSTANTIATE_TEST_SUITE_P(Limits, WaitingConnectionsTest,
                         ::testing::Values(WaitingCase{"in_all", 2, 100},
                                           WaitingCase{"per_address", 100, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(IdlePlayerTest, APlayerFromWhomNothingComesIsClosed) {
    TempDir dir;
    auto config = TestConfig(dir.path());
    config.idleTimeoutSeconds = 0.3;
    server::ServerLogCapture log;
    RunningServer server(config);
    TestClient client(server.gamePort());
    ASSERT_NE(Find(client.login(server.codeFor("00000000000000e1")), "MSG_SC_HEROINFO"), nullptr);
    // The client sends nothing after its login, so the 0.3 seconds run out while it waits here.
    EXPECT_TRUE(client.waitClosed());
    EXPECT_TRUE(log.contains("idle for too long"));
}

TEST(FailedLoginTest, AConnectionIsClosedAfterTooManyRefusedLoginsAndItsLogIsBounded) {
    TempDir dir;
    auto config = TestConfig(dir.path());
    config.maxFailedLogins = 30;
    config.logLinesPerConnection = 4;
    server::ServerLogCapture log;
    RunningServer server(config);
    TestClient client(server.gamePort());
    // A valid code with one character added is refused as a login.
    const std::string forged = server.codeFor("00000000000000f1") + "x";
    for (int attempt = 0; attempt < 30; ++attempt)
        client.send("MSG_CS_USERLOGIN", {forged, std::string(), std::int64_t{4}});
    int refusals = 0;
    // All 30 logins are sent before the first answer is read. Reading until nothing more comes
    // also catches a surplus answer, and shows that the last refusal is still delivered before the
    // connection closes.
    while (auto message = client.read()) {
        EXPECT_EQ(message->name, "MSG_SC_USERLOGINRET");
        ++refusals;
    }
    EXPECT_EQ(refusals, 30);
    EXPECT_TRUE(client.waitClosed());

    auto lines = log.lines();
    auto refusedLines = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("refused a login") != std::string::npos;
    });
    EXPECT_GE(refusedLines, 1);
    EXPECT_LT(refusedLines, 30) << "every refusal was logged";
    EXPECT_TRUE(log.contains("log lines about"));
}

TEST(ServerLogRateTest, LinesOverTheRateAreDropped) {
    server::SetServerLogToStderr(false);
    server::ServerLogCapture log;
    server::SetServerLogRate(3);
    for (int i = 0; i < 10; ++i)
        server::ServerLog("flood line " + std::to_string(i));
    // The rate is set through a free function and outlasts this test, so it is raised again to
    // keep later tests' lines from being dropped.
    server::SetServerLogRate(1000000);
    auto lines = log.lines();
    auto flood = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("flood line") != std::string::npos;
    });
    EXPECT_LE(flood, 3);
}

}  // namespace
}  // namespace servertest
