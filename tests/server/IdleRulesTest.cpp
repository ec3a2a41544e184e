// The rules of idle play without a server: open maps, quick battle limits and days, prizes with
// VIP bonuses, and what gains do to the account (level-ups, the level cap, currency and bag
// limits).

#include <gtest/gtest.h>

#include <limits>

#include "server/IdleBattle.h"
#include "server/rules/Progression.h"

namespace {

using server::GameData;
using server::IdleState;
using server::Player;

// Calls the rules of idle play directly with hand-made tables, so each expected number can be
// worked out from them. This builds the shared tables: three maps, one monster, one kind of goods
// and two VIP levels. Each test takes a fresh copy and changes it, or the player, to reach a
// limit. The rules write their results into the Player and IdleState they are given, so steps that
// share these objects depend on their order.
GameData ThreeMaps() {
    GameData data;
    data.maps[1] = {"Field", 1, 1, 60, 100};
    data.maps[2] = {"Forest", 2, 10, 80, 170};
    data.maps[3] = {"Cave", 3, 20, 100, 200};
    data.monsters[100] = {"Rabbit", 1, 1, 0};
    data.goods[501] = {};
    data.vip[0] = {};
    data.vip[0].buyFastBattleNum = 5;
    data.vip[1] = {};
    data.vip[1].needPayValue = 10;
    data.vip[1].buyFastBattleNum = 12;
    data.vip[1].extraMoneyPercent = 50;
    data.vip[1].isDoubleIdleItem = 1;
    return data;
}

TEST(IdleRulesTest, MapsOpenByLevelAndBossesUpToTheLastMap) {
    GameData data = ThreeMaps();
    struct Case {
        int level;
        int stored;
        int open;
    };
    // The higher of two maps counts: the one the level reaches and the one stored. Level 3 opens
    // map 2 and level 12 opens map 3, each two levels past the last number before the experience
    // in the map below (1 and 10). A stored 9 is cut to the last map, 3, and a stored 0 is raised
    // to 1.
    const Case cases[] = {
        {1, 1, 1},   {2, 1, 1}, {3, 1, 2}, {11, 1, 2}, {12, 1, 3},
        {999, 1, 3}, {1, 3, 3}, {1, 9, 3}, {1, 0, 1},  {12, 2, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server::OpenIdleMapFor(c.level, c.stored, data), c.open)
            << "level " << c.level << ", stored " << c.stored;
    }
    EXPECT_EQ(server::OpenIdleMapFor(50, 1, GameData{}), 0) << "no maps, nothing open";

    IdleState state;
    // Beating the boss of map 1 opens map 2. The state is kept through the next calls, so each one
    // starts from the map opened before it.
    server::OpenIdleMapAfterBoss(state, 1, data);
    EXPECT_EQ(state.openMapID, 2);
    server::OpenIdleMapAfterBoss(state, 3, data);
    EXPECT_EQ(state.openMapID, 3) << "never beyond the last map";
    server::OpenIdleMapAfterBoss(state, 1, data);
    EXPECT_EQ(state.openMapID, 3) << "an earlier boss closes nothing";
    // Map 7 is not in the table, so the call must leave the state as it is.
    server::OpenIdleMapAfterBoss(state, 7, data);
    EXPECT_EQ(state.openMapID, 3);
}

TEST(IdleRulesTest, QuickBattleLimitFollowsThePaymentAndTheCountStartsAfreshEachDay) {
    GameData data = ThreeMaps();
    Player player;
    // A player who has paid nothing falls under VIP 0, with 5 a day. Paying exactly the 10 that
    // VIP 1 needs is already enough for its 12.
    EXPECT_EQ(server::QuickBattleLimit(player, data), 5);
    player.actor.payValue = 10;
    EXPECT_EQ(server::QuickBattleLimit(player, data), 12);
    EXPECT_EQ(server::QuickBattleLimit(player, GameData{}), 0) << "no VIP table: none to buy";

    IdleState state;
    // Sets the day before the count is filled in; otherwise the next call would see a change of
    // day and clear the 4.
    server::RollQuickBattleDay(state, 3 * server::kSecondsPerDay + 10);
    state.quickBought = 4;
    // The last second of day 3 still belongs to it. One second later, at exactly four whole days,
    // the count goes back to 0.
    server::RollQuickBattleDay(state, 4 * server::kSecondsPerDay - 1);
    EXPECT_EQ(state.quickBought, 4) << "same day";
    server::RollQuickBattleDay(state, 4 * server::kSecondsPerDay);
    EXPECT_EQ(state.quickBought, 0) << "a new day";
}

TEST(IdleRulesTest, WonBattlesPayTheMapWithVipBonuses) {
    GameData data = ThreeMaps();
    server::BattleTables tables;
    // One monster, one kind of goods and a drop chance of 100 percent, so the random numbers can't
    // change the outcome.
    tables.maps[1] = {{100}, {501}, 100};
    Player player;
    server::BattleRng rng(1);
    auto plain = server::WonBattlePrize(1, player, data, tables, rng);
    EXPECT_EQ(plain.money, 100);
    EXPECT_EQ(plain.exp, 60);
    EXPECT_EQ(plain.goods, (std::vector<int>{501}));

    player.actor.payValue = 10;  // VIP 1: +50 % gold, double goods
    auto vip = server::WonBattlePrize(1, player, data, tables, rng);
    // 100 gold and half of it again make 150. Experience has no bonus here and stays at 60.
    EXPECT_EQ(vip.money, 150);
    EXPECT_EQ(vip.exp, 60);
    EXPECT_EQ(vip.goods, (std::vector<int>{501, 501}));

    // With no chance of a drop the list stays empty even for VIP 1, as there is nothing to double.
    tables.maps[1].dropPercent = 0;
    EXPECT_TRUE(server::WonBattlePrize(1, player, data, tables, rng).goods.empty());
    EXPECT_EQ(server::WonBattlePrize(9, player, data, tables, rng).money, 0) << "unknown map";
}

TEST(IdleRulesTest, GainsRaiseLevelsAndStopAtTheLimits) {
    GameData data = ThreeMaps();
    {
        Player player;
        IdleState state;
        // 550 experience: 100 take the player to level 2 and 400 more to level 3, which leaves 50.
        // The level reached then opens map 2.
        auto changes = server::ApplyIdleGains(player, state, 10, 100 + 400 + 50, {{501, 3}}, data);
        EXPECT_EQ(player.actor.level, 3);
        EXPECT_EQ(player.actor.exp, 50);
        EXPECT_EQ(player.actor.money, 10);
        EXPECT_TRUE(changes.level && changes.exp && changes.money);
        EXPECT_EQ(changes.goods, (std::vector<std::pair<int, int>>{{501, 3}}));
        EXPECT_TRUE(changes.openMap) << "level 3 opens map 2";
        EXPECT_EQ(state.openMapID, 2);
    }
    {
        Player player;
        IdleState state;
        // One point short of the 100 that level 1 needs, so only the experience changes.
        auto changes = server::ApplyIdleGains(player, state, 0, 99, {}, data);
        EXPECT_FALSE(changes.level || changes.money || changes.openMap);
        EXPECT_EQ(player.actor.exp, 99);
    }
    {
        Player player;
        // Starts just below three limits and adds far more than fits. The gold has room for 5 of
        // the 1000 and the bag for 1 of the 10, and the rest is dropped, not wrapped round. The
        // experience is 2 to the power of 40, more than a 32-bit int can hold, so the gain has to
        // be handled in 64 bits.
        player.actor.level = server::kMaxActorLevel - 1;
        player.actor.money = std::numeric_limits<int>::max() - 5;
        player.bag[501] = server::kMaxGoodsCount - 1;
        IdleState state;
        server::ApplyIdleGains(player, state, 1000, std::int64_t{1} << 40, {{501, 10}}, data);
        EXPECT_EQ(player.actor.level, server::kMaxActorLevel);
        EXPECT_EQ(player.actor.exp, 0) << "no experience beyond the top level";
        EXPECT_EQ(player.actor.money, std::numeric_limits<int>::max());
        EXPECT_EQ(player.bag[501], server::kMaxGoodsCount);
        // At the top level further experience is no change at all, so nothing is flagged as new.
        auto again = server::ApplyIdleGains(player, state, 0, 500, {}, data);
        EXPECT_FALSE(again.level || again.exp);
    }
}

TEST(IdleRulesTest, NoTimeOrNoEstimateGainsNothing) {
    GameData data = ThreeMaps();
    Player player;
    IdleState state;
    server::BattleTables tables;
    server::BattleRng rng(5);
    // An estimate set by hand: 10 seconds for a battle and 8 wins in 16 samples. 1000 seconds then
    // give 100 battles and 50 wins, while 0 seconds give none.
    server::IdleStats stats;
    stats.secondsPerBattle = 10;
    stats.samples = 16;
    stats.sampleWins = 8;
    auto none = server::IdleGainsOver(0, stats, player, state, data, tables, rng);
    EXPECT_EQ(none.battles, 0);
    auto half = server::IdleGainsOver(1000, stats, player, state, data, tables, rng);
    EXPECT_EQ(half.battles, 100);
    EXPECT_EQ(half.wins, 50);
    // The gold and experience come from the map in data; the battle tables are left empty in this
    // test.
    EXPECT_EQ(half.money, 50 * 100);
    EXPECT_EQ(half.exp, 50 * 60);
    // Without samples there is no share of wins to reckon with, so even 1000 seconds must give no
    // battles.
    server::IdleStats empty;
    EXPECT_EQ(server::IdleGainsOver(1000, empty, player, state, data, tables, rng).battles, 0);
}

}  // namespace

