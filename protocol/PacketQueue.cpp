#include "protocol/PacketQueue.h"

#include <algorithm>
#include <cstring>

#include "protocol/FrameDecoder.h"

namespace protocol {

namespace {

// One block holds any single payload; an idle queue keeps one block and one spare.
constexpr std::size_t kBlockSize = kMaxPayload;
constexpr std::size_t kSpareBlocks = 1;
constexpr std::size_t kCompactEntries = 1024;

}  // namespace

PacketQueue::Block& PacketQueue::addBlock(std::size_t bytes) {
    Block block;
    if (!spare_.empty() && spare_.back().capacity >= bytes) {
        block = std::move(spare_.back());
        spare_.pop_back();
    } else {
        block.capacity = std::max(kBlockSize, bytes);
        block.data = std::make_unique<std::uint8_t[]>(block.capacity);
    }
    block.used = 0;
    block.live = 0;
    blocks_.push_back(std::move(block));
    return blocks_.back();
}

void PacketQueue::releaseEmptyBlocks() {
    while (!blocks_.empty() && blocks_.front().live == 0) {
        if (blocks_.size() == 1) {
            blocks_.front().used = 0;  // the only block: start it afresh
            return;
        }
        if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(blocks_.front()));
        blocks_.pop_front();
        ++firstBlock_;
    }
}

std::optional<std::span<const std::uint8_t>> PacketQueue::next() {
    if (current_) {
        blockOf(*current_).live -= 1;
        current_.reset();
        releaseEmptyBlocks();
    }
    if (empty()) {
        entries_.clear();
        head_ = 0;
        return std::nullopt;
    }
    current_ = entries_[head_++];
    waitingBytes_ -= current_->length;
    if (head_ >= kCompactEntries && head_ * 2 >= entries_.size()) {
        // Never quite empty: drop the entries already handed out.
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    const Block& block = blockOf(*current_);
    return std::span<const std::uint8_t>(block.data.get() + current_->offset, current_->length);
}

void PacketQueue::clear() {
    entries_.clear();
    head_ = 0;
    waitingBytes_ = 0;
    current_.reset();
    for (Block& block : blocks_)
        block.live = 0;
    releaseEmptyBlocks();
}

}  // namespace protocol
