#pragma once
// The scenario file: one step a line, "#" starts a comment (outside a quoted text). A step is a
// command word and its arguments; an argument is an integer, a decimal number, true, false, a
// double-quoted UTF-8 text (with \" and \\ escapes) or a bare word (a name, a path, "_", hex).
//
// ParseScenario checks everything that can be checked before running: the command and the
// number and kinds of its arguments, that set-up steps come before `start` and the others after
// it, that message names exist in the catalogue and that `recv` values encode. The first
// problem is reported with its line number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scenario {

struct Token {
    enum class Kind { Int, Real, Bool, Text, Word };
    Kind kind = Kind::Word;
    std::string text;  // the word, the unquoted text, or the number as written
    std::int64_t integer = 0;
    double real = 0;  // also set for Int
    bool boolean = false;

    // The value as the catalogue's text form takes it: numbers as written, true 1, false 0.
    std::string valueText() const;
};

struct Step {
    int line = 0;
    std::string source;  // the line as written, without the comment
    std::string command;
    std::vector<Token> args;
    std::string comment;  // written after the step by ScenarioText
};

struct Scenario {
    std::vector<Step> steps;
};

struct ParseError {
    int line = 0;
    std::string message;
};

using ParseResult = std::variant<Scenario, ParseError>;

ParseResult ParseScenario(std::string_view text);

// Splits one line into tokens; the error text on a bad quote or escape.
std::optional<std::string> TokenizeLine(std::string_view line, std::vector<Token>& tokens);

// The writer of the format: a token as it would be written (texts quoted and escaped), and a
// step built from its command and arguments with its source line.
std::string FormatToken(const Token& token);
Token IntToken(std::int64_t value);
Token RealToken(double value, int decimals);
Token TextToken(std::string text);
Token WordToken(std::string word);
Step MakeStep(int line, std::string command, std::vector<Token> args);
// The steps as a scenario file: one step a line; a step's comment (when set) after it.
std::string ScenarioText(const Scenario& scenario, std::string_view heading = {});

// Bytes from hex digits (spaces and underscores between pairs are not allowed: one word).
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view hex);

}  // namespace scenario
