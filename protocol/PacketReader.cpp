/*
 * Reads a fixed-width text as a view that ends at its first zero byte, or at the full width
 * without one; the whole width is consumed either way.
 */
#include "protocol/PacketReader.h"

namespace protocol {

std::string_view PacketReader::readTextView(int width) {
    if (width <= 0) return {};
    const auto* at = take(static_cast<std::size_t>(width));
    if (!at) return {};
    const void* zero = std::memchr(at, 0, static_cast<std::size_t>(width));
    std::size_t length = zero
                             ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - at)
                             : static_cast<std::size_t>(width);
    return {reinterpret_cast<const char*>(at), length};
}

}  // namespace protocol
