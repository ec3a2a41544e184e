#pragma once
// The game scene as the login leaves it (every screen built, the idle battle screen among them),
// a loopback server already connected and small data tables: heroes 1 to 6, monsters 100 and
// 101, two skills, two goods, ten maps with their bosses and a VIP table. The test plays the
// server, taps widgets through the touch dispatcher and drives the manual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "bridge/RichText.h"
#include "client/GameScene/BattleView.h"
#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/MainUILayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/InfoBoxSmall.h"
#include "client/popup/ReConnecting.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "protocol/Codec.h"
#include "tests/client/GameSceneFixture.h"

class BattleFixture : public GameSceneFixture {
protected:
    void FillTables() override {
        for (int id = 1; id <= 6; ++id) {
            auto& hero = g_heroInfo[id];
            hero.name = "hero" + std::to_string(id);
            hero.resID = 10 + id;
            hero.effectID = (id - 1) % 5 + 1;
        }
        g_monsterInfo[100] = {"slime", 30, 1, 0};
        g_monsterInfo[101] = {"dragon", 0, 9, 1};
        g_skillInfo[5].name = "Fireball";
        g_goodsInfo[7].name = "Sword";
        for (int id = 1; id <= 10; ++id) {
            auto& map = g_mapInfo[id];
            map.name = "map" + std::to_string(id);
            map.resID = id;
            map.level = 10 * id;
            map.exp = 100 * id;
            map.money = 50 * id;
            g_bossInfo.push_back({100 + id % 2, {}, {}, id, 10 * id});
        }
        for (int level = 0; level <= 11; ++level) {
            g_VIPInfo[level].needPayValue = 100 * level;
            g_VIPInfo[level].buyFastBattleNum = 2 + level;
        }
    }

    // A battle start of the given type: ten IDs, maximum and current hit points, powers, round.
    struct BattleStart {
        std::array<int, 10> ids{};
        std::array<int, 10> maxHP{};
        std::array<int, 10> curHP{};
        std::array<int, 10> power{};
        int round = 1;
    };
    void ReceiveBattleStart(const BattleStart& start, int type = 0) {
        std::vector<protocol::Value> values{std::int64_t{type}};
        for (const auto* list : {&start.ids, &start.maxHP, &start.curHP, &start.power})
            for (int v : *list)
                values.emplace_back(std::int64_t{v});
        values.emplace_back(std::int64_t{start.round});
        Receive("MSG_SC_BATTLEINIT", values);
    }
    // Heroes 1 and 2 at positions 0 and 2, monsters 100 and 101 at 1 and 3, all at full health.
    static BattleStart FourFighters() {
        BattleStart start;
        start.ids = {1, 100, 2, 101, 0, 0, 0, 0, 0, 0};
        for (int pos = 0; pos < 4; ++pos) {
            start.maxHP[static_cast<std::size_t>(pos)] = 1000;
            start.curHP[static_cast<std::size_t>(pos)] = 1000;
        }
        return start;
    }
    void ReceiveHp(int target, int change, int hp, int crit, int miss, int source, int type = 0) {
        Receive("MSG_SC_BATTLEHP", Ints({type, target, change, hp, crit, miss, source}));
    }

    static std::shared_ptr<engine::Node> IdleScreen() {
        return gameScene ? gameScene->getChildByTag(GAMELAYER_IDLEBATTLE) : nullptr;
    }
    static std::shared_ptr<engine::Node> BattleLayer() { return GetIdleBattleLayer(); }
    static std::shared_ptr<engine::Node> Element(int kind, int pos) {
        return BattleLayer()->getChildByTag(BattleViewTag(kind, pos));
    }
    // The battle layer's children of a name.
    static std::vector<std::shared_ptr<engine::Node>> Named(const std::string& name) {
        std::vector<std::shared_ptr<engine::Node>> found;
        for (const auto& child : BattleLayer()->children())
            if (child->name() == name) found.push_back(child);
        return found;
    }

    std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        for (const auto& message : server.TakeSentMessages())
            names.push_back(message.name);
        return names;
    }

    // The lines of the last big information box: each line's runs (text and colour).
    using Line = std::vector<std::pair<std::string, engine::Color3B>>;
    static std::vector<Line> LastBoxLines() {
        const auto boxes = Popups("InfoBoxBig");
        if (boxes.empty()) return {};
        const auto text =
            GetInfoBoxBigRichText(std::dynamic_pointer_cast<engine::Layer>(boxes.back()));
        std::vector<Line> lines(1);
        for (const RichTextElement& element : text->elements()) {
            if (std::holds_alternative<RichTextLineBreak>(element)) {
                lines.emplace_back();
                continue;
            }
            const auto& run = std::get<RichTextRun>(element);
            // Only a blank spacer line is written smaller.
            EXPECT_EQ(run.fontSize, run.text == " " ? 16 : 24) << run.text;
            lines.back().emplace_back(run.text, run.color);
        }
        if (lines.back().empty()) lines.pop_back();
        return lines;
    }
    static std::string Joined(const Line& line) {
        std::string text;
        for (const auto& [run, colour] : line)
            text += run;
        return text;
    }
    static constexpr engine::Color3B kGreen{50, 255, 50};
    static constexpr engine::Color3B kWhite{255, 255, 255};

    bool Logged(std::string_view text) const { return log.contains(text); }
};
