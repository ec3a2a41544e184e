// Game time runs faster by the time scale, driven here by a manual clock.

#include <gtest/gtest.h>

#include "server/GameClock.h"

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

}  // namespace
}  // namespace servertest
