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

// Servers run one after another on one data directory at time scale 60, on a manual wall clock.
class GameClockRunsTest : public ::testing::Test {
protected:
    TempDir dir;
    server::ServerConfig config = ScaledConfig(dir.path());
    StillClock wall{std::chrono::system_clock::time_point(std::chrono::seconds(2'000'000'000))};

private:
    static server::ServerConfig ScaledConfig(const std::filesystem::path& path) {
        server::ServerConfig scaled = TestConfig(path);
        scaled.timeScale = 60;
        return scaled;
    }
};

// Three runs on one data directory, the wall clock moving on by less than game time between
// them: at time scale 60 the second run starts where the first one stopped; at time scale 1 game
// time is the wall clock's as always.
TEST_F(GameClockRunsTest, AServerStartedAgainGoesOnFromTheGameTimeItReached) {
    std::int64_t reached = 0;
    {
        RunningServer first(config, wall.source());
        EXPECT_EQ(first.gameSeconds(), 2'000'000'000) << "a first run starts at the wall clock";
        wall.advance(std::chrono::seconds(100));
        reached = first.gameSeconds();
        EXPECT_EQ(reached, 2'000'000'000 + 6000);
    }
    wall.advance(std::chrono::seconds(10));
    {
        RunningServer second(config, wall.source());
        EXPECT_EQ(second.gameSeconds(), reached) << "not back to the wall clock's time";
        wall.advance(std::chrono::seconds(1));
        EXPECT_EQ(second.gameSeconds(), reached + 60);
    }
    config.timeScale = 1;
    RunningServer third(config, wall.source());
    EXPECT_EQ(third.gameSeconds(), 2'000'000'000 + 111);
}

// A start given in the settings holds at a time scale other than 1 when it is later than the
// wall clock's; a later game time a previous run reached still wins, and at scale 1 the wall
// clock's time stays.
TEST_F(GameClockRunsTest, AGivenStartHoldsUnlessTheWallClockOrAPreviousRunIsLater) {
    config.gameTimeStart = 1'000'000'000;
    EXPECT_EQ(RunningServer(config, wall.source()).gameSeconds(), 2'000'000'000)
        << "game time never runs back before the wall clock's";
    config.gameTimeStart = 2'000'043'200;
    std::int64_t reached = 0;
    {
        RunningServer first(config, wall.source());
        EXPECT_EQ(first.gameSeconds(), 2'000'043'200);
        wall.advance(std::chrono::seconds(100));
        reached = first.gameSeconds();
    }
    EXPECT_EQ(RunningServer(config, wall.source()).gameSeconds(), reached);
    config.timeScale = 1;
    EXPECT_EQ(RunningServer(config, wall.source()).gameSeconds(), 2'000'000'100);
}

}  // namespace
}  // namespace servertest
