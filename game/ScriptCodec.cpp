/*
 * Wraps plain text in a checked header and a masked body, and undoes it again. Encode records the
 * length and CRC of the plain text before masking; Decode checks the header, unmasks the body and
 * only then compares the CRC. Both directions share the same mask and byte-order helpers, so a
 * change to either makes files already encoded unreadable.
 */
#include "game/ScriptCodec.h"

#include <zlib.h>

#include <limits>

namespace scriptcodec {
namespace {

std::uint8_t MaskAt(std::size_t pos) {
    // A cheap position-dependent byte; any fixed sequence would do.
    return static_cast<std::uint8_t>(0xA5u ^ ((pos * 131u + 17u) & 0xFFu));
}

// XOR is its own inverse, so the same call masks and unmasks, provided index 0 is the first body
// byte and not the first header byte.
void ApplyMask(std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i]) ^ MaskAt(i));
    }
}

void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, std::uint32_t v) {
    // Shifting out the low byte first fixes the order in the file whatever the byte order of the
    // machine.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::uint32_t GetU32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        // The cast to an unsigned byte stops a char of 0x80 or above from being sign-extended over
        // the higher bits.
        v = (v << 8) | static_cast<std::uint8_t>(in[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

std::uint16_t GetU16(std::string_view in, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(in[at]) |
                                      (static_cast<std::uint8_t>(in[at + 1]) << 8));
}

std::uint32_t Crc32(std::string_view data) {
    // This call yields zlib's starting value, which is also the result for empty input because the
    // loop then never runs.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: feed large inputs in chunks.
    constexpr std::size_t kChunk = std::numeric_limits<uInt>::max();
    while (!data.empty()) {
        const std::size_t n = data.size() < kChunk ? data.size() : kChunk;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(n));
        data.remove_prefix(n);
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace

std::string Encode(std::string_view plain) {
    std::string out;
    out.reserve(kHeaderSize + plain.size());
    out.append(kMagic);
    PutU16(out, kVersion);
    PutU16(out, 0);
    PutU32(out, static_cast<std::uint32_t>(plain.size()));
    PutU32(out, Crc32(plain));
    std::string body(plain);
    ApplyMask(body);
    out += body;
    return out;
}

std::optional<std::string> Decode(std::string_view encoded) {
    // This check has to stay first: the fixed offsets read below, up to byte 15, rely on it.
    if (encoded.size() < kHeaderSize) return std::nullopt;
    if (encoded.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    if (GetU16(encoded, 4) != kVersion) return std::nullopt;
    const std::uint32_t length = GetU32(encoded, 8);
    const std::uint32_t crc = GetU32(encoded, 12);
    // An exact match rejects trailing bytes as well as a truncated body.
    if (encoded.size() - kHeaderSize != length) return std::nullopt;
    std::string plain(encoded.substr(kHeaderSize));
    ApplyMask(plain);
    if (Crc32(plain) != crc) return std::nullopt;
    return plain;
}

}  // namespace scriptcodec
