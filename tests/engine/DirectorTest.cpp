/*
 * Drives the shared director with simulated time and checks what its frames do: running scene
 * timers, replacing scenes, pausing, drawing on change and looping in real time. The fixture
 * resets the director around each test, so its clock and counters start at zero. Callbacks
 * registered on a scene or as the draw hook count their own calls in the test's locals. step()
 * runs one frame of the given length, while advance() cuts a span into frames.
 */
#include "engine/Director.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/ActionInterval.h"

#include "engine/Layer.h"
#include "engine/Scheduler.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

class DirectorTests : public EngineTest {};

TEST_F(DirectorTests, ReplaceSceneSwitchesAtOnceAndStopsTheOldScenesTimers) {
    auto login = runScene();
    int loginPolls = 0;
    // A 0.5 s timer over 1.0 s must fire exactly twice, the second time in the last frame. The
    // count then has to stay at 2, because the replaced scene's timers no longer run.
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
        // The timer callback holds a plain pointer. Capturing the shared_ptr would let the scene
        // own itself through its own timer, and weakLogin would not expire.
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
    // 0.25 is cut into 0.1, 0.1 and the rest. Subtracting in binary leaves a rounding error in
    // that rest, so the last check uses a tolerance while the clock must still read 0.25.
    director().advance(0.25, 0.1);
    ASSERT_EQ(dts.size(), 3u);
    EXPECT_DOUBLE_EQ(dts[0], 0.1);
    EXPECT_DOUBLE_EQ(dts[1], 0.1);
    EXPECT_NEAR(dts[2], 0.05, 1e-12);
    EXPECT_DOUBLE_EQ(director().time(), 0.25);
    EXPECT_EQ(director().frameCount(), 3u);
}

TEST_F(DirectorTests, PauseStopsTimeAndDrawing) {
    auto scene = runScene();
    int draws = 0;
    int polls = 0;
    director().setDrawHook([&](Scene& s) {
        EXPECT_EQ(&s, scene.get());
        ++draws;
    });
    auto moving = Node::create();
    scene->addChild(moving);
    scene->schedule(
        "poll",
        [&](double) {
            ++polls;
            moving->setPosition(static_cast<float>(polls), 0);
        },
        0.5);
    // 0.4 s stays short of the 0.5 s timer. The 3 s spent paused must not count, so the single 0.1
    // s step after resuming completes the interval and fires it once.
    director().advance(0.4);
    const int drawnBefore = draws;
    director().pause();
    moving->setPosition(50, 50);  // changed in the background: shown once back
    director().advance(3.0);
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(draws, drawnBefore);
    EXPECT_DOUBLE_EQ(director().time(), 0.4);
    director().resume();
    director().step(0.1);
    EXPECT_EQ(polls, 1);
    // The move made during the pause and the one made by the timer share a single frame, so only
    // one draw is added.
    EXPECT_EQ(draws, drawnBefore + 1);
}

// Only frames that follow a change are drawn: a timer, an action or a tree change that moves
// something; a timer that changes nothing draws nothing.
TEST_F(DirectorTests, AFrameIsDrawnOnlyWhenSomethingChanged) {
    auto scene = runScene();
    int draws = 0;
    director().setDrawHook([&](Scene&) { ++draws; });
    auto node = Node::create();
    scene->addChild(node);
    director().step(1.0 / 60);
    EXPECT_EQ(draws, 1);  // the first frame of a new hook

    int ticks = 0;
    scene->schedule(
        "idle", [&](double) { ++ticks; }, 0.1);
    director().advance(1.0);
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(draws, 1);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> changes{
        {"moved", [&] { node->setPosition(3, 4); }},
        {"recoloured",
         [&] {
             node->setColor({10, 20, 30});
         }},
        {"hidden", [&] { node->setVisible(false); }},
        {"child added", [&] { node->addChild(Node::create()); }},
        {"children removed", [&] { node->removeAllChildren(); }},
        {"redraw asked", [&] { director().requestRedraw(); }},
    };
    // Two frames follow each change: the first must draw and the second must not, which shows that
    // the redraw mark is cleared. Order matters, as "children removed" needs the child added just
    // before it.
    for (const Case& c : changes) {
        const int before = draws;
        c.change();
        director().step(1.0 / 60);
        director().step(1.0 / 60);
        EXPECT_EQ(draws, before + 1) << c.what;
    }
    const int before = draws;
    node->setPosition(3, 4);  // the same place: nothing to draw
    director().step(1.0 / 60);
    EXPECT_EQ(draws, before);

    node->runAction(MoveBy::create(0.5, {100, 0}));
    // 0.5 s at the default 60 frames per second is 30 frames, and the node moves in each of them.
    director().advance(0.5);
    EXPECT_EQ(draws, before + 30);  // every frame of the move, then nothing
    director().advance(0.5);
    EXPECT_EQ(draws, before + 30);
    EXPECT_EQ(director().framesDrawn(), static_cast<std::uint64_t>(draws));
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
    // The pump is asked before each frame. It answers true three times and false on the fourth
    // call, so three frames run. Their dt is measured time and may be tiny, hence the loose check
    // on the total.
    director().mainLoop([&] { return ++polls <= 3; });
    EXPECT_EQ(frames, 3);
    EXPECT_GE(total, 0.0);
}
