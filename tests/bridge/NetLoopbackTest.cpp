// The game connection driven through the loopback transport: the test plays the server.

#include "bridge/NetLoopback.h"

#include <gtest/gtest.h>

#include "bridge/Net.h"
#include "engine/Log.h"
#include "protocol/FrameDecoder.h"
#include "protocol/MessageIds.h"
#include "protocol/PacketWriter.h"

namespace {

using protocol::Value;

// The iterator pair makes the vector convert each 64-bit number to a Value. A braced list of plain
// int literals therefore works, and a result can be compared with decoded values, as the request
// test does.
std::vector<Value> Ints(std::initializer_list<std::int64_t> numbers) {
    return std::vector<Value>(numbers.begin(), numbers.end());
}

class NetLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override { engine::SetLogToStderr(false); }
    void TearDown() override { engine::SetLogToStderr(true); }

    // Connects and lets the loopback accept.
    void Connect() {
        // A failed ASSERT leaves this helper but not the calling test, which records the failure
        // and carries on with its next line.
        NetConnect("127.0.0.1", 7000);
        ASSERT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
    }

    // Fixture members are built before SetUp and destroyed after TearDown, so the loopback exists
    // before a test makes its first NetConnect.
    NetLoopback server;
    engine::LogCapture log;
};

TEST_F(NetLoopbackTest, StatusFollowsTheConnectOutcome) {
    EXPECT_EQ(GetNetStatus(), NET_STATUS_IDLE);
    EXPECT_EQ(GetNetPack(), 0);

    server.SetConnectMode(NetLoopback::ConnectMode::Hold);
    NetConnect("10.1.2.3", 7001);
    // Polling alone must not finish a held attempt. The status stays at connecting for all 20
    // polls and changes once AcceptPending runs.
    for (int frame = 0; frame < 20; ++frame) {
        NetPoll();
        EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTING);
        EXPECT_EQ(GetNetPack(), 0);
    }
    EXPECT_EQ(server.LastHost(), "10.1.2.3");
    EXPECT_EQ(server.LastPort(), 7001);
    EXPECT_TRUE(server.AcceptPending());
    EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
    // The one pending attempt has been used up, so a second accept finds nothing and returns
    // false.
    EXPECT_FALSE(server.AcceptPending());

    server.SetConnectMode(NetLoopback::ConnectMode::Refuse);
    NetConnect("127.0.0.1", 7000);
    EXPECT_LT(GetNetStatus(), 0);
    EXPECT_TRUE(log.contains("NetConnect, failed"));
    // The held attempt and the refused one both reached the transport, so both count.
    EXPECT_EQ(server.ConnectCount(), 2);
}

TEST_F(NetLoopbackTest, BadAddressesFailAtOnce) {
    // Valid ports are 1 to 65535, and 65536 is the first value that no longer fits in 16 bits. The
    // count of 0 at the end shows that these calls fail before the transport is asked to connect.
    for (int port : {0, -1, 65536}) {
        NetConnect("127.0.0.1", port);
        EXPECT_LT(GetNetStatus(), 0) << port;
    }
    NetConnect("", 7000);
    EXPECT_LT(GetNetStatus(), 0);
    EXPECT_EQ(server.ConnectCount(), 0);
}

TEST_F(NetLoopbackTest, CloseTurnsTheStatusNegativeAtOnce) {
    Connect();
    ASSERT_TRUE(server.QueueMessage("MSG_SC_ACTORMONEY", Ints({5})));
    NetClose();
    EXPECT_LT(GetNetStatus(), 0);
    EXPECT_EQ(GetNetPack(), 0);  // what was on its way is gone with the link
    EXPECT_FALSE(server.IsConnected());
    // Callable again afterwards.
    Connect();
}

