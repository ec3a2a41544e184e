#pragma once
// The game scene as the login leaves it (CreateGameScene, on stage, the main screen shown), a
// loopback server already connected and a VIP table where level v needs 100 x v paid. The test
// plays the server, taps widgets through the touch dispatcher and drives the manual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainUILayer.h"
#include "client/VisibleRect.h"
#include "client/maindef.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/ReConnecting.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "protocol/Codec.h"
#include "tests/client/GameSceneFixture.h"
#include "tests/client/TouchSupport.h"

class MainUIFixture : public GameSceneFixture {
protected:
    void FillTables() override {
        for (int level = 0; level <= 11; ++level)
            g_VIPInfo[level].needPayValue = 100 * level;
    }

    // The account record message with every field.
    struct ActorInfo {
        int actorID = 4711;
        std::string name = "Moon";
        int headID = 7;
        int level = 33;
        int money = 123456;
        int diamond = 789;
        int exp = 55;
        int nextExp = 900;
        int honor = 321;
        int medal = 654;
        int payValue = 250;

        std::vector<protocol::Value> Values() const {
            return {std::int64_t{actorID}, name,
                    std::int64_t{headID},  std::int64_t{level},
                    std::int64_t{money},   std::int64_t{diamond},
                    std::int64_t{exp},     std::int64_t{nextExp},
                    std::int64_t{honor},   std::int64_t{medal},
                    std::int64_t{payValue}};
        }
    };
    void ReceiveActorInfo(const ActorInfo& info) { Receive("MSG_SC_ACTORINFO", info.Values()); }

    static std::shared_ptr<engine::Node> MainUI() {
        return gameScene ? gameScene->getChildByTag(GAMELAYER_MAINUI) : nullptr;
    }
    static std::shared_ptr<engine::Node> TopBarChild(int tag) {
        const auto screen = MainUI();
        const auto topBar = screen ? screen->getChildByTag(MAINUI_TAG_TOPBAR) : nullptr;
        return topBar ? topBar->getChildByTag(tag) : nullptr;
    }
    static std::shared_ptr<engine::Node> CenterButton(int tag) {
        const auto screen = MainUI();
        const auto center = screen ? screen->getChildByTag(MAINUI_TAG_CENTER) : nullptr;
        return center ? center->getChildByTag(tag) : nullptr;
    }

    // The big information boxes shown in the game scene, oldest first.
    static std::vector<std::shared_ptr<engine::Node>> InfoBoxes() { return Popups("InfoBoxBig"); }
};
