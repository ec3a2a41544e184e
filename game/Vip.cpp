/*
 * Finds a level by payment and reads a level's benefits; a missing level yields a
 * value-initialised record.
 */
#include "game/Vip.h"

namespace game {

int VipRankForPayValue(const tables::VIPTable& vip, int payValue) {
    int rank = 0;
    for (const auto& [level, info] : vip) {
        if (level < 0 || level > kMaxVipLevel) continue;
        // Stops at the first unaffordable level, so a later level with a lower requirement is not
        // reached.
        if (info.needPayValue > payValue) break;
        rank = level;
    }
    return rank;
}

tables::VIPInfo VipInfoOf(const tables::VIPTable& vip, int level) {
    const auto it = vip.find(level);
    return it == vip.end() ? tables::VIPInfo{} : it->second;
}

}  // namespace game
