/*
 * Derives enchant levels, costs and limits from a goods rank. Experience is a running total, and
 * each level uses up its own threshold from it.
 */
#include "game/Enchant.h"

#include <algorithm>

namespace game {

EnchantRank EnchantRankByExp(const tables::EnchantExpTable& table, int rank, int exp) {
    const auto it = table.find(rank);
    if (it == table.end()) return EnchantRank{};
    EnchantRank result{0, 0, 0};
    // With thresholds 10 and 20, 15 experience gives level 1, progress 5, need 20; 35 gives level
    // 2 with 5 left over and need still 20.
    for (const int threshold : it->second) {
        if (threshold <= exp) {
            ++result.level;
            exp -= threshold;
            result.progress = exp;
            result.need = threshold;
        } else {
            result.progress = exp;
            result.need = threshold;
            break;
        }
    }
    return result;
}

int EnchantHighestLevel(int rank) {
    return std::max(rank - 1, 0);
}

std::int64_t EnchantCost(int rank, std::int64_t exp) {
    constexpr std::int64_t kGoldPerExpAndRank = 200;
    return std::int64_t{EnchantHighestLevel(rank)} * kGoldPerExpAndRank * exp;
}

std::optional<int> EnchantExpLimit(const tables::EnchantExpTable& table, int rank) {
    const auto it = table.find(rank);
    if (it == table.end() || it->second.empty()) return std::nullopt;
    // Rank 3 sums at most its first two thresholds, since its highest level is 2.
    const auto levels = std::min<std::size_t>(static_cast<std::size_t>(EnchantHighestLevel(rank)),
                                              it->second.size());
    std::int64_t limit = 0;
    for (std::size_t i = 0; i < levels; ++i)
        limit += it->second[i];
    // Summed in 64 bits and capped, so a large total cannot wrap when narrowed to int.
    return static_cast<int>(std::min<std::int64_t>(limit, INT32_MAX));
}

}  // namespace game
