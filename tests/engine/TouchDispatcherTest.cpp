/*
 * Checks which nodes receive touches and keys, in what order, and when the search for a receiver
 * stops. Probe layers append a line to one shared log for each callback they get, so a test can
 * compare the whole sequence with the one it expects. A touch is first offered through began;
 * handlers that return true get its later moved, ended or cancelled calls, matched by touch id.
 * Lower priority numbers are asked first, then nodes drawn in front, and a claimer that swallows
 * keeps the touch from the rest.
 */
#include "engine/TouchDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/KeypadDispatcher.h"
#include "engine/Layer.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

// A layer that claims touches inside its content rectangle and records what it gets.
class ProbeLayer : public Layer {
public:
    ProbeLayer(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}

    bool onTouchBegan(const Touch& touch) override {
        const bool inside =
            Rect{Vec2{}, contentSize()}.containsPoint(convertToNodeSpace(touch.location));
        // Logged whether or not the touch is claimed, so a test can tell a layer that was asked
        // and declined from one that was never asked.
        log_->push_back(name_ + (inside ? " began" : " passed"));
        return inside && claims;
    }
    void onTouchMoved(const Touch&) override { log_->push_back(name_ + " moved"); }
    void onTouchEnded(const Touch&) override { log_->push_back(name_ + " ended"); }
    void onTouchCancelled(const Touch&) override { log_->push_back(name_ + " cancelled"); }
    bool onKeyBack() override {
        // Logged before the answer, so a layer that lets the key pass on still shows up.
        log_->push_back(name_ + " back");
        return usesKeys;
    }
    bool onKeyMenu() override {
        log_->push_back(name_ + " menu");
        return usesKeys;
    }

    bool claims = true;
    bool usesKeys = true;

private:
    std::string name_;
    // Not owned: the probes of a test share the fixture's vector, which fixes their order relative
    // to each other.
    std::vector<std::string>* log_;
};

}  // namespace

class Touches : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
    }
    std::shared_ptr<ProbeLayer> addLayer(const std::string& name, int priority, bool swallows,
                                         int z = 0) {
        // No size is set here, so the layer keeps its default one, which covers the points tapped
        // in these tests.
        auto layer = Node::make<ProbeLayer>(name, &log);
        layer->setTouchPriority(priority);
        layer->setSwallowsTouches(swallows);
        layer->setTouchEnabled(true);
        scene->addChild(layer, z);
        return layer;
    }
    void tap(Vec2 at) {
        director().touchDispatcher().touchBegan(1, at);
        director().touchDispatcher().touchEnded(1, at);
    }
    TouchDispatcher& dispatcher() { return director().touchDispatcher(); }

    std::shared_ptr<Scene> scene;
    std::vector<std::string> log;
};

TEST_F(Touches, PopupAtMenuPriorityTakesTheTouchAheadOfWidgetsAndSwallowsIt) {
    addLayer("widget", kDefaultTouchPriority, true, 10);  // drawn in front, but lower rank
    addLayer("popup", kMenuTouchPriority, true, 0);
    tap({100, 100});
    // The widget has no entry at all, not even "passed": the swallowed touch was never offered to
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"popup began", "popup ended"}));
}

TEST_F(Touches, AmongEqualPrioritiesTheNodeDrawnInFrontGoesFirst) {
    addLayer("back", 0, false, 0);
    addLayer("front", 0, false, 1);
    // Nobody swallows, so all three claim the touch and ended follows the same order as began.
    // With equal z, the child added later counts as in front.
    addLayer("same-z-later", 0, false, 0);  // in front of "back", behind "front"
    tap({10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"front began", "same-z-later began", "back began",
                                             "front ended", "same-z-later ended", "back ended"}));
}

TEST_F(Touches, OnlyClaimersGetMovedAndEndedAndSwallowingStopsTheSearch) {
    auto small = addLayer("small", 0, true, 1);
    small->setContentSize({50, 50});
    addLayer("full", 0, true, 0);
    // Outside the small one: it passes, the full-screen one claims.
    dispatcher().touchBegan(3, {300, 300});
    dispatcher().touchMoved(3, {310, 300});
    dispatcher().touchEnded(3, {310, 300});
    EXPECT_EQ(log,
              (std::vector<std::string>{"small passed", "full began", "full moved", "full ended"}));
    log.clear();
    // This point lies inside the 50 x 50 layer, which claims and swallows, so the full-screen
    // layer behind it is not asked.
    tap({20, 20});
    EXPECT_EQ(log, (std::vector<std::string>{"small began", "small ended"}));
}

