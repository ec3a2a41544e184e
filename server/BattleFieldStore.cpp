/*
 * Turns a battlefield run into one table row and back. Both hit point arrays are written with
 * JoinInts and read with SplitInts, so their entries must stay in the same order: heroes by ID,
 * enemies by place.
 */
#include "server/BattleFieldStore.h"

#include "server/IntList.h"

namespace server {
namespace {

// A state row, or nothing when its hit points do not read as the places they fill.
std::optional<BattleFieldState> ReadState(const Statement& q) {
    BattleFieldState state;
    // Columns are read by position, counted from 0 in the order of the SELECT in Statements; the
    // two must change together.
    state.day = q.columnInt(0);
    state.resetsUsed = static_cast<int>(q.columnInt(1));
    state.stage = static_cast<int>(q.columnInt(2));
    state.prizeWaiting = q.columnInt(3) != 0;
    auto heroHP = SplitInts<kBattleFieldHeroes>(q.columnText(4), kUnhurt);
    auto enemyHP = SplitInts<kTeamSize>(q.columnText(5), kUnhurt);
    // One bad list discards the whole row, so a run is never half restored.
    if (!heroHP || !enemyHP) return std::nullopt;
    state.heroHP = *heroHP;
    state.enemyHP = *enemyHP;
    return state;
}

}  // namespace

struct BattleFieldStore::Statements {
    explicit Statements(sqlite3* db)
        : load(db,
               "SELECT day, resets_used, stage, prize_waiting, hero_hp, enemy_hp "
               "FROM battlefield_state WHERE actor_id = ?1"),
          save(db,
               "INSERT OR REPLACE INTO battlefield_state (actor_id, day, resets_used, stage, "
               "prize_waiting, hero_hp, enemy_hp) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)") {}
    Statement load;
    Statement save;
};

BattleFieldStore::BattleFieldStore(Database& db)
    : sql_(std::make_unique<Statements>(db.handle())) {}

BattleFieldStore::~BattleFieldStore() = default;

std::optional<BattleFieldState> BattleFieldStore::load(std::int64_t actorID) {
    // row() wraps ReadState's own optional in another; value_or folds a missing row and an
    // unreadable one into the same empty result.
    return sql_->load.reset().bind(1, actorID).row(ReadState).value_or(std::nullopt);
}

void BattleFieldStore::save(std::int64_t actorID, const BattleFieldState& state) {
    // Parameters count from 1 and begin with the actor, so day is parameter 2 here but column 0 in
    // ReadState. The save replaces the whole row, so the state must be complete.
    sql_->save.reset()
        .bind(1, actorID)
        .bind(2, state.day)
        .bind(3, state.resetsUsed)
        .bind(4, state.stage)
        .bind(5, state.prizeWaiting ? 1 : 0)
        .bind(6, JoinInts(state.heroHP))
        .bind(7, JoinInts(state.enemyHP))
        .run();
}

}  // namespace server
