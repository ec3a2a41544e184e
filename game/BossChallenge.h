#pragma once
// Boss challenges bought with diamonds: the price of the next one and how many a day a VIP
// level allows. The boss selection screen quotes them; the server charges and limits with them.

#include "game/tables/TableTypes.h"

namespace game {

// 30 diamonds for the first three of a day, 60 up to the eighth, then 120.
int BossChallengePrice(int bought);

// Boss challenges a day the VIP level may buy (the level's buyFightBossNum, never below 0).
int BossChallengeLimit(const tables::VIPTable& vip, int vipLevel);

}  // namespace game
