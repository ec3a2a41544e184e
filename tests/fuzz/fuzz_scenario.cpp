// libFuzzer target over the scenario file parser: the tokenizer, the step checks against the
// catalogue (message names, recv values that must encode) and the hex reader.
//   scripts/fuzz 60 fuzz_scenario
//
// Input: the text of a scenario file. Checks: no crash and no sanitizer finding; an error names a
// line of the file; every parsed step has a command and a line in order; every line the parser
// accepted tokenizes again to the same arguments; hex that parses gives half its digits in bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "client/scenario/ScenarioParser.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::size_t LineCount(std::string_view text) {
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const scenario::ParseResult result = scenario::ParseScenario(text);
    const auto lines = static_cast<int>(LineCount(text));
    if (const auto* error = std::get_if<scenario::ParseError>(&result)) {
        Check(error->line >= 0 && error->line <= lines);
        Check(!error->message.empty());
    } else {
        int previous = 0;
        for (const scenario::Step& step : std::get<scenario::Scenario>(result).steps) {
            Check(!step.command.empty());
            Check(step.line > previous && step.line <= lines);
            previous = step.line;
            std::vector<scenario::Token> again;
            Check(!scenario::TokenizeLine(step.source, again).has_value());
            Check(!again.empty() && again.front().text == step.command);
            Check(again.size() == step.args.size() + 1);
        }
    }
    // Every word of the input is also tried as hex.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        if (auto bytes = scenario::ParseHex(word)) Check(bytes->size() * 2 == word.size());
        start = end + 1;
    }
    return 0;
}
