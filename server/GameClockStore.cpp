/*
 * Keeps the reached game time in a single row through two prepared statements, and hands it to a
 * scaled clock at start.
 */
#include "server/GameClockStore.h"

namespace server {

struct GameClockStore::Statements {
    explicit Statements(sqlite3* db)
        : load(db, "SELECT game_seconds FROM game_clock WHERE id = 1"),
          save(db,
               "INSERT INTO game_clock (id, game_seconds) VALUES (1, ?1) ON CONFLICT (id) DO "
               "UPDATE SET game_seconds = MAX(game_seconds, excluded.game_seconds)") {}
    Statement load;
    Statement save;
};

GameClockStore::GameClockStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

// Defined here because unique_ptr needs the complete Statements type to delete it.
GameClockStore::~GameClockStore() = default;

std::optional<std::int64_t> GameClockStore::load() {
    return sql_->load.reset().row(FirstInt);
}

// The upsert takes the maximum: with 500 stored, saving 400 leaves 500, so a late or repeated save
// cannot move time back.
void GameClockStore::save(std::int64_t gameSeconds) {
    sql_->save.reset().bind(1, gameSeconds).run();
}

bool ContinueFromStoredGameTime(GameClock& clock, GameClockStore& store) {
    if (clock.isWallTime()) return false;
    const std::optional<std::int64_t> reached = store.load();
    if (!reached) return false;
    clock.continueFrom(*reached);
    return true;
}

}  // namespace server
