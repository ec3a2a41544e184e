#pragma once
// Received packets waiting to be read, oldest first, kept in one byte buffer so that a burst of
// small packets costs no allocation per packet.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace protocol {

class PacketQueue {
public:
    void push(std::span<const std::uint8_t> payload);
    // Moves the oldest packet into `out` (its old content replaced); false when none waits.
    bool pop(std::vector<std::uint8_t>& out);
    bool empty() const { return packets_.empty(); }
    std::size_t size() const { return packets_.size(); }
    void clear();

private:
    struct Entry {
        std::size_t offset;
        std::size_t length;
    };

    std::vector<std::uint8_t> bytes_;
    std::deque<Entry> packets_;
    std::size_t consumed_ = 0;  // bytes at the front of bytes_ already popped
};

}  // namespace protocol
