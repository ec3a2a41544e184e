#include "game/Enchant.h"

namespace game {

EnchantRank EnchantRankByExp(const tables::EnchantExpTable& table, int rank, int exp) {
    const auto it = table.find(rank);
    if (it == table.end()) return EnchantRank{};
    EnchantRank result{0, 0, 0};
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

}  // namespace game
