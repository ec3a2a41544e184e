// The clan battle's rules without a server: the phases of the schedule, the teams a player may
// sign up, the hit points and kills a fight leaves, the pairing of clans and the winner of a
// pair.

#include <gtest/gtest.h>

#include "server/ClanBattle.h"

namespace {

using server::ClanBattleEntry;
using server::ClanBattleMatch;
using server::ClanBattlePhase;
using server::ClanBattleSchedule;
using server::Player;
using server::Team;

// Sign-up 100 s, waiting 10 s, battle 50 s, rest 40 s: a cycle of 200 s.
const ClanBattleSchedule kSchedule({100, 10, 50, 40}, 0);

// Both edges of each phase are checked: its first second has the whole length left, its last has
// 1. At 159, 49 of the battle's 50 seconds are over. The far case, 200125, is 1000 cycles and 125
// seconds, so 15 seconds into the battle and 35 from its end. At -1 the position is 199 of cycle
// -1, which needs a division rounding down, not towards zero as C++ integer division does.
TEST(ClanBattleTest, TheScheduleGivesThePhaseAndTheSecondsLeftAtEachMoment) {
    struct Case {
        std::int64_t now;
        std::int64_t cycle;
        ClanBattlePhase phase;
        std::int64_t left;
    };
    const Case cases[] = {
        {0, 0, ClanBattlePhase::SignUp, 100},
        {99, 0, ClanBattlePhase::SignUp, 1},
        {100, 0, ClanBattlePhase::Waiting, 10},
        {109, 0, ClanBattlePhase::Waiting, 1},
        {110, 0, ClanBattlePhase::Battle, 50},
        {159, 0, ClanBattlePhase::Battle, 1},
        {160, 0, ClanBattlePhase::Rest, 40},
        {199, 0, ClanBattlePhase::Rest, 1},
        {200, 1, ClanBattlePhase::SignUp, 100},
        {1000 * 200 + 125, 1000, ClanBattlePhase::Battle, 35},
        // Before the clock's origin the cycles count down, each still whole.
        {-1, -1, ClanBattlePhase::Rest, 1},
        {-200, -1, ClanBattlePhase::SignUp, 100},
    };
    for (const Case& c : cases) {
        auto moment = kSchedule.at(c.now);
        EXPECT_EQ(moment.cycle, c.cycle) << "at " << c.now;
        EXPECT_EQ(moment.phase, c.phase) << "at " << c.now;
        EXPECT_EQ(moment.secondsLeft, c.left) << "at " << c.now;
    }
}

// With the offset at 30, moment 29 is position 199 of cycle -1, the last second of a rest, and
// moment 30 opens cycle 0. The battle then starts at 140: the offset plus the 110 seconds of
// sign-up and waiting.
TEST(ClanBattleTest, TheOffsetMovesTheStartOfEveryCycle) {
    const ClanBattleSchedule shifted({100, 10, 50, 40}, 30);
    EXPECT_EQ(shifted.at(29).phase, ClanBattlePhase::Rest);
    EXPECT_EQ(shifted.at(29).cycle, -1);
    EXPECT_EQ(shifted.at(30).phase, ClanBattlePhase::SignUp);
    EXPECT_EQ(shifted.at(30).cycle, 0);
    EXPECT_EQ(shifted.at(30 + 110).phase, ClanBattlePhase::Battle);

    // The defaults make one day: sign-up until 20:00, waiting until 20:30, battle until 21:30.
    const ClanBattleSchedule daily{server::ServerConfig{}};
    EXPECT_EQ(daily.cycleLength(), 86400);
    // A whole number of 86400-second days, so what is added below is the time of day: 20 * 3600 +
    // 10 * 60 is 20:10, inside the half hour of waiting.
    constexpr std::int64_t kSomeMidnight = 20000LL * 86400;
    EXPECT_EQ(daily.at(kSomeMidnight + 20 * 3600 + 10 * 60).phase, ClanBattlePhase::Waiting);
    EXPECT_EQ(daily.at(kSomeMidnight + 21 * 3600).phase, ClanBattlePhase::Battle);
    EXPECT_EQ(daily.at(kSomeMidnight + 22 * 3600).phase, ClanBattlePhase::Rest);
}

// The heroes are keyed by their ID, as the sign-up check looks for owned ones; whatever is not set
// here keeps the defaults of Player and Hero.
Player Owner(std::initializer_list<int> heroIDs) {
    Player player;
    player.actor.actorID = 7;
    player.actor.name = "seven";
    for (int heroID : heroIDs) {
        server::Hero hero;
        hero.heroID = heroID;
        hero.level = 10;
        player.heroes[heroID] = hero;
    }
    return player;
}

// A 0 is an empty place and std::nullopt means the teams are accepted. A repeated hero gets the
// same refusal whether its two places lie in one team or in both, and -1 does not pass for an
// empty place but is refused like a hero not owned.
TEST(ClanBattleTest, TeamsHoldOwnedHeroesEachInOnePlaceOnly) {
    const Player player = Owner({1, 2, 3});
    struct Case {
        const char* what;
        std::array<Team, 2> teams;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"two teams", {{{1, 2, 0, 0, 0}, {3, 0, 0, 0, 0}}}, std::nullopt},
        {"only the second team", {{{0, 0, 0, 0, 0}, {0, 0, 2, 0, 0}}}, std::nullopt},
        {"ten empty places take the sign-up back", {}, std::nullopt},
        {"a hero in both teams", {{{1, 0, 0, 0, 0}, {2, 1, 0, 0, 0}}}, "一个英雄只能在一支队伍里"},
        {"a hero twice in one team", {{{3, 3, 0, 0, 0}, {}}}, "一个英雄只能在一支队伍里"},
        {"a hero not owned", {{{1, 0, 0, 0, 0}, {4, 0, 0, 0, 0}}}, "这个英雄不能出战"},
        {"a negative hero ID", {{{-1, 0, 0, 0, 0}, {}}}, "这个英雄不能出战"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::CheckClanBattleTeams(c.teams, player), c.refusal) << c.what;
    EXPECT_EQ(server::CheckClanBattleSignUp(ClanBattlePhase::SignUp), std::nullopt);
    for (auto phase : {ClanBattlePhase::Waiting, ClanBattlePhase::Battle, ClanBattlePhase::Rest})
        EXPECT_EQ(server::CheckClanBattleSignUp(phase), "现在不是公会战报名时间");
}

server::GameData ThreeHeroes() {
    server::GameData data;
    for (int heroID : {1, 2, 3}) {
        data.heroes[heroID] = {};
        data.heroes[heroID].resID = 10 + heroID;
    }
    return data;
}

// Hit points and kills stay at the entry's defaults; a test that needs a hurt or fallen hero
// writes hp afterwards.
ClanBattleEntry EntryOf(std::int64_t actorID, std::int64_t clanID, Team first, Team second = {}) {
    ClanBattleEntry entry;
    entry.actorID = actorID;
    entry.clanID = clanID;
    entry.teams = {first, second};
    return entry;
}

TEST(ClanBattleTest, AFightStartsFromTheLastingHitPointsAndLeavesFallenHeroesOut) {
    const server::GameData data = ThreeHeroes();
    const auto card = server::ClanBattleCardOf(Owner({1, 2, 3}));
    ClanBattleEntry attacker = EntryOf(1, 10, {1, 2, 3, 0, 0});
    // In hp, 0 is a fallen hero, a positive number is what an earlier fight left, and -1 stands
    // for an unhurt hero or an empty place.
    attacker.hp[0] = {0, 5, -1, -1, -1};  // hero 1 fell earlier, hero 2 is hurt
    ClanBattleEntry defender = EntryOf(2, 20, {}, {3, 0, 0, 0, 0});
    // The sides alternate over the ten positions: place p of the attacker's team goes to 2p, place
    // p of the defender's to 2p + 1. The attacker's heroes 1, 2 and 3 thus belong to positions 0,
    // 2 and 4, and the one hero of the defender's team at index 1 to position 1. A fallen hero
    // leaves its position empty; the others do not move up.
    auto lineUp = server::ClanBattleLineUp(attacker, 0, card, defender, 1, card, data);
    EXPECT_FALSE(lineUp[0]) << "a fallen hero does not fight again";
    ASSERT_TRUE(lineUp[2]);
    EXPECT_EQ(lineUp[2]->hp, 5);
    ASSERT_TRUE(lineUp[4]);
    EXPECT_EQ(lineUp[4]->hp, lineUp[4]->maxHP) << "an unhurt hero starts at full health";
    ASSERT_TRUE(lineUp[1]) << "the defender's team 2 at odd positions";
    for (std::size_t position : {3u, 5u, 6u, 7u, 8u, 9u})
        EXPECT_FALSE(lineUp[position]) << position;
}

TEST(ClanBattleTest, AFightLeavesBothTeamsHitPointsAndCountsKillsOnBothSides) {
    ClanBattleEntry attacker = EntryOf(1, 10, {1, 2, 0, 0, 0}, {3, 0, 0, 0, 0});
    ClanBattleEntry defender = EntryOf(2, 20, {1, 2, 3, 0, 0});
    defender.hp[0] = {-1, 40, 0, -1, -1};  // its hero 3 fell in an earlier fight
    server::BattleRecord played;
    // ids, maxHP and hpAtEnd share the alternating order. The defender's hero 3 would stand at
    // position 5, which holds 0 because it had fallen before this fight.
    played.ids = {1, 1, 2, 2, 0, 0, 0, 0, 0, 0};
    played.maxHP = {100, 100, 100, 100, 0, 0, 0, 0, 0, 0};
    // Attacker: hero 1 untouched, hero 2 fell. Defender: hero 1 fell, hero 2 down to 10.
    const std::array<int, 10> hpAtEnd = {100, 0, 0, 10, 0, 0, 0, 0, 0, 0};
    // A hero ending at its maximum, 100 of 100, is stored as -1 again, while 10 of 100 is stored
    // as 10.
    auto result = server::ClanBattleAfterFight(attacker, 0, defender, 0, played, hpAtEnd);
    EXPECT_EQ(result.attackerHP, (server::ClanBattleHP{-1, 0, -1, -1, -1}))
        << "an untouched hero stays unhurt, empty places stay as they were";
    EXPECT_EQ(result.defenderHP, (server::ClanBattleHP{0, 10, 0, -1, -1}))
        << "a hero that had fallen before stays fallen and is not counted again";
    EXPECT_EQ(result.attackerKills, 1);
    EXPECT_EQ(result.defenderKills, 1);

    // Empty places hold -1 just as unhurt heroes do, so hp alone cannot tell whether a team
    // stands: with heroes 1 and 2 at 0 the team is beaten in spite of its three remaining -1.
    attacker.hp[0] = result.attackerHP;
    EXPECT_TRUE(server::TeamStanding(attacker, 0));
    attacker.hp[0][0] = 0;
    EXPECT_FALSE(server::TeamStanding(attacker, 0)) << "every placed hero has fallen";
    EXPECT_EQ(server::StandingTeams(attacker), 1);
    EXPECT_FALSE(server::TeamStanding(attacker, 2)) << "there is no third team";
}

TEST(ClanBattleTest, ClansArePairedByStrengthAndTheWeakestOfAnOddNumberRests) {
    // Each pair is a clan ID and its strength. By falling strength the order is 2, 4, 3, 1, 5, and
    // neighbours are matched, which leaves clan 5 alone with 0 as its opponent.
    auto matches = server::MatchClans({{1, 50}, {2, 900}, {3, 400}, {4, 700}, {5, 10}});
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].clanA, 2);
    EXPECT_EQ(matches[0].clanB, 4);
    EXPECT_EQ(matches[1].clanA, 3);
    EXPECT_EQ(matches[1].clanB, 1);
    EXPECT_EQ(matches[2].clanA, 5);
    EXPECT_EQ(matches[2].clanB, 0) << "left over: rests";
    // The enemy is found from either side of a match. A resting clan and a clan in no match both
    // give std::nullopt, never the 0 stored in the match.
    EXPECT_EQ(server::EnemyClanOf(matches, 4), 2);
    EXPECT_EQ(server::EnemyClanOf(matches, 1), 3);
    EXPECT_EQ(server::EnemyClanOf(matches, 5), std::nullopt);
    EXPECT_EQ(server::EnemyClanOf(matches, 6), std::nullopt);
    EXPECT_TRUE(server::MatchClans({}).empty());
}

