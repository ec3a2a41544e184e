#pragma once
// The enchant level of a piece of equipment, from its enchant experience and the thresholds of
// its goods rank (FuMo.script).

#include <optional>

#include "game/tables/TableTypes.h"

namespace game {

// Enchant level reached by exp experience on a goods of the given rank. A rank without
// thresholds gives the single value level 0, with progress and need absent.
struct EnchantRank {
    int level = 0;
    std::optional<int> progress;  // experience into the next level (or left after the last)
    std::optional<int> need;      // threshold of the level being filled (or the last one)
    bool operator==(const EnchantRank&) const = default;
};
EnchantRank EnchantRankByExp(const tables::EnchantExpTable& table, int rank, int exp);

}  // namespace game
