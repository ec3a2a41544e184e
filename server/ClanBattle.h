#pragma once
// The clan battle: a cycle of four phases on the game clock (sign-up, waiting, battle, rest);
// each player's two teams of a cycle with their lasting hit points and kills; the pairing of
// the clans with signed members at the start of the battle; the fights of one team against a
// team of the opposing clan; and the result of a pair. Pure functions and plain records;
// rules/ClanBattleRules.cpp keeps the cycle of the server on the game thread and stores what
// changes.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/ArenaLadder.h"
#include "server/BattleSim.h"
#include "server/Config.h"
#include "server/GameData.h"
#include "server/IdleBattleStore.h"
#include "server/Player.h"

namespace server {

inline constexpr int kClanBattleType = 4;
inline constexpr int kClanBattleTeams = 2;
inline constexpr int kClanBattleEnemies = 10;  // enemy teams offered at once
inline constexpr int kClanBattleTopKillers = 10;
inline constexpr int kClanBattleUnhurt = -1;
// What the winning clan of a pair gains in its funds.
inline constexpr int kClanBattleWinDiamond = 100;
inline constexpr int kClanBattleWinMoney = 50000;

enum class ClanBattlePhase { SignUp = 0, Waiting = 1, Battle = 2, Rest = 3 };

struct ClanBattleMoment {
    std::int64_t cycle = 0;  // counts the cycles since the game clock's origin
    ClanBattlePhase phase = ClanBattlePhase::SignUp;
    std::int64_t secondsLeft = 0;  // until the next phase
};

// The phases' lengths in game seconds, one after the other from the offset past each
// multiple of the cycle's length.
class ClanBattleSchedule {
public:
    ClanBattleSchedule(const std::array<int, 4>& lengths, int offset);
    explicit ClanBattleSchedule(const ServerConfig& config);

    ClanBattleMoment at(std::int64_t now) const;
    std::int64_t cycleLength() const { return cycle_; }

private:
    std::array<int, 4> lengths_;
    std::int64_t cycle_;
    std::int64_t offset_;
};

using ClanBattleHP = std::array<int, kTeamSize>;  // by place; -1 unhurt, 0 fallen

// A player's part in one cycle: the clan it fights for, its two teams and what is left of them.
struct ClanBattleEntry {
    std::int64_t actorID = 0;
    std::int64_t clanID = 0;
    std::array<Team, kClanBattleTeams> teams{};
    std::array<ClanBattleHP, kClanBattleTeams> hp{};
    int kills = 0;

    ClanBattleEntry() { hp.fill(UnhurtHP()); }
    static ClanBattleHP UnhurtHP();
};

// A hero is standing when it is placed and has not fallen.
bool TeamStanding(const ClanBattleEntry& entry, int team);
// Teams of the entry with a hero standing.
int StandingTeams(const ClanBattleEntry& entry);

// The ten places of a sign-up (team 1, then team 2). Refusal texts; nothing when valid. Ten
// empty places are valid: they take the player's sign-up back.
std::optional<std::string> CheckClanBattleTeams(const std::array<Team, kClanBattleTeams>& teams,
                                                const Player& player);
std::optional<std::string> CheckClanBattleSignUp(ClanBattlePhase phase);

// Who a fighter of the clan battle is, as others see and fight it (the player as last seen).
using ClanBattleCard = ArenaCard;
ClanBattleCard ClanBattleCardOf(const Player& player);

// A team's heroes as the messages show them: hero IDs, maximum and current hit points (an
// unhurt hero shows -1).
struct ClanBattleTeamView {
    Team heroID{};
    std::array<int, kTeamSize> maxHP{};
    std::array<int, kTeamSize> hp{};
    int strength = 0;
};
ClanBattleTeamView ViewOfClanBattleTeam(const ClanBattleEntry& entry, int team,
                                        const ClanBattleCard& card, const GameData& data);

// An enemy team as the target list shows it.
struct ClanBattleEnemyRow {
    std::int64_t actorID = 0;
    std::string name;
    std::string clanName;
    int icon = 1;
    int level = 1;
    int teamID = 0;  // 0 team 1, 1 team 2
    ClanBattleTeamView team;
};

// The result of a battle as the clan battle screen shows it: the winning clan first (then the
// clan it beat and an empty third), and the best killers of both clans.
struct ClanBattleResultClan {
    std::string name;
    int icon = 0;
    std::string leaderName;
};
struct ClanBattleKiller {
    int kills = 0;
    std::string name;
    int icon = 1;
    int level = 1;
};
struct ClanBattleResultView {
    std::array<ClanBattleResultClan, 3> clans{};
    std::vector<ClanBattleKiller> top;  // most kills first, at most kClanBattleTopKillers
};

// A pair of clans of one cycle; a clan left over has no enemy (0) and rests.
struct ClanBattleMatch {
    std::int64_t clanA = 0;
    std::int64_t clanB = 0;
    std::int64_t winner = 0;  // 0 until the battle ended
};

// Pairs the clans that have entries, strongest with the next strongest; the weakest of an odd
// number rests. `strength` gives each clan's signed strength.
std::vector<ClanBattleMatch> MatchClans(const std::map<std::int64_t, int>& strength);
// The clan's enemy in these matches; nothing when it rests or has no match.
std::optional<std::int64_t> EnemyClanOf(const std::vector<ClanBattleMatch>& matches,
                                        std::int64_t clanID);

// An attack: the attacker's team at even positions, the defender's at odd ones, each hero at
// its lasting hit points, a fallen one left out.
LineUp ClanBattleLineUp(const ClanBattleEntry& attacker, int attackerTeam,
                        const ClanBattleCard& attackerCard, const ClanBattleEntry& defender,
                        int defenderTeam, const ClanBattleCard& defenderCard, const GameData& data);

// What an attack changed, from the hit points at its end (`played` is the fight's record).
struct ClanBattleFightResult {
    ClanBattleHP attackerHP{};
    ClanBattleHP defenderHP{};
    int attackerKills = 0;  // defender's heroes that fell in the fight
    int defenderKills = 0;
};
ClanBattleFightResult ClanBattleAfterFight(const ClanBattleEntry& attacker, int attackerTeam,
                                           const ClanBattleEntry& defender, int defenderTeam,
                                           const BattleRecord& played,
                                           const std::array<int, kBattlePositions>& hp);

// The winner of a pair: more kills; then more heroes standing; then the older clan (the lower
// ID).
std::int64_t ClanBattleWinner(const ClanBattleMatch& match,
                              const std::vector<const ClanBattleEntry*>& entries);

}  // namespace server