TEST(ClanBattleTest, APairIsWonByKillsThenByHeroesStandingThenByTheOlderClan) {
    // Clan 20 is the older one by its smaller ID. It stands second in the match, so the tie cannot
    // be won merely by being clanA.
    const ClanBattleMatch match{30, 20, 0};
    // Three heroes are placed and the first ones fall, so 3 - fallen are left standing.
    auto entry = [](std::int64_t clanID, int kills, int fallen) {
        ClanBattleEntry e = EntryOf(clanID * 10 + kills, clanID, {1, 2, 3, 0, 0});
        e.kills = kills;
        for (int place = 0; place < fallen; ++place)
            e.hp[0][static_cast<std::size_t>(place)] = 0;
        return e;
    };
    struct Case {
        const char* what;
        ClanBattleEntry a;
        ClanBattleEntry b;
        std::int64_t winner;
    };
    // In the first case clan 30 wins with 2 kills to 1 although all its heroes have fallen: kills
    // come before heroes standing. In the second it has 2 standing against 1.
    const Case cases[] = {
        {"more kills", entry(30, 2, 3), entry(20, 1, 0), 30},
        {"equal kills, more standing", entry(30, 1, 1), entry(20, 1, 2), 30},
        {"equal kills and standing: the older clan", entry(30, 1, 1), entry(20, 1, 1), 20},
    };
    for (const Case& c : cases) {
        // With 9 kills and nobody fallen it would beat both sides if entries were not filtered by
        // the clans of the match.
        ClanBattleEntry outsider = entry(99, 9, 0);  // of another pair
        EXPECT_EQ(server::ClanBattleWinner(match, {&c.a, &c.b, &outsider}), c.winner) << c.what;
    }
    EXPECT_EQ(server::ClanBattleWinner({5, 0, 0}, {}), 0) << "a clan that rests wins nothing";
}

}  // namespace
