#pragma once
// The rules of boss challenges: the free challenges of a game day and the ones bought on top,
// who may fight which boss, the line-up of a boss fight and what beating the boss gives. Pure
// functions of the player, the boss state and the data tables; the boss rules
// (rules/BossRules.cpp) stream and store what they decide.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/BossChallenge.h"
#include "server/BattleSim.h"
#include "server/BossStore.h"
#include "server/IdleBattleStore.h"

namespace server {

inline constexpr int kBossBattleType = 1;
inline constexpr int kDailyBossChallenges = 5;  // free challenges of a game day
// The boss flees after 20 rounds and hits half again as hard after the tenth.
inline constexpr int kBossMaxRounds = 20;
inline constexpr int kBossEnrageAfterRound = 10;
inline constexpr int kBossEnragePercent = 50;
// A treasure box found is opened when the boss fell before it enraged.
inline constexpr int kBoxOpenRounds = kBossEnrageAfterRound;
// The treasure boxes are the goods 1500 (level 1) to 1504 (level 5).
inline constexpr int kFirstBoxGoodsID = 1500;
inline constexpr int kBoxLevels = 5;
inline constexpr int kBossPrizePlaces = 10;  // goods places of the boss prize message

// A new game day (seconds / 86400) starts the purchases again and tops the challenges left up
// to the day's free ones; challenges kept from before are not taken away.
void RollBossDay(BossState& state, std::int64_t now);

// Refusal texts; nothing when the request is valid. A fight needs an open map with a boss, a
// boss team of owned heroes and a challenge left.
std::optional<std::string> CheckBossTeam(const Team& team, const Player& player);
std::optional<std::string> CheckBossFight(int mapID, const BossState& boss, const Player& player,
                                          const IdleState& idle, const GameData& data);
std::optional<std::string> CheckBossPurchase(const BossState& boss, const Player& player,
                                             const GameData& data);

// Purchases a day at the player's VIP level, and the price of the next one.
int BossPurchaseLimit(const Player& player, const GameData& data);
using game::BossChallengePrice;

// The team at even positions in team order; the map's boss at position 1 and, for every hero
// after the first, one of the map's monsters at the odd positions that follow.
LineUp BossLineUp(const Player& player, const Team& team, int mapID, const GameData& data,
                  const BattleTables& tables);
BattleRules BossBattleRules();

// Level 1 to kBoxLevels of a treasure box goods; 0 for any other goods.
int BoxLevelOf(int goodsID);

struct BossPrize {
    int money = 0;
    int exp = 0;
    std::vector<std::pair<int, int>> goods;  // goods ID and count before the bonus
    int boxLevel = 0;                        // the box found, 0 none
    bool boxOpened = false;
    int bonus = 0;  // each goods is paid (1 + bonus) times: VIP double goods, an opened box
};
// What beating the boss of mapID in `rounds` rounds gives, drawn with rng.
BossPrize WonBossPrize(int mapID, int rounds, const Player& player, const GameData& data,
                       const BattleTables& tables, BattleRng& rng);
// The goods that go into the bag, the bonus applied.
std::map<int, int> PaidBossGoods(const BossPrize& prize);

}  // namespace server
