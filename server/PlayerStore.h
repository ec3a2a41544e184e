#pragma once
// Accounts and player state in SQLite. The schema carries a version; migrations run in order at
// open, each in its own transaction. Every query is a prepared statement with bound parameters.
// Callers group the changes of one request in one transaction (begin()).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/Player.h"
#include "server/Sqlite.h"
#include "server/TaskStore.h"

namespace server {

class PlayerStore {
public:
    // Opens (or creates) the database and brings its schema up to date. Throws SqliteError, or
    // std::runtime_error for a database written by a newer server.
    explicit PlayerStore(const std::filesystem::path& path);
    ~PlayerStore();

    static int LatestSchemaVersion();
    int schemaVersion();

    Transaction begin() { return Transaction(db_); }
    // For rule modules that keep tables of their own (their tables come from the migrations).
    Database& database() { return db_; }
    // The task books (loaded with every player).
    TaskStore& tasks() { return *tasks_; }

    std::optional<Player> loadByDevice(std::string_view device);
    std::optional<Player> loadByActorID(std::int64_t actorID);
    // Adds a new account with the given starting state (its actorID is assigned here).
    Player create(std::string_view device, const Player& start, std::int64_t now);

    void saveActor(const Actor& actor);
    void saveHero(std::int64_t actorID, const Hero& hero);
    // A count of 0 removes the goods.
    void setGoodsCount(std::int64_t actorID, int goodsID, int count);
    void touchLogin(std::int64_t actorID, std::int64_t now);

    // True when an account other than `self` already has this name.
    bool nameTaken(std::string_view name, std::int64_t self);
    // Records the redemption; false when this account had already redeemed the code.
    bool redeemGift(std::int64_t actorID, std::string_view code, std::int64_t now);

private:
    struct Statements;
    void migrate();
    Player loadRest(Actor actor);
    // The player on the first row of an actor query already bound, or nothing without a row.
    std::optional<Player> loadFound(Statement& query);

    Database db_;
    std::unique_ptr<Statements> sql_;
    std::unique_ptr<TaskStore> tasks_;
};

}  // namespace server
