/*
 * Checks the client's global game records and the small rules computed on them: VIP rank from
 * payment, bag counts, the rebuilt hero list, the star-up table and the centre of the idle battle.
 * The records are shared globals, so the fixture resets them around each test and a test may
 * overwrite them freely. Most tests write a global or call a helper and then read the same global
 * back, with no scene or server involved.
 */
#include "client/maindef.h"

#include <gtest/gtest.h>

#include "client/scripts.h"

namespace {

// Resetting before a test protects it from what earlier tests left; resetting after it keeps its
// edits, such as a rewritten VIP table, from reaching later ones.
class MaindefTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitMaindefUnit();
        InitScriptsUnit();
    }
    void TearDown() override {
        InitMaindefUnit();
        InitScriptsUnit();
    }
};

TEST_F(MaindefTest, ResetPutsEveryRecordBackToItsInitialValue) {
    // Dirty a sample of every kind of record, then reset.
    g_actorData.level = 40;
    g_actorData.strName = "someone";
    g_actorData.actorID = 7;
    SetActorPayValue(g_actorData, 100);
    g_packageData[3] = 2;
    // Fills the hero list with entries, so that finding it empty after the reset means something.
    ResetHeroDataToUnowned(3);
    g_heroEquipTipStatus[1] = {1, 1, 1, 1, 1, 1};
    g_curSelHero = {1, 2, 3, 4, 5};
    g_curSelMapID = 9;
    g_curBossPrize = BossPrize{1, {tables::GoodsCount{1, 2}}, 0, 0};
    // Even a default value makes the optional engaged, which is enough to see whether the reset
    // clears it.
    g_arenaData = ArenaData{};
    g_battleFieldData = BattleFieldData{};
    g_isFightingBoss = true;
    g_selfFactionData.name = "clan";
    g_clanBattleData.selfHero = ClanBattleTeams{};
    g_signinData.month = 12;
    g_moneyShopData[0] = ShopSlot{};
    g_treasureShopData.goodsNum = 4;
    g_buyMoney.buyNum = 2;
    g_payData.canBuyTicket = 1;
    g_mainInited = true;
    IDLEBATTLE_CENTERPOS = engine::Vec2{1, 2};

    InitMaindefUnit();

    // Level and portrait start at 1, not 0. Fields such as actorID and payValue start unset, which
    // differs from holding zero.
    EXPECT_EQ(g_actorData.level, 1);
    EXPECT_EQ(g_actorData.headID, 1);
    EXPECT_TRUE(g_actorData.strName.empty());
    EXPECT_FALSE(g_actorData.actorID.has_value());
    EXPECT_FALSE(g_actorData.payValue.has_value());
    EXPECT_FALSE(g_actorData.vipRank.has_value());
    EXPECT_EQ(g_actorData.money, 0);
    EXPECT_TRUE(g_packageData.empty());
    EXPECT_TRUE(g_heroData.empty());
    EXPECT_TRUE(g_heroEquipTipStatus.empty());
    EXPECT_EQ(g_curSelHero, (Team{0, 0, 0, 0, 0}));
    EXPECT_EQ(g_curSelMapID, 1);
    EXPECT_EQ(g_canIdleMapID, 0);
    EXPECT_FALSE(g_curBossPrize.has_value());
    EXPECT_FALSE(g_arenaData.has_value());
    EXPECT_FALSE(g_battleFieldData.has_value());
    EXPECT_FALSE(g_isFightingBoss);
    EXPECT_FALSE(g_selfFactionData.name.has_value());
    EXPECT_FALSE(g_clanBattleData.selfHero.has_value());
    EXPECT_FALSE(g_signinData.month.has_value());
    EXPECT_FALSE(g_moneyShopData[0].has_value());
    EXPECT_EQ(g_treasureShopData.goodsID, 0);
    EXPECT_FALSE(g_treasureShopData.goodsNum.has_value());
    EXPECT_FALSE(g_buyMoney.buyNum.has_value());
    EXPECT_FALSE(g_payData.canBuyTicket.has_value());
    EXPECT_EQ(g_payData.isLimitPay1, 0);
    EXPECT_FALSE(g_mainInited);
    EXPECT_FALSE(IDLEBATTLE_CENTERPOS.has_value());
}

