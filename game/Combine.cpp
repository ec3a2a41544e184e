/*
 * Answers two different questions about recipes. CanCombine() walks the whole recipe tree, using
 * up free pieces first and combining the rest, with one record of used pieces shared by all
 * branches. CombinationOf() and HoldsMaterials() cover a single step, whose materials must already
 * lie in the bag.
 */
#include "game/Combine.h"

#include <set>
#include <string>

namespace game {
namespace {

struct CombineWalk {
    const tables::GoodsTable& goods;
    const std::map<int, int>& bag;
    UsedGoods& used;
    void (*log)(const char*);
    std::set<int> open;  // goods whose recipe is being walked, on the path from the root

    int FreePieces(int goodsID) {
        // try_emplace leaves an existing entry alone, so the bag is read only at the first meeting
        // and later branches see what is left.
        auto [entry, added] = used.try_emplace(goodsID, 0);
        if (added) {
            const auto held = bag.find(goodsID);
            entry->second = held != bag.end() ? held->second : 0;
        }
        return entry->second;
    }

    // With 1 piece free, 3 wanted and a recipe of 2 B, the walk takes the free piece and then asks
    // for 4 B. A failed walk does not give back what it took, so used describes a complete taking
    // only after true.
    bool Take(int goodsID, int count) {
        const int free = FreePieces(goodsID);
        if (count <= free) {
            used[goodsID] = free - count;
            return true;
        }
        const auto info = goods.find(goodsID);
        if (info == goods.end() || !info->second.combineList) return false;
        if (open.contains(goodsID)) {
            if (log) {
                const std::string line =
                    "CanCombine, recipe contains itself, goodsID=" + std::to_string(goodsID);
                log(line.c_str());
            }
            return false;
        }
        // The free pieces are claimed before the materials are walked, so no branch below can
        // count them again.
        used[goodsID] = 0;
        const int missing = count - free;
        open.insert(goodsID);
        bool ok = true;
        for (const tables::GoodsCount& material : *info->second.combineList) {
            if (!Take(material.goodsID, material.count * missing)) {
                ok = false;
                break;
            }
        }
        // Only goods on the current path count as a loop; once closed, the same goods may be
        // combined again in a sibling branch.
        open.erase(goodsID);
        return ok;
    }
};

}  // namespace

std::optional<Combination> CombinationOf(const tables::GoodsTable& goods, int goodsID) {
    const auto info = goods.find(goodsID);
    if (info == goods.end() || !info->second.combineList) return std::nullopt;
    Combination combination;
    combination.price = info->second.combinePrize.value_or(0);
    for (const tables::GoodsCount& material : *info->second.combineList)
        combination.materials[material.goodsID] += material.count;
    return combination;
}

bool HoldsMaterials(const Combination& combination, const std::map<int, int>& bag) {
    for (const auto& [goodsID, pieces] : combination.materials) {
        const auto held = bag.find(goodsID);
        // Goods missing from the bag count as 0 pieces.
        if ((held != bag.end() ? held->second : 0) < pieces) return false;
    }
    return true;
}

bool CanCombine(const tables::GoodsTable& goods, const std::map<int, int>& bag, int goodsID,
                int count, UsedGoods& used, void (*log)(const char*)) {
    CombineWalk walk{goods, bag, used, log, {}};
    return walk.Take(goodsID, count);
}

}  // namespace game
