#include "server/BossStore.h"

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

BossStore::~BossStore() = default;

std::optional<BossState> BossStore::load(std::int64_t actorID) {
    auto& q = sql_->load;
    q.reset().bind(1, actorID);
    if (!q.step()) return std::nullopt;
    BossState state;
    for (int i = 0; i < kTeamSize; ++i)
        state.team[static_cast<std::size_t>(i)] = static_cast<int>(q.columnInt(i));
    state.day = q.columnInt(5);
    state.left = static_cast<int>(q.columnInt(6));
    state.bought = static_cast<int>(q.columnInt(7));
    q.reset();
    return state;
}

void BossStore::save(std::int64_t actorID, const BossState& state) {
    auto& s = sql_->save;
    s.reset().bind(1, actorID);
    for (int i = 0; i < kTeamSize; ++i)
        s.bind(2 + i, state.team[static_cast<std::size_t>(i)]);
    s.bind(7, state.day).bind(8, state.left).bind(9, state.bought).run();
}

}  // namespace server
