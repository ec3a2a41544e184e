#include "engine/Director.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Layer.h"
#include "engine/Scheduler.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

class DirectorTests : public EngineTest {};

TEST_F(DirectorTests, ReplaceSceneSwitchesAtOnceAndStopsTheOldScenesTimers) {
    auto login = runScene();
    int loginPolls = 0;
    login->schedule(
        "poll", [&](double) { ++loginPolls; }, 0.5);
    director().advance(1.0);
    EXPECT_EQ(loginPolls, 2);

    auto game = Scene::create();
    director().replaceScene(game);
    EXPECT_EQ(director().runningScene(), game.get());
    EXPECT_TRUE(game->isRunning());
    EXPECT_FALSE(login->isRunning());
    director().advance(1.0);
    EXPECT_EQ(loginPolls, 2);
}

TEST_F(DirectorTests, ASceneMayReplaceItselfFromItsOwnTimer) {
    std::weak_ptr<Scene> weakLogin;
    auto game = Scene::create();
    {
        auto login = runScene();
        weakLogin = login;
        Scene* raw = login.get();
        login->schedule(
            "poll",
            [&, raw](double) {
                director().replaceScene(game);
                // Still alive until the frame ends.
                EXPECT_FALSE(raw->isRunning());
            },
            0.5);
    }
    director().advance(0.5);
    EXPECT_TRUE(weakLogin.expired());
    EXPECT_EQ(director().runningScene(), game.get());
}

TEST_F(DirectorTests, AdvanceRunsFixedFramesAndTheExactRemainder) {
    std::vector<double> dts;
    auto scene = runScene();
    scene->scheduleUpdate([&](double dt) { dts.push_back(dt); });
    director().advance(0.25, 0.1);
    ASSERT_EQ(dts.size(), 3u);
    EXPECT_DOUBLE_EQ(dts[0], 0.1);
    EXPECT_DOUBLE_EQ(dts[1], 0.1);
    EXPECT_NEAR(dts[2], 0.05, 1e-12);
    EXPECT_DOUBLE_EQ(director().time(), 0.25);
    EXPECT_EQ(director().frameCount(), 3u);
}

TEST_F(DirectorTests, PauseStopsTimeButKeepsDrawing) {
    auto scene = runScene();
    int draws = 0;
    int polls = 0;
    director().setDrawHook([&](Scene& s) {
        EXPECT_EQ(&s, scene.get());
        ++draws;
    });
    scene->schedule(
        "poll", [&](double) { ++polls; }, 0.5);
    director().advance(0.4);
    director().pause();
    director().advance(3.0);
    EXPECT_EQ(polls, 0);
    EXPECT_DOUBLE_EQ(director().time(), 0.4);
    director().resume();
    director().advance(0.1);
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(static_cast<std::uint64_t>(draws), director().frameCount());
}

TEST_F(DirectorTests, VisibleAreaDefaultsToThePortraitDesignSurface) {
    EXPECT_EQ(director().visibleSize(), (Size{640, 1136}));
    EXPECT_EQ(director().visibleOrigin(), (Vec2{0, 0}));
    director().setVisibleSize({640, 960});
    EXPECT_EQ(Layer::create()->contentSize(), (Size{640, 960}));
}

TEST_F(DirectorTests, MainLoopRunsRealFramesUntilTheEventPumpStops) {
    auto scene = runScene();
    int frames = 0;
    double total = 0.0;
    scene->scheduleUpdate([&](double dt) {
        ++frames;
        total += dt;
    });
    director().setAnimationInterval(0.0);  // no waiting between frames
    int polls = 0;
    director().mainLoop([&] { return ++polls <= 3; });
    EXPECT_EQ(frames, 3);
    EXPECT_GE(total, 0.0);
}
