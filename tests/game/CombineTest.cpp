#include "game/Combine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::CanCombine;
using game::UsedGoods;

tables::GoodsInfo Recipe(std::vector<tables::GoodsCount> materials) {
    tables::GoodsInfo info;
    info.combineList = std::move(materials);
    return info;
}

// G (100) takes 2 X (200) and 1 Z (300); X is made of 3 Y (201); Z of 1 Y; Y is made of nothing.
const tables::GoodsTable kGoods{
    {100, Recipe({{200, 2}, {300, 1}})},
    {200, Recipe({{201, 3}})},
    {300, Recipe({{201, 1}})},
    {201, tables::GoodsInfo{}},
};

TEST(CanCombine, TwoRecipeLevelsWithSharedMaterials) {
    struct Case {
        const char* what;
        std::map<int, int> bag;
        int goodsID;
        bool expected;
    };
    const std::vector<Case> cases{
        {"held outright", {{100, 1}}, 100, true},
        {"1 X held, 1 X from 3 Y, Z held", {{200, 1}, {201, 3}, {300, 1}}, 100, true},
        {"only 2 Y for the missing X", {{200, 1}, {201, 2}, {300, 1}}, 100, false},
        // X's branch takes all 3 Y, so Z's branch finds none left.
        {"Y shared by both branches, one short", {{200, 1}, {201, 3}}, 100, false},
        {"Y enough for both branches", {{200, 1}, {201, 4}}, 100, true},
        {"everything from Y", {{201, 7}}, 100, true},
        {"a goods without recipe and not held", {}, 201, false},
        {"a goods the table lacks", {}, 999, false},
    };
    for (const Case& c : cases) {
        UsedGoods used;
        EXPECT_EQ(CanCombine(kGoods, c.bag, c.goodsID, 1, used), c.expected) << c.what;
    }
}

TEST(CanCombine, TheRecordSpendsPiecesAcrossCalls) {
    const std::map<int, int> bag{{201, 7}};
    UsedGoods used;
    EXPECT_TRUE(CanCombine(kGoods, bag, 100, 1, used));
    EXPECT_EQ(used[201], 0);
    EXPECT_FALSE(CanCombine(kGoods, bag, 300, 1, used));
    UsedGoods fresh;
    EXPECT_TRUE(CanCombine(kGoods, bag, 300, 1, fresh));
}

std::vector<std::string> g_lines;
void KeepLine(const char* line) {
    g_lines.emplace_back(line);
}

TEST(CanCombine, ARecipeContainingItselfFailsThatBranchOnce) {
    // 400 needs 401, which needs 400 again; 500 needs itself.
    const tables::GoodsTable looped{
        {400, Recipe({{401, 1}})}, {401, Recipe({{400, 1}})},  {500, Recipe({{500, 2}})},
        {600, Recipe({{201, 1}})}, {201, tables::GoodsInfo{}},
    };
    for (int goodsID : {400, 500}) {
        g_lines.clear();
        UsedGoods used;
        EXPECT_FALSE(CanCombine(looped, {}, goodsID, 1, used, KeepLine)) << goodsID;
        EXPECT_EQ(g_lines.size(), 1u) << goodsID;
    }
    // A held piece ends the walk before the loop is met.
    UsedGoods used;
    EXPECT_TRUE(CanCombine(looped, {{401, 1}}, 400, 1, used, KeepLine));
}

}  // namespace

TEST(CombinationOf, OneLevelOfTheRecipeWithItsPrice) {
    tables::GoodsTable goods = kGoods;
    goods[100].combinePrize = 500;
    goods[400] = Recipe({{201, 2}, {300, 1}, {201, 3}});  // Y named twice
    const auto g = game::CombinationOf(goods, 100);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->materials, (std::map<int, int>{{200, 2}, {300, 1}}));
    EXPECT_EQ(g->price, 500);
    const auto twice = game::CombinationOf(goods, 400);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->materials, (std::map<int, int>{{201, 5}, {300, 1}}));
    EXPECT_EQ(twice->price, 0);                     // no price in the table
    EXPECT_FALSE(game::CombinationOf(goods, 201));  // no recipe
    EXPECT_FALSE(game::CombinationOf(goods, 999));  // not in the table

    struct Case {
        const char* what;
        std::map<int, int> bag;
        bool expected;
    };
    const std::vector<Case> cases{
        {"exactly enough", {{201, 5}, {300, 1}}, true},
        {"each entry alone is held, not both", {{201, 3}, {300, 1}}, false},
        {"a material absent", {{201, 9}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::HoldsMaterials(*twice, c.bag), c.expected) << c.what;
    // X and Z could both be combined from these Y, but a combination takes held materials only.
    EXPECT_FALSE(game::HoldsMaterials(*g, {{201, 9}}));
}
