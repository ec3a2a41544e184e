#pragma once
// A thin RAII layer over SQLite: a database, prepared statements with bound parameters, and a
// transaction that rolls back unless committed. Failures throw SqliteError.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }
    // A UNIQUE or PRIMARY KEY constraint refused the change.
    bool isConstraint() const;
    // The database was locked by another connection for longer than the busy timeout.
    bool isBusy() const;

private:
    int code_;
};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Makes the statement ready to run again, with no parameters bound. Every use starts here.
    Statement& reset();
    // Parameters count from 1.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);

    // Advances to the next row; false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Every row left, each read by `read`; the statement is reset after.
    template <class Read>
    auto rows(Read read) -> std::vector<decltype(read(*this))> {
        std::vector<decltype(read(*this))> all;
        while (step())
            all.push_back(read(*this));
        reset();
        return all;
    }
    // The first row, read by `read`, or nothing without a row; the statement is reset after.
    template <class Read>
    auto row(Read read) -> std::optional<decltype(read(*this))> {
        std::optional<decltype(read(*this))> first;
        if (step()) first = read(*this);
        reset();
        return first;
    }
    std::int64_t columnInt(int index) const;
    std::string columnText(int index) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A row's first column as an integer: a reader for rows() and row().
inline std::int64_t FirstInt(const Statement& row) {
    return row.columnInt(0);
}

class Database {
public:
    explicit Database(const std::filesystem::path& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs SQL without parameters (schema scripts only; never with outside input).
    void execute(std::string_view sql);
    std::int64_t lastInsertId() const;
    // How long a statement waits for another connection's lock before failing as busy.
    void setBusyTimeout(std::chrono::milliseconds timeout);
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() ran.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace server
