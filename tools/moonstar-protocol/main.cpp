// moonstar-protocol: the message catalogue on the command line.
//   moonstar-protocol --list                 one line per message: direction, ID, name, fields
//   moonstar-protocol --encode NAME v1 ...   the framed message as hex (NAME may be the ID)
//   moonstar-protocol --decode HEX           a framed message decoded, with its field names

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Catalogue.h"
#include "protocol/Codec.h"

namespace {

void PrintUsage() {
    std::cerr << "usage: moonstar-protocol --list\n"
                 "       moonstar-protocol --encode NAME|ID [VALUE...]\n"
                 "       moonstar-protocol --decode HEX\n"
                 "Values follow the wire order, repetitions flattened; a variable repetition\n"
                 "takes its count from its count field, given like any other value.\n";
}

int List() {
    for (const protocol::MessageSpec& spec : protocol::Catalogue()) {
        std::string line = spec.direction == protocol::Direction::ToServer ? "C->S " : "S->C ";
        line += std::to_string(spec.id) + " " + spec.name;
        for (std::size_t i = 0; i < spec.fields.size(); ++i) {
            // A space sets the first field off from the name and commas part the rest; a message
            // without fields ends after its name.
            line += i == 0 ? " " : ", ";
            line += spec.fields[i].typeText() + " " + spec.fields[i].name;
        }
        std::cout << line << "\n";
    }
    return 0;
}

// Each byte becomes two lower-case digits, high half first: 0x4F gives 4 from the shift and 15
// from the mask, so "4f".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// Joins digits in pairs, with high holding the first digit of a pair or -1 when none is waiting.
// For "4f", 4 is kept and then 4 << 4 | 15 gives 79. Empty text yields an empty vector, not a
// failure, so Decode passes it on to DecodeFrame.
std::optional<std::vector<std::uint8_t>> ParseHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // Separators leave digit at -1, so they must be skipped before the test below would refuse
        // them. They may stand anywhere, even between the two digits of one byte.
        if (c == ' ' || c == ':' || c == '\n') continue;
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // A digit still waiting here means an odd number of digits.
    if (high >= 0) return std::nullopt;
    return bytes;
}

// ParseValues turns the words into values for the named message and EncodeFrame frames them.
// Either one's error goes to stderr with status 1, so stdout carries nothing but the hex of a
// finished frame.
int Encode(const std::string& name, const std::vector<std::string>& args) {
    auto values = protocol::ParseValues(name, args);
    if (!values) {
        std::cerr << "moonstar-protocol: " << values.error << "\n";
        return 1;
    }
    auto frame = protocol::EncodeFrame(name, *values.value);
    if (!frame) {
        std::cerr << "moonstar-protocol: " << frame.error << "\n";
        return 1;
    }
    std::cout << Hex(*frame.value) << "\n";
    return 0;
}

// Bad hex and a frame that does not decode both give status 1, but with different messages, so the
// user can tell a typing slip from a bad message.
int Decode(const std::string& hex) {
    auto bytes = ParseHex(hex);
    if (!bytes) {
        std::cerr << "moonstar-protocol: not a hex string\n";
        return 1;
    }
    auto message = protocol::DecodeFrame(*bytes);
    if (!message) {
        std::cerr << "moonstar-protocol: " << message.error << "\n";
        return 1;
    }
    std::cout << protocol::FormatNamed(*message.value) << "\n";
    return 0;
}

}  // namespace

// Status 2 means the command line fits none of the three forms; status 1 comes from Encode or
// Decode when the input itself is refused.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--list") return List();
    if (args.size() >= 2 && args[0] == "--encode") {
        // With only a name given, the range is empty and Encode gets no values, as a message
        // without fields needs.
        return Encode(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    // The hex has to arrive as one argument, so text with spaces in it must be quoted.
    if (args.size() == 2 && args[0] == "--decode") return Decode(args[1]);
    PrintUsage();
    return 2;
}
