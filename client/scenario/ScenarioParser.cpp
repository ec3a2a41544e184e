/*
 * Turns scenario text into a list of checked steps, and steps back into text. ParseScenario goes
 * line by line: TokenizeLine cuts a line into tokens, the command table gives the phase and the
 * argument kinds, CheckArgs compares the arguments with them, and CheckMeaning tests what depends
 * on the command. The first problem ends the parse. CheckMeaning reads arguments by index, so it
 * must run after CheckArgs has passed. In the other direction the token makers and MakeStep build
 * steps, and ScenarioText joins their source lines.
 */
#include "client/scenario/ScenarioParser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "client/scenario/StatePaths.h"
#include "protocol/Catalogue.h"
#include "protocol/Codec.h"

namespace scenario {

namespace {

using Kind = Token::Kind;

// When a command may appear.
enum class Phase { BeforeStart, Start, AfterStart };

// Argument kinds: 'P' a path or name (a bare word or a number), 'T' a quoted text, 'K' a word or
// a text, 'N' a number, 'I' an integer, 'V' any value, 'H' hex digits, '*' any values to the end.
struct CommandSpec {
    Phase phase;
    // One letter per argument, in order. '*' counts only as the last letter: "P*" is one path or
    // name and then any number of values.
    std::string_view args;
};

// The runner has its own table from command to method. A command added only here would parse and
// then fail when it runs, with "unknown step".
const std::map<std::string, CommandSpec, std::less<>>& Commands() {
    static const std::map<std::string, CommandSpec, std::less<>> commands{
        {"store", {Phase::BeforeStart, "KT"}},
        {"server-list", {Phase::BeforeStart, "T"}},
        {"update-fails", {Phase::BeforeStart, ""}},
        {"store-login-fails", {Phase::BeforeStart, "T"}},
        {"start", {Phase::Start, ""}},
        {"login", {Phase::AfterStart, ""}},
        {"recv", {Phase::AfterStart, "P*"}},
        {"recv-hex", {Phase::AfterStart, "H"}},
        {"frame-hex", {Phase::AfterStart, "H"}},
        {"advance", {Phase::AfterStart, "N"}},
        {"frame", {Phase::AfterStart, "N"}},
        {"tap", {Phase::AfterStart, "P"}},
        {"press", {Phase::AfterStart, "P"}},
        {"release", {Phase::AfterStart, "P"}},
        {"cancel", {Phase::AfterStart, "P"}},
        {"swipe", {Phase::AfterStart, "PNN"}},
        {"touch", {Phase::AfterStart, "PINN"}},
        {"type", {Phase::AfterStart, "PT"}},
        {"clipboard", {Phase::AfterStart, "T"}},
        {"key", {Phase::AfterStart, "P"}},
        {"background", {Phase::AfterStart, ""}},
        {"foreground", {Phase::AfterStart, ""}},
        {"drop-link", {Phase::AfterStart, ""}},
        {"refuse-connect", {Phase::AfterStart, ""}},
        {"expect-sent", {Phase::AfterStart, "P*"}},
        {"expect-sent-hex", {Phase::AfterStart, "H"}},
        {"expect-no-sent", {Phase::AfterStart, ""}},
        {"expect-state", {Phase::AfterStart, "PV"}},
        {"expect-absent", {Phase::AfterStart, "P"}},
        {"expect-log", {Phase::AfterStart, "T"}},
        {"expect-no-log", {Phase::AfterStart, "T"}},
        {"expect-visible", {Phase::AfterStart, "P"}},
        {"expect-hidden", {Phase::AfterStart, "P"}},
        {"expect-text", {Phase::AfterStart, "PT"}},
        {"expect-screen", {Phase::AfterStart, "I"}},
        {"expect-store", {Phase::AfterStart, "KT"}},
        {"screenshot", {Phase::AfterStart, "P"}},
        {"dump", {Phase::AfterStart, ""}},
    };
    return commands;
}

bool IsNumber(const Token& t) {
    return t.kind == Kind::Int || t.kind == Kind::Real;
}

// A kind is decided by how a word looks, not by its use, so several letters take more than one
// kind. A widget or message given as 12 arrives as Int, and hex such as 00010203 does too, while
// hex with letters, or too long for 64 bits, arrives as Word. The token's text keeps the digits as
// written, leading zeros included, and that text is what the checks and the runner read for names
// and hex.
bool Fits(char spec, const Token& t) {
    switch (spec) {
        case 'P':
            return t.kind == Kind::Word || IsNumber(t);
        case 'T':
            return t.kind == Kind::Text;
        case 'K':
            return t.kind == Kind::Word || t.kind == Kind::Text || IsNumber(t);
        case 'N':
            return IsNumber(t);
        case 'I':
            return t.kind == Kind::Int;
        case 'H':
            return t.kind == Kind::Word || t.kind == Kind::Int;
        default:
            return true;  // 'V'
    }
}

std::string_view KindName(char spec) {
    switch (spec) {
        case 'P':
            return "a path or name";
        case 'T':
            return "a quoted text";
        case 'K':
            return "a key";
        case 'N':
            return "a number";
        case 'I':
            return "an integer";
        case 'H':
            return "hex digits";
        default:
            return "a value";
    }
}

// Returns nothing when the arguments fit, else the error text. With a final '*' the other letters
// are the minimum: recv without arguments gives "recv takes 1 or more argument(s), got 0". Without
// it the count must be exact, so swipe with two arguments is refused because "PNN" asks for three.
std::optional<std::string> CheckArgs(const Step& step, std::string_view spec) {
    const bool rest = !spec.empty() && spec.back() == '*';
    const std::string_view fixed = rest ? spec.substr(0, spec.size() - 1) : spec;
    if (step.args.size() < fixed.size() || (!rest && step.args.size() > fixed.size())) {
        return step.command + " takes " + std::to_string(fixed.size()) + (rest ? " or more" : "") +
               " argument(s), got " + std::to_string(step.args.size());
    }
    // Values that fall under '*' are not looked at here; for recv and expect-sent the catalogue
    // checks them in CheckMeaning.
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        if (!Fits(fixed[i], step.args[i])) {
            return step.command + ": argument " + std::to_string(i + 1) + " must be " +
                   std::string(KindName(fixed[i]));
        }
    }
    return std::nullopt;
}

// A screenshot name becomes a file name in the shots directory: no separators, no "..".
bool IsSafeFileName(std::string_view name) {
    // The whole names "." and ".." are refused here because the character test below would let
    // them through. Dots within a name, as in "a..b", are allowed, since no separator can stand
    // beside them. The runner adds ".png" to the name.
    if (name.empty() || name == "." || name == ".." || name.size() > 100) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    });
}

