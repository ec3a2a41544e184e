#pragma once
// Fixed lists of integers stored as one comma-separated text column.

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace server {

template <std::size_t N>
std::string JoinInts(const std::array<int, N>& values) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

// Exactly N integers, none below `min`; nothing for any other text.
template <std::size_t N>
std::optional<std::array<int, N>> SplitInts(std::string_view text, int min) {
    std::array<int, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != ',') return std::nullopt;
            text.remove_prefix(1);
        }
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), values[i]);
        if (error != std::errc() || values[i] < min) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    }
    if (!text.empty()) return std::nullopt;
    return values;
}

}  // namespace server
