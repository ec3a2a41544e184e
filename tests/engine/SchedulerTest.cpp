/*
 * Feeds a scheduler chosen slices of time and checks when its callbacks fire, in what order and
 * with what arguments. Most tests build a bare Scheduler, register lambdas under a target address
 * and a string key, advance the clock by hand and compare what the lambdas logged. The NodeTimers
 * tests reach timers through nodes and the director's clock instead, so being on stage, removal
 * and destruction come into play too. The lambdas capture test locals by reference, so whatever
 * they write to has to outlive every later update or advance.
 */
#include "engine/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "tests/engine/EngineFixture.h"

using engine::Scheduler;

namespace {

// A small target for scheduler-only tests.
int g_target = 0;
// Handed over as a const void*, so it serves as an identity; tests that need two or more distinct
// targets use the addresses of their own locals.
const void* const kTarget = &g_target;

}  // namespace

struct IntervalCase {
    double frameStep;
    const char* label;
};

class SchedulerIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(SchedulerIntervalTest, OneSecondTimerFiresAtExactWholeSecondsWhateverTheFrameStep) {
    Scheduler scheduler;
    std::vector<double> firedAt;
    scheduler.schedule(
        kTarget, "tick", [&](double) { firedAt.push_back(scheduler.now()); }, 1.0);
    // Counting down in nanoseconds and clipping the last step makes every case add up to the same
    // 3.5 s. A 2.5 s step gives updates of 2.5 s and 1.0 s: the first must fire the timer twice,
    // at 1.0 and 2.0, and the second once, at 3.0.
    const auto stepNs = Scheduler::toNanoseconds(GetParam().frameStep);
    for (auto left = Scheduler::toNanoseconds(3.5); left > 0; left -= stepNs)
        scheduler.updateNanoseconds(std::min(stepNs, left));
    // Fatal on a mismatch, because the lines below index three elements.
    ASSERT_EQ(firedAt.size(), 3u) << GetParam().label;
    EXPECT_DOUBLE_EQ(firedAt[0], 1.0);
    EXPECT_DOUBLE_EQ(firedAt[1], 2.0);
    EXPECT_DOUBLE_EQ(firedAt[2], 3.0);
}

// The label becomes the test name's suffix, so it must be unique and made only of characters that
// are valid in a test name.
INSTANTIATE_TEST_SUITE_P(FrameSteps, SchedulerIntervalTest,
                         ::testing::Values(IntervalCase{1.0 / 60.0, "Sixtieths"},
                                           IntervalCase{0.3, "TenthsThree"},
                                           IntervalCase{0.7, "TenthsSeven"},
                                           IntervalCase{2.5, "LongerThanTheInterval"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Scheduler, TimersInOneLongFrameFireInTimeOrderAtTheirOwnTimes) {
    Scheduler scheduler;
    std::vector<std::pair<std::string, double>> log;
    int a = 0;
    int b = 0;
    scheduler.schedule(
        &a, "slow", [&](double) { log.emplace_back("slow", scheduler.now()); }, 0.5);
    scheduler.schedule(
        &b, "fast", [&](double) { log.emplace_back("fast", scheduler.now()); }, 0.2);
    scheduler.update(1.0);
    // Inside a callback now() is the timer's own due time, not the frame's end at 1.0. Both timers
    // are due at 1.0, and "slow", registered first, is expected first.
    const std::vector<std::pair<std::string, double>> expected = {
        {"fast", 0.2}, {"fast", 0.4}, {"slow", 0.5}, {"fast", 0.6},
        {"fast", 0.8}, {"slow", 1.0}, {"fast", 1.0}};
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].first, expected[i].first) << i;
        // The tolerance absorbs rounding in decimal fractions such as 0.6, which a double can't
        // hold exactly.
        EXPECT_NEAR(log[i].second, expected[i].second, 1e-12) << i;
    }
}

TEST(Scheduler, TimesDelayAndCallbackTimeFollowTheSchedule) {
    Scheduler scheduler;
    std::vector<double> dts;
    std::vector<double> at;
    // The trailing arguments are interval, initial delay and total number of calls. The first call
    // comes at 2.0 and the others 0.5 apart, so three calls end at 3.0 although the 10 s update
    // has room for 17.
    scheduler.schedule(
        kTarget, "k",
        [&](double dt) {
            dts.push_back(dt);
            at.push_back(scheduler.now());
        },
        0.5, 2.0, 3);
    scheduler.update(10.0);
    EXPECT_EQ(at, (std::vector<double>{2.0, 2.5, 3.0}));
    // The first dt covers the whole delay since scheduling; later ones cover one interval.
    EXPECT_EQ(dts, (std::vector<double>{2.0, 0.5, 0.5}));
    EXPECT_FALSE(scheduler.isScheduled(kTarget, "k"));
}