// Checks that need more than the argument kinds.
std::optional<std::string> CheckMeaning(const Step& step) {
    // Commands not named below have nothing more to check and pass. Several branches guard a
    // default in the runner, which takes a word it does not know as the last choice.
    const std::string& c = step.command;
    if (c == "recv") {
        const protocol::MessageSpec* spec = protocol::FindMessageByNameOrId(step.args[0].text);
        if (!spec || spec->direction != protocol::Direction::ToClient) {
            return "recv: no server message named " + step.args[0].text;
        }
        std::vector<std::string> values;
        for (std::size_t i = 1; i < step.args.size(); ++i)
            values.push_back(step.args[i].valueText());
        auto parsed = protocol::ParseValues(spec->name, values);
        if (!parsed) return "recv: " + parsed.error;
        // The encoded bytes are dropped. Encoding is tried only so that a value the message cannot
        // carry is reported with its line before the client starts; the runner encodes again when
        // it plays the step.
        auto encoded = protocol::EncodePayload(spec->name, *parsed.value);
        if (!encoded) return "recv: " + encoded.error;
    } else if (c == "expect-sent") {
        const protocol::MessageSpec* spec = protocol::FindMessageByNameOrId(step.args[0].text);
        if (!spec || spec->direction != protocol::Direction::ToServer) {
            return "expect-sent: no request named " + step.args[0].text;
        }
        // Every value must be given: "_" stands for one, and counts as 0 for the layout's sake
        // (no request repeats a field by a count it carries).
        std::vector<std::string> values;
        for (std::size_t i = 1; i < step.args.size(); ++i) {
            const Token& arg = step.args[i];
            // Only the bare word is a placeholder. A quoted "_" has kind Text and stands for that
            // very text.
            values.push_back(arg.kind == Kind::Word && arg.text == "_" ? "0" : arg.valueText());
        }
        // Unlike recv, the values are not encoded: the runner compares them one by one with a
        // decoded request and never sends them.
        auto parsed = protocol::ParseValues(spec->name, values);
        if (!parsed) return "expect-sent: " + parsed.error;
    } else if (c == "recv-hex" || c == "frame-hex" || c == "expect-sent-hex") {
        auto bytes = ParseHex(step.args[0].text);
        if (!bytes) return c + ": not an even number of hex digits";
        // Four bytes are eight hex digits, so recv-hex 010203 is refused. frame-hex is exempt
        // because its bytes are queued raw, not as one payload, and may be as few as one.
        if (c != "frame-hex" && bytes->size() < 4) return c + ": a payload starts with 4 bytes";
    } else if (c == "frame") {
        if (!(step.args[0].real > 0 && step.args[0].real <= 60)) {
            return "frame: seconds must lie above 0 and at most 60";
        }
    } else if (c == "touch") {
        const std::string& phase = step.args[0].text;
        // The runner treats every phase other than began, moved and ended as cancelled, so a
        // misspelt phase has to be stopped here.
        if (phase != "began" && phase != "moved" && phase != "ended" && phase != "cancelled") {
            return "touch: began, moved, ended or cancelled";
        }
    } else if (c == "advance") {
        // Zero is allowed, unlike for frame, and runs no frame. The upper bound of 86400 s comes
        // to 5184000 frames of a sixtieth of a second.
        if (step.args[0].real < 0 || step.args[0].real > 24 * 3600) {
            return "advance: seconds must lie between 0 and 86400";
        }
    } else if (c == "key") {
        // The runner takes anything but "back" as the menu key, so this test keeps other words
        // out.
        if (step.args[0].text != "back" && step.args[0].text != "menu") {
            return "key: back or menu";
        }
    } else if (c == "screenshot") {
        if (!IsSafeFileName(step.args[0].text)) {
            return "screenshot: the name may hold letters, digits, '-', '_' and '.' only";
        }
    } else if (c == "expect-state") {
        // expect-absent has no such test, because its path may name a widget instead of a state
        // record.
        if (!IsStatePath(step.args[0].text)) {
            return "expect-state: no state record named in " + step.args[0].text;
        }
    }
    return std::nullopt;
}