namespace {

TEST(IdleRulesTest, AMapWithoutMonstersGivesNoBattlesAndNoGains) {
    GameData data = ThreeMaps();
    // The battle tables are empty as well, so no monster can be found anywhere. The hero is owned
    // and in the team, which leaves the missing enemy as the one reason not to fight.
    data.monsters.clear();
    Player player;
    player.heroes[1] = server::Hero{};
    player.heroes[1].heroID = 1;
    IdleState state;
    state.team = {1, 0, 0, 0, 0};
    server::BattleTables tables;
    server::BattleRng rng(3);
    EXPECT_FALSE(server::CanFight(server::IdleLineUp(player, state, data, tables, rng)));
    auto stats = server::EstimateIdleStats(player, state, data, tables);
    EXPECT_EQ(stats.winRate, 0);
    // A whole hour away, so the zero gains come from the estimate and not from a lack of time.
    auto gains = server::IdleGainsOver(3600, stats, player, state, data, tables, rng);
    EXPECT_EQ(gains.battles, 0);
    EXPECT_EQ(gains.money, 0);

    // Puts the monster back and leaves the player, team and battle tables alone, so the monster
    // table alone decides whether there is a fight.
    data = ThreeMaps();
    EXPECT_TRUE(server::CanFight(server::IdleLineUp(player, state, data, tables, rng)))
        << "the map's fallback monsters come from the monster table";
}

}  // namespace
