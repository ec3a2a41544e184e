/*
 * Turns a raw name into its NFC form and decides whether it may be stored. CheckName normalises
 * first and then splits the result into code points, so its tests and both lengths apply to the
 * form that is stored, not to the bytes typed. The character tests rest on utf8proc's Unicode
 * categories plus a few fixed ranges. NameRefusal maps the problem found, if there is one, to the
 * caller's text for it.
 */
#include "server/Names.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace server {
namespace {

std::optional<std::string> Nfc(std::string_view raw) {
    utf8proc_uint8_t* out = nullptr;
    // The size is passed and UTF8PROC_NULLTERM is not, so a zero byte inside the name does not cut
    // it short but reaches IsForbidden as a character.
    utf8proc_ssize_t size =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(raw.data()),
                     static_cast<utf8proc_ssize_t>(raw.size()), &out,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (size < 0) return std::nullopt;  // not UTF-8 (overlong forms and surrogates included)
    // utf8proc allocates the result with malloc, so it must go back through free, even if building
    // the string throws.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
}

std::vector<utf8proc_int32_t> CodePoints(std::string_view text) {
    std::vector<utf8proc_int32_t> points;
    auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t at = 0;
    auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (at < size) {
        utf8proc_int32_t point = 0;
        utf8proc_ssize_t used = utf8proc_iterate(bytes + at, size - at, &point);
        if (used <= 0) break;  // cannot happen after Nfc
        points.push_back(point);
        at += used;
    }
    return points;
}

bool IsSpace(utf8proc_int32_t c) {
    auto category = utf8proc_category(c);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP || c == '\t' || c == '\n' || c == '\r' || c == 0x0B ||
           c == 0x0C || c == 0x85;
}

// Characters that show nothing: spaces, format characters, default ignorables (the Hangul
// fillers among them) and the blank Braille pattern.
bool IsInvisible(utf8proc_int32_t c) {
    return IsSpace(c) || utf8proc_category(c) == UTF8PROC_CATEGORY_CF ||
           utf8proc_get_property(c)->ignorable || c == 0x2800;
}

bool IsForbidden(utf8proc_int32_t c) {
    auto category = utf8proc_category(c);
    bool control = category == UTF8PROC_CATEGORY_CC && !IsSpace(c);
    // Takes in the controls that IsSpace counts as spaces, such as tab and newline, which control
    // leaves out.
    bool controlSpace = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    bool directionOverride = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    // The mask catches the last two code points of each plane: 0x1FFFE and 0x1FFFF both give
    // 0xFFFE.
    bool nonCharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    bool byteOrderMark = c == 0xFEFF;
    return control || controlSpace || directionOverride || nonCharacter || byteOrderMark;
}

}  // namespace

NameCheck CheckName(std::string_view raw, std::size_t maxChars, std::size_t maxBytes) {
    NameCheck check;
    auto normalised = Nfc(raw);
    if (!normalised) {
        check.problem = NameProblem::BadCharacter;
        return check;
    }
    check.name = std::move(*normalised);
    auto points = CodePoints(check.name);
    bool allSpace = true;
    bool allInvisible = true;
    // A forbidden character wins over the other problems, so a lone tab is BadCharacter while a
    // lone ideographic space is Empty.
    for (auto c : points) {
        if (IsForbidden(c)) {
            check.problem = NameProblem::BadCharacter;
            return check;
        }
        allSpace = allSpace && IsSpace(c);
        allInvisible = allInvisible && IsInvisible(c);
    }
    // The empty case must come first, since front and back need at least one point.
    if (points.empty() || allSpace) {
        check.problem = NameProblem::Empty;
    } else if (allInvisible || IsSpace(points.front()) || IsSpace(points.back())) {
        check.problem = NameProblem::BadCharacter;
    } else if (points.size() > maxChars || check.name.size() > maxBytes) {
        check.problem = NameProblem::TooLong;
    }
    return check;
}

std::optional<std::string> NameRefusal(const NameCheck& check, const NameRefusalTexts& texts) {
    if (!check.problem) return std::nullopt;
    switch (*check.problem) {
        case NameProblem::Empty:
            return texts.empty;
        case NameProblem::TooLong:
            return texts.tooLong;
        case NameProblem::BadCharacter:
            break;
    }
    return texts.bad;
}

}  // namespace server
