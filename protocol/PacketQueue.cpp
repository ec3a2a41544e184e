/*
 * Stores packets as length-prefixed frames in a chain of blocks, written at the back and read at
 * the front. A frame never spans two blocks, which lets next() return it as one span. Emptied
 * blocks go through a small spare list, so steady traffic reuses memory instead of allocating.
 */
#include "protocol/PacketQueue.h"

#include <algorithm>
#include <cstring>

#include "protocol/FrameDecoder.h"

namespace protocol {

namespace {

// One block holds any single frame; an idle queue keeps one block and one spare.
constexpr std::size_t kBlockSize = kFrameHeaderSize + kMaxPayload;
constexpr std::size_t kSpareBlocks = 1;

}  // namespace

void PacketQueue::push(std::span<const std::uint8_t> payload) {
    auto length = static_cast<std::uint32_t>(payload.size());
    Block& block = writableBlock(kLengthSize + payload.size());
    std::uint8_t* at = block.data.get() + block.used;
    for (std::size_t i = 0; i < kLengthSize; ++i)
        at[i] = static_cast<std::uint8_t>(length >> (8 * i));
    // An empty payload may have a null data pointer, which memcpy must not get even for 0 bytes.
    if (!payload.empty()) std::memcpy(at + kLengthSize, payload.data(), payload.size());
    block.used += kLengthSize + payload.size();
    waiting_ += 1;
    waitingBytes_ += payload.size();
}

void PacketQueue::pushFramesSplit(std::span<const std::uint8_t> frames, std::size_t count) {
    Block* last = blocks_.empty() ? nullptr : &blocks_.back();
    std::size_t room = last ? last->capacity - last->used : 0;
    // The longest run of whole frames that still fits the last block.
    std::size_t fits = 0;
    std::size_t fitCount = 0;
    while (fitCount < count) {
        std::size_t frame = kLengthSize + LoadLength(frames.data() + fits);
        if (fits + frame > room) break;
        fits += frame;
        ++fitCount;
    }
    // This run fits the last block, so pushFrames copies it directly and doesn't come back here.
    if (fits > 0) pushFrames(frames.first(fits), fitCount);
    auto rest = frames.subspan(fits);
    Block& block = addBlock(rest.size());
    std::memcpy(block.data.get(), rest.data(), rest.size());
    block.used = rest.size();
    waiting_ += count - fitCount;
    // Only payload bytes count: 3 remaining frames in 62 bytes add 62 - 3 * 4 = 50.
    waitingBytes_ += rest.size() - (count - fitCount) * kLengthSize;
}

PacketQueue::Block& PacketQueue::writableBlock(std::size_t bytes) {
    if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().used >= bytes) {
        return blocks_.back();
    }
    return addBlock(bytes);
}

PacketQueue::Block& PacketQueue::addBlock(std::size_t bytes) {
    Block block;
    if (!spare_.empty() && spare_.back().capacity >= bytes) {
        block = std::move(spare_.back());
        spare_.pop_back();
    } else {
        block.capacity = std::max(kBlockSize, bytes);
        block.data = std::make_unique_for_overwrite<std::uint8_t[]>(block.capacity);
    }
    block.used = 0;
    // A first block is also the front one, so reading must start at its beginning.
    if (blocks_.empty()) readAt_ = 0;
    blocks_.push_back(std::move(block));
    return blocks_.back();
}

void PacketQueue::dropFrontBlock() {
    if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(blocks_.front()));
    blocks_.pop_front();
    readAt_ = 0;
}

void PacketQueue::restart() {
    while (blocks_.size() > 1)
        dropFrontBlock();
    // The remaining block is rewound, not freed, so the next push can fill it from the start.
    if (!blocks_.empty()) blocks_.front().used = 0;
    readAt_ = 0;
}

void PacketQueue::clear() {
    waiting_ = 0;
    waitingBytes_ = 0;
    restart();
}

}  // namespace protocol
