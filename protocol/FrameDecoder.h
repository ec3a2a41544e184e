#pragma once
// Frames on the wire: a 4-byte little-endian payload length, then the payload. The decoder is fed
// arbitrary chunks of the byte stream and hands out each whole payload. A length of 0 or above
// kMaxPayload is a broken stream: the decoder stops and reports it, and nothing is allocated for
// the announced length.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace protocol {

class PacketQueue;

inline constexpr std::size_t kFrameHeaderSize = 4;
inline constexpr std::size_t kMaxPayload = 64 * 1024;

// The frame for a payload (length in front). The payload must be 1 to kMaxPayload bytes.
std::vector<std::uint8_t> Frame(std::span<const std::uint8_t> payload);
void AppendFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload);

class FrameDecoder {
public:
    using PayloadSink = std::function<void(std::span<const std::uint8_t> payload)>;

    // Hands every payload completed by the chunk to sink, in order; the span is valid only
    // during the call. Returns false once the stream is broken (see error()); later chunks are
    // ignored.
    bool feed(std::span<const std::uint8_t> chunk, const PayloadSink& sink);

    // The same, collecting copies of the payloads.
    bool feed(std::span<const std::uint8_t> chunk, std::vector<std::vector<std::uint8_t>>& out);

    // The same, queueing the payloads: the whole frames of the chunk go into the queue with one
    // copy, as they lie.
    bool feed(std::span<const std::uint8_t> chunk, PacketQueue& queue);

    bool broken() const { return error_.has_value(); }
    const std::optional<std::string>& error() const { return error_; }
    // Bytes of an unfinished frame held back (0 between frames).
    std::size_t pendingBytes() const { return pending_.size(); }
    // The announced payload length of the unfinished frame, when its header is complete.
    std::optional<std::size_t> pendingLength() const;
    void reset();

private:
    // Checks a frame length; sets error_ when it is not acceptable.
    bool acceptLength(std::uint32_t length);
    // Completes the held-back frame from the front of chunk, which is advanced past the bytes
    // taken, and hands its payload to deliver once it is whole. Returns false once broken.
    template <typename Deliver>
    bool completePending(std::span<const std::uint8_t>& chunk, const Deliver& deliver);
    // Consumes whole frames from the front of data; returns the bytes used.
    std::size_t consumeFrames(std::span<const std::uint8_t> data, const PayloadSink& sink);
    // Measures the run of whole frames at the front of data, checking each length; returns its
    // bytes and adds its frames to count.
    std::size_t scanFrames(std::span<const std::uint8_t> data, std::size_t& count);
    // Keeps the unfinished frame that ends a chunk.
    void holdBack(std::span<const std::uint8_t> rest);

    std::vector<std::uint8_t> pending_;
    std::optional<std::string> error_;
};

}  // namespace protocol