TEST_F(NetLoopbackTest, PacketsArriveInOrderWithTheirFields) {
    Connect();
    ASSERT_TRUE(server.QueueMessage("MSG_SC_ACTORGOODS", Ints({1201, 3})));
    ASSERT_TRUE(server.QueueMessage("MSG_SC_MYFACTIONID",
                                    {Value(9LL), Value(std::string("Moon")), Value(1LL)}));
    ASSERT_TRUE(server.QueueMessage("MSG_SC_OFFLINEPRIZE",
                                    Ints({90061, 10, 7, 6'000'000'000LL, 1LL << 40, 12})));
    // Too few values: refused, and nothing is queued.
    EXPECT_FALSE(server.QueueMessage("MSG_SC_FACTIONBATRESINFO",
                                     std::vector<Value>(3, Value(std::string("c")))));

    // The result is the payload size without the length header: 4 bytes of message id, 2 for the
    // word 1201 and 2 for the value 3.
    EXPECT_EQ(GetNetPack(), 8);
    EXPECT_EQ(GetRecvLong(), MSG_SC_ACTORGOODS);
    EXPECT_EQ(GetRecvWord(), 1201);
    // The unread count is dropped with the packet.
    EXPECT_GT(GetNetPack(), 0);
    EXPECT_EQ(GetRecvLong(), MSG_SC_MYFACTIONID);
    EXPECT_EQ(GetRecvLong(), 9);
    EXPECT_EQ(GetRecvString(32), "Moon");
    EXPECT_EQ(GetRecvLong(), 1);
    // Reading past the end yields 0 or an empty string and does not run on into the next packet,
    // which still arrives whole below.
    EXPECT_EQ(GetRecvLong(), 0);  // past the end
    EXPECT_EQ(GetRecvString(64), "");
    EXPECT_GT(GetNetPack(), 0);
    EXPECT_EQ(GetRecvLong(), MSG_SC_OFFLINEPRIZE);
    EXPECT_EQ(GetRecvLong(), 90061);
    EXPECT_EQ(GetRecvLong(), 10);
    EXPECT_EQ(GetRecvLong(), 7);
    // Both this value and 1 << 40 need more than 32 bits, so they check that the 64-bit read keeps
    // the upper half and moves on by 8 bytes. The 12 after them would come out wrong otherwise.
    EXPECT_EQ(GetRecvLongLong(), 6'000'000'000LL);
    EXPECT_EQ(GetRecvLongLong(), 1LL << 40);
    EXPECT_EQ(GetRecvLong(), 12);
    EXPECT_EQ(GetNetPack(), 0);
    EXPECT_EQ(GetRecvLong(), 0);
    EXPECT_TRUE(log.contains("NetLoopback, cannot encode"));
}

TEST_F(NetLoopbackTest, ByteAndWordReadsOfRawFrames) {
    Connect();
    // The payload is written by hand, with an id and 3 more bytes, so the field list that
    // QueueMessage checks does not apply. The widths are decided by the reads alone.
    protocol::PacketWriter writer;
    writer.writeInt32(MSG_SC_FACTIONBATRESINFO);
    writer.writeUint8(250);
    writer.writeUint16(65000);
    server.QueueFrame(writer.bytes());
    ASSERT_GT(GetNetPack(), 0);
    EXPECT_EQ(GetRecvLong(), MSG_SC_FACTIONBATRESINFO);
    // 250 and 65000 lie above the signed 8-bit and 16-bit ranges, so a sign-extending read would
    // turn them negative. The last byte read is past the 7-byte payload and gives 0.
    EXPECT_EQ(GetRecvByte(), 250);
    EXPECT_EQ(GetRecvWord(), 65000);
    EXPECT_EQ(GetRecvByte(), 0);
}

TEST_F(NetLoopbackTest, FramesSplitAcrossReadsAndManyInOneRead) {
    Connect();
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < 50; ++i) {
        auto frame = protocol::EncodeFrame("MSG_SC_ACTOREXP", Ints({i}));
        burst.insert(burst.end(), frame.value->begin(), frame.value->end());
    }
    // The first 3.5 frames in one read, the rest one byte at a time.
    std::size_t first = 12 * 3 + 6;
    // A frame here is 12 bytes: length, id and value at 4 bytes each. The first read is 42 bytes,
    // so it ends after the fourth frame's length and half of its id. The other 558 of the 600
    // bytes then come one at a time, which cuts both lengths and fields.
    server.QueueBytes(std::span(burst).first(first));
    for (std::size_t at = first; at < burst.size(); ++at) {
        server.QueueBytes(std::span(burst).subspan(at, 1));
    }
    for (int i = 0; i < 50; ++i) {
        ASSERT_GT(GetNetPack(), 0) << i;
        EXPECT_EQ(GetRecvLong(), MSG_SC_ACTOREXP);
        EXPECT_EQ(GetRecvLong(), i);
    }
    EXPECT_EQ(GetNetPack(), 0);
    EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
}

TEST_F(NetLoopbackTest, BadFrameLengthsBreakTheLink) {
    // The first header announces an empty payload. The second, read low byte first, announces
    // 65537 bytes, one more than the 64 KiB limit. Both are refused from the header alone, as no
    // payload follows.
    const std::vector<std::uint8_t> headers[] = {{0, 0, 0, 0}, {0x01, 0x00, 0x01, 0x00}};
    for (const auto& header : headers) {
        Connect();
        ASSERT_TRUE(server.QueueMessage("MSG_SC_ACTOREXP", Ints({1})));
        server.QueueBytes(header);
        ASSERT_GT(GetNetPack(), 0);  // the good frame before it is still delivered
        EXPECT_LT(GetNetStatus(), 0);
        EXPECT_TRUE(log.contains("Net, bad frame from the server"));
        EXPECT_FALSE(server.IsConnected());
        // Without this the second round could pass on the log line left by the first.
        log.clear();
    }
}

TEST_F(NetLoopbackTest, ServerFloodingUnreadPacketsBreaksTheLink) {
    Connect();
    std::vector<std::uint8_t> payload(protocol::kMaxPayload, 0);  // 64 KiB each
    // Nothing is read in this test, so the packets pile up: 250 are tolerated, and the limit is
    // passed by the time 260 wait. Here unread packets do not keep the status at connected, unlike
    // after a close by the server.
    for (int i = 0; i < 250; ++i)
        server.QueueFrame(payload);
    NetPoll();
    EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);  // 250 x 64 KiB waiting is still fine
    for (int i = 0; i < 10; ++i)
        server.QueueFrame(payload);
    EXPECT_LT(GetNetStatus(), 0);
    EXPECT_TRUE(log.contains("packets waiting unread, link closed"));
}

TEST_F(NetLoopbackTest, PeerClosingInsideAFrameBreaksTheLink) {
    Connect();
    ASSERT_TRUE(server.QueueMessage("MSG_SC_ACTOREXP", Ints({1})));
    auto payload = protocol::EncodePayload("MSG_SC_ACTORNAME", {Value(std::string("x"))});
    // The payload is 36 bytes, a 4-byte id and a 32-byte name, so the whole frame is 40 with its
    // length. The 10 bytes sent cover the length, the id and 2 bytes of the name.
    server.CloseMidFrame(*payload.value, 10);
    EXPECT_GT(GetNetPack(), 0);
    EXPECT_EQ(GetNetPack(), 0);  // the half frame never becomes a packet
    EXPECT_LT(GetNetStatus(), 0);
    EXPECT_TRUE(log.contains("Net, link closed inside a frame: 10 of 40 bytes"));

    Connect();
    // This close falls between frames, so the log gives the plain reason and no byte count.
    server.DropLink();
    EXPECT_LT(GetNetStatus(), 0);
    EXPECT_TRUE(log.contains("Net, link closed: closed by the server"));
}

TEST_F(NetLoopbackTest, PacketsSentBeforeTheServerClosesAreReadFirst) {
    // A server that kicks a player or announces maintenance closes the link right after its
    // message; the game still reads that message before it sees the link broken.
    Connect();
    ASSERT_TRUE(server.QueueMessage("MSG_SC_BEKICKED", {Value(std::string("kicked"))}));
    ASSERT_TRUE(server.QueueMessage("MSG_SC_ACTOREXP", Ints({3})));
    server.DropLink();
    // The close is held back while packets wait. The status is still connected after the first of
    // the two is taken and turns negative once the last one is, so a caller that checks the status
    // before reading loses no message.
    EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
    ASSERT_GT(GetNetPack(), 0);
    EXPECT_EQ(GetRecvLong(), MSG_SC_BEKICKED);
    EXPECT_EQ(GetRecvString(64), "kicked");
    EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
    ASSERT_GT(GetNetPack(), 0);
    EXPECT_EQ(GetRecvLong(), MSG_SC_ACTOREXP);
    EXPECT_LT(GetNetStatus(), 0);
    EXPECT_EQ(GetNetPack(), 0);

    // Closing from the game's side drops what was waiting at once.
    Connect();
    ASSERT_TRUE(server.QueueMessage("MSG_SC_ACTOREXP", Ints({4})));
    server.DropLink();
    NetClose();
    EXPECT_LT(GetNetStatus(), 0);
    EXPECT_EQ(GetNetPack(), 0);
}

TEST_F(NetLoopbackTest, RequestsReachTheServerDecoded) {
    SetUserCode("secret-account-code");
    Connect();
    // A request is built in a fixed order: clear the buffer, push the id, push the fields in
    // message order, send. Strings take a fixed width that has to match the message's field, here
    // 64.
    ClearSendBuffer();
    PushSendLong(MSG_CS_USERLOGIN);
    PushSendString(GetUserCode(), 64);
    PushSendString("", 64);
    PushSendLong(4);
    SendNetPack();
    ClearSendBuffer();
    PushSendLong(MSG_CS_GUAJISETHERO);
    // Zeros are ordinary values here and must keep their positions in the list.
    for (int id : {3, 0, 0, 7, 0})
        PushSendLong(id);
    SendNetPack();

    auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(protocol::Format(sent[0]), "MSG_CS_USERLOGIN \"secret-account-code\" \"\" 4");
    // No truncation and no trailing bytes means the pushed widths add up to exactly what the
    // decoder expects for this message.
    EXPECT_FALSE(sent[0].truncated);
    EXPECT_EQ(sent[0].trailingBytes, 0u);
    EXPECT_EQ(sent[1].values, Ints({3, 0, 0, 7, 0}));
    EXPECT_TRUE(server.SentMessages().empty());
    // Format prints the account code in clear, so its output for a login must not go to the log.
    // This loop fails if any logged line holds the code.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("secret-account-code"), std::string::npos) << line;
    }
}

TEST_F(NetLoopbackTest, SendingWhileNotConnectedDropsThePacket) {
    ClearSendBuffer();
    PushSendLong(MSG_CS_QIANDAO);
    SendNetPack();
    EXPECT_TRUE(log.contains("SendNetPack, not connected, dropped msgID=71"));
    Connect();
    // The dropped packet is not kept for later: connecting afterwards sends nothing.
    EXPECT_TRUE(server.SentFrames().empty());
    // An empty packet is never sent either.
    ClearSendBuffer();
    SendNetPack();
    EXPECT_TRUE(server.SentFrames().empty());
    EXPECT_TRUE(log.contains("SendNetPack, bad packet size 0"));
    // Widths no field can have append nothing.
    ClearSendBuffer();
    PushSendLong(MSG_CS_RENAME);
    PushSendString("x", 0);
    // 1 << 30 is the 1073741824 named in the log line below. Both bad widths leave the buffer as
    // it was, so the packet ends up as the 4-byte id plus "abc" padded to 32 bytes.
    PushSendString("x", 1 << 30);
    PushSendString("abc", 32);
    SendNetPack();
    ASSERT_EQ(server.SentFrames().size(), 1u);
    EXPECT_EQ(server.SentFrames()[0].size(), 4u + 32);
    EXPECT_TRUE(log.contains("PushSendString, bad width 1073741824"));
}

TEST_F(NetLoopbackTest, ConnectWhileConnectedReplacesTheConnection) {
    Connect();
    ASSERT_TRUE(server.QueueMessage("MSG_SC_ACTOREXP", Ints({1})));
    NetPoll();  // delivered to the old connection, not yet read
    NetConnect("127.0.0.1", 7002);
    // Had the old queue survived, the game would read a packet from the previous connection as if
    // the new one had sent it.
    EXPECT_EQ(GetNetPack(), 0);  // the old connection's packet went with it
    EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
    EXPECT_EQ(server.ConnectCount(), 2);
    EXPECT_EQ(server.LastPort(), 7002);
    EXPECT_TRUE(log.contains("NetConnect, replacing the current connection"));
}

TEST(NetBits, GetLongBitCountsFromTheLeastSignificantBit) {
    struct Case {
        std::int32_t value;
        int bit;
        int expected;
    };
    // Bit 0 is the lowest: 0b101010 has bits 1, 3 and 5 set, so bit 3 gives 1. For -1, bit 31 is
    // the sign bit and counts like the others. Positions outside 0 to 31 give 0.
    const Case cases[] = {{0b000001, 0, 1}, {0b000001, 1, 0}, {0b100000, 5, 1}, {0b011111, 5, 0},
                          {-1, 31, 1},      {1, -1, 0},       {1, 32, 0},       {0b101010, 3, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetLongBit(c.value, c.bit), c.expected) << c.value << " bit " << c.bit;
    }
}

}  // namespace
