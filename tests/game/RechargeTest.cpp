/*
 * Checks which kind a recharge offer is given for a player's state, then what single offers cost
 * and credit. The table test reuses three states, so one state meets several offers. Offer numbers
 * outside 1 to 7 get no price, and offer 9 credits 0 diamonds.
 */
#include "game/Recharge.h"

#include <gtest/gtest.h>

namespace {

using game::RechargeKind;

TEST(Recharge, TheDescriptionFollowsTheFirstRuleThatApplies) {
    game::RechargeState neverPaid;
    neverPaid.hasTicketDesc = true;
    neverPaid.limitUsed = {1, 1, 1};
    game::RechargeState paid;
    paid.payValue = 10;
    game::RechargeState used = paid;
    // Slot numbers start at 1, and 0 means no slot. Offer 5 has slot 2, which is limitUsed[1], so
    // the 1 here turns it Ordinary, while offer 7 still comes out Limited although the ticket flag
    // is set.
    used.limitUsed = {0, 1, 0};
    used.hasTicketDesc = true;
    struct Case {
        int offer;
        const game::RechargeState& state;
        RechargeKind kind;
    };
    const Case cases[] = {
        {2, neverPaid, RechargeKind::First},  // whatever the offer state holds
        {7, neverPaid, RechargeKind::First}, {2, paid, RechargeKind::Ordinary},
        {2, used, RechargeKind::Ticket},     {3, paid, RechargeKind::Limited},
        {5, used, RechargeKind::Ordinary},   {7, used, RechargeKind::Limited},
        {4, paid, RechargeKind::Ordinary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::RechargeKindOf(c.offer, c.state), c.kind) << c.offer;
}

TEST(Recharge, PricesAndCredits) {
    EXPECT_EQ(game::RechargePrice(1), 10);
    EXPECT_EQ(game::RechargePrice(7), 1000);
    EXPECT_FALSE(game::RechargePrice(0));
    EXPECT_FALSE(game::RechargePrice(8));
    EXPECT_EQ(game::RechargeDiamonds(1, RechargeKind::First), 200);
    EXPECT_EQ(game::RechargeDiamonds(5, RechargeKind::Ordinary), 2150);
    EXPECT_EQ(game::RechargeDiamonds(5, RechargeKind::Limited), 3000);
    EXPECT_EQ(game::RechargeDiamonds(2, RechargeKind::Ticket), 100) << "the ticket's first day";
    EXPECT_EQ(game::RechargeDiamonds(9, RechargeKind::First), 0);
    EXPECT_EQ(game::RechargeLimitSlot(5), 2);
    EXPECT_EQ(game::RechargeLimitSlot(4), 0);
}

}  // namespace