// The carriage return is trimmed as well, so a file with Windows line ends gives the same source
// text. A line of blanks gives an empty string.
std::string Trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = line.find_last_not_of(" \t\r");
    return std::string(line.substr(first, last - first + 1));
}

// Gives a token only when the whole word is a number, else nothing, and the caller makes it a
// word. The text stays as written in either case.
std::optional<Token> NumberToken(const std::string& word) {
    Token t;
    t.text = word;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars stops at the first character it cannot use, so the end must be compared too:
    // "12ab" would otherwise pass as 12. For "2.25" this attempt leaves 2 in integer, so integer
    // means nothing in a Real token.
    if (auto [p, ec] = std::from_chars(first, last, t.integer); ec == std::errc() && p == last) {
        t.kind = Kind::Int;
        t.real = static_cast<double>(t.integer);
        return t;
    }
    // Plain decimals only ("0.5", "-2.25"): no exponents, no infinities.
    const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    // Exactly one dot is required. "1.2.3" stays a word, and so does an integer too large for 64
    // bits, which has no dot and is not turned into a rounded decimal.
    if (plain && std::count(word.begin(), word.end(), '.') == 1) {
        if (auto [p, ec] = std::from_chars(first, last, t.real); ec == std::errc() && p == last) {
            t.kind = Kind::Real;
            return t;
        }
    }
    return std::nullopt;
}

Token BareToken(const std::string& word) {
    // Only these two lower-case spellings are booleans. integer and real are filled in as well, so
    // that true can be compared with a number 1 and false with 0.
    if (word == "true" || word == "false") {
        Token t;
        t.kind = Kind::Bool;
        t.boolean = word == "true";
        t.integer = t.boolean ? 1 : 0;
        t.real = static_cast<double>(t.integer);
        t.text = word;
        return t;
    }
    if (auto number = NumberToken(word)) return *number;
    Token t;
    t.kind = Kind::Word;
    t.text = word;
    return t;
}

}  // namespace

std::string Token::valueText() const {
    // Only booleans change. A number goes on as it was written, so 007 reaches the catalogue as
    // "007".
    if (kind == Kind::Bool) return boolean ? "1" : "0";
    return text;
}

std::optional<std::string> TokenizeLine(std::string_view line, std::vector<Token>& tokens) {
    // Returns nothing on success. After an error the tokens before the bad one are still in the
    // list, and the caller must not use them as a line.
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // This is reached only where a token could start, so "#" inside a word belongs to the
        // word: a#b is one token.
        if (c == '#') break;
        if (c == '"') {
            Token t;
            t.kind = Kind::Text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // The index moves on before the character is looked at, so after the closing quote
                // it already stands behind the text.
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // A backslash as the last character of the line is refused here too, before
                    // anything is read beyond the end.
                    if (i >= line.size() || (line[i] != '"' && line[i] != '\\' && line[i] != 'n')) {
                        return "only \\\", \\\\ and \\n may follow a backslash";
                    }
                    // A backslash and "n" stand for a line break, as in a rich text's text.
                    t.text += line[i] == 'n' ? '\n' : line[i];
                    ++i;
                } else {
                    t.text += d;
                }
            }
            if (!closed) return "a quoted text is not closed";
            // Refuses "a"b and "a""b", which would otherwise become two tokens without a space
            // between them. A comment may follow the quote directly.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                line[i] != '#') {
                return "a quoted text must be followed by a space";
            }
            // The token is added even when its text is empty, so "" counts as an argument.
            tokens.push_back(std::move(t));
            continue;
        }
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            // A missing space before a quoted text, as in name"text", is reported instead of
            // becoming part of the word.
            if (line[i] == '"') return "a quote inside a word";
            word += line[i++];
        }
        tokens.push_back(BareToken(word));
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view hex) {
    // An empty input gives an empty list, not a failure. Upper-case and lower-case digits are both
    // taken.
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        std::uint8_t byte = 0;
        auto [p, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
        // Both characters must be used up: "1g" would otherwise be read as 1. Two hex digits are
        // at most 255, so the byte cannot overflow.
        if (ec != std::errc() || p != hex.data() + i + 2) return std::nullopt;
        bytes.push_back(byte);
    }
    return bytes;
}

