#include "protocol/PacketReader.h"

#include <cstring>

namespace protocol {

namespace {

template <typename T>
T LoadLittleEndian(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return static_cast<T>(value);
}

}  // namespace

const std::uint8_t* PacketReader::take(std::size_t bytes) {
    if (bytes > remaining()) {
        pos_ = data_.size();
        overrun_ = true;
        return nullptr;
    }
    const std::uint8_t* at = data_.data() + pos_;
    pos_ += bytes;
    return at;
}

std::int32_t PacketReader::readInt32() {
    const std::uint8_t* at = take(4);
    return at ? LoadLittleEndian<std::int32_t>(at) : 0;
}

std::uint16_t PacketReader::readUint16() {
    const std::uint8_t* at = take(2);
    return at ? LoadLittleEndian<std::uint16_t>(at) : 0;
}

std::uint8_t PacketReader::readUint8() {
    const std::uint8_t* at = take(1);
    return at ? *at : 0;
}

std::int64_t PacketReader::readInt64() {
    const std::uint8_t* at = take(8);
    return at ? LoadLittleEndian<std::int64_t>(at) : 0;
}

std::string PacketReader::readText(int width) {
    if (width <= 0) return {};
    const auto* at = take(static_cast<std::size_t>(width));
    if (!at) return {};
    const void* zero = std::memchr(at, 0, static_cast<std::size_t>(width));
    std::size_t length = zero
                             ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - at)
                             : static_cast<std::size_t>(width);
    return std::string(reinterpret_cast<const char*>(at), length);
}

void PacketReader::skip(std::size_t bytes) {
    take(bytes);
}

}  // namespace protocol
