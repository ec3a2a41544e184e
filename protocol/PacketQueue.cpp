#include "protocol/PacketQueue.h"

namespace protocol {

namespace {

// Popped bytes are dropped from the front once they are this many and at least half the buffer,
// so a queue that is never quite empty does not grow without end.
constexpr std::size_t kCompactAfter = 64 * 1024;

}  // namespace

void PacketQueue::push(std::span<const std::uint8_t> payload) {
    packets_.push_back({bytes_.size(), payload.size()});
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
}

bool PacketQueue::pop(std::vector<std::uint8_t>& out) {
    if (packets_.empty()) return false;
    Entry entry = packets_.front();
    packets_.pop_front();
    auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(entry.offset);
    out.assign(first, first + static_cast<std::ptrdiff_t>(entry.length));
    consumed_ = entry.offset + entry.length;
    if (packets_.empty()) {
        bytes_.clear();
        consumed_ = 0;
    } else if (consumed_ >= kCompactAfter && consumed_ * 2 >= bytes_.size()) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(consumed_));
        for (Entry& waiting : packets_)
            waiting.offset -= consumed_;
        consumed_ = 0;
    }
    return true;
}

void PacketQueue::clear() {
    bytes_.clear();
    packets_.clear();
    consumed_ = 0;
}

}  // namespace protocol
