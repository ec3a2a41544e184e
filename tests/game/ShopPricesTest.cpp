/*
 * Pins the steps at which shop refreshes and gold purchases become dearer, and the purchase limit
 * by VIP level. Quotes take the number already made or bought, while the price paid takes the
 * number after the purchase, so the two are one apart.
 */
#include <gtest/gtest.h>

#include <utility>

#include "game/BuyMoney.h"
#include "game/ShopRefresh.h"

namespace {

TEST(ShopPrices, RefreshPriceStepsAfterTheThirdAndTheEighth) {
    // Both sides of each step are tested: with 2 refreshes made the next costs 50, with 3 it costs
    // 100, and with 8 it costs 200.
    const std::pair<int, int> prices[] = {{0, 50},  {2, 50},  {3, 100},
                                          {7, 100}, {8, 200}, {500, 200}};
    for (auto [made, price] : prices)
        EXPECT_EQ(game::ShopRefreshPrice(made), price) << made;
}

TEST(ShopPrices, GoldPurchaseQuoteStepsAfterTheTenthAndTheThirtieth) {
    const std::pair<int, int> prices[] = {{0, 10},  {9, 10},  {10, 20},
                                          {29, 20}, {30, 40}, {199, 40}};
    for (auto [bought, price] : prices)
        EXPECT_EQ(game::BuyMoneyPrice(bought), price) << bought;
}

TEST(ShopPrices, PricePaidIsWhatWasQuotedBeforeThePurchase) {
    // Count after the purchase -> diamonds it cost.
    const std::pair<int, int> paid[] = {{1, 10},  {10, 10}, {11, 20}, {12, 20},
                                        {30, 20}, {31, 40}, {32, 40}};
    for (auto [after, price] : paid) {
        EXPECT_EQ(game::BuyMoneyPricePaid(after), price) << after;
        // The eleventh purchase was quoted when 10 had been bought, so both calls must give 20.
        EXPECT_EQ(game::BuyMoneyPricePaid(after), game::BuyMoneyPrice(after - 1)) << after;
    }
}

TEST(ShopPrices, GoldPurchaseLimitIsTheVipAllowanceAndNeverNegative) {
    tables::VIPTable vip;
    vip[0].buyMoneyNum = 5;
    vip[3].buyMoneyNum = 20;
    // A negative allowance is cut to 0.
    vip[4].buyMoneyNum = -1;
    EXPECT_EQ(game::BuyMoneyLimit(vip, 0), 5);
    EXPECT_EQ(game::BuyMoneyLimit(vip, 3), 20);
    EXPECT_EQ(game::BuyMoneyLimit(vip, 4), 0);
    EXPECT_EQ(game::BuyMoneyLimit(vip, 9), 0) << "a level the table lacks buys nothing";
}

}  // namespace
