#pragma once
// Encoding of the game's data files as they are stored on the device (see docs/datafiles.md).
//
// Layout, all integers little-endian:
//   offset 0  4 bytes  magic "MSSC"
//   offset 4  u16      format version (1)
//   offset 6  u16      flags (0; reserved)
//   offset 8  u32      length of the plain text in bytes
//   offset 12 u32      CRC-32 (zlib polynomial) of the plain text
//   offset 16 ...      the plain text, each byte XORed with a position-dependent mask
// The mask only keeps the files from being read or edited casually; the CRC makes any damage
// (truncation, a flipped byte, a file of another kind) show as an unreadable file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scriptcodec {

inline constexpr std::string_view kMagic = "MSSC";
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;

std::string Encode(std::string_view plain);
// The plain text, or nothing when the data is not a well-formed, undamaged encoded file.
std::optional<std::string> Decode(std::string_view encoded);

}  // namespace scriptcodec
