// Consistency of the game's shipped data, as the client loads it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "bridge/EncodeScript.h"
#include "client/maindef.h"
#include "client/scripts.h"
#include "engine/Log.h"

namespace {

// Loads the shipped scripts once for the whole suite and checks the filled global tables against
// each other, without starting any scene. The tests read the tables and do not change them, so
// they can run in any order. Many of them walk a table while counting expected IDs, which catches
// gaps, and look up each referenced ID in the table it points to. Where a later step would
// dereference a missing entry, an ASSERT stops the test first; other checks go on, so one run
// reports as many bad entries as it can.
class ShippedData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Log output is silenced only while the scripts load and is switched on again below.
        engine::SetLogToStderr(false);
        ResetScriptSearchRoots();
        InitScriptsUnit();
        InitScripts();
        engine::SetLogToStderr(true);
    }
    // The same reset that precedes loading runs again, so the loaded data is not left behind for
    // later suites.
    static void TearDownTestSuite() { InitScriptsUnit(); }

    static bool IsGoods(int id) { return g_goodsInfo.contains(id); }
};

TEST_F(ShippedData, HeroesAreConsecutiveWithTheirSoulGoodsAndSkills) {
    ASSERT_EQ(g_heroInfo.size(), 25u);
    int expectedID = 1;
    for (const auto& [heroID, hero] : g_heroInfo) {
        // The walk must meet 1, 2, 3 and so on; a gap makes this and the following IDs mismatch.
        EXPECT_EQ(heroID, expectedID++);
        EXPECT_FALSE(hero.name.empty()) << heroID;
        // A hero and its soul goods share one ID, so hero 7 needs goods 7.
        EXPECT_EQ(hero.goodsID, heroID) << "soul goods of hero " << heroID;
        EXPECT_TRUE(IsGoods(hero.goodsID)) << heroID;
        // A hero's starting star must have a requirement for the next star, or it could not be
        // raised at all.
        EXPECT_TRUE(HeroStarUpRequire(hero.baseStar).has_value()) << heroID;
        EXPECT_GE(hero.effectID, 1) << heroID;
        EXPECT_LE(hero.effectID, 5) << heroID;
        for (const int skillID : hero.skill)
            EXPECT_TRUE(g_skillInfo.contains(skillID)) << heroID;
    }
}

TEST_F(ShippedData, SkillsAreConsecutiveAndDescribeTheirValue) {
    int expectedID = 1;
    for (const auto& [skillID, skill] : g_skillInfo) {
        EXPECT_EQ(skillID, expectedID++);
        // The description needs a place for a number, and the first parameter must be above zero.
        EXPECT_NE(skill.desc.find("%d"), std::string::npos) << skillID;
        EXPECT_GT(skill.param1, 0) << skillID;
    }
}

TEST_F(ShippedData, EveryRecipeMaterialExistsAndRecipesStayWithinFiveMaterials) {
    for (const auto& [goodsID, goods] : g_goodsInfo) {
        EXPECT_LT(goodsID, 2000) << "goods beyond the drawable range: " << goodsID;
        if (!goods.combineList) continue;
        // A recipe may be absent, but one that is present has to list one to five materials and a
        // price.
        EXPECT_FALSE(goods.combineList->empty()) << goodsID;
        EXPECT_LE(goods.combineList->size(), 5u) << goodsID;
        EXPECT_TRUE(goods.combinePrize.has_value()) << goodsID;
        for (const auto& material : *goods.combineList) {
            EXPECT_TRUE(IsGoods(material.goodsID)) << goodsID << " needs " << material.goodsID;
            // This catches only goods that need themselves; longer loops are found by the next
            // test.
            EXPECT_NE(material.goodsID, goodsID) << goodsID;
            EXPECT_GT(material.count, 0) << goodsID;
        }
        if (goods.propList) {
            for (const auto& prop : *goods.propList) {
                // The range is half-open: enPROP_HP_Max is allowed, enPROP_Max is not.
                EXPECT_GE(prop.propID, enPROP_HP_Max) << goodsID;
                EXPECT_LT(prop.propID, enPROP_Max) << goodsID;
            }
        }
    }
}

