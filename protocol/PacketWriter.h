#pragma once
// Builds one packet payload, little-endian, texts in fixed-width zero-padded fields.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace protocol {

class PacketWriter {
public:
    void clear() { bytes_.clear(); }
    void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
    void writeInt32(std::int32_t value);
    void writeUint16(std::uint16_t value);
    void writeUint8(std::uint8_t value);
    void writeInt64(std::int64_t value);
    // Exactly `width` bytes: the text, cut at a UTF-8 character boundary when longer, then zero
    // bytes. A width of 0 or less writes nothing.
    void writeText(std::string_view text, int width);
    // Bytes encoded before (a whole frame of another message).
    void writeBytes(std::span<const std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// The longest prefix of text of at most maxBytes bytes that does not end inside a UTF-8
// character.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace protocol
