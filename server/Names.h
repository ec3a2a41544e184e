#pragma once
// Names that players choose (player names now, clan names next): valid UTF-8, normalised to NFC
// so that names that look the same are the same, and free of what would hide or disguise them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

enum class NameProblem {
    Empty,         // nothing, or nothing but spaces of any kind
    TooLong,       // more characters or bytes than allowed
    BadCharacter,  // not UTF-8, a control or format trick, or spaces at either end
};

struct NameCheck {
    std::string name;  // the NFC form, to store and to compare
    std::optional<NameProblem> problem;
};

// Refuses invalid UTF-8, control characters, direction overrides and isolates, non-characters
// and byte-order marks; a name made only of invisible or format characters; spaces of any kind
// at either end. Lengths count the NFC form.
NameCheck CheckName(std::string_view raw, std::size_t maxChars, std::size_t maxBytes);

// The floating texts that refuse a name, one per problem.
struct NameRefusalTexts {
    std::string empty;
    std::string tooLong;
    std::string bad;
};
// The refusal of a checked name, or nothing for a name to store.
std::optional<std::string> NameRefusal(const NameCheck& check, const NameRefusalTexts& texts);

}  // namespace server