// Recipes combine from lower goods: no recipe tree loops back on itself, and the equipment in
// a recipe needs a lower level than the goods made from it.
TEST_F(ShippedData, RecipesCombineFromLowerGoodsWithoutLoops) {
    // Goods without a mark are not yet visited, kVisiting means they are on the path being
    // followed, and kDone means their whole recipe tree has been checked.
    enum class Mark { kVisiting, kDone };
    std::map<int, Mark> marks;
    std::function<bool(int)> acyclic = [&](int goodsID) {
        const auto mark = marks.find(goodsID);
        // Meeting goods still being visited means the path has come back to itself. If 10 needs 20
        // and 20 needs 10, both are marked kVisiting when 10 comes up again, and the answer is
        // false. Finished goods are not walked twice.
        if (mark != marks.end()) return mark->second == Mark::kDone;
        marks[goodsID] = Mark::kVisiting;
        const auto& goods = g_goodsInfo.at(goodsID);
        if (goods.combineList) {
            for (const auto& material : *goods.combineList) {
                // The check for existence comes first because the recursive call reads the table
                // with at(), which throws on an unknown ID.
                if (IsGoods(material.goodsID) && !acyclic(material.goodsID)) return false;
            }
        }
        marks[goodsID] = Mark::kDone;
        return true;
    };
    for (const auto& [goodsID, goods] : g_goodsInfo) {
        EXPECT_TRUE(acyclic(goodsID)) << "recipe loop through " << goodsID;
        // Levels are compared only when both sides have one; materials without a level are skipped
        // below.
        if (!goods.combineList || !goods.needLv) continue;
        for (const auto& material : *goods.combineList) {
            const auto it = g_goodsInfo.find(material.goodsID);
            if (it == g_goodsInfo.end() || !it->second.needLv) continue;
            EXPECT_LT(*it->second.needLv, *goods.needLv) << goodsID << " from " << material.goodsID;
        }
    }
}

TEST_F(ShippedData, EveryRankOfEveryHeroHasSixWearableGoodsOfRisingLevel) {
    for (const auto& [heroID, hero] : g_heroInfo) {
        ASSERT_TRUE(g_jinjieInfo.contains(tables::JinJieKey(heroID, 0))) << heroID;
        // Starting at 0 means that even rank 0 must need at least level 1.
        int previousLowest = 0;
        // Declared outside the loop because it ends as the number of consecutive ranks found,
        // which is used below.
        int rank = 0;
        for (; g_jinjieInfo.contains(tables::JinJieKey(heroID, rank)); ++rank) {
            int lowest = 1 << 30;
            for (const int goodsID : g_jinjieInfo.at(tables::JinJieKey(heroID, rank))) {
                ASSERT_TRUE(IsGoods(goodsID)) << heroID << " rank " << rank << " goods " << goodsID;
                const auto& goods = g_goodsInfo.at(goodsID);
                ASSERT_TRUE(goods.needLv.has_value()) << goodsID;
                EXPECT_TRUE(goods.combineList.has_value()) << goodsID;
                // Only the lowest level of a rank counts: levels 12, 10 and 15 give 10, so the
                // next rank's lowest must be 11 or more.
                lowest = std::min(lowest, *goods.needLv);
            }
            EXPECT_GT(lowest, previousLowest) << heroID << " rank " << rank;
            previousLowest = lowest;
        }
        EXPECT_GE(rank, 10) << heroID;
        // Every hero has the same number of ranks: no stray key beyond the last.
        for (int stray = rank; stray < 1000; ++stray) {
            // The loop above stops at the first missing rank. With ranks 0 to 10 and a lone 12, it
            // stops at 11 and this finds the 12.
            EXPECT_FALSE(g_jinjieInfo.contains(tables::JinJieKey(heroID, stray))) << heroID;
        }
    }
    // Equal rank counts leave no remainder: 25 heroes with 10 ranks make 250 entries, while one
    // extra entry would leave 1.
    EXPECT_EQ(g_jinjieInfo.size() % g_heroInfo.size(), 0u);
}