TEST(Scheduler, RescheduleIsADebounceThatRestartsTheDelay) {
    Scheduler scheduler;
    std::vector<double> firedAt;
    const auto burst = [&] {
        // Reusing the same target and key replaces the pending call, so the due time moves from
        // 0.2 to 0.3 and then to 0.45.
        scheduler.scheduleOnce(
            kTarget, "tipCheck", [&](double) { firedAt.push_back(scheduler.now()); }, 0.2);
    };
    // Messages at 0, 0.1 and 0.25 s: one call, 0.2 s after the last.
    burst();
    scheduler.update(0.1);
    burst();
    scheduler.update(0.15);
    burst();
    // Brings the clock to 0.44, just short of the due time.
    scheduler.update(0.19);
    EXPECT_TRUE(firedAt.empty());
    scheduler.update(0.01);
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_NEAR(firedAt[0], 0.45, 1e-12);
    scheduler.update(1.0);
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST(Scheduler, CallbacksMayUnscheduleAndRescheduleDuringAFrame) {
    Scheduler scheduler;
    int a = 0;
    int b = 0;
    std::vector<std::string> log;
    // "a" cancels "b", which was due at the same instant.
    scheduler.schedule(
        &a, "x",
        [&](double) {
            log.push_back("a");
            // Both timers are due at 1.0, so "b" must be dropped after the update has begun but
            // before its turn. At 2.0 this runs again for a key that is already gone.
            scheduler.unschedule(&b, "x");
        },
        1.0);
    scheduler.schedule(
        &b, "x", [&](double) { log.push_back("b"); }, 1.0);
    // A one-shot that schedules its follow-up from inside: it counts from its own firing time.
    scheduler.scheduleOnce(
        kTarget, "first",
        [&](double) {
            log.push_back("first@" + std::to_string(scheduler.now()));
            // The delay counts from 0.4, the time of this call, so the follow-up lands at 0.7
            // within the same update rather than after the frame ends at 2.0.
            scheduler.scheduleOnce(
                kTarget, "second",
                [&](double) { log.push_back("second@" + std::to_string(scheduler.now())); }, 0.3);
        },
        0.4);
    scheduler.update(2.0);
    EXPECT_EQ(log, (std::vector<std::string>{"first@0.400000", "second@0.700000", "a", "a"}));
}

TEST(Scheduler, PerFrameCallbacksRunByPriorityAfterTheTimers) {
    Scheduler scheduler;
    int a = 0;
    int b = 0;
    int c = 0;
    std::vector<std::string> log;
    scheduler.scheduleUpdate(
        &a, "u", [&](double) { log.push_back("p5"); }, 5);
    scheduler.scheduleUpdate(
        &b, "u", [&](double) { log.push_back("p-1"); }, -1);
    scheduler.scheduleUpdate(
        &c, "u", [&](double) { log.push_back("p5-later"); }, 5);
    scheduler.schedule(
        &a, "t", [&](double) { log.push_back("timer"); }, 0.01);
    scheduler.update(0.01);
    // Lower priorities run first and equal ones keep registration order; the timer precedes them
    // all although it was registered last.
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "p-1", "p5", "p5-later"}));
}

TEST(Scheduler, PerFrameCallbackAddedDuringAFrameStartsNextFrameAndRemovedOneStops) {
    Scheduler scheduler;
    int a = 0;
    int b = 0;
    int bCalls = 0;
    int aCalls = 0;
    // Frame 1 adds "b" without running it, frame 2 runs both and "a" removes itself, and frame 3
    // runs only "b", which gives two calls each.
    scheduler.scheduleUpdate(&a, "u", [&](double) {
        ++aCalls;
        if (aCalls == 1) scheduler.scheduleUpdate(&b, "u", [&](double) { ++bCalls; });
        if (aCalls == 2) scheduler.unscheduleUpdate(&a, "u");
    });
    scheduler.update(0.1);
    EXPECT_EQ(bCalls, 0);
    scheduler.update(0.1);
    scheduler.update(0.1);
    EXPECT_EQ(aCalls, 2);
    EXPECT_EQ(bCalls, 2);
}

