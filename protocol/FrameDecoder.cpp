/*
 * Cuts a byte stream that arrives in arbitrary chunks into length-prefixed payloads, and builds
 * such frames. Each feed first completes the frame held in pending_, then takes whole frames
 * straight from the chunk, and last holds back the unfinished tail. A bad length sets error_,
 * after which feeding does nothing until reset. The vector form goes through the sink form, while
 * the queue form measures the run of whole frames and passes it on in one piece.
 */
#include "protocol/FrameDecoder.h"

#include <algorithm>
#include <cstring>

#include "protocol/PacketQueue.h"

namespace protocol {

namespace {

std::uint32_t LoadLength(const std::uint8_t* bytes) {
    // Each byte is widened before shifting, as a byte of 0x80 or more shifted by 24 would not fit
    // an int. The bytes 10 01 00 00 (hex) give 0x110, or 272.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

void AppendFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload) {
    auto length = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<std::uint8_t> Frame(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    out.reserve(kFrameHeaderSize + payload.size());
    AppendFrame(out, payload);
    return out;
}

bool FrameDecoder::acceptLength(std::uint32_t length) {
    if (length == 0) {
        error_ = "frame of length 0";
    } else if (length > kMaxPayload) {
        error_ = "frame of length " + std::to_string(length) + " is over the limit of " +
                 std::to_string(kMaxPayload);
    }
    // Relies on error_ being empty on entry, which feed ensures by turning away a broken stream at
    // once.
    return !error_;
}

std::optional<std::size_t> FrameDecoder::pendingLength() const {
    if (pending_.size() < kFrameHeaderSize) return std::nullopt;
    return LoadLength(pending_.data());
}

template <typename Deliver>
bool FrameDecoder::completePending(std::span<const std::uint8_t>& chunk, const Deliver& deliver) {
    // Copy only what the held-back frame still needs.
    if (pending_.size() < kFrameHeaderSize) {
        std::size_t need = std::min(kFrameHeaderSize - pending_.size(), chunk.size());
        pending_.insert(pending_.end(), chunk.begin(), chunk.begin() + need);
        chunk = chunk.subspan(need);
        if (pending_.size() < kFrameHeaderSize) return true;
        if (!acceptLength(LoadLength(pending_.data()))) return false;
    }
    std::size_t total = kFrameHeaderSize + LoadLength(pending_.data());
    // For a payload of 10 bytes total is 14; with 6 bytes held and 20 in the chunk, 8 are taken
    // and 12 are left for the whole-frame pass.
    std::size_t need = std::min(total - pending_.size(), chunk.size());
    pending_.insert(pending_.end(), chunk.begin(), chunk.begin() + need);
    chunk = chunk.subspan(need);
    if (pending_.size() < total) return true;
    deliver(std::span<const std::uint8_t>(pending_).subspan(kFrameHeaderSize));
    pending_.clear();
    return true;
}

std::size_t FrameDecoder::consumeFrames(std::span<const std::uint8_t> data,
                                        const PayloadSink& sink) {
    std::size_t used = 0;
    while (data.size() - used >= kFrameHeaderSize) {
        std::uint32_t length = LoadLength(data.data() + used);
        if ((length == 0 || length > kMaxPayload) && !acceptLength(length)) return used;
        // Subtracting from what is left avoids a sum that could overflow, and the loop condition
        // keeps the difference from going below 0.
        if (data.size() - used - kFrameHeaderSize < length) break;
        sink(data.subspan(used + kFrameHeaderSize, length));
        used += kFrameHeaderSize + length;
    }
    return used;
}

std::size_t FrameDecoder::scanFrames(std::span<const std::uint8_t> data, std::size_t& count) {
    // Has to accept the same frames as consumeFrames, or the two forms of feed would split a
    // stream differently.
    std::size_t used = 0;
    while (data.size() - used >= kFrameHeaderSize) {
        std::uint32_t length = LoadLength(data.data() + used);
        if ((length == 0 || length > kMaxPayload) && !acceptLength(length)) return used;
        if (data.size() - used - kFrameHeaderSize < length) break;
        used += kFrameHeaderSize + length;
        ++count;
    }
    return used;
}

void FrameDecoder::holdBack(std::span<const std::uint8_t> rest) {
    // When a chunk ends inside the held frame, completePending has used all of it and rest is
    // empty. Returning here keeps pending_, which the assign below would wipe.
    if (rest.empty()) return;
    if (rest.size() >= kFrameHeaderSize) {
        // The length was checked when the frames before it were, so this reservation is bounded.
        pending_.reserve(kFrameHeaderSize + LoadLength(rest.data()));
    }
    pending_.assign(rest.begin(), rest.end());
}

bool FrameDecoder::feed(std::span<const std::uint8_t> chunk, const PayloadSink& sink) {
    if (error_) return false;
    if (!pending_.empty() && !completePending(chunk, sink)) return false;
    // Whole frames straight from the chunk, without copying.
    std::size_t used = consumeFrames(chunk, sink);
    if (error_) return false;
    holdBack(chunk.subspan(used));
    return true;
}

bool FrameDecoder::feed(std::span<const std::uint8_t> chunk, PacketQueue& queue) {
    if (error_) return false;
    auto push = [&queue](std::span<const std::uint8_t> payload) { queue.push(payload); };
    if (!pending_.empty() && !completePending(chunk, push)) return false;
    // The frames before a bad length are still queued, as the sink form delivers them.
    std::size_t count = 0;
    std::size_t used = scanFrames(chunk, count);
    // This run still contains the length headers, unlike the bare payload given to push above.
    queue.pushFrames(chunk.first(used), count);
    if (error_) return false;
    holdBack(chunk.subspan(used));
    return true;
}

bool FrameDecoder::feed(std::span<const std::uint8_t> chunk,
                        std::vector<std::vector<std::uint8_t>>& out) {
    return feed(chunk, [&out](std::span<const std::uint8_t> payload) {
        out.emplace_back(payload.begin(), payload.end());
    });
}

void FrameDecoder::reset() {
    pending_.clear();
    error_.reset();
}

}  // namespace protocol
