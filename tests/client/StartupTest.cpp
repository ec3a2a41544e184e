// Start-up and the life-cycle calls: the login scene, MainInit, the move to the game scene, the
// back key, background and foreground, and the end of the game.

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bridge/AppLifecycle.h"
#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "bridge/TarvoSdk.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainUILayer.h"
#include "client/VisibleRect.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/InfoBoxBig.h"
#include "client/scripts.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/KeypadDispatcher.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Display.h"
#include "engine/render/Sprite.h"
#include "tests/client/TouchSupport.h"

namespace {

// Taps the confirmation of the store's quit sheet shown on scene.
void ConfirmStoreQuit(const engine::Node& scene) {
    auto sheet = scene.getChildByName("TarvoSheet");
    ASSERT_TRUE(sheet) << "the store asks before it quits";
    TapCentre(*sheet->getChildByName("panel")->getChildByName("option1"));
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        // The login screens read and write the writable directory: a fresh one per test.
        writable = std::filesystem::path(::testing::TempDir()) /
                   ("moonstar-startup-" + std::to_string(getpid()));
        std::filesystem::create_directories(writable);
        engine::FileUtils::instance().setWritablePath(writable);
        engine::Director::instance().reset();
        engine::NotificationCenter::instance().reset();
        ResetTarvoSdk();
        InitGameUnits();
        InitMainUnit();
    }
    void TearDown() override {
        SetLuaEndHook(nullptr);
        ResetTarvoSdk();
        engine::Director::instance().reset();
        engine::NotificationCenter::instance().reset();
        InitGameUnits();
        InitMainUnit();
        engine::FileUtils::instance().reset();
        std::filesystem::remove_all(writable);
        engine::SetLogToStderr(true);
    }
    static engine::Director& director() { return engine::Director::instance(); }

    std::filesystem::path writable;
};

TEST_F(StartupTest, LoginSceneShowsBackgroundAndLogoAndItsBackKeyAsksToQuit) {
    const auto scene = CreateLoginScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene, loginScene);
    const auto base = scene->getChildByName("LoginBaseLayer");
    ASSERT_TRUE(base);
    const auto back = base->getChildByName<engine::Sprite>("LoginBack");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->position(), VisibleRect::leftBottom());
    EXPECT_TRUE(back->hasImage());
    const auto logo = base->getChildByName<engine::Sprite>("logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->position(), (VisibleRect::top() - engine::Vec2{0, 35}));
    EXPECT_EQ(logo->anchorPoint(), (engine::Vec2{0.5f, 1.0f}));

    int quits = 0;
    SetTarvoQuitHandler([&] { ++quits; });
    director().runWithScene(scene);
    EXPECT_TRUE(director().keypadDispatcher().dispatch(engine::KeypadKey::Back));
    ConfirmStoreQuit(*scene);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(director().keypadDispatcher().dispatch(engine::KeypadKey::Menu));
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(scene->getChildByName("TarvoSheet"));
}

