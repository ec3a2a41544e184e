// Packet reads and writes and the frame decoder.

#include <gtest/gtest.h>

#include "protocol/FrameDecoder.h"
#include "protocol/PacketQueue.h"
#include "protocol/PacketReader.h"
#include "protocol/PacketWriter.h"

namespace protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PacketReader, ReadsEachTypeLittleEndian) {
    PacketWriter writer;
    writer.writeInt32(-5);
    writer.writeUint16(0xBEEF);
    writer.writeUint8(0xAB);
    writer.writeInt64(-7'000'000'000LL);
    writer.writeText("hi", 4);
    // Fields follow each other without padding: 4 + 2 + 1 + 8 + 4 = 19 bytes, low byte first, so
    // 0xBEEF is written as EF BE. The text is filled up with zeros to its width of 4.
    EXPECT_EQ(writer.bytes(), (Bytes{0xFB, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xAB, 0x00, 0x7A, 0xC4,
                                     0x5E, 0xFE, 0xFF, 0xFF, 0xFF, 'h', 'i', 0, 0}));
    PacketReader reader(writer.bytes());
    EXPECT_EQ(reader.readInt32(), -5);
    EXPECT_EQ(reader.readUint16(), 0xBEEF);
    EXPECT_EQ(reader.readUint8(), 0xAB);
    EXPECT_EQ(reader.readInt64(), -7'000'000'000LL);
    EXPECT_EQ(reader.readText(4), "hi");
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_FALSE(reader.overrun());
}

TEST(PacketReader, ReadsPastTheEndGiveZeroAndEmptyText) {
    Bytes two{1, 2};
    PacketReader reader(two);
    EXPECT_EQ(reader.readInt32(), 0);  // does not fit: consumes the rest
    EXPECT_TRUE(reader.overrun());
    // Gives 0 and not 1, because the failed int32 read already used up both bytes.
    EXPECT_EQ(reader.readUint8(), 0);
    EXPECT_EQ(reader.readUint16(), 0);
    EXPECT_EQ(reader.readInt64(), 0);
    EXPECT_EQ(reader.readText(32), "");
    PacketReader empty;
    EXPECT_EQ(empty.readInt32(), 0);
    EXPECT_EQ(empty.readText(64), "");
}

TEST(PacketReader, TextEndsAtFirstZeroAndAlwaysConsumesItsWidth) {
    // The bytes after the first zero, 'b' and 'c', must be skipped; otherwise the next text would
    // not start at 'x'.
    Bytes bytes{'a', 0, 'b', 'c', 'x', 'y', 'z', 'w', 7, 0, 0, 0};
    PacketReader reader(bytes);
    EXPECT_EQ(reader.readText(4), "a");
    EXPECT_EQ(reader.readText(4), "xyzw");  // a full field needs no zero byte
    EXPECT_EQ(reader.readInt32(), 7);
    // A width of zero or less reads as empty text.
    EXPECT_EQ(reader.readText(0), "");
    EXPECT_EQ(reader.readText(-3), "");
}

TEST(PacketWriter, CutsTextsAtUtf8Boundaries) {
    struct Case {
        std::string text;
        std::size_t width;
        std::string kept;
    };
    const std::string two = "\xC3\xA9";           // é
    const std::string three = "\xE5\x90\x8D";     // 名
    const std::string four = "\xF0\x9F\x98\x80";  // 😀
    // A character that does not fit whole is dropped. Two three-byte characters in a width of 5
    // keep only the first, as the 2 bytes left cannot hold the second; a four-byte character in a
    // width of 3 leaves nothing.
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {"a" + two, 2, "a"},
        {"a" + two, 3, "a" + two},
        {three + three, 5, three},
        {three + three, 6, three + three},
        {"ab" + four, 5, "ab"},
        {four, 3, ""},
        {"", 8, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutUtf8(c.text, c.width), c.kept) << c.text << " in " << c.width;
        PacketWriter writer;
        writer.writeText(c.text, static_cast<int>(c.width));
        // The field takes its full width however much text was cut, or the fields after it would
        // shift.
        ASSERT_EQ(writer.bytes().size(), c.width);
        PacketReader reader(writer.bytes());
        EXPECT_EQ(reader.readText(static_cast<int>(c.width)), c.kept);
    }
    PacketWriter none;
    none.writeText("abc", 0);
    EXPECT_TRUE(none.bytes().empty());
}

Bytes Payload(std::uint8_t tag, std::size_t size) {
    // Parentheses make size copies of tag; braces would be taken as a list of two elements.
    Bytes payload(size, tag);
    return payload;
}

// The stream is 330 bytes: payloads of 4, 1, 300 and 9 bytes, each behind a 4-byte length. Small
// chunks split the lengths themselves, while the last case delivers all four frames in one read.
TEST(FrameDecoder, ReassemblesFramesFromAnyChunking) {
    Bytes stream;
    const Bytes payloads[] = {Payload(1, 4), Payload(2, 1), Payload(3, 300), Payload(4, 9)};
    for (const Bytes& payload : payloads)
        AppendFrame(stream, payload);

    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{5}, std::size_t{7},
                              std::size_t{64}, stream.size()}) {
        FrameDecoder decoder;
        std::vector<Bytes> out;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            // The last read may be shorter: with chunks of 64, five full reads leave 10 bytes.
            std::size_t n = std::min(chunk, stream.size() - at);
            ASSERT_TRUE(decoder.feed(std::span(stream).subspan(at, n), out));
        }
        ASSERT_EQ(out.size(), 4u) << "chunk " << chunk;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], payloads[i]) << "chunk " << chunk;
        EXPECT_EQ(decoder.pendingBytes(), 0u);
    }
}

