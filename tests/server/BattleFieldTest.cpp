// The battlefield's rules without a server: who may fight, the hit points a fight leaves on
// both sides, the stage prizes and the resets of a game day.

#include <gtest/gtest.h>

#include "server/BattleField.h"

namespace {

using server::BattleFieldState;
using server::GameData;
using server::Player;
using server::Team;

// Calls the battlefield rules as plain functions on states built by hand. A fight is first
// checked, then lined up from the run's hit points, and its outcome is written back by
// AfterBattleFieldFight. A win sets prizeWaiting, and AfterBattleFieldPrize clears it and advances
// the stage. In the state, hit points of -1 mean unhurt and 0 means fallen, and a hero's slot is
// its ID minus one. This constant turns a day number into the seconds that RollBattleFieldDay
// expects.
constexpr std::int64_t kDay = 24 * 3600;

// Two heroes in the hero table; VIP 0 may reset once a day, VIP 1 three times with double
// prizes.
GameData TwoHeroes() {
    GameData data;
    data.heroes[1] = {};
    data.heroes[1].resID = 11;
    data.heroes[2] = {};
    data.heroes[2].resID = 12;
    data.vip[0] = {};
    data.vip[0].resetBattleFieldNum = 1;
    data.vip[1] = {};
    // A payValue of 10 is enough for VIP 1, which is how the tests below raise the player's level.
    data.vip[1].needPayValue = 10;
    data.vip[1].resetBattleFieldNum = 3;
    data.vip[1].isDoubleBattleField = 1;
    return data;
}

// Owns heroes 1 and 2 and has paid nothing, so the VIP 0 limits apply until a test sets payValue.
Player TwoOwned() {
    Player player;
    player.actor.actorID = 9;
    for (int heroID : {1, 2}) {
        server::Hero hero;
        hero.heroID = heroID;
        hero.level = 10;
        player.heroes[heroID] = hero;
    }
    return player;
}

TEST(BattleFieldTest, AFightNeedsAStageAnAlivePickedTeamAndNoPrizeWaiting) {
    const Player player = TwoOwned();
    struct Case {
        const char* what;
        int stage;
        bool prizeWaiting;
        int hpOfHero2;
        Team team;
        std::optional<std::string> refusal;
    };
    // Each refused row breaks a single rule, so its text shows which check answered. Stages 15 and
    // 16 sit on both sides of the end of the run.
    const Case cases[] = {
        {"a fresh run", 1, false, -1, {1, 2, 0, 0, 0}, std::nullopt},
        {"a hurt hero fights", 4, false, 30, {2, 0, 0, 0, 0}, std::nullopt},
        {"a dead hero", 4, false, 0, {1, 2, 0, 0, 0}, "阵亡的英雄不能出战"},
        {"a dead hero not picked", 4, false, 0, {1, 0, 0, 0, 0}, std::nullopt},
        {"the prize first", 5, true, -1, {1, 0, 0, 0, 0}, "请先领取本关的奖励"},
        {"the last stage", 15, false, -1, {1, 0, 0, 0, 0}, std::nullopt},
        {"the run cleared", 16, false, -1, {1, 0, 0, 0, 0}, "战场已经全部通关"},
        {"no hero", 1, false, -1, {0, 0, 0, 0, 0}, "至少要选择一名英雄出战"},
        {"a hero not owned", 1, false, -1, {3, 0, 0, 0, 0}, "还没有拥有这个英雄"},
    };
    for (const auto& c : cases) {
        BattleFieldState state;
        state.stage = c.stage;
        state.prizeWaiting = c.prizeWaiting;
        // Slot 1 belongs to hero 2.
        state.heroHP[1] = c.hpOfHero2;
        EXPECT_EQ(server::CheckBattleFieldFight(c.team, state, player), c.refusal) << c.what;
    }
}

// Positions: the team at 0, 2, 4 in team order; the enemy's places at 1, 3, 5.
TEST(BattleFieldTest, AFightLeavesItsHitPointsOnBothSides) {
    BattleFieldState state;
    state.stage = 7;
    state.heroHP[0] = 50;                 // hero 1, hurt before
    state.enemyHP = {0, 80, -1, -1, -1};  // the first enemy fell in an earlier fight
    const Team team = {2, 1, 0, 0, 0};
    // Team place i fights at position 2 * i and enemy place i at 2 * i + 1. Hero 2 is first in the
    // team and ends with hp[0] = 0, hero 1 is second and keeps hp[2] = 40, and the second enemy
    // keeps hp[3] = 15.
    std::array<int, server::kBattlePositions> hp = {0, 0, 40, 15, 0, 0, 0, 0, 0, 0};

    BattleFieldState lost = server::AfterBattleFieldFight(state, team, hp, false);
    EXPECT_EQ(lost.heroHP[1], 0) << "hero 2 at position 0 fell";
    EXPECT_EQ(lost.heroHP[0], 40) << "hero 1 at position 2";
    EXPECT_EQ(lost.heroHP[2], -1) << "a hero that did not fight stays unhurt";
    EXPECT_EQ(lost.enemyHP[0], 0) << "a fallen enemy stays fallen";
    EXPECT_EQ(lost.enemyHP[1], 15);
    EXPECT_FALSE(lost.prizeWaiting);
    EXPECT_EQ(lost.stage, 7);

    // The same state and hit points go in again, so the differences from lost come from the win
    // alone.
    BattleFieldState won = server::AfterBattleFieldFight(state, team, hp, true);
    EXPECT_TRUE(won.prizeWaiting);
    EXPECT_EQ(won.enemyHP, (std::array<int, 5>{-1, -1, -1, -1, -1})) << "the next enemy is fresh";
    EXPECT_EQ(won.heroHP[0], 40);
    EXPECT_EQ(won.stage, 7) << "the stage moves on with the prize";
    BattleFieldState collected = server::AfterBattleFieldPrize(won);
    EXPECT_EQ(collected.stage, 8);
    EXPECT_FALSE(collected.prizeWaiting);
    EXPECT_EQ(collected.heroHP[0], 40) << "the hit points last into the next stage";
}

TEST(BattleFieldTest, TheLineUpStartsWithTheRunsHitPoints) {
    const GameData data = TwoHeroes();
    const Player player = TwoOwned();
    BattleFieldState state;
    state.stage = 7;  // three stages a hero more: two enemies
    state.heroHP[0] = 5;
    const auto enemy = server::BattleFieldEnemy(state.stage, player, data);
    ASSERT_EQ(enemy.heroes.size(), 2u);
    state.enemyHP = {0, 3, -1, -1, -1};
    auto lineUp = server::BattleFieldLineUp({1, 2, 0, 0, 0}, state, player, enemy, data);
    // Fatal, because both places are dereferenced below. The team of two stands at 0 and 2, the
    // enemies at 1 and 3.
    ASSERT_TRUE(lineUp[0] && lineUp[2]);
    EXPECT_EQ(lineUp[0]->hp, 5);
    EXPECT_EQ(lineUp[2]->hp, lineUp[2]->maxHP) << "unhurt: full";
    EXPECT_FALSE(lineUp[1]) << "the fallen enemy's place is empty";
    ASSERT_TRUE(lineUp[3]);
    EXPECT_EQ(lineUp[3]->hp, 3);

    auto view = server::ViewOfBattleField(state, player, data);
    // The view still shows the fallen enemy, with 0 hit points out of a maximum above 0. A place
    // without an enemy has a maximum of 0, and that tells the two apart.
    EXPECT_EQ(view.enemyHP[0], 0);
    EXPECT_GT(view.enemyMaxHP[0], 0);
    EXPECT_EQ(view.enemyHP[1], 3);
    EXPECT_EQ(view.enemyMaxHP[2], 0) << "no third enemy";
    // One past the last stage, which is how a cleared run is stored.
    state.stage = 16;
    EXPECT_EQ(server::ViewOfBattleField(state, player, data).prize.money, 0)
        << "a cleared run has no prize";
}

TEST(BattleFieldTest, StagePrizesPayMedalsEveryThirdStageAndDoubleWithTheVip) {
    const GameData data = TwoHeroes();
    Player player = TwoOwned();
    EXPECT_EQ(server::BattleFieldPrizeOf(1, player, data).medal, 0);
    auto third = server::BattleFieldPrizeOf(3, player, data);
    EXPECT_GT(third.medal, 0);
    EXPECT_GT(third.money, server::BattleFieldPrizeOf(1, player, data).money);
    // Reaches VIP 1, whose isDoubleBattleField flag doubles the money and the medals of the same
    // stage.
    player.actor.payValue = 10;
    auto doubled = server::BattleFieldPrizeOf(3, player, data);
    EXPECT_EQ(doubled.money, 2 * third.money);
    EXPECT_EQ(doubled.medal, 2 * third.medal);
}

TEST(BattleFieldTest, ResetsFollowTheVipLimitOfTheDay) {
    const GameData data = TwoHeroes();
    Player player = TwoOwned();
    BattleFieldState state;
    state.day = 3;
    state.stage = 9;
    state.heroHP[0] = 0;
    EXPECT_EQ(server::CheckBattleFieldReset(state, player, data), std::nullopt);
    // VIP 0 has one reset a day, so none is left. As VIP 1 the same state has 3 - 1 = 2 left.
    state.resetsUsed = 1;
    EXPECT_EQ(server::CheckBattleFieldReset(state, player, data), "今天的重置次数已经用完了");
    player.actor.payValue = 10;
    EXPECT_EQ(server::BattleFieldResetsLeft(state, player, data), 2) << "VIP 1 resets three times";
    // Resets are still left at this point, so the refusal can only come from the waiting prize.
    state.prizeWaiting = true;
    EXPECT_EQ(server::CheckBattleFieldReset(state, player, data), "请先领取本关的奖励")
        << "a reset would throw the prize away";

    // 4 * 86400 + 1 = 345601 seconds is one second into day 4, while the state still says day 3,
    // so the resets used start again from 0.
    server::RollBattleFieldDay(state, 4 * kDay + 1);
    EXPECT_EQ(state.resetsUsed, 0) << "a new day";
    EXPECT_EQ(state.stage, 9) << "the run goes on";
    state.resetsUsed = 2;
    // prizeWaiting is still set from above and the reset drops it, so CheckBattleFieldReset has to
    // be asked first. The function keeps the day and does not count the reset itself: resetsUsed
    // goes in as 2 and comes out as 2.
    BattleFieldState fresh = server::ResetBattleField(state);
    EXPECT_EQ(fresh.stage, 1);
    EXPECT_EQ(fresh.heroHP[0], -1) << "full health again";
    EXPECT_FALSE(fresh.prizeWaiting);
    EXPECT_EQ(fresh.resetsUsed, 2);
    EXPECT_EQ(fresh.day, 4);
}

}  // namespace
