// libFuzzer target over the frame decoder, the typed packet reads and the catalogue decoder.
// Build and run (clang, AddressSanitizer and UndefinedBehaviorSanitizer):
//   scripts/fuzz 60 fuzz_frame
// or by hand:
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_frame
//   build-fuzz/bin/fuzz/fuzz_frame -max_total_time=60 tests/fuzz/seeds/fuzz_frame
//
// Input: the first byte picks the chunk size with which the rest is fed to the decoder (the
// stream split at arbitrary points); every payload that comes out is decoded through the
// catalogue, and read field by field with typed reads chosen by its own bytes; the same stream
// then goes through the packet queue the bridge uses, which must hand out the same payloads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "protocol/Codec.h"
#include "protocol/FrameDecoder.h"
#include "protocol/PacketQueue.h"
#include "protocol/PacketReader.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void ReadTyped(std::span<const std::uint8_t> payload) {
    protocol::PacketReader reader(payload);
    static constexpr int kWidths[] = {32, 64, 128, 256, 512, 1024, 0, -1};
    for (std::size_t step = 0; step < payload.size() && reader.remaining() > 0; ++step) {
        std::size_t before = reader.remaining();
        switch (payload[step] % 6) {
            case 0:
                reader.readInt32();
                break;
            case 1:
                reader.readUint16();
                break;
            case 2:
                reader.readUint8();
                break;
            case 3:
                reader.readInt64();
                break;
            case 4: {
                std::string text = reader.readText(kWidths[payload[step] / 6 % 8]);
                Check(text.size() <= 1024);
                break;
            }
            default:
                reader.skip(payload[step] / 6);
                break;
        }
        Check(reader.remaining() <= before);
    }
    // Past the end everything reads as nothing.
    while (reader.remaining() > 0)
        reader.readUint8();
    Check(reader.readInt32() == 0 && reader.readInt64() == 0 && reader.readText(32).empty());
}

void DecodeGeneric(std::span<const std::uint8_t> payload) {
    auto decoded = protocol::DecodePayload(payload);
    if (!decoded) return;
    protocol::Format(*decoded.value);
    // A hostile count cannot blow up the decoder: a repetition gets no more entries than the
    // bytes can hold; only the fixed layouts (a few hundred values at most) read past the end.
    Check(decoded.value->values.size() <= payload.size() + 1000);
    if (decoded.value->truncated) return;  // a cut packet lacks values by design
    // What decodes whole re-encodes, and decodes again to the same values.
    auto again = protocol::EncodePayload(decoded.value->name, decoded.value->values);
    Check(static_cast<bool>(again));
    auto redecoded = protocol::DecodePayload(*again.value);
    Check(redecoded && redecoded.value->values == decoded.value->values);
}

// The path the bridge takes: the same stream fed into a packet queue, with some packets taken
// between reads, must hand out exactly the payloads the callback path saw, in order.
void CheckQueuePath(std::span<const std::uint8_t> stream, std::size_t chunk,
                    const std::vector<std::vector<std::uint8_t>>& expected) {
    protocol::FrameDecoder decoder;
    protocol::PacketQueue queue;
    std::size_t taken = 0;
    auto take = [&](std::size_t most) {
        for (std::size_t i = 0; i < most; ++i) {
            auto packet = queue.next();
            if (!packet) return;
            Check(taken < expected.size());
            Check(std::equal(packet->begin(), packet->end(), expected[taken].begin(),
                             expected[taken].end()));
            ++taken;
        }
    };
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        auto piece = stream.subspan(at, std::min(chunk, stream.size() - at));
        bool ok = decoder.feed(piece, queue);
        take(piece[0] % 4);
        if (!ok) break;
    }
    take(expected.size());
    Check(taken == expected.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t chunk = static_cast<std::size_t>(data[0]) + 1;
    std::span<const std::uint8_t> stream(data + 1, size - 1);

    protocol::FrameDecoder decoder;
    std::size_t delivered = 0;
    std::vector<std::vector<std::uint8_t>> payloads;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        auto piece = stream.subspan(at, std::min(chunk, stream.size() - at));
        bool ok = decoder.feed(piece, [&](std::span<const std::uint8_t> payload) {
            Check(!payload.empty() && payload.size() <= protocol::kMaxPayload);
            delivered += protocol::kFrameHeaderSize + payload.size();
            payloads.emplace_back(payload.begin(), payload.end());
            ReadTyped(payload);
            DecodeGeneric(payload);
        });
        if (!ok) break;
    }
    Check(decoder.broken() || delivered + decoder.pendingBytes() == stream.size());
    CheckQueuePath(stream, chunk, payloads);
    return 0;
}
