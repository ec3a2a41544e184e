// Names as players type them: normalised to NFC, and refused when they would hide or disguise
// what they say.

#include <gtest/gtest.h>

#include "server/Names.h"

namespace servertest {
namespace {

using server::NameProblem;

// The first member also becomes the end of the test's name, so it must be unique in the table and
// made of letters, digits and underscores only. An empty problem means that the name is taken.
struct NameCase {
    const char* what;
    std::string raw;
    std::optional<NameProblem> problem;
    std::string stored;  // for names taken
};

class NameTest : public ::testing::TestWithParam<NameCase> {};

// The stored form is compared only for names that are taken, so the empty last column of the
// refused rows claims nothing about what CheckName returns in that case.
TEST_P(NameTest, IsNormalisedOrRefused) {
    const NameCase& c = GetParam();
    auto check = server::CheckName(c.raw, 10, 31);
    EXPECT_EQ(check.problem, c.problem);
    if (!c.problem) {
        EXPECT_EQ(check.name, c.stored);
    }
}

// Some literals are split after an escape because a hex escape swallows every hex digit that
// follows: in "\xae" "cd" the c and d would otherwise join the number. Two distinctions are easy
// to break. Spaces alone count as Empty, but an ideographic space before other text, or invisible
// characters alone, are a BadCharacter. And length is measured after composing: e, an accent and
// nine digits are eleven code points typed but ten stored, so they pass, while eleven digits are
// TooLong.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(
        NameCase{"plain", "Aster", std::nullopt, "Aster"},
        NameCase{"chinese", "星辰之子", std::nullopt, "星辰之子"},
        NameCase{"decomposed_accent_composed", "Jose\xcc\x81", std::nullopt, "Jos\xc3\xa9"},
        NameCase{"inner_space_kept", "Moon Star", std::nullopt, "Moon Star"},
        NameCase{"empty", "", NameProblem::Empty, ""},
        NameCase{"ideographic_spaces_only", "\xe3\x80\x80\xe3\x80\x80", NameProblem::Empty, ""},
        NameCase{"no_break_space_only", "\xc2\xa0", NameProblem::Empty, ""},
        NameCase{"zero_width_only", "\xe2\x80\x8b\xe2\x80\x8c", NameProblem::BadCharacter, ""},
        NameCase{"hangul_filler_only", "\xe3\x85\xa4", NameProblem::BadCharacter, ""},
        NameCase{"leading_ideographic_space", "\xe3\x80\x80Star", NameProblem::BadCharacter, ""},
        NameCase{"right_to_left_override",
                 "ab\xe2\x80\xae"
                 "cd",
                 NameProblem::BadCharacter, ""},
        NameCase{"isolate",
                 "ab\xe2\x81\xa7"
                 "cd",
                 NameProblem::BadCharacter, ""},
        NameCase{"byte_order_mark", "\xef\xbb\xbfStar", NameProblem::BadCharacter, ""},
        NameCase{"non_character", "Star\xef\xb7\x90", NameProblem::BadCharacter, ""},
        NameCase{"plane_end_non_character", "Star\xf0\x9f\xbf\xbf", NameProblem::BadCharacter, ""},
        NameCase{"control", std::string("bad\x01name"), NameProblem::BadCharacter, ""},
        NameCase{"c1_control", "bad\xc2\x85name", NameProblem::BadCharacter, ""},
        NameCase{"not_utf8", "\xff\xfe", NameProblem::BadCharacter, ""},
        NameCase{"surrogate", "\xed\xa0\x80", NameProblem::BadCharacter, ""},
        NameCase{"eleven_characters", "12345678901", NameProblem::TooLong, ""},
        // Ten characters once composed: the NFC form is what is counted.
        NameCase{"ten_when_composed",
                 "e\xcc\x81"
                 "123456789",
                 std::nullopt,
                 "\xc3\xa9"
                 "123456789"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace servertest
