#pragma once
// Received packets waiting to be read, oldest first. Packets are stored back to back in large
// blocks that never move, so a burst of small packets costs no allocation per packet, and the
// packet handed out is read in place, without a copy.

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
    void push(std::span<const std::uint8_t> payload) {
        Block* block = blocks_.empty() ? nullptr : &blocks_.back();
        if (!block || block->capacity - block->used < payload.size()) {
            block = &addBlock(payload.size());
        }
        if (!payload.empty()) {
            std::memcpy(block->data.get() + block->used, payload.data(), payload.size());
        }
        entries_.push_back({firstBlock_ + blocks_.size() - 1, block->used, payload.size()});
        block->used += payload.size();
        block->live += 1;
        waitingBytes_ += payload.size();
    }
    // Releases the packet handed out before and hands out the oldest waiting one. Its bytes
    // stay valid until the next call of next() or clear(), whatever is pushed meanwhile.
    std::optional<std::span<const std::uint8_t>> next();
    bool empty() const { return head_ == entries_.size(); }
    // Packets waiting (the one handed out last not counted).
    std::size_t size() const { return entries_.size() - head_; }
    // Payload bytes of the packets waiting.
    std::size_t waitingBytes() const { return waitingBytes_; }
    void clear();

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
        std::size_t live = 0;  // packets in it not yet released
    };
    struct Entry {
        std::size_t block;  // sequence number of its block
        std::size_t offset;
        std::size_t length;
    };

    Block& blockOf(const Entry& entry) { return blocks_[entry.block - firstBlock_]; }
    Block& addBlock(std::size_t bytes);
    void releaseEmptyBlocks();

    std::deque<Block> blocks_;
    std::size_t firstBlock_ = 0;  // sequence number of blocks_.front()
    std::vector<Entry> entries_;  // waiting from entries_[head_] on
    std::size_t head_ = 0;
    std::size_t waitingBytes_ = 0;
    std::optional<Entry> current_;
    std::vector<Block> spare_;  // emptied blocks kept for reuse
};

}  // namespace protocol