TEST_F(MaindefTest, VipRankIsTheLastLevelWhoseNeedThePaymentReaches) {
    // Gives level n a need of 10 x n, so the twelve levels run from 0 to 110.
    for (int level = 0; level <= 11; ++level)
        g_VIPInfo[level].needPayValue = level * 10;
    struct Case {
        int payValue;
        int rank;
    };
    // 55 reaches the 50 of level 5 but not the 60 of level 6. A need met exactly counts, as 10
    // gives rank 1, and payments beyond the last level stay at 11.
    for (const Case c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{19, 1}, Case{55, 5},
                         Case{110, 11}, Case{1000000, 11}}) {
        EXPECT_EQ(GetVIPRankByPayValue(c.payValue), c.rank) << "payValue " << c.payValue;
    }

    // Payment and rank are stored by one call, so the two cannot disagree: 30 gives rank 3.
    SetActorPayValue(g_actorData, 30);
    EXPECT_EQ(g_actorData.payValue, 30);
    EXPECT_EQ(g_actorData.vipRank, 3);
}

TEST_F(MaindefTest, VipRankIsZeroWhenEvenLevelZeroIsOutOfReach) {
    g_VIPInfo[0].needPayValue = 5;
    g_VIPInfo[1].needPayValue = 20;
    // 3 is below even the 5 of level 0, yet the answer is rank 0 and not an error; the cleared
    // table below gives the same.
    EXPECT_EQ(GetVIPRankByPayValue(3), 0);
    EXPECT_EQ(GetVIPRankByPayValue(20), 1);
    g_VIPInfo.clear();
    EXPECT_EQ(GetVIPRankByPayValue(100), 0);
}

TEST_F(MaindefTest, BagCountOfZeroRemovesTheGoods) {
    SetPackageGoodsCount(12, 3);
    EXPECT_EQ(g_packageData.at(12), 3);
    SetPackageGoodsCount(12, 0);
    EXPECT_FALSE(g_packageData.contains(12));
    // Setting zero for goods not in the bag must not leave an empty entry behind.
    SetPackageGoodsCount(13, 0);
    EXPECT_FALSE(g_packageData.contains(13));
}

TEST_F(MaindefTest, HeroListRebuildGivesEveryHeroAnUnownedEntry) {
    // Hero 30 lies outside the new list of 25, so the rebuild has to remove old entries and not
    // just overwrite them.
    g_heroData[30].level = 5;
    ResetHeroDataToUnowned(25);
    ASSERT_EQ(g_heroData.size(), 25u);
    EXPECT_EQ(g_heroData.begin()->first, 1);
    // With 25 distinct ids, the lowest 1 and the highest 25, the list holds exactly 1 to 25
    // without gaps.
    EXPECT_EQ(g_heroData.rbegin()->first, 25);
    for (const auto& [heroID, hero] : g_heroData) {
        EXPECT_EQ(hero.level, 0) << heroID;
        EXPECT_FALSE(hero.IsOwned()) << heroID;
    }
}

TEST_F(MaindefTest, StarUpTableHasNoRowBeyondNineStars) {
    EXPECT_FALSE(HeroStarUpRequire(0).has_value());
    EXPECT_FALSE(HeroStarUpRequire(10).has_value());
    ASSERT_TRUE(HeroStarUpRequire(1).has_value());
    EXPECT_EQ(HeroStarUpRequire(1)->forThisStar, 10);
    EXPECT_EQ(HeroStarUpRequire(9)->total, 1730);
    int total = 0;
    for (const auto& row : g_heroStarUpRequire) {
        // The total of a row includes the row's own need, so the sum is advanced before the
        // comparison. It starts at 10 and ends at 1730 for nine stars.
        total += row.forThisStar;
        EXPECT_EQ(row.total, total);
    }
}

TEST_F(MaindefTest, IdleBattleCentreSitsInTheMiddleOfTheBattleBand) {
    // 1136 high: band = 1136 - 110 - 45 - 182 - 150 = 649; centre = top - 110 - 649 / 2.
    const engine::Vec2 centre = ComputeIdleBattleCenterPos({0, 0}, 640, 1136);
    EXPECT_FLOAT_EQ(centre.x, 320);
    EXPECT_FLOAT_EQ(centre.y, 1136 - 110 - 324.5f);
    // A shifted origin moves the centre by the same amount. Here the band is 473 high, so y = 20 +
    // 960 - 110 - 236.5 = 633.5.
    const engine::Vec2 shifted = ComputeIdleBattleCenterPos({10, 20}, 640, 960);
    EXPECT_FLOAT_EQ(shifted.x, 330);
    EXPECT_FLOAT_EQ(shifted.y, 20 + 960 - 110 - (960 - 110 - 45 - 182 - 150) / 2.0f);
}

}  // namespace
