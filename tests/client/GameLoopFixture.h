#pragma once
// A game scene reduced to what the message pump needs (the base layer that runs GameLoop and the
// menu layer whose existence lets it run), a loopback server already connected, and small hero
// and VIP tables. The test plays the server and drives the manual clock one frame at a time.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/popup/ReConnecting.h"
#include "client/scripts.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "protocol/Codec.h"
#include "protocol/MessageIds.h"
#include "protocol/PacketWriter.h"

class GameLoopFixture : public ::testing::Test {
protected:
    static constexpr int kHeroCount = 25;
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        InitGameUnits();
        FillTables();

        gameScene = engine::Scene::create();
        gameBaseLayer = engine::Layer::create();
        gameMenuLayer = engine::Layer::create();
        gameScene->addChild(gameBaseLayer, GAMESCENE_DEPTH_SCREEN);
        gameScene->addChild(gameMenuLayer, GAMESCENE_DEPTH_MENU);
        engine::Director::instance().runWithScene(gameScene);
        ScheduleGameLoop(*gameBaseLayer);

        NetConnect("127.0.0.1", 9100);
        ASSERT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
        log.clear();
    }

    void TearDown() override {
        engine::Director::instance().reset();
        InitGameUnits();
        engine::SetLogToStderr(true);
    }

    // Heroes 1 to 25; VIP levels 0 to 11 needing 100 x level paid (level 0 needs 0).
    static void FillTables() {
        for (int heroID = 1; heroID <= kHeroCount; ++heroID)
            g_heroInfo[heroID].name = "hero" + std::to_string(heroID);
        for (int level = 0; level <= 11; ++level)
            g_VIPInfo[level].needPayValue = 100 * level;
    }

    void Frame() { engine::Director::instance().step(kFrame); }

    // Queues a message encoded through the catalogue.
    void Send(std::string_view name, const std::vector<protocol::Value>& values) {
        ASSERT_TRUE(server.QueueMessage(name, values)) << name;
    }
    // Queues a hand-built payload (message ID first).
    void SendRaw(const protocol::PacketWriter& payload) { server.QueueFrame(payload.bytes()); }
    // Queues the message and runs one frame.
    void Receive(std::string_view name, const std::vector<protocol::Value>& values) {
        Send(name, values);
        Frame();
    }

    bool Logged(std::string_view text) const { return log.contains(text); }

    NetLoopback server;
    engine::LogCapture log;
};

// One hero entry as the hero list and the catalogue lay it out.
struct HeroEntryValues {
    int heroID = 1;
    int level = 1;
    int exp = 0;
    int nextExp = 100;
    int star = 1;
    int rank = 1;
    int equipBits = 0;
    std::array<int, 6> equipExp{};
    std::array<int, 3> skillLv{};
    std::array<int, 10> prop{};
    int strength = 0;

    void AppendTo(std::vector<protocol::Value>& values) const {
        for (int v : {heroID, level, exp, nextExp, star, rank, equipBits})
            values.emplace_back(std::int64_t{v});
        for (int v : equipExp)
            values.emplace_back(std::int64_t{v});
        for (int v : skillLv)
            values.emplace_back(std::int64_t{v});
        values.emplace_back(std::int64_t{-7});  // attribute 0, unused by the client
        for (int v : prop)
            values.emplace_back(std::int64_t{v});
        values.emplace_back(std::int64_t{strength});
    }
    void WriteTo(protocol::PacketWriter& writer) const {
        std::vector<protocol::Value> values;
        AppendTo(values);
        for (const auto& v : values)
            writer.writeInt32(static_cast<std::int32_t>(std::get<std::int64_t>(v)));
    }
};

inline std::vector<protocol::Value> HeroInfoValues(const std::vector<HeroEntryValues>& heroes) {
    std::vector<protocol::Value> values{std::int64_t{static_cast<std::int64_t>(heroes.size())}};
    for (const auto& hero : heroes)
        hero.AppendTo(values);
    return values;
}

// Values of a distinct, fully filled hero entry for hero heroID.
inline HeroEntryValues SampleHero(int heroID) {
    HeroEntryValues hero;
    hero.heroID = heroID;
    hero.level = 10 + heroID;
    hero.exp = 200 + heroID;
    hero.nextExp = 1000 + heroID;
    hero.star = heroID % 9;
    hero.rank = 1 + heroID % 4;
    hero.equipBits = heroID % 64;
    for (int i = 0; i < 6; ++i)
        hero.equipExp[i] = heroID * 10 + i;
    for (int i = 0; i < 3; ++i)
        hero.skillLv[i] = heroID + i;
    for (int i = 0; i < 10; ++i)
        hero.prop[i] = heroID * 100 + i + 1;
    hero.strength = 5000 + heroID;
    return hero;
}

// Checks that the stored entry holds what the entry sent.
inline void ExpectHeroHolds(const HeroData& stored, const HeroEntryValues& sent) {
    EXPECT_EQ(stored.level, sent.level);
    EXPECT_EQ(stored.exp, sent.exp);
    EXPECT_EQ(stored.nextExp, sent.nextExp);
    EXPECT_EQ(stored.star, sent.star);
    EXPECT_EQ(stored.rank, sent.rank);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(stored.hasEquip[slot], (sent.equipBits >> slot) & 1) << "slot " << slot + 1;
    EXPECT_EQ(stored.equipExp, sent.equipExp);
    EXPECT_EQ(stored.skillLv, sent.skillLv);
    EXPECT_EQ(stored.prop, sent.prop);
    EXPECT_EQ(stored.strength, sent.strength);
}
