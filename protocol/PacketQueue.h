#pragma once
// Received packets waiting to be read, oldest first. Packets are kept as frames (their 4-byte
// length in front), back to back in large blocks that never move: a run of whole frames from one
// read goes in with a single copy, a burst of small packets costs no allocation and no
// bookkeeping entry per packet, and the packet handed out is read in place, without a copy.

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace protocol {

class PacketQueue {
public:
    // Queues one payload (at most 4 GiB minus one byte, as a frame can say).
    void push(std::span<const std::uint8_t> payload);

    // Queues `count` whole frames lying back to back in `frames`, exactly as they came off the
    // wire. The caller has checked every length and that the frames fill `frames` exactly.
    void pushFrames(std::span<const std::uint8_t> frames, std::size_t count) {
        if (frames.empty()) return;
        Block* block = blocks_.empty() ? nullptr : &blocks_.back();
        if (!block || block->capacity - block->used < frames.size()) {
            pushFramesSplit(frames, count);
            return;
        }
        std::memcpy(block->data.get() + block->used, frames.data(), frames.size());
        block->used += frames.size();
        waiting_ += count;
        waitingBytes_ += frames.size() - count * kLengthSize;
    }

    // Releases the packet handed out before and hands out the oldest waiting one. Its bytes
    // stay valid until the next call of next() or clear(), whatever is pushed meanwhile.
    std::optional<std::span<const std::uint8_t>> next() {
        if (waiting_ == 0) {
            restart();
            return std::nullopt;
        }
        // The packet handed out before is released, so a block read to its end can go.
        while (readAt_ == blocks_.front().used)
            dropFrontBlock();
        const std::uint8_t* frame = blocks_.front().data.get() + readAt_;
        std::size_t length = LoadLength(frame);
        readAt_ += kLengthSize + length;
        waiting_ -= 1;
        waitingBytes_ -= length;
        return std::span<const std::uint8_t>(frame + kLengthSize, length);
    }

    bool empty() const { return waiting_ == 0; }
    // Packets waiting (the one handed out last not counted).
    std::size_t size() const { return waiting_; }
    // Payload bytes of the packets waiting.
    std::size_t waitingBytes() const { return waitingBytes_; }
    void clear();

private:
    static constexpr std::size_t kLengthSize = 4;

    struct Block {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    static std::uint32_t LoadLength(const std::uint8_t* bytes) {
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 |
               static_cast<std::uint32_t>(bytes[3]) << 24;
    }

    // The block to write `bytes` more into: the last one, or a new one when it lacks the room.
    Block& writableBlock(std::size_t bytes);
    Block& addBlock(std::size_t bytes);
    // pushFrames when the frames do not all fit the last block: as many as fit go there, the
    // rest into a new block.
    void pushFramesSplit(std::span<const std::uint8_t> frames, std::size_t count);
    // The front block is read to its end and nothing in it is handed out any more.
    void dropFrontBlock();
    // Nothing waiting and nothing handed out: the first block starts afresh, the others go.
    void restart();

    std::deque<Block> blocks_;  // read from the front, written at the back
    std::size_t readAt_ = 0;    // offset of the next frame in blocks_.front()
    std::size_t waiting_ = 0;
    std::size_t waitingBytes_ = 0;
    std::vector<Block> spare_;  // emptied blocks kept for reuse
};

}  // namespace protocol
