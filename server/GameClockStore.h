#pragma once
// The game time that a server running at a time scale other than 1 has reached, kept in the
// player database (table game_clock, one row), so that its next run goes on from there rather
// than from the wall clock's time. Used on one thread at a time: the database writer's while
// the server runs, the server's own before it starts and after the writer has ended.

#include <cstdint>
#include <memory>
#include <optional>

#include "server/GameClock.h"
#include "server/Sqlite.h"

namespace server {

class GameClockStore {
public:
    explicit GameClockStore(Database& db);
    ~GameClockStore();

    // Nothing before the first run at another time scale.
    std::optional<std::int64_t> load();
    // Keeps the later of this and the game time stored (inside the caller's transaction, if any).
    void save(std::int64_t gameSeconds);

private:
    struct Statements;
    std::unique_ptr<Statements> sql_;
};

// At a time scale other than 1 the clock goes on from the game time stored in the database, when
// there is one; true when it does. Before any other thread reads the clock.
bool ContinueFromStoredGameTime(GameClock& clock, GameClockStore& store);

}  // namespace server
