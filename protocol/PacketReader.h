#pragma once
// Typed reads of one packet payload, front to back, little-endian. A read that does not fit in
// what is left yields 0 or an empty text and consumes the rest of the packet, so a short packet
// never stops the reader.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace protocol {

class PacketReader {
public:
    PacketReader() = default;
    explicit PacketReader(std::span<const std::uint8_t> payload) : data_(payload) {}

    // The scalar reads are inline: the handlers call them once per field of every packet.
    std::int32_t readInt32() { return static_cast<std::int32_t>(load<std::uint32_t>()); }
    std::uint16_t readUint16() { return load<std::uint16_t>(); }
    std::uint8_t readUint8() { return load<std::uint8_t>(); }
    std::int64_t readInt64() { return static_cast<std::int64_t>(load<std::uint64_t>()); }
    // Consumes exactly `width` bytes; the text ends at the first zero byte.
    std::string readText(int width);
    void skip(std::size_t bytes) { take(bytes); }

    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t position() const { return pos_; }
    // True once a read asked for more than was left.
    bool overrun() const { return overrun_; }

private:
    // The next `bytes` bytes, or nullptr (and the rest consumed) when fewer are left.
    const std::uint8_t* take(std::size_t bytes) {
        if (bytes > remaining()) {
            pos_ = data_.size();
            overrun_ = true;
            return nullptr;
        }
        const std::uint8_t* at = data_.data() + pos_;
        pos_ += bytes;
        return at;
    }

    template <typename T>
    T load() {
        const std::uint8_t* at = take(sizeof(T));
        if (!at) return 0;
        // Assembled byte by byte, so the result is little-endian on any host; compilers turn
        // this into one load.
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value = static_cast<T>(value | static_cast<T>(static_cast<T>(at[i]) << (8 * i)));
        }
        return value;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

}  // namespace protocol
