#pragma once
// Whether goods can be had from the bag, directly or by combining them from their recipes, as
// the equipment tips show it and the server checks a combination.

#include <map>
#include <optional>

#include "game/tables/TableTypes.h"

namespace game {

// Goods ID -> pieces still free for the check under way. A goods enters the record at its bag
// count the first time the check meets it; pieces one branch of a recipe takes are then gone
// for every other branch of the same check.
using UsedGoods = std::map<int, int>;

// True when count pieces of goodsID can be taken from bag, the missing ones combined from the
// recipes (recursively), with the pieces taken written into used. A recipe that needs itself,
// directly or through its materials, fails on that branch (with one debug line through log,
// when given), so a broken table cannot recurse forever.
bool CanCombine(const tables::GoodsTable& goods, const std::map<int, int>& bag, int goodsID,
                int count, UsedGoods& used, void (*log)(const char*) = nullptr);

// One combination of a goods from its recipe, as the combine popup offers it and the server
// performs it: the materials are taken from the bag as they are, none is combined on the way.
struct Combination {
    std::map<int, int> materials;  // goods ID -> pieces taken (a material named twice adds up)
    int price = 0;                 // gold
};

// The combination of goodsID; nothing when the table lacks the goods or it has no recipe.
std::optional<Combination> CombinationOf(const tables::GoodsTable& goods, int goodsID);

// True when the bag holds every material of the combination in the pieces it takes.
bool HoldsMaterials(const Combination& combination, const std::map<int, int>& bag);

}  // namespace game
