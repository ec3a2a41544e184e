#pragma once
// The battlefield: a run of 15 stages against enemy teams scaled to the player. The team's hit
// points last from stage to stage (a fallen hero cannot fight again in the run), so does the
// enemy's after a lost fight; a won stage's prize of money and medals waits to be collected
// before the next fight; a run can be reset, as often a game day as the VIP level allows.
// Pure functions of the player, the run and the data tables; rules/BattleFieldRules.cpp
// streams and stores what they decide.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "server/ArenaLadder.h"
#include "server/BattleSim.h"
#include "server/GameData.h"
#include "server/IdleBattleStore.h"
#include "server/Player.h"

namespace server {

inline constexpr int kBattleFieldBattleType = 3;
inline constexpr int kBattleFieldStages = 15;  // a stage above it: the run is cleared
inline constexpr int kBattleFieldHeroes = 25;  // hit points are kept for hero IDs 1 to 25
inline constexpr int kUnhurt = -1;             // has not fought in this run

template <std::size_t N>
constexpr std::array<int, N> UnhurtHP() {
    std::array<int, N> hp{};
    hp.fill(kUnhurt);
    return hp;
}

struct BattleFieldState {
    std::int64_t day = 0;  // game day the resets belong to; 0: never rolled
    int resetsUsed = 0;
    int stage = 1;
    bool prizeWaiting = false;
    std::array<int, kBattleFieldHeroes> heroHP = UnhurtHP<kBattleFieldHeroes>();
    std::array<int, kTeamSize> enemyHP = UnhurtHP<kTeamSize>();  // by the enemy's place
};

// A new game day makes the day's resets available again; the run itself goes on.
void RollBattleFieldDay(BattleFieldState& state, std::int64_t now);
int BattleFieldResetLimit(const Player& player, const GameData& data);
int BattleFieldResetsLeft(const BattleFieldState& state, const Player& player,
                          const GameData& data);
// A new run: stage 1, every hero and enemy unhurt, the resets of the day kept.
BattleFieldState ResetBattleField(const BattleFieldState& state);

// Refusal texts; nothing when the request is valid.
std::optional<std::string> CheckBattleFieldFight(const Team& team, const BattleFieldState& state,
                                                 const Player& player);
std::optional<std::string> CheckBattleFieldPrize(const BattleFieldState& state);
std::optional<std::string> CheckBattleFieldReset(const BattleFieldState& state,
                                                 const Player& player, const GameData& data);

// The enemy team of a stage: heroes of the hero table, more and stronger the further the run
// goes, around the level of the player's best hero. The same for the same player and stage.
ArenaCard BattleFieldEnemy(int stage, const Player& player, const GameData& data);

struct BattleFieldPrize {
    int money = 0;
    int medal = 0;  // 0: none
};
// The stage's prize as it is paid, doubled when the VIP level says so.
BattleFieldPrize BattleFieldPrizeOf(int stage, const Player& player, const GameData& data);

// The team at even positions and the enemy at odd ones, each with the hit points of the run.
LineUp BattleFieldLineUp(const Team& team, const BattleFieldState& state, const Player& player,
                         const ArenaCard& enemy, const GameData& data);

// The run after a fight that ended with these hit points: the team's heroes keep theirs; a won
// stage waits for its prize and the next enemy starts unhurt, a lost one keeps the enemy's.
BattleFieldState AfterBattleFieldFight(const BattleFieldState& state, const Team& team,
                                       const std::array<int, kBattlePositions>& hp, bool won);
// The collected prize moves the run to the next stage.
BattleFieldState AfterBattleFieldPrize(const BattleFieldState& state);

// The run as the battlefield screen shows it; a cleared run shows no enemy and no prize.
struct BattleFieldView {
    std::array<int, kBattleFieldHeroes> heroHP{};
    int stage = 1;
    ArenaCard enemy;
    std::array<int, kTeamSize> enemyMaxHP{};
    std::array<int, kTeamSize> enemyHP{};
    bool prizeWaiting = false;
    BattleFieldPrize prize;
};
BattleFieldView ViewOfBattleField(const BattleFieldState& state, const Player& player,
                                  const GameData& data);

}  // namespace server
