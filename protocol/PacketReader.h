#pragma once
// Typed reads of one packet payload, front to back, little-endian. A read that does not fit in
// what is left yields 0 or an empty text and consumes the rest of the packet, so a short packet
// never stops the reader.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace protocol {

// A little-endian scalar at `at`, on any host: a plain load where the host is little-endian,
// else assembled byte by byte.
template <typename T>
T LoadLittleEndian(const std::uint8_t* at) {
    if constexpr (std::endian::native == std::endian::little) {
        T value;
        std::memcpy(&value, at, sizeof(T));
        return value;
    }
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value = static_cast<T>(value | static_cast<T>(static_cast<T>(at[i]) << (8 * i)));
    }
    return value;
}

// The text of a fixed-width field at `at`: up to its first zero byte, or all `width` bytes.
// Most texts are short, so the first words are searched here, a word at a time, before memchr
// is called for the rest.
inline std::string_view TextOfField(const std::uint8_t* at, std::size_t width) {
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    constexpr std::size_t kSearchedHere = 2 * kWord;
    constexpr std::uint64_t kLows = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto* text = reinterpret_cast<const char*>(at);
    std::size_t searched = 0;
    for (; searched < kSearchedHere && searched + kWord <= width; searched += kWord) {
        const auto word = LoadLittleEndian<std::uint64_t>(at + searched);
        // The lowest byte flagged is the first zero byte (flags above it may be false).
        const std::uint64_t zeros = (word - kLows) & ~word & kHighs;
        if (zeros) return {text, searched + static_cast<std::size_t>(std::countr_zero(zeros)) / 8};
    }
    const void* zero = std::memchr(at + searched, 0, width - searched);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - at) : width;
    return {text, length};
}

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
    std::string readText(int width) { return std::string(readTextView(width)); }
    // The same text as a view into the payload, valid while the payload is.
    std::string_view readTextView(int width) {
        if (width <= 0) return {};
        const auto* at = take(static_cast<std::size_t>(width));
        if (!at) return {};
        return TextOfField(at, static_cast<std::size_t>(width));
    }
    void skip(std::size_t bytes) { take(bytes); }
    // The next `bytes` bytes, consumed, when that many are left; else nullptr, and nothing is
    // consumed. Lets a caller that knows the layout check the bounds of many fields at once.
    const std::uint8_t* takeWhole(std::size_t bytes) {
        if (bytes > remaining()) return nullptr;
        const std::uint8_t* at = data_.data() + pos_;
        pos_ += bytes;
        return at;
    }
    // `count` scalars of type T in a row, handed to each(value) in order. When they all fit,
    // the bounds are checked once for the run instead of once per value.
    template <typename T, typename Each>
    void readRun(std::int64_t count, Each each) {
        const auto bytes = static_cast<std::size_t>(count) * sizeof(T);
        if (count > 0 && bytes / sizeof(T) == static_cast<std::size_t>(count) &&
            bytes <= remaining()) {
            const std::uint8_t* at = take(bytes);
            for (std::int64_t k = 0; k < count; ++k, at += sizeof(T))
                each(LoadLittleEndian<T>(at));
            return;
        }
        for (std::int64_t k = 0; k < count; ++k)
            each(load<T>());
    }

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
        return at ? LoadLittleEndian<T>(at) : T{0};
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

}  // namespace protocol
