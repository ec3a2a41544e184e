/*
 * Runs engine actions on nodes under simulated time and checks the state they leave behind. Tests
 * attach actions with runAction, then move the shared director forward with advance, whose
 * optional second argument sets the frame length, so no test waits on a real clock. Expected
 * values follow from the node's state when the action starts, the share of its duration that has
 * passed and any easing. Other tests cover how actions combine, and what stops, pauses or drops
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ActionEase.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/ActionManager.h"
#include "engine/Animation.h"
#include "engine/Node.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

// Gives each test a running scene with one node already in it. The node has to be on stage,
// because actions of a node outside the running scene get no time.
class Actions : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }
    std::shared_ptr<Scene> scene;
    std::shared_ptr<Node> node;
};

TEST_F(Actions, EachActionReachesItsExactEndStateAndIsDropped) {
    // An action is built by make only when its case runs, after the node has been reset; check
    // then sees the node once the action's time is up.
    struct Case {
        const char* name;
        std::function<ActionPtr()> make;
        std::function<void(Node&)> check;
    };
    const std::vector<Case> cases = {
        {"MoveBy",
         [] {
             return MoveBy::create(0.5, {30, -10});
         },
         [](Node& n) { EXPECT_EQ(n.position(), Vec2(40, 10)); }},
        {"MoveTo",
         [] {
             return MoveTo::create(0.5, {-5, 7});
         },
         [](Node& n) { EXPECT_EQ(n.position(), Vec2(-5, 7)); }},
        {"ScaleTo", [] { return ScaleTo::create(0.5, 3.0f, 0.5f); },
         [](Node& n) {
             // ScaleTo replaces the starting scale of 2 separately on each axis, whereas ScaleBy
             // below multiplies it: 2 * 3 = 6.
             EXPECT_FLOAT_EQ(n.scaleX(), 3.0f);
             EXPECT_FLOAT_EQ(n.scaleY(), 0.5f);
         }},
        {"ScaleBy", [] { return ScaleBy::create(0.5, 3.0f); },
         [](Node& n) { EXPECT_FLOAT_EQ(n.scaleX(), 6.0f); }},
        {"RotateBy", [] { return RotateBy::create(0.5, 400.0f); },
         [](Node& n) { EXPECT_FLOAT_EQ(n.rotation(), 410.0f); }},
        {"RotateTo", [] { return RotateTo::create(0.5, 350.0f); },
         [](Node& n) { EXPECT_FLOAT_EQ(n.rotation(), -10.0f); }},  // the short way from 10
        {"FadeTo", [] { return FadeTo::create(0.5, 80); },
         [](Node& n) { EXPECT_EQ(n.opacity(), 80); }},
        {"FadeOut", [] { return FadeOut::create(0.5); },
         [](Node& n) { EXPECT_EQ(n.opacity(), 0); }},
        {"TintTo",
         [] {
             return TintTo::create(0.5, Color3B{80, 80, 80});
         },
         [](Node& n) {
             EXPECT_EQ(n.color(), (Color3B{80, 80, 80}));
         }},
        {"EaseIn",
         [] {
             return EaseIn::create(MoveBy::create(0.5, {100, 0}), 2.0);
         },
         [](Node& n) { EXPECT_EQ(n.position().x, 110.0f); }},
        {"EaseExponentialIn",
         [] {
             return EaseExponentialIn::create(MoveBy::create(0.5, {100, 0}));
         },
         [](Node& n) { EXPECT_EQ(n.position().x, 110.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one node, so every property is set again before each run. The expected
        // values build on these: MoveBy gives (10 + 30, 20 - 10) = (40, 10), and RotateBy gives 10
        // + 400 = 410, which is not wrapped to a single turn.
        node->setPosition(10, 20);
        node->setScale(2.0f);
        node->setRotation(10.0f);
        node->setOpacity(200);
        node->setColor({255, 255, 255});
        node->runAction(c.make());
        director().advance(0.25);
        // Half of the 0.5 s has passed, so the action must still be attached; after 0.55 s it must
        // be gone, with the end value exact and not overshot.
        EXPECT_EQ(node->numberOfRunningActions(), 1u);
        director().advance(0.3);  // overshoots the end
        c.check(*node);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }
}

// Three equal moves are compared at half time. Linear gives 50; EaseIn with rate 2 gives 0.5^2 =
// 0.25, so 25; the exponential ease gives 2^(10 * (0.5 - 1)) = 2^-5, so about 3.1.
TEST_F(Actions, ProgressIsLinearUnlessEased) {
    node->setPosition(0, 0);
    auto other = Node::create();
    auto third = Node::create();
    scene->addChild(other);
    scene->addChild(third);
    node->runAction(MoveBy::create(1.0, {100, 0}));
    other->runAction(EaseIn::create(MoveBy::create(1.0, {100, 0}), 2.0));
    third->runAction(EaseExponentialIn::create(MoveBy::create(1.0, {100, 0})));
    director().advance(0.5);
    EXPECT_NEAR(node->position().x, 50.0f, 1e-3);
    EXPECT_NEAR(other->position().x, 25.0f, 1e-3);
    EXPECT_NEAR(third->position().x, 100.0f * std::pow(2.0f, -5.0f), 1e-3);
}

TEST_F(Actions, SequenceCarriesLeftoverTimeAndRunsCallsAtTheExactEnd) {
    std::vector<std::pair<std::string, double>> log;
    // The label is copied into the callback because the parameter is gone when the callback runs;
    // log is held by reference and must outlive the sequence.
    const auto mark = [&](std::string what) {
        return CallFunc::create([&log, what, this] { log.emplace_back(what, director().time()); });
    };
    node->setPosition(0, 0);
    node->runAction(Sequence::create(MoveBy::create(0.25, {100, 0}), mark("moved"),
                                     DelayTime::create(0.5), MoveBy::create(1.0, {0, 100}),
                                     mark("done")));
    // 0.4 s frames: the first frame ends 0.15 s into the delay.
    director().advance(0.4, 0.4);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].first, "moved");
    EXPECT_EQ(node->position(), Vec2(100, 0));
    // At 0.8 s the second move has run for 0.05 s.
    director().advance(0.4, 0.4);
    // The move takes 0.25 s and the delay 0.5 s, so the second move starts at 0.75 s, inside this
    // frame. The remaining 0.05 s of its 1 s gives y = 5; without the carried time it would still
    // be 0.
    EXPECT_NEAR(node->position().y, 5.0f, 1e-3);
    // The sequence ends at 1.75 s, before the 1.8 s reached here.
    director().advance(1.0, 0.4);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(node->position(), Vec2(100, 100));
}

TEST_F(Actions, SpawnRunsTogetherAndEndsWithTheLongest) {
    node->setPosition(0, 0);
    bool after = false;
    node->runAction(
        Sequence::create(Spawn::create(MoveBy::create(0.5, {50, 0}), FadeTo::create(1.0, 0)),
                         CallFunc::create([&] { after = true; })));
    director().advance(0.5);
    EXPECT_EQ(node->position(), Vec2(50, 0));
    // The fade is halfway from 255 to 0, about 127.5, hence the tolerance of 1. The move has
    // already finished, but the callback waits for the longer fade.
    EXPECT_NEAR(node->opacity(), 128, 1);
    EXPECT_FALSE(after);
    director().advance(0.5);
    EXPECT_EQ(node->opacity(), 0);
    EXPECT_TRUE(after);
}

TEST_F(Actions, RepeatRestartsFromTheCurrentStateAndRepeatForeverNeverEnds) {
    node->setPosition(0, 0);
    int calls = 0;
    node->runAction(Repeat::create(
        Sequence::create(MoveBy::create(0.1, {10, 0}), CallFunc::create([&] { ++calls; })), 3));
    // One 0.25 s frame covers two whole 0.1 s runs and half of the third. Each run moves 10 on
    // from where the last one ended, so three runs give x = 30.
    director().advance(1.0, 0.25);  // frames far longer than one run
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node->position(), Vec2(30, 0));

    int forever = 0;
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.5), CallFunc::create([&] { ++forever; }))));
    director().advance(10.0, 0.3);
    // 10 s / 0.5 s = 20 calls, although the 0.3 s frames do not line up with the delay: time left
    // over from one round goes into the next.
    EXPECT_EQ(forever, 20);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

// An instant takes up no time, so repeating it until the frame's time is used would never end. One
// call per frame gives 6 calls in 0.1 s at the default 60 frames per second.
TEST_F(Actions, RepeatForeverOfAnInstantRunsOncePerFrame) {
    int calls = 0;
    node->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    director().advance(0.1);
    EXPECT_EQ(calls, 6);
}

TEST_F(Actions, LoopingFrameAnimationShowsEachFrameForItsDelay) {
    auto animation = Animation::create();
    animation->addFrame("a", 0.2);
    animation->addFrame("b", 0.3);
    animation->addFrame("c", 0.1);  // one cycle: 0.6 s
    node->runAction(Animate::createLooping(animation));
    struct Sample {
        double at;
        const char* frame;
    };
    // Each sample is taken at its time modulo the 0.6 s cycle, and a boundary belongs to the frame
    // that begins there: 0.2 shows b, and 6.25 is 0.25 s into the eleventh cycle, so b again.
    const std::vector<Sample> samples = {{0.0, "a"}, {0.19, "a"}, {0.2, "b"}, {0.49, "b"},
                                         {0.5, "c"}, {0.59, "c"}, {0.6, "a"}, {0.8, "b"},
                                         {1.1, "c"}, {1.2, "a"},  {6.0, "a"}, {6.25, "b"}};
    double now = 0.0;
    // A frame of zero length puts up the first picture before any time passes, as the sample at
    // 0.0 expects.
    director().step(0.0);
    for (const Sample& s : samples) {
        director().advance(s.at - now);
        now = s.at;
        EXPECT_EQ(node->displayFrameName(), s.frame) << "at " << s.at;
    }
}

TEST_F(Actions, AnimationPlayedOnceKeepsItsLastFrameOrRestoresTheOriginal) {
    node->setDisplayFrameName("idle");
    auto once = Animation::create({"f1", "f2"}, 0.2);
    node->runAction(Animate::create(once));
    director().advance(1.0);
    EXPECT_EQ(node->displayFrameName(), "f2");

    auto restoring = Animation::create({"g1", "g2"}, 0.2);
    restoring->setRestoreOriginalFrame(true);
    node->runAction(Animate::create(restoring));
    director().advance(0.3);
    EXPECT_EQ(node->displayFrameName(), "g2");
    director().advance(0.2);
    // Both frames end at 0.4 s and 0.5 s have passed. The original is what the node showed when
    // this animation started, so f2 comes back and not idle.
    EXPECT_EQ(node->displayFrameName(), "f2");
}

TEST_F(Actions, RemoveSelfTakesTheNodeOutAndStopsWhatFollows) {
    bool after = false;
    std::weak_ptr<Node> weak = node;
    node->runAction(Sequence::create(DelayTime::create(0.1), RemoveSelf::create(),
                                     CallFunc::create([&] { after = true; })));
    node->runAction(MoveBy::create(5.0, {1, 1}));
    // Drops the fixture's own reference, so that weak can expire once the scene and the actions
    // let go of the node. The 5 s move must go with it, or actionCount would not be 0.
    node.reset();
    director().advance(0.2);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(after);
    EXPECT_EQ(director().actionManager().actionCount(), 0u);
}

TEST_F(Actions, StopAllActionsFromInsideAnActionIsSafe) {
    int ticks = 0;
    node->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1), CallFunc::create([&] {
                                                   ++ticks;
                                                   // Stops the very sequence that is making this call,
                                                   // along with the move beside it. The move gets only
                                                   // about 0.1 s of its 1 s, so x stays near 10.
                                                   node->stopAllActions();
                                               }))));
    node->runAction(MoveBy::create(1.0, {100, 0}));
    director().advance(1.0);
    EXPECT_EQ(ticks, 1);
    EXPECT_LT(node->position().x, 20.0f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(Actions, ActionStartedInsideAFrameGetsItsFirstTimeNextFrame) {
    node->setPosition(0, 0);
    node->runAction(Sequence::create(DelayTime::create(0.5), CallFunc::create([&] {
                                         node->runAction(MoveBy::create(1.0, {100, 0}));
                                     })));
    // The delay uses up this whole frame and the callback starts the move at its end. The move
    // gets none of that frame's time, so x is 0 now and 50 after the next 0.5 s.
    director().advance(0.5, 0.5);
    EXPECT_EQ(node->position().x, 0.0f);
    director().advance(0.5, 0.5);
    EXPECT_NEAR(node->position().x, 50.0f, 1e-3);
}

TEST_F(Actions, StopByTagAndLookUp) {
    auto move = MoveBy::create(1.0, {10, 0});
    move->setTag(7);
    node->runAction(move);
    node->runAction(FadeOut::create(1.0));
    // The lookup returns the same action object that was started, not a copy; stopping it by tag
    // leaves the untagged fade running.
    EXPECT_EQ(node->getActionByTag(7), move);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(Actions, ActionsWaitWhileTheNodeIsOffStageAndStopOnCleanup) {
    auto loose = Node::create();
    loose->runAction(MoveBy::create(1.0, {100, 0}));
    director().advance(0.5);
    EXPECT_EQ(loose->position().x, 0.0f);
    scene->addChild(loose);
    director().advance(0.5);
    EXPECT_NEAR(loose->position().x, 50.0f, 1e-3);
    loose->removeFromParent(false);  // kept for later: the action waits
    director().advance(0.5);
    scene->addChild(loose);
    director().advance(0.25);
    // Only time on stage counts: 0.5 s before the removal and 0.25 s after it make 75. Had the 0.5
    // s off stage counted, the move would have reached 100.
    EXPECT_NEAR(loose->position().x, 75.0f, 1e-3);
    loose->removeFromParent();  // with cleanup
    EXPECT_EQ(loose->numberOfRunningActions(), 0u);
}

TEST_F(Actions, PausedDirectorFreezesActions) {
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(1.0, {100, 0}));
    director().advance(0.5);
    director().pause();
    // None of these 5 s reach the move, although they exceed its whole duration; after resume it
    // still needs the remaining 0.5 s.
    director().advance(5.0);
    EXPECT_NEAR(node->position().x, 50.0f, 1e-3);
    director().resume();
    director().advance(0.5);
    EXPECT_EQ(node->position().x, 100.0f);
}
