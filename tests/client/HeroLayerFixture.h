/*
 * Fills the static tables a roster test reads, then feeds the scene with messages as a server
 * would and looks the resulting nodes up by tag. Tests describe heroes as HeroEntry rows,
 * ReceiveHeroes turns them into one flat message, and the static helpers read back cells, badges
 * and order. The helpers work on the global scene and tables, so they need a scene that is already
 * built.
 */
#pragma once
// The game scene with a small hero table for the roster and the attention badges: heroes 1 to 4
// (soul goods 1 to 4, hero 1 calls for 10 souls, hero 2 for 30, heroes 3 and 4 for 10), hero 1's
// rank-1 equipment 601 to 606, and two recipe levels under it: 603 takes 2 x 701 and 701 takes
// 3 x 702; 604 takes 2 x 703 and 703 takes 3 x 704.

#include <algorithm>

#include "client/GameScene/AttentionBadges.h"
#include "client/GameScene/HeroLayer.h"
#include "client/functions.h"
#include "engine/Layer.h"
#include "protocol/MessageIds.h"
#include "tests/client/GameSceneFixture.h"

// Tests fill this by position, so the field order matters: {1, 5, 1, 1, 0, 100} is hero 1 at level
// 5 with star 1, rank 1, no equipment bits and strength 100.
struct HeroEntry {
    int heroID = 0;
    int level = 1;
    int star = 1;
    int rank = 1;
    int equipBits = 0;
    int strength = 0;
};

class HeroLayerFixture : public GameSceneFixture {
protected:
    void FillTables() override {
        const std::array<const char*, 4> names{"阿尔法", "贝塔", "伽马", "德尔塔"};
        const std::array<int, 4> baseStars{1, 2, 1, 1};
        for (int id = 1; id <= 4; ++id) {
            tables::HeroInfo hero;
            hero.name = names[static_cast<std::size_t>(id - 1)];
            hero.resID = id;
            hero.heroType = id;
            hero.baseStar = baseStars[static_cast<std::size_t>(id - 1)];
            hero.goodsID = id;
            g_heroInfo[id] = hero;
            tables::GoodsInfo soul;
            soul.name = std::string(names[static_cast<std::size_t>(id - 1)]) + "之魂";
            soul.sourceDesc = "掉落于地图" + std::to_string(id);
            soul.resID1 = 1;
            g_goodsInfo[id] = soul;
            // All four heroes share the same six rank-1 goods; only the key differs.
            g_jinjieInfo[tables::JinJieKey(id, 1)] = {601, 602, 603, 604, 605, 606};
        }
        for (int goodsID = 601; goodsID <= 606; ++goodsID) {
            tables::GoodsInfo equip;
            equip.name = "装备" + std::to_string(goodsID);
            equip.resID1 = 1;
            // 601 alone asks for level 20, so a hero below that can hold it and still not meet its
            // level.
            equip.needLv = goodsID == 601 ? 20 : 1;
            g_goodsInfo[goodsID] = equip;
        }
        // Counts multiply down the levels: one 603 needs 2 x 701, which is 2 x 3 = 6 of 702.
        g_goodsInfo[603].combineList = std::vector<tables::GoodsCount>{{701, 2}};
        g_goodsInfo[604].combineList = std::vector<tables::GoodsCount>{{703, 2}};
        g_goodsInfo[701].combineList = std::vector<tables::GoodsCount>{{702, 3}};
        g_goodsInfo[703].combineList = std::vector<tables::GoodsCount>{{704, 3}};
        for (int goodsID : {702, 704})
            g_goodsInfo[goodsID] = tables::GoodsInfo{};
    }

    void ReceiveHeroes(const std::vector<HeroEntry>& heroes) {
        // The hero count leads, then 28 values follow for each hero: 7 here, 20 zeros and the
        // strength. Two heroes make 1 + 2 x 28 = 57 values, and a missing one would shift all that
        // follow.
        std::vector<protocol::Value> values{static_cast<std::int64_t>(heroes.size())};
        for (const HeroEntry& h : heroes) {
            for (int v : {h.heroID, h.level, 0, 100, h.star, h.rank, h.equipBits})
                values.emplace_back(std::int64_t{v});
            for (int i = 0; i < 6 + 3 + 11; ++i)
                values.emplace_back(std::int64_t{0});
            values.emplace_back(std::int64_t{h.strength});
        }
        Receive("MSG_SC_HEROINFO", values);
    }

    void ReceiveGoods(int goodsID, int count) {
        Receive("MSG_SC_ACTORGOODS", Ints({goodsID, count}));
    }

    static std::shared_ptr<engine::Node> HeroScreen() {
        return gameScene->getChildByTag(GAMELAYER_HERO);
    }
    static engine::Node* Cell(int heroID) { return GetHeroLayerCell(heroID); }
    // A null node counts as having no badge, so a false result does not prove that the node
    // exists.
    static bool HasBadge(const engine::Node* node, int key) {
        return node && node->getChildByTag(REDSIGN_BASETAG + key) != nullptr;
    }
    static engine::Node* MenuButton(int screenID) {
        return gameMenuLayer->getChildByTag(screenID).get();
    }
    // A part that is absent reads the same as a hidden one, but the cell itself must exist.
    static bool Shows(int heroID, int tag) {
        const auto part = Cell(heroID)->getChildByTag(tag);
        return part && part->isVisible();
    }
    // Top-left corners of the cells, row by row: the order the player sees them in.
    static std::vector<int> ShownOrder() {
        std::vector<int> ids;
        for (const auto& entry : g_heroInfo)
            ids.push_back(entry.first);
        // A larger y is higher on the screen and comes first, then the smaller x. The y values are
        // compared exactly, so cells of one row must share the same y.
        std::stable_sort(ids.begin(), ids.end(), [](int a, int b) {
            const engine::Vec2 pa = Cell(a)->position();
            const engine::Vec2 pb = Cell(b)->position();
            return pa.y != pb.y ? pa.y > pb.y : pa.x < pb.x;
        });
        return ids;
    }
};
