// The game scene: what CreateGameScene builds, and the rules of switching exclusive screens.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainUILayer.h"
#include "client/VisibleRect.h"
#include "client/main.h"
#include "client/maindef.h"
#include "engine/Director.h"
#include "engine/KeypadDispatcher.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/render/Sprite.h"

namespace {

// The director, the notification centre and the game's units are shared by the whole process. They
// are reset on both sides of a test, so it neither finds a scene or observer from an earlier test
// nor leaves one behind. Log output to stderr is off only while a test runs.
class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        engine::NotificationCenter::instance().reset();
        InitGameUnits();
    }
    void TearDown() override {
        engine::Director::instance().reset();
        engine::NotificationCenter::instance().reset();
        InitGameUnits();
        engine::SetLogToStderr(true);
    }
};

// Observers are in place before the first call, so they catch what is posted during the build. The
// rest stops the pump twice and shows two ways to start it again: CreateGameScene and
// RestartGameLoop.
TEST_F(GameSceneTest, FirstCallBuildsTheSceneAndLaterCallsOnlyRestartThePump) {
    engine::LogCapture log;
    std::vector<std::string> posted;
    // The two Close names are watched to prove that they are not posted: on the first switch there
    // is no old screen to close.
    for (const char* name : {"OpenLayer1", "CloseLayer1", "CloseLayer0"}) {
        // name is captured by value because the loop variable is gone after each pass; posted is
        // captured by reference and must outlive the observer.
        engine::NotificationCenter::instance().addObserver(
            this, name, [&posted, name](const std::any&) { posted.push_back(name); });
    }
    auto scene = CreateGameScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene, gameScene);
    EXPECT_TRUE(log.contains("CreateGameScene"));
    // The main screen is built and shown first: only its open notification is posted.
    const auto mainScreen = scene->getChildByTag(GAMELAYER_MAINUI);
    ASSERT_TRUE(mainScreen);
    // A later call of CreateMainUILayer returns the screen that is already in the scene instead of
    // a second one.
    EXPECT_EQ(mainScreen, CreateMainUILayer());
    EXPECT_TRUE(mainScreen->isVisible());
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MAINUI);
    EXPECT_EQ(posted, (std::vector<std::string>{"OpenLayer1"}));
    // The observers refer to the local vector, so they are taken off before it goes out of scope.
    engine::NotificationCenter::instance().removeAllObservers(this);

    ASSERT_TRUE(gameBaseLayer && gameMenuLayer && gameFlowText);
    EXPECT_EQ(gameBaseLayer->parent(), scene.get());
    EXPECT_EQ(gameBaseLayer->localZOrder(), GAMESCENE_DEPTH_SCREEN);
    EXPECT_EQ(gameMenuLayer->localZOrder(), GAMESCENE_DEPTH_MENU);
    const auto flowNode = scene->getChildByName("FlowText");
    ASSERT_TRUE(flowNode);
    EXPECT_EQ(flowNode->localZOrder(), GAMESCENE_DEPTH_FLOWTEXT);
    const engine::Size visible = VisibleRect::getSize();
    EXPECT_EQ(gameFlowText->basePos(), (engine::Vec2{visible.width / 2, visible.height / 4}));
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));

    // A link break stops the pump; a later call schedules it again and returns the same scene.
    UnscheduleGameLoop(*gameBaseLayer);
    // Without this the line logged by the first call would still be found, and the check that the
    // second call builds nothing would fail.
    log.clear();
    EXPECT_EQ(CreateGameScene(), scene);
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));
    EXPECT_FALSE(log.contains("CreateGameScene"));

    UnscheduleGameLoop(*gameBaseLayer);
    RestartGameLoop();
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));
}

// SetUp leaves no scene, so the call has to cope with null pointers and must not build a scene on
// its own.
TEST_F(GameSceneTest, RestartWithoutSceneDoesNothing) {
    RestartGameLoop();
    EXPECT_FALSE(gameScene);
    EXPECT_FALSE(gameBaseLayer);
}

