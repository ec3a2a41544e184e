// The clock that paces every idle stream: steps run in the order they fall due whatever order
// they were scheduled in, one scheduled earlier than the armed point is not held back by it,
// steps scheduled by a running step run on a later point, and a clock that ends runs nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/StreamStep.h"

namespace {

using Step = std::function<void()>;
using server::StreamClock;

// A game second at this scale is a millisecond of wall time.
constexpr double kScale = 1000;

// Runs the io_context until `done` holds or a deadline that holds on a loaded machine passes.
void RunUntil(asio::io_context& io, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        io.restart();
        io.run_for(std::chrono::milliseconds(5));
    }
}

TEST(StreamClockTest, StepsRunInTheOrderTheyFallDue) {
    asio::io_context io;
    StreamClock<Step> clock(io);
    std::vector<std::string> ran;
    auto note = [&](std::string what) { return [&ran, what] { ran.push_back(what); }; };
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point earlyRan{};
    clock.schedule(1000, kScale, note("late"));  // a second
    clock.schedule(10, kScale, [&] {             // armed earlier than the first
        ran.push_back("early");
        earlyRan = std::chrono::steady_clock::now();
    });
    clock.schedule(10.001, kScale, note("same point"));  // the same 5 ms point: after "early"
    clock.schedule(20, kScale, [&] {
        ran.push_back("middle");
        clock.schedule(0.001, kScale, note("from a step"));  // the next point, not this one
    });
    EXPECT_EQ(clock.pending(), 4u);
    RunUntil(io, [&] { return ran.size() == 5; });
    ASSERT_EQ(ran.size(), 5u);
    EXPECT_LT(earlyRan - start, std::chrono::milliseconds(900)) << "held back by the later step";
    // A late wake-up may find "late" due along with the others; a step scheduled while they
    // run still waits for a point after them.
    auto fromAStep = std::find(ran.begin(), ran.end(), "from a step");
    EXPECT_GT(fromAStep - std::find(ran.begin(), ran.end(), "middle"), 0);
    ran.erase(fromAStep);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "same point", "middle", "late"}));
    EXPECT_EQ(clock.pending(), 0u);
}

TEST(StreamClockTest, AClockThatEndsRunsNothing) {
    asio::io_context io;
    bool ran = false;
    {
        StreamClock<Step> clock(io);
        clock.schedule(1, kScale, [&] { ran = true; });
    }
    io.run();  // the ended wait completes at once
    EXPECT_FALSE(ran);
}

}  // namespace
