// Hero attributes: worn equipment adds its bonuses, with its enchant level, slot by slot.

#include <gtest/gtest.h>

#include "server/rules/Progression.h"

namespace servertest {
namespace {

// Builds small game tables by hand and compares the hero stats computed from them, mostly as
// differences between two heroes so that the base values cancel out. Hero 1 has three pieces at
// rank 0, each raising a different property, and two enchant steps costing 10 and 20. Tests change
// their own copy of the tables where they need more. The property IDs start at 1 while the prop
// array starts at 0, so property 2 is read from prop[1].
server::GameData Data() {
    server::GameData data;
    tables::HeroInfo hero;
    hero.strGrow = 1.2;
    hero.intGrow = 0.8;
    hero.agiGrow = 0.9;
    data.heroes[1] = hero;
    auto equipment = [&](int id, int propID, int base, int perEnchant) {
        tables::GoodsInfo goods;
        goods.needLv = 1;
        goods.rank = 1;
        goods.propList = std::vector<tables::PropBonus>{{propID, base, perEnchant}};
        data.goods[id] = goods;
    };
    equipment(601, 2, 10, 2);  // physical attack
    equipment(602, 4, 7, 1);   // physical defence
    equipment(603, 1, 50, 5);  // hit points
    data.jinjie[tables::JinJieKey(1, 0)] = {601, 602, 603, 0, 0, 0};
    data.enchantExp[1] = {10, 20};
    return data;
}

TEST(ProgressionTest, WornEquipmentAddsItsBonusWithItsEnchantLevel) {
    const auto data = Data();
    server::Hero bare;
    bare.heroID = 1;
    bare.level = 5;
    bare.star = 2;
    const auto base = server::ComputeHeroStats(bare, data);

    server::Hero dressed = bare;
    dressed.equipBits = 0b101;                 // slots 1 and 3; slot 2 held back
    // Experience fills the steps in turn: 30 covers 10 and 20 for level 2, and 15 covers only the
    // first for level 1. Slot 2 has plenty but its bit is clear, so it must add nothing.
    dressed.equipExp = {30, 99, 15, 0, 0, 0};  // enchant levels 2, -, 1
    const auto worn = server::ComputeHeroStats(dressed, data);

    EXPECT_EQ(worn.prop[1] - base.prop[1], 10 + 2 * 2) << "physical attack";
    EXPECT_EQ(worn.prop[0] - base.prop[0], 50 + 5 * 1) << "hit points";
    EXPECT_EQ(worn.prop[3], base.prop[3]) << "slot 2 is not worn";
    EXPECT_GT(worn.strength, base.strength);

    server::Hero stronger = bare;
    stronger.level = 6;
    EXPECT_GT(server::ComputeHeroStats(stronger, data).strength, base.strength);
}

TEST(ProgressionTest, EveryEarlierRankCountsWithoutItsEnchantingSoRankingUpLosesNothing) {
    auto data = Data();
    data.jinjie[tables::JinJieKey(1, 0)] = {601, 602, 603, 601, 602, 603};
    data.jinjie[tables::JinJieKey(1, 1)] = {603, 0, 0, 0, 0, 0};
    // These pieces would add hit points if the sum over ranks ignored the hero ID.
    data.jinjie[tables::JinJieKey(2, 0)] = {603, 603, 603, 603, 603, 603};  // another hero's
    server::Hero full;
    full.heroID = 1;
    full.level = 5;
    full.equipBits = 0b111111;
    full.equipExp = {30, 30, 30, 30, 30, 30};
    const auto atRankZero = server::ComputeHeroStats(full, data);

    server::Hero ranked = full;
    // The rank goes up with slots and experience emptied, so whatever remains above the base comes
    // from rank 0 alone.
    ranked.rank = 1;
    ranked.equipBits = 0;
    ranked.equipExp = {};
    const auto afterRankUp = server::ComputeHeroStats(ranked, data);
    // Rank 0's pieces at enchant level 0: 2 x 10 attack, 2 x 7 defence, 2 x 50 hit points.
    server::Hero bare = ranked;
    // At rank 0 with nothing worn there is no earlier rank to count, which makes this the base.
    bare.rank = 0;
    const auto base = server::ComputeHeroStats(bare, data);
    EXPECT_EQ(afterRankUp.prop[1] - base.prop[1], 20);
    EXPECT_EQ(afterRankUp.prop[3] - base.prop[3], 14);
    EXPECT_EQ(afterRankUp.prop[0] - base.prop[0], 100);
    // At enchant level 2 the two attack pieces gave 2 x 14 = 28; after the rank up they give 20.
    EXPECT_LT(afterRankUp.strength, atRankZero.strength) << "the enchanting stays behind";

    ranked.equipBits = 1;
    // Bit 0 puts on rank 1's first piece, 603. With no experience it adds its plain 50 on top of
    // the earlier rank's share.
    EXPECT_EQ(server::ComputeHeroStats(ranked, data).prop[0] - afterRankUp.prop[0], 50);
}

TEST(ProgressionTest, NewAccountGetsTheFirstHeroAndItsGoods) {
    auto data = Data();
    data.heroes[1].resID = 21;
    data.heroes[1].baseStar = 3;
    data.heroes[1].goodsID = 501;
    // Hero 4 is an equal copy, so finding one hero in the new account shows that the rest of the
    // table is not handed out.
    data.heroes[4] = data.heroes[1];
    const auto player = server::StartingPlayer(data);
    EXPECT_EQ(player.actor.level, 1);
    EXPECT_EQ(player.actor.exp, 0);
    EXPECT_EQ(player.actor.headID, 21);
    ASSERT_EQ(player.heroes.size(), 1u);
    EXPECT_EQ(player.heroes.at(1).star, 3);
    EXPECT_EQ(player.heroes.at(1).rank, 0) << "the first rank of the equipment table";
    EXPECT_EQ(player.bag, (std::map<int, int>{{501, 5}, {601, 1}}));
}

}  // namespace
}  // namespace servertest
