#pragma once
// The game scene with the tables of experience goods and enchanting: hero 1 (rank 1) wears, in
// slot 1, goods 1101 of goods rank 3 (thresholds 100, 200, 300; two properties) and, in slot 2,
// goods 1102 of goods rank 1 (no thresholds); slot 3 holds 1103 but is not worn. Experience
// goods 898 to 907; enchant materials 908 (10 experience), 909 (20), 920 and 921 (5 each, listed
// after 908 to 917), and 930 (not a material). Hero 2 exists too. Touches can be held on the
// manual clock.

#include <string>
#include <vector>

#include "client/GameScene/FlowTextView.h"
#include "engine/text/Label.h"
#include "tests/client/GameSceneFixture.h"

class EnchantFixture : public GameSceneFixture {
protected:
    void FillTables() override {
        for (int id = 1; id <= 2; ++id) {
            tables::HeroInfo hero;
            hero.name = id == 1 ? "阿尔法" : "贝塔";
            hero.resID = id;
            hero.heroType = id;
            g_heroInfo[id] = hero;
            g_jinjieInfo[tables::JinJieKey(id, 1)] = {1101, 1102, 1103, 1104, 1105, 1106};
        }
        AddGoods(1101, "烈焰之剑", 250);
        g_goodsInfo[1101].propList = std::vector<tables::PropBonus>{{2, 100, 15}, {6, 20, 4}};
        for (int goodsID = 1102; goodsID <= 1106; ++goodsID)
            AddGoods(goodsID, "装备" + std::to_string(goodsID), 50);
        g_enchantExpInfo[3] = {100, 200, 300};
        for (int goodsID = 898; goodsID <= 907; ++goodsID)
            AddGoods(goodsID, "经验丹" + std::to_string(goodsID), std::nullopt);
        g_enchantGoodsInfo.goodsList = {908, 909, 910, 911, 912, 913, 914, 915, 916, 917, 920, 921};
        g_enchantGoodsInfo.enchantValue = {{908, 10}, {909, 20}, {920, 5}, {921, 5}};
        for (int goodsID : {908, 909, 920, 921, 930})
            AddGoods(goodsID, "材料" + std::to_string(goodsID), std::nullopt);
    }

    static void AddGoods(int goodsID, const std::string& name, std::optional<int> needLv) {
        tables::GoodsInfo goods;
        goods.name = name;
        goods.resID1 = 1;
        goods.resID2 = 7;
        goods.resScale = 80;
        goods.needLv = needLv;
        if (needLv) goods.rank = *needLv / 100 + 1;
        g_goodsInfo[goodsID] = goods;
    }

    // Hero 1 at level 12 with 40 of 500 experience, 4 stars, rank 1, slots 1 and 2 worn, slot 1
    // holding equipExp1 enchant experience; hero 2 at level 3, nothing worn.
    void ReceiveHeroes(int equipExp1 = 0) {
        std::vector<protocol::Value> values{std::int64_t{2}};
        const auto hero = [&values](std::vector<std::int64_t> head, int exp1) {
            for (std::int64_t v : head)
                values.emplace_back(v);
            values.emplace_back(std::int64_t{exp1});
            for (int i = 0; i < 5 + 3 + 11; ++i)
                values.emplace_back(std::int64_t{0});
            values.emplace_back(std::int64_t{900});
        };
        hero({1, 12, 40, 500, 4, 1, 0b11}, equipExp1);
        hero({2, 3, 0, 100, 1, 1, 0}, 0);
        Receive("MSG_SC_HEROINFO", values);
    }

    void ReceiveGoods(int goodsID, int count) {
        Receive("MSG_SC_ACTORGOODS", Ints({goodsID, count}));
    }

    // A touch pressed at the middle of node, held on the manual clock, then released there or
    // (cancel) moved off the node first.
    void Hold(const engine::Node& node, double seconds, bool cancel = false) {
        const engine::Size size = node.contentSize();
        const engine::Vec2 centre = node.convertToWorldSpace({size.width / 2, size.height / 2});
        auto& touches = director().touchDispatcher();
        touches.touchBegan(1, centre);
        Advance(seconds);
        if (cancel) {
            const engine::Vec2 away = centre + engine::Vec2{0.0f, -2.0f * size.height};
            touches.touchMoved(1, away);
            touches.touchEnded(1, away);
        } else {
            touches.touchEnded(1, centre);
        }
    }

    // The counts of the requests of this name sent since the last call (field `countField`).
    std::vector<std::int64_t> SentCounts(std::string_view name, std::size_t countField) {
        std::vector<std::int64_t> counts;
        for (const auto& message : server.TakeSentMessages())
            if (message.name == name)
                counts.push_back(std::get<std::int64_t>(message.values[countField]));
        return counts;
    }

    // The texts of the floating messages shown now, oldest first.
    static std::vector<std::string> FlowTexts() {
        std::vector<std::string> texts;
        if (!gameFlowText) return texts;
        for (const auto& item : gameFlowText->liveItems())
            CollectLabels(*item, texts);
        return texts;
    }

private:
    static void CollectLabels(const engine::Node& node, std::vector<std::string>& texts) {
        if (const auto* label = dynamic_cast<const engine::Label*>(&node))
            texts.push_back(label->string());
        for (const auto& child : node.children())
            CollectLabels(*child, texts);
    }
};
