// The gift code table file.

#include <gtest/gtest.h>

#include "server/GiftCodes.h"

namespace servertest {
namespace {

// Parses gift code tables from text held in memory and looks codes up in their normalised form,
// with no server involved. Good input mixes line endings, blank lines, a comment and empty
// amounts, and its five lines yield three codes. Bad input must give no table, and an error naming
// the line.
TEST(GiftCodesTest, ParsesRewardsAndMatchesWithoutCase) {
    std::string error;
    auto table = server::GiftCodeTable::Parse(
        "# codes\r\nSpring2026, 100 ,5,901+2+902+1\r\n\r\nPLAIN,0,0\nGOODS,,,903+1\n", error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->size(), 3u);
    auto code = server::GiftCodeTable::Normalise("  spring2026 ");
    ASSERT_TRUE(code);
    const auto* reward = table->find(*code);
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->money, 100);
    EXPECT_EQ(reward->diamond, 5);
    EXPECT_EQ(reward->goods, (std::vector<tables::GoodsCount>{{901, 2}, {902, 1}}));
    EXPECT_NE(table->find("PLAIN"), nullptr);
    EXPECT_EQ(table->find("GOODS")->goods.size(), 1u);
    EXPECT_EQ(table->find("NONE"), nullptr);
}

TEST(GiftCodesTest, BadLinesAndBadCodesAreRefused) {
    for (const std::string text : {"ONE\n", "A,1,2,3,4\n", "B,-1,0\n", "C,1,1,901\n", "D,1,1,0+1\n",
                                   "E,1,1,901+0\n", "F G,1,1\n", "H,x,1\n"}) {
        std::string error;
        EXPECT_FALSE(server::GiftCodeTable::Parse(text, error)) << text;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
    for (const std::string& typed :
         std::vector<std::string>{"", "   ", "A-B", "ÄB", std::string(33, 'A')}) {
        EXPECT_FALSE(server::GiftCodeTable::Normalise(typed)) << typed;
    }
}

}  // namespace
}  // namespace servertest
