/*
 * Checks the stepped price of one more boss challenge and how many a VIP level may buy, using
 * hand-built inputs.
 */
#include "game/BossChallenge.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(BossChallenge, PriceRisesAfterTheThirdAndTheEighth) {
    // The pairs straddle both steps: with 2 bought the next costs 30, with 3 it costs 60, and 7 to
    // 8 crosses into 120.
    const std::pair<int, int> prices[] = {{0, 30}, {2, 30}, {3, 60}, {7, 60}, {8, 120}, {30, 120}};
    for (auto [bought, price] : prices)
        EXPECT_EQ(game::BossChallengePrice(bought), price) << bought;
}

TEST(BossChallenge, LimitIsTheVipLevelsAllowanceAndNeverNegative) {
    tables::VIPTable vip;
    vip[0].buyFightBossNum = 2;
    vip[1].buyFightBossNum = -1;
    EXPECT_EQ(game::BossChallengeLimit(vip, 0), 2);
    EXPECT_EQ(game::BossChallengeLimit(vip, 1), 0) << "a negative allowance buys nothing";
    EXPECT_EQ(game::BossChallengeLimit(vip, 9), 0) << "a level the table lacks buys nothing";
}

}  // namespace