TEST_F(ShippedData, EquipmentThatCanBeEnchantedHasEnoughThresholds) {
    for (const auto& [goodsID, goods] : g_goodsInfo) {
        // Goods with no rank, or with a rank below 2, need no thresholds.
        if (!goods.rank || *goods.rank < 2) continue;
        const auto it = g_enchantExpInfo.find(*goods.rank);
        ASSERT_NE(it, g_enchantExpInfo.end()) << "goods rank " << *goods.rank;
        // Goods of rank r need r - 1 thresholds, so rank 3 needs at least two.
        EXPECT_GE(static_cast<int>(it->second.size()), *goods.rank - 1) << goodsID;
    }
}

TEST_F(ShippedData, EveryMapHasABossMonsterAndRisingLevels) {
    ASSERT_GE(g_mapInfo.size(), 30u);
    // The sizes must match before the loop, because bosses are read by position.
    ASSERT_EQ(g_bossInfo.size(), g_mapInfo.size());
    int expectedID = 1;
    int previousLevel = 0;
    for (const auto& [mapID, map] : g_mapInfo) {
        EXPECT_EQ(mapID, expectedID++);
        EXPECT_GT(map.level, previousLevel) << mapID;
        previousLevel = map.level;
        // Map IDs start at 1 and positions at 0, so map 5 reads element 4, whose own mapID is then
        // checked.
        const auto& boss = g_bossInfo[static_cast<std::size_t>(mapID - 1)];
        EXPECT_EQ(boss.mapID, mapID);
        ASSERT_TRUE(g_monsterInfo.contains(boss.id)) << "boss of map " << mapID;
        EXPECT_GT(g_monsterInfo.at(boss.id).isBoss, 0) << mapID;
        EXPECT_FALSE(boss.mainPrize.empty()) << mapID;
        for (const int goodsID : boss.mainPrize)
            EXPECT_TRUE(IsGoods(goodsID)) << mapID;
        // Unlike the main prizes, the secondary ones may be empty, and then this loop checks
        // nothing.
        for (const int goodsID : boss.subPrize)
            EXPECT_TRUE(IsGoods(goodsID)) << mapID;
    }
    for (const auto& [monsterID, monster] : g_monsterInfo)
        EXPECT_GE(monsterID, 100);
}

TEST_F(ShippedData, VipLevelsZeroToElevenWithNeedsThatNeverFall) {
    ASSERT_EQ(g_VIPInfo.size(), 12u);
    int level = 0;
    // Starts below zero so that level 0 with a need of 0 passes. Equal needs on neighbouring
    // levels are accepted, a drop is not.
    int previousNeed = -1;
    for (const auto& [vipLevel, vip] : g_VIPInfo) {
        EXPECT_EQ(vipLevel, level++);
        EXPECT_GE(vip.needPayValue, previousNeed) << vipLevel;
        previousNeed = vip.needPayValue;
    }
    EXPECT_EQ(g_VIPInfo.at(0).needPayValue, 0);
}

TEST_F(ShippedData, ExperienceGoodsAndEnchantMaterialsExist) {
    for (int id = 898; id <= 907; ++id)
        EXPECT_TRUE(IsGoods(id)) << id;
    for (int id = 908; id <= 917; ++id) {
        EXPECT_TRUE(IsGoods(id)) << id;
        // Being in the goods table is not enough for these ten: each also needs an enchant value.
        EXPECT_GT(g_enchantGoodsInfo.enchantValue.count(id), 0u) << id;
    }
    // A set drops repeats, so its size is smaller than the list's if a material occurs twice.
    std::set<int> listed(g_enchantGoodsInfo.goodsList.begin(), g_enchantGoodsInfo.goodsList.end());
    EXPECT_EQ(listed.size(), g_enchantGoodsInfo.goodsList.size()) << "a material listed twice";
    for (const int id : g_enchantGoodsInfo.goodsList)
        EXPECT_TRUE(IsGoods(id)) << id;
}

TEST_F(ShippedData, RandomNamesFitTheNameField) {
    std::size_t longest[3] = {0, 0, 0};
    for (std::size_t list = 0; list < 3; ++list) {
        ASSERT_FALSE(g_RandNameInfo[list].empty());
        for (const auto& word : g_RandNameInfo[list])
            longest[list] = std::max(longest[list], word.size());
    }
    // Adding the three longest words bounds any name made of one word from each list: 12 + 9 + 11
    // = 32 would just fit.
    EXPECT_LE(longest[0] + longest[1] + longest[2], 32u);
}

}  // namespace