TEST(FrameDecoder, HoldsBackAnUnfinishedFrame) {
    Bytes frame = Frame(Payload(9, 10));
    FrameDecoder decoder;
    std::vector<Bytes> out;
    decoder.feed(std::span(frame).first(2), out);
    // Two of the four length bytes are in, so the length is not known yet.
    EXPECT_EQ(decoder.pendingLength(), std::nullopt);
    decoder.feed(std::span(frame).subspan(2, 6), out);
    EXPECT_TRUE(out.empty());
    // Pending bytes include the length prefix: 4 of it and 4 of the payload's 10.
    EXPECT_EQ(decoder.pendingBytes(), 8u);
    EXPECT_EQ(decoder.pendingLength(), 10u);
    // The remaining 6 bytes complete the 14-byte frame, which is then delivered and no longer
    // pending.
    decoder.feed(std::span(frame).subspan(8), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(decoder.pendingBytes(), 0u);
}

TEST(FrameDecoder, BadLengthsBreakTheStream) {
    struct Case {
        std::uint32_t length;
        bool accepted;
    };
    // Both edges of the allowed range are covered: 1 and 65536 pass, while 0 and 65537 break the
    // stream.
    const Case cases[] = {
        {0, false}, {1, true}, {65536, true}, {65537, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) {
        Bytes header{static_cast<std::uint8_t>(c.length), static_cast<std::uint8_t>(c.length >> 8),
                     static_cast<std::uint8_t>(c.length >> 16),
                     static_cast<std::uint8_t>(c.length >> 24)};
        // A good frame first: it is delivered whatever follows.
        Bytes stream = Frame(Payload(5, 3));
        // Only the length is appended, with no payload behind it. An accepted length therefore
        // leaves an unfinished frame, and out holds just the good frame in every case.
        stream.insert(stream.end(), header.begin(), header.end());
        FrameDecoder decoder;
        std::vector<Bytes> out;
        EXPECT_EQ(decoder.feed(stream, out), c.accepted) << c.length;
        EXPECT_EQ(decoder.broken(), !c.accepted) << c.length;
        EXPECT_EQ(out.size(), 1u) << c.length;
        if (!c.accepted) {
            // Broken for good: later bytes are ignored until a reset.
            EXPECT_FALSE(decoder.feed(Frame(Payload(6, 2)), out));
            EXPECT_EQ(out.size(), 1u);
            // After a reset the decoder starts on a fresh frame. The list belongs to the caller
            // and keeps its first frame, so the new one makes two.
            decoder.reset();
            EXPECT_TRUE(decoder.feed(Frame(Payload(6, 2)), out));
            EXPECT_EQ(out.size(), 2u);
        }
    }
}

TEST(FrameDecoder, ChecksALengthSplitAcrossChunks) {
    Bytes header{0x01, 0x00, 0x01, 0x00};  // 65537
    FrameDecoder decoder;
    std::vector<Bytes> out;
    // The three bytes so far already exceed the limit as a number, yet the decoder does not judge
    // the length until its fourth byte arrives.
    EXPECT_TRUE(decoder.feed(std::span(header).first(3), out));
    EXPECT_FALSE(decoder.feed(std::span(header).subspan(3), out));
    EXPECT_TRUE(decoder.broken());
}

}  // namespace
}  // namespace protocol

namespace protocol {
namespace {

// Packets keep their bytes and order while the queue is never quite empty, across many blocks,
// and the packet handed out stays intact while more are pushed.
TEST(PacketQueue, KeepsOrderAndContentAcrossBlocks) {
    PacketQueue queue;
    EXPECT_FALSE(queue.next());
    std::size_t pushed = 0;
    std::size_t popped = 0;
    auto packetOf = [](std::size_t n) {
        // Sizes run from 1 to 9000 bytes and jump between neighbours: packet 1 has 998 bytes,
        // packet 2 has 1995 and packet 10 has 971.
        std::vector<std::uint8_t> packet(1 + n * 997 % 9000);
        for (std::size_t i = 0; i < packet.size(); ++i) {
            packet[i] = static_cast<std::uint8_t>(n * 31 + i);
        }
        return packet;
    };
    // Each round pushes three packets and takes one, so the queue grows by two a round: after 300
    // rounds, 900 have been pushed and 600 are waiting.
    for (int round = 0; round < 300; ++round) {
        queue.push(packetOf(pushed++));
        auto packet = queue.next();
        ASSERT_TRUE(packet);
        queue.push(packetOf(pushed++));  // more arrives while the current packet is read
        queue.push(packetOf(pushed++));
        // Copied only after the two pushes, so the comparison would fail if they had moved or
        // overwritten the bytes the packet refers to.
        std::vector<std::uint8_t> current(packet->begin(), packet->end());
        ASSERT_EQ(current, packetOf(popped++)) << popped;
    }
    EXPECT_EQ(queue.size(), pushed - popped);
    // Drains the backlog in order; next() returns nothing once the queue is empty, which ends the
    // loop.
    while (auto packet = queue.next()) {
        ASSERT_EQ(std::vector<std::uint8_t>(packet->begin(), packet->end()), packetOf(popped++));
    }
    EXPECT_EQ(popped, pushed);
    EXPECT_TRUE(queue.empty());

    // A full-size payload fits; clear drops everything waiting.
    queue.push(std::vector<std::uint8_t>(kMaxPayload, 7));
    // A second packet stays behind the big one, so that clear has something to drop.
    queue.push(std::vector<std::uint8_t>(3, 1));
    auto big = queue.next();
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), kMaxPayload);
    queue.clear();
    EXPECT_FALSE(queue.next());
}

}  // namespace
}  // namespace protocol
