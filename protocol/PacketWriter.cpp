/*
 * Appends integers and texts to the end of one byte vector, so the order of the calls is the
 * layout of the payload. Integers share one byte-by-byte template, and texts are cut by CutUtf8
 * before they are padded to their width.
 */
#include "protocol/PacketWriter.h"

#include <algorithm>

namespace protocol {

namespace {

template <typename T>
void StoreLittleEndian(std::vector<std::uint8_t>& out, T value) {
    auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Low byte first on any host: the uint16 0x1234 is stored as 34 12.
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    // Back up to the lead byte of the character that the cut would split.
    while (cut > 0 && IsUtf8Continuation(text[cut]))
        --cut;
    return text.substr(0, cut);
}

void PacketWriter::writeInt32(std::int32_t value) {
    StoreLittleEndian(bytes_, static_cast<std::uint32_t>(value));
}

void PacketWriter::writeUint16(std::uint16_t value) {
    StoreLittleEndian(bytes_, value);
}

void PacketWriter::writeUint8(std::uint8_t value) {
    bytes_.push_back(value);
}

void PacketWriter::writeInt64(std::int64_t value) {
    StoreLittleEndian(bytes_, static_cast<std::uint64_t>(value));
}

void PacketWriter::writeText(std::string_view text, int width) {
    if (width <= 0) return;
    std::string_view kept = CutUtf8(text, static_cast<std::size_t>(width));
    bytes_.insert(bytes_.end(), kept.begin(), kept.end());
    // "abc" in a width of 5 gets two zero bytes.
    bytes_.insert(bytes_.end(), static_cast<std::size_t>(width) - kept.size(), 0);
}

}  // namespace protocol
