/*
 * Keeps one boss_state row per player, read and replaced through two statements that are built
 * once with the store and reused by each call.
 */
#include "server/BossStore.h"

#include "server/TeamDayRow.h"

namespace server {

struct BossStore::Statements {
    explicit Statements(sqlite3* db)
        : load(db,
               "SELECT hero1, hero2, hero3, hero4, hero5, day, fights_left, bought "
               "FROM boss_state WHERE actor_id = ?1"),
          save(db,
               "INSERT OR REPLACE INTO boss_state (actor_id, hero1, hero2, hero3, hero4, hero5, "
               "day, fights_left, bought) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)") {}
    Statement load;
    Statement save;
};

BossStore::BossStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

// Defined here because the unique_ptr can only delete Statements where that type is complete; in
// the header it is just declared.
BossStore::~BossStore() = default;

std::optional<BossState> BossStore::load(std::int64_t actorID) {
    return sql_->load.reset().bind(1, actorID).row(ReadTeamDayRow<BossState>);
}

void BossStore::save(std::int64_t actorID, const BossState& state) {
    SaveTeamDayRow(sql_->save, actorID, state);
}

}  // namespace server
