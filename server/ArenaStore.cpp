/*
 * Reads and writes the arena tables through four prepared statements that live as long as the
 * store. Player rows go through the shared team-and-day row helpers, while the ladder is read
 * whole and written one rank at a time.
 */
#include "server/ArenaStore.h"

#include "server/TeamDayRow.h"

namespace server {

// Built from the raw connection handle, so the Database has to outlive the store.
struct ArenaStore::Statements {
    explicit Statements(sqlite3* db)
        : load(db,
               "SELECT hero1, hero2, hero3, hero4, hero5, day, fights_left, bought "
               "FROM arena_state WHERE actor_id = ?1"),
          save(db,
               "INSERT OR REPLACE INTO arena_state (actor_id, hero1, hero2, hero3, hero4, hero5, "
               "day, fights_left, bought) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
          ladder(db, "SELECT entrant FROM arena_ladder ORDER BY rank"),
          setRank(db, "INSERT OR REPLACE INTO arena_ladder (rank, entrant) VALUES (?1, ?2)") {}
    Statement load;
    Statement save;
    Statement ladder;
    Statement setRank;
};

ArenaStore::ArenaStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

// Defined here because unique_ptr needs the complete Statements type to destroy it.
ArenaStore::~ArenaStore() = default;

std::optional<ArenaState> ArenaStore::load(std::int64_t actorID) {
    return sql_->load.reset().bind(1, actorID).row(ReadTeamDayRow<ArenaState>);
}

std::vector<Entrant> ArenaStore::loadLadder() {
    // Only the order is returned, not the stored rank numbers; an ArenaLadder built from the list
    // numbers it from 1 without gaps.
    return sql_->ladder.reset().rows([](const Statement& q) { return Entrant(q.columnInt(0)); });
}

void ArenaStore::save(std::int64_t actorID, const ArenaState& state) {
    SaveTeamDayRow(sql_->save, actorID, state);
}

void ArenaStore::setRank(int rank, Entrant entrant) {
    // Writes one rank only, so storing a swap takes two calls, one for each rank that changed
    // hands.
    sql_->setRank.reset().bind(1, rank).bind(2, entrant).run();
}

}  // namespace server
