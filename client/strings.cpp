/*
 * Defines the text variables, resets them on request and fills printf-style texts. One entry list
 * is expanded twice here, first into definitions and then, inside InitStringsUnit, into
 * assignments, so both passes cover the same names.
 */
#include "client/strings.h"

#include <cinttypes>
#include <cstdio>

#define TEXT_ENTRY(name, text) std::string name = text;
// A value with commas in it splits into several macro arguments; the variadic parameter takes it
// whole.
#define TEXT_LIST(name, ...) decltype(__VA_ARGS__) name = __VA_ARGS__;
#include "client/strings_texts.inc"
#undef TEXT_LIST
#undef TEXT_ENTRY

const std::string& TextList::operator[](int index) const {
    static const std::string kEmpty;
    // With first = 1 and three texts, index 3 reads texts[2] and index 4 gives kEmpty, which is
    // static so that the returned reference outlives the call.
    return Has(index) ? texts[static_cast<std::size_t>(index - first)] : kEmpty;
}

bool TextList::Has(int index) const {
    return index >= first && index - first < static_cast<int>(texts.size());
}

void InitStringsUnit() {
#define TEXT_ENTRY(name, text) name = text;
#define TEXT_LIST(name, ...) name = __VA_ARGS__;
#include "client/strings_texts.inc"
#undef TEXT_LIST
#undef TEXT_ENTRY
}

namespace {

void AppendArg(std::string& out, const FormatArg& arg) {
    if (const auto* n = std::get_if<std::int64_t>(&arg)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%" PRId64, *n);
        out += buf;
    } else {
        out += std::get<std::string>(arg);
    }
}

}  // namespace

std::string FormatTextArgs(std::string_view fmt, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(fmt.size() + 16);
    auto next = args.begin();
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        const char c = fmt[i];
        if (c != '%' || i + 1 >= fmt.size()) {
            out += c;
            continue;
        }
        const char spec = fmt[i + 1];
        if (spec == '%') {
            out += '%';
            ++i;
        } else if (spec == 'd' || spec == 's') {
            if (next != args.end()) AppendArg(out, *next++);
            ++i;
        } else {
            // Only the percent sign is consumed here, so "%5d" comes out unchanged.
            out += c;  // not a placeholder of ours: copied as it stands
        }
    }
    return out;
}
