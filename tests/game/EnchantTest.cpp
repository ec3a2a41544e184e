#include "game/Enchant.h"

#include <gtest/gtest.h>

namespace {

using game::EnchantRank;
using game::EnchantRankByExp;

TEST(EnchantRank, LevelProgressAndNeed) {
    const tables::EnchantExpTable table{{2, {10, 20}}};
    struct Case {
        int exp;
        EnchantRank expected;
    };
    for (const Case c : {Case{15, {1, 5, 20}}, Case{30, {2, 0, 20}}, Case{5, {0, 5, 10}},
                         Case{0, {0, 0, 10}}, Case{100, {2, 70, 20}}}) {
        EXPECT_EQ(EnchantRankByExp(table, 2, c.exp), c.expected) << "exp " << c.exp;
    }
    const EnchantRank none = EnchantRankByExp(table, 1, 50);
    EXPECT_EQ(none.level, 0);
    EXPECT_FALSE(none.progress.has_value());
    EXPECT_FALSE(none.need.has_value());
}

}  // namespace
