#pragma once
// Line breaking for labels. Chinese (and other wide) text breaks between any two characters;
// Latin text breaks between words, and a word wider than the box breaks by character.
// "\n" always breaks. Measuring is a callback so the rules can be tested without a font.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using MeasureText = std::function<int(std::string_view utf8)>;

// Splits UTF-8 into code points, each as its byte sequence. A malformed byte stands alone.
std::vector<std::string_view> SplitUtf8(std::string_view utf8);
// The code points of UTF-8; a malformed byte stands alone as its own value.
std::u32string DecodeUtf8(std::string_view utf8);
// Number of code points (the unit of input limits).
std::size_t Utf8Length(std::string_view utf8);
// The first `count` code points.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t count);
// Whether a code point (as UTF-8) is breakable on both sides (CJK ideographs, kana, hangul,
// full-width forms and CJK punctuation).
bool IsWideCharacter(std::string_view character);

// The lines of `utf8` no wider than `maxWidth` (no wrapping when maxWidth <= 0).
std::vector<std::string> WrapText(std::string_view utf8, int maxWidth, const MeasureText& measure);

}  // namespace engine
