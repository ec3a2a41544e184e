#pragma once
// Buying gold with diamonds: the price of a purchase and how many a day a VIP level allows. The
// gold purchase popup quotes them; the server charges and limits with them.

#include "game/tables/TableTypes.h"

namespace game {

// Diamonds for the next purchase after `bought` purchases today: 10 for the first ten, 20 up to
// the thirtieth, then 40.
int BuyMoneyPrice(int bought);

// Diamonds that the purchase which brought the count to `boughtAfter` cost: the price quoted
// before it, so that the result a player reads is what was charged.
int BuyMoneyPricePaid(int boughtAfter);

// Gold purchases a day at the VIP level (the level's buyMoneyNum, never below 0).
int BuyMoneyLimit(const tables::VIPTable& vip, int vipLevel);

}  // namespace game
