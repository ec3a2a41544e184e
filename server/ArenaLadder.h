#pragma once
// The arena: a ladder of every account with an arena team, topped by bots of ours so that a
// new server has opponents; the challenges of a game day and the ones bought; the opponents
// offered near a player's rank; the swap of ranks when a challenger beats someone above it;
// and the teams that fight. Pure functions and a plain ladder; rules/ArenaRules.cpp keeps the
// one ladder of the server on the game thread and stores what changes.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/BattleSim.h"
#include "server/GameData.h"
#include "server/IdleBattleStore.h"
#include "server/Player.h"

namespace server {

inline constexpr int kArenaBattleType = 2;
inline constexpr int kUnranked = 10001;          // the client shows ranks above 10000 as none
inline constexpr int kDailyArenaChallenges = 5;  // free challenges of a game day
inline constexpr int kArenaChallengePrice = 50;  // diamonds, as the buy confirmation names
inline constexpr int kArenaPurchaseLimit = 5;    // challenges bought a game day
inline constexpr int kArenaBots = 50;            // bots holding the ranks below the players
inline constexpr int kArenaOpponents = 3;
inline constexpr int kArenaTopCount = 20;
inline constexpr int kArenaWinHonor = 20;
inline constexpr int kArenaLossHonor = 5;

struct ArenaState {
    Team team{};
    std::int64_t day = 0;  // game day the counts belong to; 0: never rolled
    int left = 0;          // challenges left
    int bought = 0;        // challenges bought on that day
};

// A new game day starts the purchases again and tops the challenges left up to the day's
// free ones; challenges kept from before are not taken away.
void RollArenaDay(ArenaState& state, std::int64_t now);

std::optional<std::string> CheckArenaTeam(const Team& team, const Player& player);
std::optional<std::string> CheckArenaFight(const ArenaState& state, const Player& player);
std::optional<std::string> CheckArenaPurchase(const ArenaState& state, const Player& player);

// Who stands on the ladder: a player (its actor ID, above 0) or a bot (below 0).
using Entrant = std::int64_t;

// An entrant as others see and fight it.
struct ArenaCard {
    std::string name;
    int icon = 1;  // portrait number
    int level = 1;
    int strength = 0;
    Team team{};
    std::map<int, Hero> heroes;  // the team's heroes
};

ArenaCard PlayerArenaCard(const Player& player, const Team& team, const GameData& data);
// Bot n (entrant -n) starts at rank n: the higher it starts, the more and the stronger heroes
// of the hero table it fights with.
ArenaCard BotArenaCard(Entrant bot, const GameData& data);
std::vector<Entrant> BotLadder();

// The challenger's team at even positions, the defender's at odd ones, each in team order.
LineUp ArenaLineUp(const ArenaCard& challenger, const ArenaCard& defender, const GameData& data);

class ArenaLadder {
public:
    explicit ArenaLadder(std::vector<Entrant> byRank = {});

    int size() const { return static_cast<int>(byRank_.size()); }
    // 1 for the top; kUnranked for who is not on the ladder.
    int rankOf(Entrant entrant) const;
    Entrant at(int rank) const { return byRank_.at(static_cast<std::size_t>(rank - 1)); }
    // Puts a newcomer at the bottom; returns its rank (an entrant on it keeps its rank).
    int join(Entrant entrant);
    // A winner below the loser takes the loser's rank and the loser the winner's, decided
    // against the ranks of this moment; returns the two ranks that changed hands, nothing when
    // the winner already stood higher or one of them is not on the ladder.
    std::optional<std::pair<int, int>> swapOnWin(Entrant winner, Entrant loser);
    // Three other entrants near the rank, mostly above it; for the unranked, the bottom ones.
    std::vector<Entrant> opponentsFor(Entrant entrant, BattleRng& rng) const;
    std::vector<Entrant> top(int count) const;

private:
    std::vector<Entrant> byRank_;
    std::map<Entrant, int> rankOf_;
};

}  // namespace server
