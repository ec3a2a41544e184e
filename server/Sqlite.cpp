/*
 * Turns SQLite result codes into exceptions and ties connections, statements and transactions to
 * object lifetimes. A statement is prepared once, then each use goes through reset, bind, step and
 * the column reads. A transaction sends its BEGIN, COMMIT and ROLLBACK through Database::execute.
 * Statements should be destroyed before their database, because an unfinalized one keeps the
 * connection from closing at once.
 */
#include "server/Sqlite.h"

#include <sqlite3.h>

#include "server/ServerLog.h"

namespace server {
namespace {

// Reads the message from the connection, so it has to run before another call there replaces the
// error.
[[noreturn]] void Fail(sqlite3* db, int code, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw SqliteError(message, db ? sqlite3_extended_errcode(db) : code);
}

}  // namespace

bool SqliteError::isConstraint() const {
    // The low byte holds the primary code: extended code 2067, a unique violation, gives 19, which
    // is SQLITE_CONSTRAINT.
    return (code_ & 0xff) == SQLITE_CONSTRAINT;
}

bool SqliteError::isBusy() const {
    return (code_ & 0xff) == SQLITE_BUSY || (code_ & 0xff) == SQLITE_LOCKED;
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) Fail(db, rc, "prepare");
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) Fail(db_, rc, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view may end before the
    // statement runs.
    int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Fail(db_, rc, "bind");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Ends the failed run so that it holds no locks; the step's error stays on the connection for
    // Fail to read.
    sqlite3_reset(stmt_);
    Fail(db_, rc, "step");
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::columnInt(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

std::string Statement::columnText(int index) const {
    // The text is fetched before its size because the fetch may convert the value; NULL becomes an
    // empty string.
    const unsigned char* text = sqlite3_column_text(stmt_, index);
    int size = sqlite3_column_bytes(stmt_, index);
    return text ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
}

Database::Database(const std::filesystem::path& path) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message =
            "open " + path.string() + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        // A failed open can still return a handle, and the destructor does not run after a
        // throwing constructor, so it is closed here, once the message is copied.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(message, rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    // Committed transactions survive a crash of the process or of the machine.
    execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
}

Database::~Database() {
    if (db_ && sqlite3_close(db_) != SQLITE_OK) {
        ServerLog(std::string("closing the database failed: ") + sqlite3_errmsg(db_));
        // sqlite3_close refuses while statements remain; this form defers closing until the last
        // is finalized.
        sqlite3_close_v2(db_);
    }
}

void Database::execute(std::string_view sql) {
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string what = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw SqliteError("exec: " + what, sqlite3_extended_errcode(db_));
    }
}

void Database::setBusyTimeout(std::chrono::milliseconds timeout) {
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        db_.execute("ROLLBACK");
    } catch (const SqliteError& error) {
        ServerLog(std::string("rollback failed: ") + error.what());
    }
}

void Transaction::commit() {
    db_.execute("COMMIT");
    // Reached only if COMMIT succeeded; otherwise the destructor still rolls back.
    open_ = false;
}

}  // namespace server
