/*
 * Breaks UTF-8 text into lines, using a width measure supplied by the caller. SplitUtf8 underlies
 * the rest: it yields views into the caller's buffer, which the decoder, the counters and the
 * tokenizer walk, so the views last only as long as that buffer. WrapText cuts the text at
 * newlines and hands each piece to WrapLine, which fills lines greedily from the unsplittable
 * units found by Tokens. Malformed input is not rejected; its bytes travel through as single
 * units.
 */
#include "engine/text/TextLayout.h"

#include <cstdint>

namespace engine {

namespace {

// The high bits of the lead byte give the length: 0xE4 is 1110 0100, so 3. A stray continuation
// byte (10xxxxxx) ends at 1, so the result is never 0 and SplitUtf8 keeps advancing.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Takes one element of SplitUtf8; its size picks the masks, with no further validation. E4 B8 AD
// gives 0x4000 | 0xE00 | 0x2D = 0x4E2D. The default case reads byte 0, so the view must not be
// empty.
uint32_t Decode(std::string_view c) {
    auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(c[i])); };
    switch (c.size()) {
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        case 4:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                   (b(3) & 0x3F);
        default:
            return b(0);
    }
}

}  // namespace

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound and the string
    // never reallocates.
    out.reserve(utf8.size());
    for (std::string_view c : SplitUtf8(utf8))
        out.push_back(static_cast<char32_t>(Decode(c)));
    return out;
}

namespace {

bool IsSpace(std::string_view c) {
    return c == " " || c == "\t";
}

// Units that the breaker never splits: a wide character, a run of spaces or a Latin word.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    auto chars = SplitUtf8(line);
    std::size_t i = 0;
    while (i < chars.size()) {
        const char* start = chars[i].data();
        std::size_t j = i + 1;
        // A wide character skips the run below and stays a token of its own: "ab  中c" gives "ab",
        // "  ", "中" and "c".
        if (!IsWideCharacter(chars[i])) {
            bool space = IsSpace(chars[i]);
            while (j < chars.size() && !IsWideCharacter(chars[j]) && IsSpace(chars[j]) == space)
                ++j;
        }
        // The characters are adjacent views of one buffer, so a token can span from the first
        // start to the last end without copying.
        const char* end = chars[j - 1].data() + chars[j - 1].size();
        tokens.emplace_back(start, static_cast<std::size_t>(end - start));
        i = j;
    }
    return tokens;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// Appends at least one line to out. With one unit of width per byte and maxWidth 5, "ab cd ef"
// grows to "ab cd"; the next space would make 6, so the line is pushed, the space dropped, and
// "ef" starts the second line.
void WrapLine(std::string_view line, int maxWidth, const MeasureText& measure,
              std::vector<std::string>& out) {
    std::string current;
    auto fits = [&](const std::string& s) { return measure(s) <= maxWidth; };
    for (std::string_view token : Tokens(line)) {
        // Tokens never mixes spaces with other characters, so the first byte settles the kind of
        // the whole token.
        bool space = IsSpace(token.substr(0, 1));
        std::string candidate = current + std::string(token);
        if (fits(candidate)) {
            current = std::move(candidate);
            continue;
        }
        if (space) {  // spaces at a break are dropped
            if (!current.empty()) out.push_back(TrimRight(std::move(current)));
            current.clear();
            continue;
        }
        // With current empty, the candidate was the token itself and has already failed to fit, so
        // only a non-empty line makes this second measurement useful.
        if (!current.empty() && fits(std::string(token))) {
            out.push_back(TrimRight(std::move(current)));
            current = std::string(token);
            continue;
        }
        // A word wider than a whole line starts a line of its own and breaks by character.
        if (!current.empty()) out.push_back(TrimRight(std::move(current)));
        current.clear();
        for (std::string_view ch : SplitUtf8(token)) {
            std::string next = current + std::string(ch);
            // An empty line accepts its first character even if that alone is too wide; otherwise
            // a very narrow box would produce empty lines.
            if (!current.empty() && !fits(next)) {
                out.push_back(TrimRight(std::move(current)));
                current = std::string(ch);
            } else {
                // The tail of the broken word stays in current, so the next token can continue on
                // the same line.
                current = std::move(next);
            }
        }
    }
    // An empty input line has no tokens and arrives here with current empty, which preserves it as
    // a blank line.
    out.push_back(TrimRight(std::move(current)));
}

}  // namespace

std::vector<std::string_view> SplitUtf8(std::string_view utf8) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = SequenceLength(static_cast<unsigned char>(utf8[i]));
        // Tested before the continuation bytes, so a sequence cut short by the end of the text is
        // never read past that end.
        bool valid = i + n <= utf8.size();
        for (std::size_t k = 1; valid && k < n; ++k)
            valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        // Only the lead byte is consumed, and the bytes after it are examined afresh: E4 B8 41
        // becomes three units, the last being a plain "A".
        if (!valid) n = 1;
        out.push_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

std::size_t Utf8Length(std::string_view utf8) {
    return SplitUtf8(utf8).size();
}

std::string_view Utf8Prefix(std::string_view utf8, std::size_t count) {
    auto chars = SplitUtf8(utf8);
    // Also guarantees that chars[count] exists below.
    if (count >= chars.size()) return utf8;
    // The first character left out starts where the prefix ends: for "a中b" and count 2, "b" starts
    // at byte 4, so 4 bytes are kept.
    return utf8.substr(0, static_cast<std::size_t>(chars[count].data() - utf8.data()));
}

bool IsWideCharacter(std::string_view character) {
    // One and two bytes reach only 0x7FF, below the lowest range here. This also keeps an empty
    // view away from Decode.
    if (character.size() < 3) return false;
    uint32_t cp = Decode(character);
    return (cp >= 0x2E80 && cp <= 0x9FFF) ||  // CJK radicals, punctuation, kana, ideographs
           (cp >= 0xAC00 && cp <= 0xD7AF) ||  // hangul
           (cp >= 0xF900 && cp <= 0xFAFF) ||  // compatibility ideographs
           (cp >= 0xFE30 && cp <= 0xFE4F) ||  // compatibility forms
           (cp >= 0xFF00 && cp <= 0xFFEF) ||  // full-width forms
           (cp >= 0x20000 && cp <= 0x3FFFF);  // extension planes
}

std::vector<std::string> WrapText(std::string_view utf8, int maxWidth, const MeasureText& measure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = utf8.find('\n', start);
        std::string_view line = utf8.substr(start, nl == std::string_view::npos ? nl : nl - start);
        // Removes the carriage return of a "\r\n" ending, which would otherwise be measured and
        // kept in the line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (maxWidth <= 0)
            lines.emplace_back(line);
        else
            WrapLine(line, maxWidth, measure, lines);
        // Checked after the piece is handled, so empty text gives one empty line and "a\n" gives
        // "a" and an empty line.
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace engine