TEST(Scheduler, PausedTargetKeepsItsRemainingTime) {
    Scheduler scheduler;
    std::vector<double> firedAt;
    scheduler.scheduleOnce(
        kTarget, "k", [&](double) { firedAt.push_back(scheduler.now()); }, 1.0);
    scheduler.update(0.4);
    // 0.4 s of the delay is used up, leaving 0.6 s to be served after the resume.
    scheduler.pauseTarget(kTarget);
    scheduler.update(5.0);
    EXPECT_TRUE(firedAt.empty());
    scheduler.resumeTarget(kTarget);
    scheduler.update(0.5);
    EXPECT_TRUE(firedAt.empty());
    scheduler.update(0.1);
    ASSERT_EQ(firedAt.size(), 1u);
    // The clock keeps running during the pause: 0.4 + 5.0 + 0.6 = 6.0.
    EXPECT_NEAR(firedAt[0], 6.0, 1e-12);
}

TEST(Scheduler, UnscheduleAllForTargetDropsOnlyThatTarget) {
    Scheduler scheduler;
    int a = 0;
    int b = 0;
    int aCalls = 0;
    int bCalls = 0;
    scheduler.schedule(
        &a, "t", [&](double) { ++aCalls; }, 0.1);
    scheduler.scheduleUpdate(&a, "u", [&](double) { ++aCalls; });
    scheduler.schedule(
        &b, "t", [&](double) { ++bCalls; }, 0.1);
    // Covers both the timer and the per-frame callback of "a"; "b" keeps its timer even though it
    // uses the same key.
    scheduler.unscheduleAllForTarget(&a);
    scheduler.update(0.1);
    EXPECT_EQ(aCalls, 0);
    EXPECT_EQ(bCalls, 1);
}

class NodeTimers : public EngineTest {};

TEST_F(NodeTimers, OneSecondCountdownThroughTheDirectorClock) {
    auto scene = runScene();
    auto layer = engine::Node::create();
    scene->addChild(layer);
    int remaining = 5;
    std::vector<std::pair<int, double>> shown;
    layer->schedule(
        "countdown",
        [&](double) {
            --remaining;
            shown.emplace_back(remaining, director().time());
            // The callback ends its own timer, so the 10 s advance adds just three more calls.
            if (remaining == 0) layer->unschedule("countdown");
        },
        1.0);
    director().advance(2.5);
    EXPECT_EQ(remaining, 3);
    director().advance(10.0);
    ASSERT_EQ(shown.size(), 5u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, 4 - static_cast<int>(i));
        EXPECT_NEAR(shown[i].second, 1.0 + static_cast<double>(i), 1e-12);
    }
}

TEST_F(NodeTimers, TimersOfANodeRunOnlyWhileItIsOnStageAndStopWhenRemoved) {
    auto scene = runScene();
    auto node = engine::Node::create();
    int calls = 0;
    node->schedule(
        "t", [&](double) { ++calls; }, 0.5);
    director().advance(1.0);
    EXPECT_EQ(calls, 0);  // not running yet: paused
    scene->addChild(node);
    director().advance(1.0);
    // Time spent off stage earns no credit: one second on stage gives two calls at 0.5 s
    // intervals.
    EXPECT_EQ(calls, 2);
    node->removeFromParent();
    EXPECT_FALSE(node->isScheduled("t"));
    // Putting the node back doesn't revive a timer that removal has dropped.
    scene->addChild(node);
    director().advance(1.0);
    EXPECT_EQ(calls, 2);
}

TEST_F(NodeTimers, DestroyedNodeDropsItsCallbacks) {
    auto scene = runScene();
    // Declared outside the block so that a callback arriving after the node's handle is gone would
    // still be counted.
    int calls = 0;
    {
        auto node = engine::Node::create();
        scene->addChild(node);
        node->scheduleUpdate([&](double) { ++calls; });
        node->schedule(
            "t", [&](double) { ++calls; }, 0.1);
        director().advance(0.1);
        EXPECT_EQ(calls, 6 + 1);  // six frames in 0.1 s at 60 fps, and the timer once
        node->removeFromParent(false);
    }
    // Compares with the count reached so far, so this check stands on its own even if the one
    // above fails.
    const int before = calls;
    director().advance(1.0);
    EXPECT_EQ(calls, before);
}
