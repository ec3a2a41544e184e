#pragma once
// The VIP level a player's total payment reaches, and the benefits of a level, as the client
// shows them and the server grants them.

#include "game/tables/TableTypes.h"

namespace game {

inline constexpr int kMaxVipLevel = 11;

// The VIP level a total payment reaches: walk the levels in ascending order and stop at the
// first whose needPayValue is above payValue; the result is the last level passed (0 if none).
int VipRankForPayValue(const tables::VIPTable& vip, int payValue);

// The benefits of a VIP level; a level the table lacks grants nothing (every field 0).
tables::VIPInfo VipInfoOf(const tables::VIPTable& vip, int level);

}  // namespace game
