#pragma once
// Each player's battlefield run, kept in the battlefield_state table of the player database;
// the hit points travel as comma-separated lists.

#include <cstdint>
#include <memory>
#include <optional>

#include "server/BattleField.h"
#include "server/Sqlite.h"

namespace server {

class BattleFieldStore {
public:
    explicit BattleFieldStore(Database& db);
    ~BattleFieldStore();

    // Nothing for a player without a run, or whose stored run cannot be read (a new run then).
    std::optional<BattleFieldState> load(std::int64_t actorID);
    // Inside the caller's transaction.
    void save(std::int64_t actorID, const BattleFieldState& state);

private:
    struct Statements;
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