// The colour of the drawn frame at a design point (y up).
SDL_Color PixelAt(engine::Display& display, engine::Vec2 design) {
    // The frame read back is the caller's to free.
    const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> frame(
        display.renderer().readPixels(), SDL_FreeSurface);
    const engine::Vec2 pixel = display.renderer().designToWindow(design);
    const auto* row =
        static_cast<const std::uint8_t*>(frame->pixels) + static_cast<int>(pixel.y) * frame->pitch;
    const std::uint8_t* p = row + static_cast<int>(pixel.x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(StartupTest, LoginSceneIsDrawnHeadlessOnItsFirstFrame) {
    auto display = engine::Display::create({engine::BackendKind::Offscreen, 640, 1136, "test"});
    ASSERT_TRUE(display);
    display->setClearColor({255, 0, 255, 255});
    director().runWithScene(CreateLoginScene());
    director().step(0.0);
    ASSERT_GT(director().frameCount(), 0u);
    // Background and logo cover the clear colour.
    for (const engine::Vec2 point :
         {VisibleRect::center(), VisibleRect::leftBottom() + engine::Vec2{2, 2},
          VisibleRect::top() - engine::Vec2{0, 80}}) {
        const SDL_Color c = PixelAt(*display, point);
        EXPECT_FALSE(c.r == 255 && c.g == 0 && c.b == 255) << point.x << "," << point.y;
    }
    director().reset();
}

TEST_F(StartupTest, BackgroundAndForegroundLeaveTheLoginUntouched) {
    director().runWithScene(CreateLoginScene());
    engine::LogCapture log;
    OnAppEnterBackground();
    OnAppEnterForeground();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(gameScene);
    EXPECT_EQ(director().runningScene(), loginScene.get());
}

TEST_F(StartupTest, MainInitPutsEveryUnitBackAndLoadsTheTables) {
    // State left over from an earlier login.
    g_actorData.strName = "old";
    g_mainInited = false;
    int oldAction = 0;
    const auto staleBox = CreateConfirmBoxLayer([&] { ++oldAction; }, "stale");
    director().runWithScene(CreateLoginScene());
    loginScene->addChild(staleBox, 100);

    MainInit();
    EXPECT_TRUE(g_mainInited);
    EXPECT_EQ(g_actorData.strName, "");
    // The table of heroes comes from the shipped data files.
    EXPECT_FALSE(g_heroInfo.empty());
    // The confirmation unit no longer knows the old box.
    EXPECT_NE(CreateConfirmBoxLayer([] {}, "fresh"), staleBox);
}

TEST_F(StartupTest, LoginSuccessReplacesTheLoginSceneByTheGameSceneForGood) {
    director().runWithScene(CreateLoginScene());
    OnLoginSuccess();
    ASSERT_TRUE(gameScene);
    EXPECT_EQ(director().runningScene(), gameScene.get());
    EXPECT_TRUE(IsMainMutexLayersBuilt());
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));

    // The bottom menu was built on entering the stage: six buttons 106 units apart.
    for (int i = 1; i <= 6; ++i) {
        const auto button = gameMenuLayer->getChildByTag(i);
        ASSERT_TRUE(button) << i;
        EXPECT_EQ(button->position(), (engine::Vec2{4.0f + 106.0f * (i - 1), 23.0f}));
    }
    ASSERT_TRUE(gameMenuLayer->getChildByName("DownBase"));

    // The game scene's back key asks to quit too.
    int quits = 0;
    SetTarvoQuitHandler([&] { ++quits; });
    director().keypadDispatcher().dispatch(engine::KeypadKey::Back);
    EXPECT_EQ(quits, 0);  // the store asks first
    ConfirmStoreQuit(*gameScene);
    EXPECT_EQ(quits, 1);
}

TEST_F(StartupTest, BottomMenuButtonsSwitchScreensAndTheShownOneDoesNothing) {
    director().runWithScene(CreateLoginScene());
    OnLoginSuccess();
    // The hero roster stands in as a plain layer.
    auto roster = engine::Layer::create();
    roster->setVisible(false);
    gameScene->addChild(roster, GAMESCENE_DEPTH_SCREEN, GAMELAYER_HERO);
    std::vector<std::string> posted;
    for (const char* name : {"OpenLayer1", "CloseLayer1", "OpenLayer3", "CloseLayer3"}) {
        engine::NotificationCenter::instance().addObserver(
            roster.get(), name, [&posted, name](const std::any&) { posted.push_back(name); });
    }
    auto tap = [](int tag) { TapCentre(*gameMenuLayer->getChildByTag(tag)); };
    ASSERT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MAINUI);
    tap(1);
    EXPECT_TRUE(posted.empty());
    tap(3);
    EXPECT_EQ(posted, (std::vector<std::string>{"CloseLayer1", "OpenLayer3"}));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_HERO);
}

TEST_F(StartupTest, BackgroundInTheGameClosesTheLinkAndRunsThePumpOnce) {
    NetLoopback server;
    director().runWithScene(CreateLoginScene());
    NetConnect("127.0.0.1", 9100);
    ASSERT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
    OnLoginSuccess();
    g_isFightingBoss = true;

    engine::LogCapture log;
    OnAppEnterBackground();
    EXPECT_TRUE(log.contains("OnAppEnterBackground"));
    EXPECT_LT(GetNetStatus(), 0);
    // The pump saw the closed link at once: battle flags cleared, pump stopped.
    EXPECT_TRUE(log.contains("link break"));
    EXPECT_FALSE(g_isFightingBoss);
    EXPECT_FALSE(IsGameLoopScheduled(*gameBaseLayer));

    log.clear();
    OnAppEnterForeground();
    EXPECT_TRUE(log.contains("OnAppEnterForeground"));
}

TEST_F(StartupTest, EndOfTheGameTellsTheBridgeAndEndsTheMainLoop) {
    int ends = 0;
    SetLuaEndHook([&] { ++ends; });
    director().runWithScene(CreateLoginScene());
    // The native layer ends the game from its event handling; the loop stops right there.
    int polls = 0;
    director().mainLoop([&] {
        if (++polls == 1) OnEndGameBack();
        return polls < 1000;
    });
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(ends, 1);
}

}  // namespace