TEST_F(Touches, HiddenOffStageAndTouchDisabledNodesGetNothing) {
    struct Case {
        const char* name;
        std::function<void(Layer&, Node&)> disable;
    };
    // The shared pointers in the loop keep layer and holder alive, so in each case the silence
    // comes from the changed state and not from a destroyed node. The qualified call in the last
    // case runs Node's version even where Layer has its own.
    const std::vector<Case> cases = {
        {"hidden", [](Layer& l, Node&) { l.setVisible(false); }},
        {"hidden ancestor", [](Layer&, Node& holder) { holder.setVisible(false); }},
        {"off stage", [](Layer&, Node& holder) { holder.removeFromParent(false); }},
        {"touch disabled", [](Layer& l, Node&) { l.Node::setTouchEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto holder = Node::create();
        scene->addChild(holder);
        auto layer = Node::make<ProbeLayer>("probe", &log);
        layer->setTouchEnabled(true);
        holder->addChild(layer);
        c.disable(*layer, *holder);
        tap({10, 10});
        EXPECT_TRUE(log.empty());
        // Ends the case with its probe off the scene, so the next tap meets only the next probe.
        holder->removeFromParent();
    }
}

TEST_F(Touches, HandlersAddedOrRemovedDuringDispatchAreSafe) {
    auto second = Node::create();
    scene->addChild(second);
    int secondCalls = 0;
    int lateCalls = 0;
    auto late = Node::create();
    scene->addChild(late);
    // Declared before the lambda that captures it by reference; the real id is filled in further
    // down, before the first tap reads it.
    TouchDispatcher::HandlerId secondId = 0;
    TouchHandler first;
    first.began = [&](const Touch&) {
        dispatcher().removeHandler(secondId);
        TouchHandler added;
        added.began = [&](const Touch&) { return ++lateCalls > 0; };
        // Priority -200 ranks ahead of the running handler's -10, so a late call in this same
        // touch would show that the dispatcher had picked up the new handler mid-search.
        dispatcher().addTargetedHandler(late.get(), added, -200);
        // Declining keeps the search going, so the second handler would be reached next if its
        // removal had not taken effect.
        return false;
    };
    auto firstNode = Node::create();
    scene->addChild(firstNode);
    const auto firstId = dispatcher().addTargetedHandler(firstNode.get(), first, -10);
    TouchHandler secondHandler;
    secondHandler.began = [&](const Touch&) { return ++secondCalls > 0; };
    secondId = dispatcher().addTargetedHandler(second.get(), secondHandler, 0);
    tap({0, 0});
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(lateCalls, 0);  // added during the dispatch: asked from the next touch on
    // Without this, the next tap could run the first handler again and register yet another late
    // one.
    dispatcher().removeHandler(firstId);
    tap({0, 0});
    EXPECT_EQ(lateCalls, 1);
}

TEST_F(Touches, DestroyedNodeLosesItsHandlerEvenMidTouch) {
    auto layer = addLayer("gone", 0, true);
    dispatcher().touchBegan(1, {5, 5});
    layer->removeFromParent();
    layer.reset();
    // With the parent's and the test's references gone, the node is destroyed while touch 1 is
    // still claimed. Its handler goes with it, so the ended call below has no receiver.
    EXPECT_EQ(dispatcher().handlerCount(), 0u);
    dispatcher().touchEnded(1, {5, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"gone began"}));
}

TEST_F(Touches, TouchLocationsTrackTheFinger) {
    auto node = Node::create();
    scene->addChild(node);
    std::vector<Touch> seen;
    TouchHandler h;
    h.began = [&](const Touch& t) {
        seen.push_back(t);
        return true;
    };
    h.moved = [&](const Touch& t) { seen.push_back(t); };
    h.cancelled = [&](const Touch& t) { seen.push_back(t); };
    dispatcher().addTargetedHandler(node.get(), h);
    dispatcher().touchBegan(9, {1, 1});
    dispatcher().touchMoved(9, {4, 5});
    director().pause();  // background: touches in progress are cancelled
    ASSERT_EQ(seen.size(), 3u);
    // The move went from (1, 1) to (4, 5), so the second record holds both ends of that step.
    EXPECT_EQ(seen[1].previousLocation, (Vec2{1, 1}));
    EXPECT_EQ(seen[1].location, (Vec2{4, 5}));
    // The start location stays at the first contact even after the move, and the cancelled call
    // still carries it.
    EXPECT_EQ(seen[2].startLocation, (Vec2{1, 1}));
    EXPECT_EQ(seen[2].id, 9);
}

TEST_F(Touches, KeysGoToTheMostRecentlyEnabledRunningLayerFirst) {
    auto base = Node::make<ProbeLayer>("base", &log);
    auto popup = Node::make<ProbeLayer>("popup", &log);
    auto offStage = Node::make<ProbeLayer>("offstage", &log);
    scene->addChild(base);
    scene->addChild(popup);
    base->setKeypadEnabled(true);
    popup->setKeypadEnabled(true);
    // Enabled last, so it would be first in line, but it was never added to the scene and must be
    // skipped.
    offStage->setKeypadEnabled(true);
    // The popup is asked first and declines, so the key moves on to the base layer, whose answer
    // makes dispatch() return true.
    popup->usesKeys = false;
    EXPECT_TRUE(director().keypadDispatcher().dispatch(KeypadKey::Back));
    EXPECT_EQ(log, (std::vector<std::string>{"popup back", "base back"}));
    log.clear();
    popup->removeFromParent();
    popup.reset();
    EXPECT_TRUE(director().keypadDispatcher().dispatch(KeypadKey::Menu));
    EXPECT_EQ(log, (std::vector<std::string>{"base menu"}));
    base->setKeypadEnabled(false);
    // The off-stage layer still has its keypad enabled, yet the result is false because no running
    // layer is left to use the key.
    EXPECT_FALSE(director().keypadDispatcher().dispatch(KeypadKey::Back));
}