// The counterpart of TokenizeLine: what it writes for a text reads back as the same text. A text
// of a"b is written as "a\"b".
std::string FormatToken(const Token& token) {
    if (token.kind != Kind::Text) return token.text;
    std::string out = "\"";
    for (const char c : token.text) {
        // A line break is written as its escape: a raw one would end the line inside the text.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

Token IntToken(std::int64_t value) {
    Token t;
    t.kind = Kind::Int;
    t.integer = value;
    t.real = static_cast<double>(value);
    t.text = std::to_string(value);
    return t;
}

// The text is rounded but real keeps the full value: 0.01668 with 4 decimals is written 0.0167,
// and a scenario read back from the text has the rounded number. With 0 decimals the text has no
// dot and reads back as an integer.
Token RealToken(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    Token t;
    t.kind = Kind::Real;
    t.real = value;
    t.text = buffer;
    return t;
}

Token TextToken(std::string text) {
    Token t;
    t.kind = Kind::Text;
    t.text = std::move(text);
    return t;
}

// The word is written without quotes. One with a blank in it would read back as two tokens, and
// one made of digits as a number.
Token WordToken(std::string word) {
    Token t;
    t.kind = Kind::Word;
    t.text = std::move(word);
    return t;
}

// Builds source from the tokens, so the step can be written to a file and parsed again: type with
// the word box and the text hi becomes type box "hi". The command and the arguments are not
// checked here.
Step MakeStep(int line, std::string command, std::vector<Token> args) {
    Step step;
    step.line = line;
    step.command = std::move(command);
    step.args = std::move(args);
    step.source = step.command;
    for (const Token& arg : step.args)
        step.source += " " + FormatToken(arg);
    return step;
}

// Steps are written in list order, and their line numbers play no part. Heading and comments must
// be single lines, because the rest of a broken one would be read as a step.
std::string ScenarioText(const Scenario& scenario, std::string_view heading) {
    std::string out;
    if (!heading.empty()) out += "# " + std::string(heading) + "\n";
    for (const Step& step : scenario.steps) {
        out += step.source;
        if (!step.comment.empty()) out += "  # " + step.comment;
        out += '\n';
    }
    return out;
}

ParseResult ParseScenario(std::string_view text) {
    // A file saved with a byte order mark starts with it; it is not part of the first step.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Scenario scenario;
    bool started = false;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        std::vector<Token> list;
        if (auto error = TokenizeLine(line, list)) return ParseError{lineNumber, *error};
        if (list.empty()) continue;
        // A number, true, false or a quoted text cannot be a command.
        if (list[0].kind != Kind::Word) {
            return ParseError{lineNumber, "a step starts with its command word"};
        }
        Step step;
        step.line = lineNumber;
        step.source = Trimmed(line);
        step.command = list[0].text;
        step.args.assign(list.begin() + 1, list.end());

        const auto& commands = Commands();
        auto it = commands.find(step.command);
        if (it == commands.end()) {
            return ParseError{lineNumber, "unknown step '" + step.command + "'"};
        }
        const CommandSpec& spec = it->second;
        if (spec.phase == Phase::BeforeStart && started) {
            return ParseError{lineNumber, step.command + " must come before start"};
        }
        if (spec.phase == Phase::AfterStart && !started) {
            return ParseError{lineNumber, step.command + " must come after start"};
        }
        if (spec.phase == Phase::Start) {
            if (started) return ParseError{lineNumber, "start may appear only once"};
            started = true;
        }
        if (auto problem = CheckArgs(step, spec.args)) return ParseError{lineNumber, *problem};
        if (auto problem = CheckMeaning(step)) return ParseError{lineNumber, *problem};
        scenario.steps.push_back(std::move(step));
    }
    // Reported at the last line counted. Without start the runner would never launch the client.
    if (!started) return ParseError{lineNumber, "the scenario never starts the client"};
    return scenario;
}

}  // namespace scenario
