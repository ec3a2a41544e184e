#pragma once
// Splitting a text at a literal separator, the basis of every file reader and of the markup.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits text at every occurrence of sep. After a match the search goes on at the match plus
// step bytes (the separator's length when no step is given). An absent text gives an empty
// list; an empty text gives one empty piece; two separators in a row give an empty piece and a
// separator at the end gives an empty last piece. An empty separator, or a step below 1, cannot
// advance through the text: the text is then returned whole as one piece.
std::vector<std::string> string_split(std::optional<std::string_view> text, std::string_view sep,
                                      std::optional<std::size_t> step = std::nullopt);
