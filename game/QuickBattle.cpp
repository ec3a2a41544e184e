/*
 * Picks the price from the number already bought, so bought 4 still costs 30 and bought 5 costs
 * 60.
 */
#include "game/QuickBattle.h"

#include <algorithm>

#include "game/Vip.h"

namespace game {

int QuickBattlePrice(int bought) {
    if (bought < 5) return 30;
    if (bought < 15) return 60;
    return 120;
}

int QuickBattleLimit(const tables::VIPTable& vip, int vipLevel) {
    return std::max(0, VipInfoOf(vip, vipLevel).buyFastBattleNum);
}

}  // namespace game
