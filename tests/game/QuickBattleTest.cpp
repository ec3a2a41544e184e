/*
 * Checks the stepped price of one more quick battle and the purchase limit per VIP level,
 * including negative and absent table entries.
 */
#include "game/QuickBattle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(QuickBattle, PriceRisesAfterTheFifthAndTheFifteenth) {
    // The argument counts battles already bought, so the fifth purchase (4 bought) still costs 30
    // and the sixth costs 60; 14 and 15 straddle the step to 120.
    const std::pair<int, int> prices[] = {{0, 30},  {4, 30},   {5, 60},
                                          {14, 60}, {15, 120}, {40, 120}};
    for (auto [bought, price] : prices)
        EXPECT_EQ(game::QuickBattlePrice(bought), price) << bought;
}

TEST(QuickBattle, LimitIsTheVipLevelsAllowanceAndNeverNegative) {
    tables::VIPTable vip;
    vip[0].buyFastBattleNum = 5;
    vip[1].buyFastBattleNum = 12;
    vip[2].buyFastBattleNum = -3;
    EXPECT_EQ(game::QuickBattleLimit(vip, 0), 5);
    EXPECT_EQ(game::QuickBattleLimit(vip, 1), 12);
    EXPECT_EQ(game::QuickBattleLimit(vip, 2), 0) << "a negative allowance buys nothing";
    EXPECT_EQ(game::QuickBattleLimit(vip, 7), 0) << "a level the table lacks buys nothing";
}

}  // namespace
