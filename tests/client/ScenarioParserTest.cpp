// The scenario file format: tokens, the checks made before running, and the line numbers of
// the errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/scenario/ScenarioParser.h"

namespace {

using scenario::ParseError;
using scenario::ParseScenario;
using scenario::Scenario;
using scenario::Token;

// The raw string hands quotes and backslashes to the tokenizer exactly as written. Seven tokens
// are expected: the # and the quoted word after it add none, so the count also proves that the
// trailing comment was dropped.
TEST(ScenarioTokens, ValuesWordsAndQuotedTexts) {
    std::vector<Token> tokens;
    // A true result stands for an error here, so ASSERT_FALSE means that the line was accepted and
    // the token list can be read.
    ASSERT_FALSE(scenario::TokenizeLine(
        R"(MSG_X -12 0.25 true "a \"b\" \\ c\n" "星" game/1/2 # "comment")", tokens));
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[0].kind, Token::Kind::Word);
    EXPECT_EQ(tokens[1].kind, Token::Kind::Int);
    EXPECT_EQ(tokens[1].integer, -12);
    EXPECT_EQ(tokens[2].kind, Token::Kind::Real);
    EXPECT_DOUBLE_EQ(tokens[2].real, 0.25);
    EXPECT_EQ(tokens[3].kind, Token::Kind::Bool);
    // valueText gives a bool as a digit: the word true comes back as 1, not in its source
    // spelling.
    EXPECT_EQ(tokens[3].valueText(), "1");
    EXPECT_EQ(tokens[4].kind, Token::Kind::Text);
    EXPECT_EQ(tokens[4].text, "a \"b\" \\ c\n");  // \n: a line break
    EXPECT_EQ(tokens[5].text, "星");
    EXPECT_EQ(tokens[6].kind, Token::Kind::Word);
    EXPECT_EQ(tokens[6].text, "game/1/2");
}

// Each text goes through TextToken and FormatToken, is put behind a command word and is tokenized
// again. The samples hold the characters that need an escape: the quote, the backslash and the
// line break.
TEST(ScenarioTokens, AFormattedTextReadsBackTheSame) {
    for (const std::string text : {"plain", "a \"quote\"", "back\\slash", "two\nlines", "\n"}) {
        SCOPED_TRACE(text);
        const std::string line = "expect-text " + scenario::FormatToken(scenario::TextToken(text));
        // Scenario steps take one line each, so a raw line break in the formatted token would cut
        // the text in two. "two\nlines" has to be written with a backslash and the letter n.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        std::vector<Token> tokens;
        ASSERT_FALSE(scenario::TokenizeLine(line, tokens));
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[1].text, text);
    }
}

// If # began a comment inside quotes too, this line would be cut right after the opening quote and
// rejected as an unclosed text.
TEST(ScenarioTokens, AHashInsideATextIsNotAComment) {
    std::vector<Token> tokens;
    ASSERT_FALSE(scenario::TokenizeLine(R"(expect-log "#1 done")", tokens));
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].text, "#1 done");
}

TEST(ScenarioParser, AcceptsAScenarioAndKeepsLineNumbers) {
    const auto result = ParseScenario(
        "# set-up\n"
        "store LastSelServer \"1\"\n"
        "server-list \"1,one,1,127.0.0.1,9100\"\n"
        "\n"
        "start\n"
        "login\n"
        "recv MSG_SC_ACTORINFO 1 \"name\" 1 2 3 4 5 6 7 8 9\n"
        "advance 0.5   # half a second\n"
        "expect-sent MSG_CS_USERLOGIN _ \"\" 4\n"
        "expect-state g_heroData.3.hasEquip.2 1\n"
        "screenshot main-1\n");
    const auto* parsed = std::get_if<Scenario>(&result);
    // The result holds either a Scenario or a ParseError. The streamed part is evaluated only when
    // the assertion fails, and then the error is the one present; on success this std::get would
    // throw.
    ASSERT_TRUE(parsed) << std::get<ParseError>(result).message;
    ASSERT_EQ(parsed->steps.size(), 9u);
    EXPECT_EQ(parsed->steps[0].line, 2);
    EXPECT_EQ(parsed->steps[2].command, "start");
    EXPECT_EQ(parsed->steps[2].line, 5);
    // The source keeps the line as typed, trailing comment included, while the argument below is
    // the bare number 0.5.
    EXPECT_EQ(parsed->steps[5].source, "advance 0.5   # half a second");
    EXPECT_DOUBLE_EQ(parsed->steps[5].args[0].real, 0.5);
}

// The three bytes of the mark must go before the first word is read, or the step would not be
// called start. The hex escape ends at the s, which is no hex digit. Each \r must go as well,
// which the source check at the end proves.
TEST(ScenarioParser, ReadsWindowsLineEndsAndAByteOrderMark) {
    const auto result = ParseScenario("\xEF\xBB\xBFstart\r\nexpect-log \"a b\"\r\n");
    const auto* parsed = std::get_if<Scenario>(&result);
    ASSERT_TRUE(parsed) << std::get<ParseError>(result).message;
    ASSERT_EQ(parsed->steps.size(), 2u);
    EXPECT_EQ(parsed->steps[1].args[0].text, "a b");
    EXPECT_EQ(parsed->steps[1].source, "expect-log \"a b\"");
}

// One row of the table below: the text to parse, the line the error must name, counted from 1, and
// a reason that is printed when the row fails.
struct MalformedCase {
    const char* why;
    const char* text;
    int line;
    const char* message;  // part of the error message
};

// Each row given to Values becomes a test of its own, so one failing row does not hide the others.
class ScenarioMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(ScenarioMalformed, ReportsTheLine) {
    const MalformedCase& c = GetParam();
    const auto result = ParseScenario(c.text);
    const auto* error = std::get_if<ParseError>(&result);
    // Stops the test here if the text was accepted, because the pointer would be null in the
    // checks that follow.
    ASSERT_TRUE(error) << c.why;
    EXPECT_EQ(error->line, c.line) << c.why << ": " << error->message;
    // Only a part of the message is compared, so the wording around it may change without touching
    // the table.
    EXPECT_NE(error->message.find(c.message), std::string::npos) << c.why << ": " << error->message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioMalformed,
    ::testing::Values(
        MalformedCase{"unknown step", "start\nwiggle game/1\n", 2, "unknown step 'wiggle'"},
        MalformedCase{"set-up after start", "start\nupdate-fails\n", 2, "before start"},
        MalformedCase{"play before start", "# c\ntap game/1\nstart\n", 2, "after start"},
        MalformedCase{"two starts", "start\nstart\n", 2, "only once"},
        MalformedCase{"never started", "store a \"b\"\n", 2, "never starts"},
        MalformedCase{"missing argument", "start\nexpect-text game/1\n", 2, "takes 2"},
        MalformedCase{"extra argument", "start\nlogin now\n", 2, "takes 0"},
        MalformedCase{"text where a number goes", "start\nadvance \"1\"\n", 2, "a number"},
        MalformedCase{"bare word where a text goes", "start\nexpect-log hello\n", 2,
                      "a quoted text"},
        MalformedCase{"unclosed text", "start\nexpect-log \"open\n", 2, "not closed"},
        MalformedCase{"bad escape", "start\nexpect-log \"a\\tb\"\n", 2, "backslash"},
        MalformedCase{"unknown message", "start\nrecv MSG_SC_NOPE 1\n", 2, "MSG_SC_NOPE"},
        MalformedCase{"request as server message", "start\nrecv MSG_CS_USERLOGIN \"a\" \"\" 4\n", 2,
                      "no server message"},
        MalformedCase{"text value for an integer", "start\nrecv MSG_SC_ACTORMONEY \"lots\"\n", 2,
                      "recv:"},
        MalformedCase{"unknown request", "start\nexpect-sent MSG_SC_ACTORMONEY 1\n", 2,
                      "no request"},
        MalformedCase{"request with too few values", "start\nexpect-sent MSG_CS_USERLOGIN _ _\n", 2,
                      "too few values: missing clientKind"},
        MalformedCase{"request with too many values", "start\nexpect-sent MSG_CS_SETFACE 1 2\n", 2,
                      "too many values"},
        MalformedCase{"text value in a request's integer",
                      "start\nexpect-sent MSG_CS_SETFACE \"one\"\n", 2, "not an integer"},
        MalformedCase{"odd hex", "start\nrecv-hex 8c00000\n", 2, "hex"},
        MalformedCase{"payload without an ID", "start\nrecv-hex 8c00\n", 2, "4 bytes"},
        MalformedCase{"negative advance", "start\nadvance -1\n", 2, "between"},
        MalformedCase{"unknown key", "start\nkey home\n", 2, "back or menu"},
        MalformedCase{"screenshot name with a path", "start\nscreenshot ../x\n", 2,
                      "letters, digits"},
        MalformedCase{"unknown state record", "start\nexpect-state g_nothing.level 1\n", 2,
                      "no state record"}));

}  // namespace
