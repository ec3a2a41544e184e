#pragma once
// The idle play state of each player, kept in the idle_state table of the player database.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "server/Sqlite.h"

namespace server {

inline constexpr int kTeamSize = 5;
using Team = std::array<int, kTeamSize>;  // hero IDs of places 1 to 5, 0 for an empty place

struct IdleState {
    int mapID = 1;      // the map the idle team fights on
    int openMapID = 1;  // the highest map the player may choose
    Team team{};
    std::int64_t quickDay = 0;  // game day (seconds / 86400) the quick battle count belongs to
    int quickBought = 0;        // quick battles bought on that day
    std::int64_t lastSeen = 0;  // game time of the last battle or login; 0: never
};

class IdleBattleStore {
public:
    explicit IdleBattleStore(Database& db);
    ~IdleBattleStore();

    std::optional<IdleState> load(std::int64_t actorID);
    // Inside the caller's transaction.
    void save(std::int64_t actorID, const IdleState& state);

private:
    struct Statements;
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
