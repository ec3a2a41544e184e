#pragma once
// The enchant level of a piece of equipment, from its enchant experience and the thresholds of
// its goods rank (FuMo.script).

#include <cstdint>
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

// The highest enchant level of an equipment of this goods rank: one below its rank.
int EnchantHighestLevel(int rank);

// The gold that enchanting an equipment of this goods rank with exp experience of materials
// costs: (rank - 1) x 200 per point.
std::int64_t EnchantCost(int rank, std::int64_t exp);

// The enchant experience at which an equipment of this rank reaches its highest level (the
// sum of the thresholds up to it, or of all of them when the table has fewer); nothing when the
// rank has no thresholds, so it cannot be enchanted.
std::optional<int> EnchantExpLimit(const tables::EnchantExpTable& table, int rank);

}  // namespace game
