/*
 * Pins how enchant experience turns into a level, what the points cost in gold and how much
 * experience a rank can take, using tiny threshold tables.
 */
#include "game/Enchant.h"

#include <gtest/gtest.h>

namespace {

using game::EnchantRank;
using game::EnchantRankByExp;

TEST(EnchantRank, LevelProgressAndNeed) {
    // Thresholds are spent one after another, not compared as running totals: 15 pays the first 10
    // and leaves 5 towards 20. Past the last threshold the surplus stays as progress, so 100 gives
    // level 2 with 70 against 20.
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

TEST(EnchantCost, GoldPerPointGrowsWithTheRank) {
    // The rate is (rank - 1) * 200 per point: rank 3 gives 400 * 120 = 48000, and rank 1 costs
    // nothing.
    EXPECT_EQ(game::EnchantCost(3, 12 * 10), 48000);
    EXPECT_EQ(game::EnchantCost(1, 500), 0);
    // The sum of a full request of the largest materials does not fit an int.
    EXPECT_EQ(game::EnchantCost(10, std::int64_t{42} * 65535 * 10000),
              9LL * 200 * 42 * 65535 * 10000);
}

TEST(EnchantExpLimit, ThresholdsUpToTheHighestLevel) {
    const tables::EnchantExpTable table{{2, {10, 20}}, {3, {10, 20}}, {5, {10, 20}}};
    EXPECT_EQ(game::EnchantExpLimit(table, 2), 10);  // highest level 1
    EXPECT_EQ(game::EnchantExpLimit(table, 3), 30);
    EXPECT_EQ(game::EnchantExpLimit(table, 5), 30);  // fewer thresholds than levels
    EXPECT_FALSE(game::EnchantExpLimit(table, 1).has_value());
    EXPECT_FALSE(game::EnchantExpLimit(table, 4).has_value());
}

}  // namespace
