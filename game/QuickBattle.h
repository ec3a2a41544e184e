#pragma once
// Quick battles, bought with diamonds: the price of the next one and how many a day a VIP
// level allows. The idle battle screen quotes them; the server charges and limits with them.

#include "game/tables/TableTypes.h"

namespace game {

// 30 diamonds for the first five of a day, 60 up to the fifteenth, then 120.
int QuickBattlePrice(int bought);

// Quick battles a day at the VIP level (the level's buyFastBattleNum, never below 0).
int QuickBattleLimit(const tables::VIPTable& vip, int vipLevel);

}  // namespace game
