/*
 * Steps the price by the purchases already made (after 2 the next costs 30, after 3 it costs 60)
 * and reads the daily limit from the VIP table.
 */
#include "game/BossChallenge.h"

#include <algorithm>

#include "game/Vip.h"

namespace game {

int BossChallengePrice(int bought) {
    if (bought < 3) return 30;
    if (bought < 8) return 60;
    return 120;
}

int BossChallengeLimit(const tables::VIPTable& vip, int vipLevel) {
    return std::max(0, VipInfoOf(vip, vipLevel).buyFightBossNum);
}

}  // namespace game
