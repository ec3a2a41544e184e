/*
 * Stores a player's task book as one state row plus a row per event count and per claimed reward,
 * with daily and lifetime entries told apart by a scope column. save() clears the count and claim
 * rows and then writes the book as a difference from an empty one, so it shares saveChanges() with
 * the callers that know the earlier book. The prepared statements are reused between calls, which
 * is why a use begins with reset() before it binds. No transaction is opened here: the statements
 * of one save hold together through the transaction of the caller.
 */
#include "server/TaskStore.h"

namespace server {
namespace {

// Scopes of the count and claim rows.
constexpr int kDailyScope = 0;
// Both numbers are stored in the scope column, so changing them would load existing rows into the
// wrong half of the book. load() tests for the daily scope and takes any other value as lifetime.
constexpr int kLifetimeScope = 1;

// Compares the columns of the state row; counts and claims are compared entry by entry in
// saveCounts() and saveClaims(). A field added to that row must be added here too, or
// saveChanges() would skip a change to it alone.
bool StateDiffers(const TaskBook& a, const TaskBook& b) {
    return a.day != b.day || a.lastLoginDay != b.lastLoginDay || a.signMonth != b.signMonth ||
           a.signNum != b.signNum || a.lastSignDay != b.lastSignDay;
}

}  // namespace

// Prepared once with the store. load() reads the columns by their position in the SELECT lists and
// the save methods bind by parameter number, so a change to the SQL must be matched there.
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
          // Changed in place (a REPLACE deletes and inserts): every battle won counts here.
          saveCount(db,
                    "INSERT INTO task_counts (actor_id, scope, event, count) "
                    "VALUES (?1, ?2, ?3, ?4) "
                    "ON CONFLICT (actor_id, scope, event) DO UPDATE SET count = excluded.count"),
          deleteCount(db,
                      "DELETE FROM task_counts WHERE actor_id = ?1 AND scope = ?2 AND event = ?3"),
          addClaim(db,
                   "INSERT OR IGNORE INTO task_claims (actor_id, scope, entry_id) "
                   "VALUES (?1, ?2, ?3)"),
          deleteClaim(db,
                      "DELETE FROM task_claims WHERE actor_id = ?1 AND scope = ?2 AND "
                      "entry_id = ?3") {}
    Statement loadState;
    Statement loadCounts;
    Statement loadClaims;
    Statement saveState;
    Statement clearCounts;
    Statement clearClaims;
    Statement saveCount;
    Statement deleteCount;
    Statement addClaim;
    Statement deleteClaim;
};

TaskStore::TaskStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

// Defined here because the unique_ptr needs the complete Statements type, which the header merely
// declares.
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
    // The SELECT was stepped once and may still stand on its row; the reset ends the read.
    state.reset();
    auto& counts = sql_->loadCounts.reset().bind(1, actorID);
    while (counts.step()) {
        // A row with scope 0, event 7, count 3 becomes dailyCounts[7] = 3; the same row with scope
        // 1 goes to totalCounts.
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
    // Needed because the difference from an empty book contains no deletions: rows that the new
    // book lacks would otherwise stay.
    sql_->clearCounts.reset().bind(1, actorID).run();
    sql_->clearClaims.reset().bind(1, actorID).run();
    // Written even for a book whose state equals the default, which saveChanges() would skip,
    // leaving an older state row in place.
    saveState(actorID, book);
    saveChanges(actorID, TaskBook{}, book);
}

// `before` must match the database: an entry equal in both books is not written, so a stale
// `before` leaves wrong rows behind.
void TaskStore::saveChanges(std::int64_t actorID, const TaskBook& before, const TaskBook& after) {
    if (StateDiffers(before, after)) saveState(actorID, after);
    saveCounts(actorID, kDailyScope, before.dailyCounts, after.dailyCounts);
    saveCounts(actorID, kLifetimeScope, before.totalCounts, after.totalCounts);
    saveClaims(actorID, kDailyScope, before.tasksClaimed, after.tasksClaimed);
    saveClaims(actorID, kLifetimeScope, before.achievementsClaimed, after.achievementsClaimed);
}

void TaskStore::saveState(std::int64_t actorID, const TaskBook& book) {
    sql_->saveState.reset()
        .bind(1, actorID)
        .bind(2, book.day)
        .bind(3, book.lastLoginDay)
        .bind(4, book.signMonth)
        .bind(5, book.signNum)
        .bind(6, book.lastSignDay)
        .run();
}

// With before {1: 2, 5: 1} and after {1: 3}, the row of event 5 is deleted and that of event 1 set
// to 3. Presence in the map decides, so a count of zero keeps a row.
void TaskStore::saveCounts(std::int64_t actorID, int scope, const std::map<int, int>& before,
                           const std::map<int, int>& after) {
    for (const auto& [event, count] : before)
        if (!after.contains(event))
            sql_->deleteCount.reset().bind(1, actorID).bind(2, scope).bind(3, event).run();
    for (const auto& [event, count] : after) {
        const auto old = before.find(event);
        if (old != before.end() && old->second == count) continue;
        sql_->saveCount.reset().bind(1, actorID).bind(2, scope).bind(3, event).bind(4, count).run();
    }
}

void TaskStore::saveClaims(std::int64_t actorID, int scope, const std::set<int>& before,
                           const std::set<int>& after) {
    for (int id : before)
        if (!after.contains(id))
            sql_->deleteClaim.reset().bind(1, actorID).bind(2, scope).bind(3, id).run();
    for (int id : after)
        if (!before.contains(id))
            sql_->addClaim.reset().bind(1, actorID).bind(2, scope).bind(3, id).run();
}

}  // namespace server