TEST_F(GameSceneTest, BaseLayerHoldsTheBackgroundBandAndFourCornerAnimations) {
    CreateGameScene();
    const float height = VisibleRect::getSize().height;
    const auto back = gameBaseLayer->getChildByName("GameBack");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->position(), (engine::Vec2{0, BOTTOMMENU_HEIGHT}));
    // The picture is stretched to fill what is left between the menu and the top 110 units. A band
    // of 480 units, for example, would give a scale of 0.5.
    EXPECT_FLOAT_EQ(back->scaleY(), (height - BOTTOMMENU_HEIGHT - 110) / 960);

    struct Expected {
        const char* name;
        engine::Vec2 position;
        bool flipX;
        bool flipY;
    };
    // The left top animation is the unflipped one and the others mirror it: the right corners flip
    // in x, the bottom corners in y, and the right bottom corner in both.
    const Expected corners[] = {
        {"FlashLeftBottom", {0, BOTTOMMENU_HEIGHT}, false, true},
        {"FlashRightBottom", {640, BOTTOMMENU_HEIGHT}, true, true},
        {"FlashLeftTop", {0, height - 160}, false, false},
        {"FlashRightTop", {640, height - 160}, true, false},
    };
    for (const Expected& corner : corners) {
        SCOPED_TRACE(corner.name);
        const auto flash = gameBaseLayer->getChildByName(corner.name);
        ASSERT_TRUE(flash);
        EXPECT_EQ(flash->position(), corner.position);
        EXPECT_EQ(flash->isFlippedX(), corner.flipX);
        EXPECT_EQ(flash->isFlippedY(), corner.flipY);
    }

    // The corner animation loops through its five frames, 0.2 s each.
    engine::Director::instance().runWithScene(gameScene);
    const auto flash = gameBaseLayer->getChildByName("FlashLeftTop");
    // After 0.5 s two frames of 0.2 s are over and the third is showing. Another 0.6 s makes 1.1
    // s; one round takes 5 x 0.2 = 1.0 s, so the animation is 0.1 s into its second round, back at
    // frame 1.
    engine::Director::instance().advance(0.5);
    EXPECT_EQ(flash->displayFrameName(), "mainFlash/3.png");
    engine::Director::instance().advance(0.6);
    EXPECT_EQ(flash->displayFrameName(), "mainFlash/1.png");
}

// CreateGameScene alone does not build the exclusive screens; that happens when the scene goes on
// stage. A true result from dispatch means that a handler took the key.
TEST_F(GameSceneTest, StageHandlerRunsOnceAndBackKeyIsTakenByTheBaseLayer) {
    CreateGameScene();
    EXPECT_FALSE(IsMainMutexLayersBuilt());
    engine::Director::instance().runWithScene(gameScene);
    EXPECT_TRUE(IsMainMutexLayersBuilt());
    EXPECT_TRUE(engine::Director::instance().keypadDispatcher().dispatch(engine::KeypadKey::Back));
    EXPECT_TRUE(engine::Director::instance().keypadDispatcher().dispatch(engine::KeypadKey::Menu));

    // Leaving the stage and coming back builds nothing again.
    const std::size_t children = gameScene->childCount();
    engine::Director::instance().replaceScene(engine::Scene::create());
    engine::Director::instance().step(0.016);
    engine::Director::instance().replaceScene(gameScene);
    EXPECT_EQ(gameScene->childCount(), children);
}

