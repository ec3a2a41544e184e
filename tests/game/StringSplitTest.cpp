/*
 * Runs string_split over a table of texts, separators and steps. An absent text gives no pieces,
 * whereas an empty one gives a single empty piece, and callers can tell them apart.
 */
#include "game/string_split.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct SplitCase {
    const char* label;
    std::optional<std::string> text;
    std::string sep;
    // Distance from the start of a separator to the next piece; when absent, the separator's own
    // length is used. With step 1, "a--b" goes on at index 2 and leaves "-b".
    std::optional<std::size_t> step;
    std::vector<std::string> pieces;
};

TEST(StringSplit, SplitsAsTheFileReadersAndTheMarkupExpect) {
    const std::vector<SplitCase> cases = {
        {"two separators in a row", "a,,b", ",", {}, {"a", "", "b"}},
        {"separator at the end", "a,", ",", {}, {"a", ""}},
        {"empty text", "", ",", {}, {""}},
        {"absent text", std::nullopt, ",", {}, {}},
        {"no separator", "abc", ",", {}, {"abc"}},
        {"CR LF lines", "h1\r\nh2\r\n1,a\r\n", "\r\n", {}, {"h1", "h2", "1,a", ""}},
        {"markup with a step of 3", "[n]text[n]", "[n]", 3, {"", "text", ""}},
        {"step shorter than the separator", "a--b", "--", 1, {"a", "-b"}},
        {"step past the end", "a+b", "+", 5, {"a", ""}},
        {"multi-byte text", "岳山+赤焰", "+", {}, {"岳山", "赤焰"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(string_split(c.text, c.sep, c.step), c.pieces) << c.label;
    }
}

TEST(StringSplit, SeparatorsThatCannotAdvanceGiveTheWholeText) {
    EXPECT_EQ(string_split("a,b", ""), std::vector<std::string>{"a,b"});
    // Step 0 would find the same separator again without end.
    EXPECT_EQ(string_split("a,b", ",", 0), std::vector<std::string>{"a,b"});
}

}  // namespace
