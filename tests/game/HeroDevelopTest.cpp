/*
 * Pins the rules for raising a hero: the cost and level need of skills, the souls and gold for
 * stars, and the equipment of each rank. The cases call the rule functions directly on small
 * tables, so a changed constant or boundary shows up as a wrong number.
 */
#include "game/HeroDevelop.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct SkillCase {
    int position;
    int lv;
    std::int64_t cost;
    int requiredLevel;
};

TEST(HeroDevelop, SkillCostAndLevelNeedPerPosition) {
    // Cost grows with the square of the next level, times 500, 25000 or 300000 by position:
    // position 2 at lv 19 gives 20 * 20 * 25000 = 10000000. The cost formula runs on past the
    // highest level (100, 20 and 10), so there only the 99999 level need stops learning.
    const SkillCase cases[] = {
        {1, 0, 500, 0},           {1, 1, 2000, 10},       {1, 99, 5000000, 990},
        {1, 100, 5100500, 99999},  // the highest level: nothing to learn
        {2, 1, 100000, 50},       {2, 19, 10000000, 950}, {2, 20, 11025000, 99999},
        {3, 0, 300000, 100},      {3, 9, 30000000, 1000}, {3, 10, 36300000, 99999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game::SkillLearnCost(c.position, c.lv), c.cost) << c.position << "/" << c.lv;
        EXPECT_EQ(game::SkillRequiredLevel(c.position, c.lv), c.requiredLevel)
            << c.position << "/" << c.lv;
    }
    EXPECT_EQ(game::SkillRequiredLevel(0, 0), game::kSkillLevelUnreachable);
    EXPECT_EQ(game::SkillRequiredLevel(4, 0), game::kSkillLevelUnreachable);
}

TEST(HeroDevelop, SkillPositionIsThePlaceInTheHerosList) {
    tables::HeroInfo hero;
    hero.skill = {7, 8, 9};
    EXPECT_EQ(game::SkillPositionOf(hero, 7), 1);
    EXPECT_EQ(game::SkillPositionOf(hero, 9), 3);
    EXPECT_FALSE(game::SkillPositionOf(hero, 10));
    // Zero marks an empty place, so a plain search would find it at position 2; the lookup must
    // refuse it.
    hero.skill = {7, 0, 0};
    EXPECT_FALSE(game::SkillPositionOf(hero, 0)) << "an empty place is no skill";
}

TEST(HeroDevelop, StarUpNeedsTheNextRowsStepAndTwentyThousandTimesTheFourthPower) {
    EXPECT_EQ(game::StarUpSouls(1), 20);
    EXPECT_EQ(game::StarUpSouls(8), 500);
    EXPECT_FALSE(game::StarUpSouls(9)) << "nine stars is the top";
    EXPECT_EQ(game::StarUpGold(1), 20000);
    EXPECT_EQ(game::StarUpGold(2), 320000);
    EXPECT_EQ(game::StarUpGold(3), 1620000);
    EXPECT_EQ(game::StarUpGold(8), 81920000);
}

TEST(HeroDevelop, RankSlotsAndWearLevels) {
    tables::JinJieTable jinjie;
    jinjie[tables::JinJieKey(3, 2)] = {11, 12, 13, 14, 15, 16};
    EXPECT_EQ(game::RankSlotGoods(jinjie, 3, 2, 1), 11);
    EXPECT_EQ(game::RankSlotGoods(jinjie, 3, 2, 6), 16);
    EXPECT_FALSE(game::RankSlotGoods(jinjie, 3, 2, 0));
    EXPECT_FALSE(game::RankSlotGoods(jinjie, 3, 2, 7));
    EXPECT_FALSE(game::RankSlotGoods(jinjie, 3, 3, 1)) << "a rank without equipment";

    tables::GoodsTable goods;
    goods[11].needLv = 20;
    // Indexing inserts a default record, so 12 is in the table without a level of its own while 99
    // is absent; both must read as 0.
    goods[12];
    EXPECT_EQ(game::WearLevelOf(goods, 11), 20);
    EXPECT_EQ(game::WearLevelOf(goods, 12), 0);
    EXPECT_EQ(game::WearLevelOf(goods, 99), 0);

    EXPECT_TRUE(game::AllSlotsWorn({1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(game::AllSlotsWorn({1, 1, 1, 1, 0, 1}));
}

}  // namespace
