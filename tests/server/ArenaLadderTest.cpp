// The arena ladder: newcomers at the bottom, rank swaps decided against the ranks of the moment
// (so that challenges crossing each other never lose or duplicate a rank), the opponents
// offered near a rank, and the challenges of a game day.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "server/ArenaLadder.h"

namespace {

using server::ArenaLadder;
using server::Entrant;

// Every rank held once and every entrant once.
void ExpectConsistent(const ArenaLadder& ladder) {
    std::set<Entrant> seen;
    for (int rank = 1; rank <= ladder.size(); ++rank) {
        Entrant entrant = ladder.at(rank);
        EXPECT_TRUE(seen.insert(entrant).second) << entrant << " holds two ranks";
        EXPECT_EQ(ladder.rankOf(entrant), rank);
    }
}

TEST(ArenaLadderTest, NewcomersJoinAtTheBottomOnce) {
    ArenaLadder ladder(server::BotLadder());
    EXPECT_EQ(ladder.rankOf(7), server::kUnranked);
    EXPECT_EQ(ladder.join(7), server::kArenaBots + 1);
    EXPECT_EQ(ladder.join(7), server::kArenaBots + 1) << "joining again keeps the rank";
    EXPECT_EQ(ladder.join(8), server::kArenaBots + 2);
    EXPECT_EQ(ladder.at(1), -1) << "the strongest bot on top";
    ExpectConsistent(ladder);
}

TEST(ArenaLadderTest, AWinnerTakesTheRankOfWhoStoodAbove) {
    struct Case {
        Entrant winner, loser;
        bool swaps;
    };
    const Case cases[] = {
        {3, 1, true},    // from rank 3 over rank 1
        {1, 3, false},   // the winner stood higher already
        {3, 99, false},  // the loser is not on the ladder
        {99, 1, false},  // nor the winner
    };
    for (const auto& c : cases) {
        ArenaLadder ladder({1, 2, 3});
        auto swapped = ladder.swapOnWin(c.winner, c.loser);
        EXPECT_EQ(swapped.has_value(), c.swaps) << c.winner << " over " << c.loser;
        if (c.swaps) {
            EXPECT_EQ(*swapped, (std::pair<int, int>{1, 3}));
            EXPECT_EQ(ladder.rankOf(c.winner), 1);
            EXPECT_EQ(ladder.rankOf(c.loser), 3);
            EXPECT_EQ(ladder.rankOf(2), 2);
        } else {
            EXPECT_EQ(ladder.top(3), (std::vector<Entrant>{1, 2, 3}));
        }
    }
}

// Challenges offered at the same ranks, whose results arrive one after the other: each is
// decided against the ranks its result meets.
TEST(ArenaLadderTest, CrossingChallengesKeepEveryRankOnce) {
    ArenaLadder ladder({1, 2, 3, 4, 5});
    // 5 and 4 both beat 1, offered while 1 stood first.
    EXPECT_EQ(ladder.swapOnWin(5, 1), (std::optional<std::pair<int, int>>{{1, 5}}));
    EXPECT_FALSE(ladder.swapOnWin(4, 1)) << "1 now stands fifth, below 4";
    // 3 and 2 challenge each other at once and both win: the win of the one below at that
    // moment swaps, each time.
    EXPECT_FALSE(ladder.swapOnWin(2, 3));
    EXPECT_TRUE(ladder.swapOnWin(3, 2));
    EXPECT_EQ(ladder.top(5), (std::vector<Entrant>{5, 3, 2, 4, 1}));
    EXPECT_TRUE(ladder.swapOnWin(2, 3));
    EXPECT_EQ(ladder.top(5), (std::vector<Entrant>{5, 2, 3, 4, 1}));
    ExpectConsistent(ladder);
}

TEST(ArenaLadderTest, OpponentsAreThreeOthersNearTheRank) {
    ArenaLadder ladder(server::BotLadder());
    ladder.join(42);  // rank 51
    ladder.join(43);  // rank 52
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        server::BattleRng rng(seed);
        for (Entrant who : {Entrant{42}, Entrant{-1}, Entrant{-2}, Entrant{77}}) {
            auto opponents = ladder.opponentsFor(who, rng);
            ASSERT_EQ(opponents.size(), 3u) << who;
            std::set<Entrant> distinct(opponents.begin(), opponents.end());
            EXPECT_EQ(distinct.size(), 3u);
            EXPECT_EQ(distinct.count(who), 0u) << "never oneself";
            int rank = std::min(ladder.rankOf(who), ladder.size() + 1);
            for (Entrant opponent : opponents) {
                int theirs = ladder.rankOf(opponent);
                EXPECT_GE(theirs, rank - 5) << who;
                EXPECT_LE(theirs, std::max(rank + 2, 4)) << who;
            }
        }
    }
}

TEST(ArenaLadderTest, ANewDayTopsUpTheChallengesAndStartsPurchasesAgain) {
    const std::int64_t day = 86400;
    struct Case {
        int left;
        std::int64_t now;
        int expectLeft, expectBought;
    };
    const Case cases[] = {
        {0, 3 * day + 5, 5, 0},  // the next day: topped up
        {8, 3 * day + 5, 8, 0},  // bought ones kept
        {1, 2 * day + 9, 1, 3},  // the same day: nothing changes
    };
    for (const auto& c : cases) {
        server::ArenaState state;
        state.day = 2;
        state.left = c.left;
        state.bought = 3;
        server::RollArenaDay(state, c.now);
        EXPECT_EQ(state.left, c.expectLeft);
        EXPECT_EQ(state.bought, c.expectBought);
    }
}

}  // namespace
