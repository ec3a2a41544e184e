#pragma once
// The game texts. Code names every text shown by one of these entries. Format texts keep
// printf-style placeholders (%d, %s, %%); fill them with FormatText, which takes the
// arguments in the order noted in brackets.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A list of texts indexed as the game counts it (from `first`); an index outside the list
// gives an empty text.
struct TextList {
    int first = 1;
    std::vector<std::string> texts;

    const std::string& operator[](int index) const;
    bool Has(int index) const;
};

// The texts, one line each in client/strings_texts.inc.
#define TEXT_ENTRY(name, text) extern std::string name;
#define TEXT_LIST(name, ...) extern decltype(__VA_ARGS__) name;
#include "client/strings_texts.inc"
#undef TEXT_LIST
#undef TEXT_ENTRY

// Every game text back to its value.
void InitStringsUnit();

// One argument of FormatText: a number or a text.
using FormatArg = std::variant<std::int64_t, std::string>;

// Fills a format text: "%d" takes a number, "%s" a text, "%%" writes "%". Arguments are
// used in order; a placeholder without an argument is left out, a text given for "%d" (or
// a number for "%s") is written as it stands, and any other "%" sequence is copied.
std::string FormatTextArgs(std::string_view fmt, std::initializer_list<FormatArg> args);

// Any integer (counts, IDs, sizes) becomes a number argument; texts become text arguments.
template <typename T>
requires std::integral<T> FormatArg ToFormatArg(T v) {
    return FormatArg{static_cast<std::int64_t>(v)};
}
inline FormatArg ToFormatArg(std::string_view v) {
    return FormatArg{std::string(v)};
}
inline FormatArg ToFormatArg(const std::string& v) {
    return FormatArg{v};
}
inline FormatArg ToFormatArg(const char* v) {
    return FormatArg{std::string(v ? v : "")};
}

template <typename... Args>
std::string FormatText(std::string_view fmt, const Args&... args) {
    return FormatTextArgs(fmt, {ToFormatArg(args)...});
}
