#pragma once
// The arena in the player database: each player's arena state (table arena_state) and the one
// ladder of the server (table arena_ladder, one row a rank).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "server/ArenaLadder.h"
#include "server/Sqlite.h"

namespace server {

class ArenaStore {
public:
    explicit ArenaStore(Database& db);
    ~ArenaStore();

    std::optional<ArenaState> load(std::int64_t actorID);
    // The entrants by rank, the top first; empty for a new server.
    std::vector<Entrant> loadLadder();
    // Inside the caller's transaction.
    void save(std::int64_t actorID, const ArenaState& state);
    void setRank(int rank, Entrant entrant);

private:
    struct Statements;
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