// The real main screen (ID 1) and two screens that stand in as plain layers (IDs 2 and 3); the
// test watches the notifications of all three.
class ScreenSwitchTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // The observers are added before CreateGameScene runs, so the switch made during the build
        // is recorded as well.
        for (int id : {GAMELAYER_MAINUI, GAMELAYER_IDLEBATTLE, GAMELAYER_HERO}) {
            for (const char* kind : {"OpenLayer", "CloseLayer"}) {
                const std::string name = kind + std::to_string(id);
                engine::NotificationCenter::instance().addObserver(
                    this, name, [this, name](const std::any& object) {
                        // The cast names the exact type held in the any: a pointer posted as a
                        // derived type would throw here, so the sender has to post an
                        // engine::Node*.
                        const auto* node = std::any_cast<engine::Node*>(object);
                        // The visibility is read at the moment of the notification. Reading it
                        // after the switch could not show whether the change came before or after
                        // the post.
                        posted.push_back({name, node, node->isVisible()});
                    });
            }
        }
        CreateGameScene();
        // Gives the order used by the tests: screens[0], [1] and [2] are the screens with IDs 1, 2
        // and 3.
        screens.push_back(gameScene->getChildByTag(GAMELAYER_MAINUI));
        for (int id : {GAMELAYER_IDLEBATTLE, GAMELAYER_HERO}) {
            auto screen = engine::Layer::create();
            screen->setVisible(false);
            screen->setTouchEnabled(false);
            // The ID is given as the tag, the same key by which the main screen was looked up
            // above.
            gameScene->addChild(screen, GAMESCENE_DEPTH_SCREEN, id);
            screens.push_back(screen);
        }
    }
    void TearDown() override {
        engine::NotificationCenter::instance().removeAllObservers(this);
        GameSceneTest::TearDown();
    }

    struct Posted {
        std::string name;
        const engine::Node* object;
        bool objectVisible;
        // The defaulted comparison covers name, object and flag, so whole lists can be compared at
        // once, order included. Objects are compared by address.
        bool operator==(const Posted&) const = default;
    };
    // Shared ownership keeps the layers alive for the whole test, so the plain pointers in posted
    // keep pointing at live nodes.
    std::vector<std::shared_ptr<engine::Node>> screens;
    std::vector<Posted> posted;
};

TEST_F(ScreenSwitchTest, FirstSwitchPostsOnlyTheOpenNotification) {
    // CreateGameScene made the first switch, to the main screen.
    EXPECT_EQ(posted, (std::vector<Posted>{{"OpenLayer1", screens[0].get(), true}}));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MAINUI);
    EXPECT_TRUE(screens[0]->isVisible());
    EXPECT_TRUE(screens[0]->isTouchEnabled());
}

TEST_F(ScreenSwitchTest, SwitchHidesTheOldScreenBeforeEachNotification) {
    // Drops the OpenLayer1 entry left by SetUp, so that only the switch under test is compared.
    posted.clear();
    ChangeMainMutexLayer(GAMELAYER_HERO);
    // Close of the old screen first, then open of the new one, each after the visibility change.
    EXPECT_EQ(posted, (std::vector<Posted>{{"CloseLayer1", screens[0].get(), false},
                                           {"OpenLayer3", screens[2].get(), true}}));
    EXPECT_FALSE(screens[0]->isVisible());
    EXPECT_FALSE(screens[0]->isTouchEnabled());
    EXPECT_TRUE(screens[2]->isVisible());
    EXPECT_TRUE(screens[2]->isTouchEnabled());
    EXPECT_FALSE(screens[1]->isVisible());
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_HERO);
}

// The two cases differ in the log. Asking for the current screen returns before anything is
// logged; the unknown ID 7 is logged first and then dropped, with screen 1 still current, visible
// and unannounced.
TEST_F(ScreenSwitchTest, SameIdAndUnknownIdChangeNothing) {
    posted.clear();
    engine::LogCapture log;
    ChangeMainMutexLayer(GAMELAYER_MAINUI);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(log.lines().empty());

    ChangeMainMutexLayer(7);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ChangeMainMutexLayer, layerID=7"}));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MAINUI);
    EXPECT_TRUE(screens[0]->isVisible());
}

// The observer switches again while the outer call is still posting OpenLayer2, so the inner
// switch from 2 to 3 is finished before the outer one returns. The outer call must therefore have
// no state left to set after its post, or screen 2 would come back on top of the newer choice.
TEST_F(ScreenSwitchTest, ObserverThatSwitchesAgainLeavesTheScreenItShowed) {
    // Opening the idle battle screen sends the player on to the hero roster at once.
    engine::NotificationCenter::instance().addObserver(
        &posted, "OpenLayer2", [](const std::any&) { ChangeMainMutexLayer(GAMELAYER_HERO); });
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_HERO);
    EXPECT_FALSE(screens[1]->isVisible());
    EXPECT_TRUE(screens[2]->isVisible());
    // Registered under the address of posted rather than this, so the extra observer can be
    // removed without taking off those of the fixture.
    engine::NotificationCenter::instance().removeAllObservers(&posted);
}

}  // namespace
