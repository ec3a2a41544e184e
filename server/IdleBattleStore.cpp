/*
 * Reads and writes one idle_state row per account through two statements that are set up once with
 * the store. load copies the row's columns into an IdleState and save writes all its fields back,
 * so the column lists, the read indexes and the bind numbers have to change together. Both methods
 * reset their statement before binding, so it can run again for the next account.
 */
#include "server/IdleBattleStore.h"

namespace server {

struct IdleBattleStore::Statements {
    explicit Statements(sqlite3* db)
        : load(db,
               "SELECT map_id, open_map_id, hero1, hero2, hero3, hero4, hero5, quick_day, "
               "quick_bought, last_seen FROM idle_state WHERE actor_id = ?1"),
          save(db,
               // An upsert changes the stored row in place (a REPLACE would delete it and
               // insert it again, checking the account's key each time): every battle saves it.
               "INSERT INTO idle_state (actor_id, map_id, open_map_id, hero1, hero2, hero3, "
               "hero4, hero5, quick_day, quick_bought, last_seen) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
               "ON CONFLICT (actor_id) DO UPDATE SET map_id = excluded.map_id, "
               "open_map_id = excluded.open_map_id, hero1 = excluded.hero1, "
               "hero2 = excluded.hero2, hero3 = excluded.hero3, hero4 = excluded.hero4, "
               "hero5 = excluded.hero5, quick_day = excluded.quick_day, "
               "quick_bought = excluded.quick_bought, last_seen = excluded.last_seen") {}
    Statement load;
    Statement save;
};

IdleBattleStore::IdleBattleStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

IdleBattleStore::~IdleBattleStore() = default;

std::optional<IdleState> IdleBattleStore::load(std::int64_t actorID) {
    auto& q = sql_->load;
    q.reset().bind(1, actorID);
    // An account without a row gives nothing rather than a default state, so the caller can tell
    // the two apart.
    if (!q.step()) return std::nullopt;
    IdleState state;
    state.mapID = static_cast<int>(q.columnInt(0));
    state.openMapID = static_cast<int>(q.columnInt(1));
    // Read indexes start at 0: hero1 to hero5 are columns 2 to 6.
    for (int i = 0; i < kTeamSize; ++i)
        state.team[static_cast<std::size_t>(i)] = static_cast<int>(q.columnInt(2 + i));
    state.quickDay = q.columnInt(7);
    state.quickBought = static_cast<int>(q.columnInt(8));
    state.lastSeen = q.columnInt(9);
    // SQLite keeps a statement that stands on a row active, and its read open, until it is reset.
    q.reset();
    return state;
}

void IdleBattleStore::save(std::int64_t actorID, const IdleState& state) {
    auto& s = sql_->save;
    s.reset().bind(1, actorID).bind(2, state.mapID).bind(3, state.openMapID);
    // Bind numbers start at 1: the team fills ?4 to ?8, and quick_day follows at ?9.
    for (int i = 0; i < kTeamSize; ++i)
        s.bind(4 + i, state.team[static_cast<std::size_t>(i)]);
    s.bind(9, state.quickDay).bind(10, state.quickBought).bind(11, state.lastSeen).run();
}

}  // namespace server
