#pragma once
// The boss challenge state of each player, kept in the boss_state table of the player database.

#include <cstdint>
#include <memory>
#include <optional>

#include "server/IdleBattleStore.h"
#include "server/Sqlite.h"

namespace server {

struct BossState {
    Team team{};           // the boss team
    std::int64_t day = 0;  // game day the counts belong to; 0: never rolled
    int left = 0;          // challenges left
    int bought = 0;        // challenges bought on that day
};

class BossStore {
public:
    explicit BossStore(Database& db);
    ~BossStore();

    std::optional<BossState> load(std::int64_t actorID);
    // Inside the caller's transaction.
    void save(std::int64_t actorID, const BossState& state);

private:
    struct Statements;
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
