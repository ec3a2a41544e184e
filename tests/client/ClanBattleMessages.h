#pragma once
// Catalogue values of the clan battle messages (285, 287 to 289), built from the records the
// client makes of them, for tests that play the server.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/GameScene/SelClanBattleLayer.h"
#include "client/maindef.h"
#include "client/popup/ClanBattleFight.h"
#include "protocol/Codec.h"

namespace clanbattle {

using protocol::Value;

inline std::vector<Value> StatusValues(int phase, int secondsLeft) {
    return {std::int64_t{phase}, std::int64_t{secondsLeft}};
}

// Both teams: hero IDs, maximum and current hit points of team 1, then of team 2.
inline std::vector<Value> HeroValues(const ClanBattleTeams& teams) {
    std::vector<Value> values;
    for (const auto* team : {&teams.team1, &teams.team2}) {
        for (const ClanBattlePlace& place : *team)
            values.emplace_back(std::int64_t{place.id});
        for (const ClanBattlePlace& place : *team)
            values.emplace_back(std::int64_t{place.maxhp});
        for (const ClanBattlePlace& place : *team)
            values.emplace_back(std::int64_t{place.hp});
    }
    return values;
}

// Teams of the given hero IDs at full health (hit points -1 of 1000).
inline ClanBattleTeams TeamsOf(const std::array<int, 5>& team1, const std::array<int, 5>& team2) {
    ClanBattleTeams teams;
    for (std::size_t i = 0; i < team1.size(); ++i) {
        teams.team1[i] = {team1[i], team1[i] > 0 ? 1000 : 0, team1[i] > 0 ? -1 : 0};
        teams.team2[i] = {team2[i], team2[i] > 0 ? 1000 : 0, team2[i] > 0 ? -1 : 0};
    }
    return teams;
}

// The result: the clan in the first of three slots, the players in the first of ten (a player
// of 0 kills still travels in its slot, as a server may send it).
inline std::vector<Value> ResultValues(const ClanBattleResultClan& clan,
                                       const std::vector<ClanBattleTopPlayer>& players) {
    std::vector<Value> values{clan.name, std::string(), std::string()};
    values.insert(values.end(), {std::int64_t{clan.icon}, std::int64_t{0}, std::int64_t{0}});
    values.insert(values.end(), {clan.leaderName, std::string(), std::string()});
    const auto each = [&](auto get) {
        for (std::size_t i = 0; i < 10; ++i)
            values.push_back(i < players.size() ? get(players[i]) : get(ClanBattleTopPlayer{}));
    };
    each([](const ClanBattleTopPlayer& p) { return Value{std::int64_t{p.killNum}}; });
    each([](const ClanBattleTopPlayer& p) { return Value{p.name}; });
    each([](const ClanBattleTopPlayer& p) { return Value{std::int64_t{p.icon}}; });
    each([](const ClanBattleTopPlayer& p) { return Value{std::int64_t{p.level}}; });
    return values;
}

inline std::vector<Value> EnemyValues(const ClanBattleEnemyList& list) {
    std::vector<Value> values{std::int64_t{list.selfNum}, std::int64_t{list.enemyNum}};
    const auto each = [&](auto get) {
        for (std::size_t i = 0; i < 10; ++i)
            values.push_back(i < list.enemyList.size() ? get(list.enemyList[i])
                                                       : get(ClanBattleEnemy{}));
    };
    each([](const ClanBattleEnemy& e) { return Value{std::int64_t{e.id}}; });
    each([](const ClanBattleEnemy& e) { return Value{e.name}; });
    each([](const ClanBattleEnemy& e) { return Value{e.clanName}; });
    each([](const ClanBattleEnemy& e) { return Value{std::int64_t{e.icon}}; });
    each([](const ClanBattleEnemy& e) { return Value{std::int64_t{e.level}}; });
    each([](const ClanBattleEnemy& e) { return Value{std::int64_t{e.strength}}; });
    each([](const ClanBattleEnemy& e) { return Value{std::int64_t{e.teamID}}; });
    for (int ClanBattleEnemyHero::*field :
         {&ClanBattleEnemyHero::id, &ClanBattleEnemyHero::maxHp, &ClanBattleEnemyHero::curHp}) {
        for (std::size_t i = 0; i < 10; ++i) {
            const ClanBattleEnemy enemy =
                i < list.enemyList.size() ? list.enemyList[i] : ClanBattleEnemy{};
            for (const ClanBattleEnemyHero& hero : enemy.hero)
                values.emplace_back(std::int64_t{hero.*field});
        }
    }
    return values;
}

}  // namespace clanbattle
