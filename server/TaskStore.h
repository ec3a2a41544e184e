#pragma once
// The task book of each player (server/TaskBook.h) in the player database: one row of day and
// sign-in state, the event counts and the rewards taken. Used on the database writer's thread,
// inside the transaction of the request or login it belongs to.

#include <cstdint>
#include <memory>

#include "server/Sqlite.h"
#include "server/TaskBook.h"

namespace server {

class TaskStore {
public:
    explicit TaskStore(Database& db);
    ~TaskStore();

    // The stored book; a fresh one for a player who has none yet.
    TaskBook load(std::int64_t actorID);
    // Replaces what is stored with the book.
    void save(std::int64_t actorID, const TaskBook& book);
    // Stores what changed from `before` (as stored) to `after`: a counted event is one or two
    // rows, not the whole book.
    void saveChanges(std::int64_t actorID, const TaskBook& before, const TaskBook& after);

private:
    struct Statements;
    void saveState(std::int64_t actorID, const TaskBook& book);
    void saveCounts(std::int64_t actorID, int scope, const std::map<int, int>& before,
                    const std::map<int, int>& after);
    void saveClaims(std::int64_t actorID, int scope, const std::set<int>& before,
                    const std::set<int>& after);
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
