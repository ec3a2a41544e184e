#pragma once
// Typed reads of one packet payload, front to back, little-endian. A read that does not fit in
// what is left yields 0 or an empty text and consumes the rest of the packet, so a short packet
// never stops the reader.

#include <cstdint>
#include <span>
#include <string>

namespace protocol {

class PacketReader {
public:
    PacketReader() = default;
    explicit PacketReader(std::span<const std::uint8_t> payload) : data_(payload) {}

    std::int32_t readInt32();
    std::uint16_t readUint16();
    std::uint8_t readUint8();
    std::int64_t readInt64();
    // Consumes exactly `width` bytes; the text ends at the first zero byte.
    std::string readText(int width);
    void skip(std::size_t bytes);

    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t position() const { return pos_; }
    // True once a read asked for more than was left.
    bool overrun() const { return overrun_; }

private:
    // The next `bytes` bytes, or nullptr (and the rest consumed) when fewer are left.
    const std::uint8_t* take(std::size_t bytes);

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

}  // namespace protocol
