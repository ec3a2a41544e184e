// Game time runs faster by the time scale, driven here by a manual clock; a server started
// again at another time scale goes on from the game time the last run reached.

#include <gtest/gtest.h>

#include "server/GameClock.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

TEST(GameClockTest, ScalesTheTimeSinceItsStart) {
    using namespace std::chrono;
    system_clock::time_point now = system_clock::time_point(seconds(1'000'000));
    for (double scale : {1.0, 60.0, 0.5}) {
        now = system_clock::time_point(seconds(1'000'000));
        server::GameClock clock(scale, [&now] { return now; });
        EXPECT_EQ(clock.nowSeconds(), 1'000'000);
        now += seconds(10);
        EXPECT_EQ(clock.nowSeconds(), 1'000'000 + static_cast<std::int64_t>(10 * scale)) << scale;
    }
}

// Three runs on one data directory, the wall clock moving on by less than game time between
// them: at time scale 60 the second run starts where the first one stopped; at time scale 1 game
// time is the wall clock's as always.
TEST(GameClockTest, AServerStartedAgainGoesOnFromTheGameTimeItReached) {
    using namespace std::chrono;
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    config.timeScale = 60;
    StillClock wall(system_clock::time_point(seconds(2'000'000'000)));
    std::int64_t reached = 0;
    {
        RunningServer first(config, wall.source());
        EXPECT_EQ(first.gameSeconds(), 2'000'000'000) << "a first run starts at the wall clock";
        wall.advance(seconds(100));
        reached = first.gameSeconds();
        EXPECT_EQ(reached, 2'000'000'000 + 6000);
    }
    wall.advance(seconds(10));
    {
        RunningServer second(config, wall.source());
        EXPECT_EQ(second.gameSeconds(), reached) << "not back to the wall clock's time";
        wall.advance(seconds(1));
        EXPECT_EQ(second.gameSeconds(), reached + 60);
    }
    config.timeScale = 1;
    RunningServer third(config, wall.source());
    EXPECT_EQ(third.gameSeconds(), 2'000'000'000 + 111);
}

// A start given in the settings holds at a time scale other than 1 when it is later than the
// wall clock's; a later game time a previous run reached still wins, and at scale 1 the wall
// clock's time stays.
TEST(GameClockTest, AGivenStartHoldsUnlessTheWallClockOrAPreviousRunIsLater) {
    using namespace std::chrono;
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    config.timeScale = 60;
    StillClock wall(system_clock::time_point(seconds(2'000'000'000)));
    config.gameTimeStart = 1'000'000'000;
    EXPECT_EQ(RunningServer(config, wall.source()).gameSeconds(), 2'000'000'000)
        << "game time never runs back before the wall clock's";
    config.gameTimeStart = 2'000'043'200;
    std::int64_t reached = 0;
    {
        RunningServer first(config, wall.source());
        EXPECT_EQ(first.gameSeconds(), 2'000'043'200);
        wall.advance(seconds(100));
        reached = first.gameSeconds();
    }
    EXPECT_EQ(RunningServer(config, wall.source()).gameSeconds(), reached);
    config.timeScale = 1;
    EXPECT_EQ(RunningServer(config, wall.source()).gameSeconds(), 2'000'000'100);
}

}  // namespace
}  // namespace servertest
