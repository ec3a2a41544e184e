#include "server/TaskStore.h"

namespace server {
namespace {

// Scopes of the count and claim rows.
constexpr int kDailyScope = 0;
constexpr int kLifetimeScope = 1;

}  // namespace

struct TaskStore::Statements {
    explicit Statements(sqlite3* db)
        : loadState(db,
                    "SELECT day, last_login_day, sign_month, sign_num, last_sign_day "
                    "FROM task_state WHERE actor_id = ?1"),
          loadCounts(db, "SELECT scope, event, count FROM task_counts WHERE actor_id = ?1"),
          loadClaims(db, "SELECT scope, entry_id FROM task_claims WHERE actor_id = ?1"),
          saveState(db,
                    "INSERT OR REPLACE INTO task_state (actor_id, day, last_login_day, "
                    "sign_month, sign_num, last_sign_day) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          clearCounts(db, "DELETE FROM task_counts WHERE actor_id = ?1"),
          clearClaims(db, "DELETE FROM task_claims WHERE actor_id = ?1"),
          addCount(db,
                   "INSERT INTO task_counts (actor_id, scope, event, count) "
                   "VALUES (?1, ?2, ?3, ?4)"),
          addClaim(db, "INSERT INTO task_claims (actor_id, scope, entry_id) VALUES (?1, ?2, ?3)") {}
    Statement loadState;
    Statement loadCounts;
    Statement loadClaims;
    Statement saveState;
    Statement clearCounts;
    Statement clearClaims;
    Statement addCount;
    Statement addClaim;
};

TaskStore::TaskStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

TaskStore::~TaskStore() = default;

TaskBook TaskStore::load(std::int64_t actorID) {
    TaskBook book;
    auto& state = sql_->loadState.reset().bind(1, actorID);
    if (state.step()) {
        book.day = state.columnInt(0);
        book.lastLoginDay = state.columnInt(1);
        book.signMonth = static_cast<int>(state.columnInt(2));
        book.signNum = static_cast<int>(state.columnInt(3));
        book.lastSignDay = state.columnInt(4);
    }
    state.reset();
    auto& counts = sql_->loadCounts.reset().bind(1, actorID);
    while (counts.step()) {
        auto& into = counts.columnInt(0) == kDailyScope ? book.dailyCounts : book.totalCounts;
        into[static_cast<int>(counts.columnInt(1))] = static_cast<int>(counts.columnInt(2));
    }
    counts.reset();
    auto& claims = sql_->loadClaims.reset().bind(1, actorID);
    while (claims.step()) {
        auto& into =
            claims.columnInt(0) == kDailyScope ? book.tasksClaimed : book.achievementsClaimed;
        into.insert(static_cast<int>(claims.columnInt(1)));
    }
    claims.reset();
    return book;
}

void TaskStore::save(std::int64_t actorID, const TaskBook& book) {
    sql_->saveState.reset()
        .bind(1, actorID)
        .bind(2, book.day)
        .bind(3, book.lastLoginDay)
        .bind(4, book.signMonth)
        .bind(5, book.signNum)
        .bind(6, book.lastSignDay)
        .run();
    sql_->clearCounts.reset().bind(1, actorID).run();
    sql_->clearClaims.reset().bind(1, actorID).run();
    const auto addCounts = [&](int scope, const std::map<int, int>& counts) {
        for (const auto& [event, count] : counts)
            sql_->addCount.reset()
                .bind(1, actorID)
                .bind(2, scope)
                .bind(3, event)
                .bind(4, count)
                .run();
    };
    addCounts(kDailyScope, book.dailyCounts);
    addCounts(kLifetimeScope, book.totalCounts);
    const auto addClaims = [&](int scope, const std::set<int>& claimed) {
        for (int id : claimed)
            sql_->addClaim.reset().bind(1, actorID).bind(2, scope).bind(3, id).run();
    };
    addClaims(kDailyScope, book.tasksClaimed);
    addClaims(kLifetimeScope, book.achievementsClaimed);
}

}  // namespace server
