#pragma once
// The rules of idle play: which maps are open, what a valid team is, the line-up and prizes of
// an idle battle, the statistics, the gains of time spent away or bought as a quick battle, and
// the quick battle's price and limit. Pure functions of the player, the idle state and the data
// tables; the service (IdleBattleService) streams and stores what they decide.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/QuickBattle.h"
#include "server/BattleSim.h"
#include "server/IdleBattleStore.h"

namespace server {

// Gains are 64-bit; what travels or is stored as int32 is clamped to 0 .. INT32_MAX.
std::int64_t Clamp32(std::int64_t value);

// Pace of the stream, in game seconds (the time scale speeds them up).
inline constexpr double kIdleActionSeconds = 1.5;  // between two fighters' turns
inline constexpr double kIdleFirstBattleSeconds = 3;
inline constexpr int kIdleWaitSeconds = 5;  // between a battle's result and the next battle

inline constexpr int kMaxActorLevel = 1000;
inline constexpr std::int64_t kMinOfflineSeconds = 60;
inline constexpr std::int64_t kMaxOfflineSeconds = 24 * 3600;  // gains stop after a day away
inline constexpr std::int64_t kQuickBattleSeconds = 2 * 3600;  // a quick battle: two hours
inline constexpr std::int64_t kSecondsPerDay = 24 * 3600;

// Prize kinds of the battle prize message.
inline constexpr int kPrizeMoney = 0;
inline constexpr int kPrizeExp = 1;
inline constexpr int kPrizeGoods = 2;

// The highest open map: at least `stored` (raised by beaten bosses), and the map after map m
// opens once the player's level reaches m's level + 2. Never beyond the last map; 0 without maps.
int OpenIdleMapFor(int level, int stored, const GameData& data);
// The state after the boss of mapID was beaten: the next map is open.
void OpenIdleMapAfterBoss(IdleState& state, int mapID, const GameData& data);

// Refusal texts; nothing when the request is valid.
std::optional<std::string> CheckIdleTeam(const Team& team, const Player& player);
std::optional<std::string> CheckIdleMap(int mapID, const IdleState& state, const GameData& data);

// A first team: the strongest owned heroes, at most five.
Team DefaultIdleTeam(const Player& player, const GameData& data);

// Heroes at even positions in team order, as many of the map's monsters (drawn with rng) at
// odd positions.
LineUp IdleLineUp(const Player& player, const IdleState& state, const GameData& data,
                  const BattleTables& tables, BattleRng& rng);

// Both sides have someone to fight: a team without heroes or a map without monsters fights
// nothing (and wins nothing).
bool CanFight(const LineUp& lineUp);

struct VipBonus {
    int level = 0;
    int extraMoneyPercent = 0;
    bool doubleGoods = false;
};
VipBonus VipBonusOf(const Player& player, const GameData& data);

// What one won battle on the map gives.
struct BattlePrize {
    int money = 0;
    int exp = 0;
    std::vector<int> goods;  // one entry per goods gained
};
BattlePrize WonBattlePrize(int mapID, const Player& player, const GameData& data,
                           const BattleTables& tables, BattleRng& rng);

// Seconds one idle battle takes on the stream, from its start to the next battle's start.
double IdleBattleSeconds(const BattleRecord& record);

struct IdleStats {
    int battlesPerHour = 0;
    int winRate = 0;  // percent
    int dropsPerHour = 0;
    double secondsPerBattle = 0;
    int sampleWins = 0;
    int samples = 0;
};
// Estimated from a fixed sample of simulated battles of this team on this map, so the same
// player, team and map always give the same figures.
IdleStats EstimateIdleStats(const Player& player, const IdleState& state, const GameData& data,
                            const BattleTables& tables);

struct IdleGains {
    int battles = 0;
    int wins = 0;
    std::int64_t money = 0;
    std::int64_t exp = 0;
    std::map<int, int> goods;  // goods ID -> count gained
    int goodsCount = 0;
};
// The gains of `seconds` of idle play at the estimated rates; the goods are drawn with rng.
IdleGains IdleGainsOver(std::int64_t seconds, const IdleStats& stats, const Player& player,
                        const IdleState& state, const GameData& data, const BattleTables& tables,
                        BattleRng& rng);

// What changed in the player by applying gains, for the account and bag messages.
struct AccountChanges {
    bool money = false;
    bool level = false;
    bool exp = false;
    std::vector<std::pair<int, int>> goods;  // goods ID, new count
    bool openMap = false;
};
// Adds money (capped), experience (with level-ups, up to kMaxActorLevel) and goods (capped);
// raises the open map when a new level opens one.
AccountChanges ApplyIdleGains(Player& player, IdleState& state, std::int64_t money,
                              std::int64_t exp, const std::map<int, int>& goods,
                              const GameData& data);

// Quick battles: priced by the shared rule; as many a day as the player's VIP level allows.
using game::QuickBattlePrice;
int QuickBattleLimit(const Player& player, const GameData& data);
// Starts a new count on a new game day.
void RollQuickBattleDay(IdleState& state, std::int64_t now);

}  // namespace server
