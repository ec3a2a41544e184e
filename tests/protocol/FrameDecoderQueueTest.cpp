// The frame decoder feeding the packet queue directly, as the bridge does with every read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/FrameDecoder.h"
#include "protocol/PacketQueue.h"

namespace protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Payload n: a size that varies widely (one of them the largest allowed) and bytes that tell
// packets and positions apart.
Bytes PayloadOf(std::size_t n) {
    Bytes payload(n == 40 ? kMaxPayload : 1 + n * 997 % 9000);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(n * 31 + i / 7);
    return payload;
}

constexpr std::size_t kPackets = 120;

Bytes StreamOf(std::size_t packets) {
    Bytes stream;
    for (std::size_t n = 0; n < packets; ++n)
        AppendFrame(stream, PayloadOf(n));
    return stream;
}

Bytes Copy(std::span<const std::uint8_t> bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// Reads of any size: frames split across reads, many in one read, runs that overflow a block.
// One packet is read after every feed, so the queue is never quite empty, and the packet handed
// out must stay intact while the next read is queued behind it.
TEST(FrameDecoderQueue, QueuesEveryFrameInOrderWhateverTheReads) {
    const Bytes stream = StreamOf(kPackets);
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{4099},
          std::size_t{16384}, std::size_t{70001}, stream.size()}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        FrameDecoder decoder;
        PacketQueue queue;
        std::size_t popped = 0;
        std::optional<std::span<const std::uint8_t>> current;
        std::size_t waitingBytes = 0;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            auto read = std::span(stream).subspan(at, std::min(chunk, stream.size() - at));
            std::size_t before = queue.size();
            ASSERT_TRUE(decoder.feed(read, queue));
            for (std::size_t n = popped + before; n < popped + queue.size(); ++n)
                waitingBytes += PayloadOf(n).size();
            ASSERT_EQ(queue.waitingBytes(), waitingBytes);
            if (current) {
                ASSERT_EQ(Copy(*current), PayloadOf(popped - 1)) << "kept " << popped;
            }
            current = queue.next();
            if (current) {
                ASSERT_EQ(Copy(*current), PayloadOf(popped)) << "packet " << popped;
                waitingBytes -= current->size();
                ++popped;
            }
        }
        EXPECT_EQ(decoder.pendingBytes(), 0u);
        EXPECT_EQ(queue.size(), kPackets - popped);
        while (auto packet = queue.next())
            ASSERT_EQ(Copy(*packet), PayloadOf(popped++));
        EXPECT_EQ(popped, kPackets);
        EXPECT_EQ(queue.waitingBytes(), 0u);

        // The emptied queue takes a new burst.
        ASSERT_TRUE(decoder.feed(Frame(PayloadOf(3)), queue));
        auto again = queue.next();
        ASSERT_TRUE(again);
        EXPECT_EQ(Copy(*again), PayloadOf(3));
    }
}

Bytes Header(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
}

// A bad length breaks the stream wherever it falls; the frames before it are still queued, as
// the sink form delivers them, and nothing after it is.
TEST(FrameDecoderQueue, BadLengthKeepsTheFramesBeforeIt) {
    struct Case {
        const char* name;
        std::uint32_t length;
        std::size_t splitAt;  // the stream is fed in two reads, split here
    };
    Bytes good = StreamOf(3);
    const Case cases[] = {
        {"zero after frames in one read", 0, good.size() + 4},
        {"over the limit in one read", kMaxPayload + 1, good.size() + 4},
        {"over the limit at the start of a read", 0xFFFFFFFF, good.size()},
        {"header split across reads", kMaxPayload + 1, good.size() + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = good;
        Bytes header = Header(c.length);
        stream.insert(stream.end(), header.begin(), header.end());
        AppendFrame(stream, PayloadOf(9));

        FrameDecoder decoder;
        PacketQueue queue;
        bool first = decoder.feed(std::span(stream).first(c.splitAt), queue);
        bool second = decoder.feed(std::span(stream).subspan(c.splitAt), queue);
        EXPECT_FALSE(first && second);
        EXPECT_TRUE(decoder.broken());
        ASSERT_TRUE(decoder.error());
        EXPECT_NE(decoder.error()->find("frame of length " + std::to_string(c.length)),
                  std::string::npos)
            << *decoder.error();
        EXPECT_FALSE(decoder.feed(Frame(PayloadOf(5)), queue));
        ASSERT_EQ(queue.size(), 3u);
        for (std::size_t n = 0; n < 3; ++n)
            EXPECT_EQ(Copy(*queue.next()), PayloadOf(n));
        EXPECT_FALSE(queue.next());
    }
}

}  // namespace
}  // namespace protocol
