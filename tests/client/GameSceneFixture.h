#pragma once
// The game scene as the login leaves it: every unit reset, the data tables a fixture fills, a
// loopback server already connected and the game scene running. The test plays the server, taps
// widgets through the touch dispatcher and drives the manual clock. Screen fixtures derive from
// it and add what their screen needs.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/MainUILayer.h"
#include "client/VisibleRect.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/InfoBoxSmall.h"
#include "client/popup/ReConnecting.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "protocol/Codec.h"
#include "tests/client/TouchSupport.h"

// Every unit of the game back to its initial state, as MainInit leaves it.
inline void ResetGameSceneUnits() {
    InitGameUnits();
}

class GameSceneFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        engine::SetLogToStderr(false);
        director().reset();
        engine::NotificationCenter::instance().reset();
        ResetUnits();
        FillTables();
        BeforeGameScene();
        if (HasFatalFailure()) return;
        NetConnect("127.0.0.1", 9100);
        ASSERT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
        director().runWithScene(CreateGameScene());
        log.clear();
    }

    void TearDown() override {
        director().resume();
        director().reset();
        engine::NotificationCenter::instance().reset();
        ResetUnits();
        engine::SetLogToStderr(true);
    }

    // The data tables the screen under test reads; runs after the units are reset.
    virtual void FillTables() {}
    // Runs after the tables are filled, before the game scene is built.
    virtual void BeforeGameScene() {}

    static void ResetUnits() { ResetGameSceneUnits(); }

    static engine::Director& director() { return engine::Director::instance(); }
    void Frame() { director().step(kFrame); }
    void Advance(double seconds) { director().advance(seconds); }

    // Queues a message encoded through the catalogue and runs one frame.
    void Receive(std::string_view name, const std::vector<protocol::Value>& values) {
        ASSERT_TRUE(server.QueueMessage(name, values)) << name;
        Frame();
    }

    static std::vector<protocol::Value> Ints(std::initializer_list<std::int64_t> values) {
        return {values.begin(), values.end()};
    }

    // The full bag message with these goods ID -> count entries.
    void ReceiveBag(const std::map<int, int>& bag) {
        std::vector<protocol::Value> values{static_cast<std::int64_t>(bag.size())};
        for (const auto& [goodsID, count] : bag) {
            values.emplace_back(std::int64_t{goodsID});
            values.emplace_back(std::int64_t{count});
        }
        Receive("MSG_SC_PACKAGEINFO", values);
    }

    // A touch pressed and released at the middle of node.
    static void Tap(const std::shared_ptr<engine::Node>& node) {
        ASSERT_TRUE(node);
        TapCentre(*node);
    }

    // The popups of a name shown in the game scene, oldest first.
    static std::vector<std::shared_ptr<engine::Node>> Popups(std::string_view name) {
        std::vector<std::shared_ptr<engine::Node>> found;
        for (const auto& child : gameScene->children())
            if (child->name() == name) found.push_back(child);
        return found;
    }

    NetLoopback server;
    engine::LogCapture log;
};
