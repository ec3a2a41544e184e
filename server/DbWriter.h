#pragma once
// The database's own thread. The game thread hands it jobs; the writer runs every job waiting at
// that moment in one transaction, each job in a savepoint of its own (a job that fails leaves
// nothing behind while the others keep their changes), and makes the whole group durable with
// one synced commit. Each job's completion then runs on the game thread, so a reply goes out
// only once its change is on disk, and the game thread never waits for the disk. The log of
// those commits is copied back into the database file by a checkpointer of its own, so no
// commit waits for that copy either.

#include <asio.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/PlayerStore.h"
#include "server/WalCheckpointer.h"

namespace server {

struct DbOutcome {
    bool ok = true;
    // The database was locked (by another process) for longer than the busy timeout.
    bool busy = false;
    std::string error;
};

// What a job does when the database stays locked: fail (the request is refused and may be
// tried again) or wait for the lock to go (changes that must not be lost, such as prizes).
enum class DbPatience { Refuse, Retry };

class DbWriter {
public:
    using Work = std::function<void(PlayerStore&)>;
    using Done = std::function<void(const DbOutcome&)>;

    // The writer uses the store on its own thread only; maxGroup bounds the jobs of one commit.
    // Past walPages pages of write-ahead log the checkpointer copies it back into the database;
    // should it fall far behind, the writer checkpoints itself, so the log stays bounded.
    DbWriter(PlayerStore& store, asio::io_context& io, std::size_t maxGroup = 512,
             int walPages = 1000);
    ~DbWriter();
    DbWriter(const DbWriter&) = delete;
    DbWriter& operator=(const DbWriter&) = delete;

    // Queues the job; `done` is posted to the io_context once the job committed or failed.
    void submit(Work work, Done done, DbPatience patience = DbPatience::Refuse);
    // Commits what is queued and ends the thread (completions not yet run are dropped).
    void stop();

    // Synced commits made so far (for tests and figures).
    std::size_t commits() const;
    // Checkpoints of the write-ahead log the checkpointer ran so far.
    std::size_t checkpoints() const;

private:
    struct Job {
        Work work;
        Done done;
        DbPatience patience;
    };

    struct Savepoints;
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);

    void run();
    void runJobs();
    void runGroup(std::deque<Job>& group);
    void checkpointWhenFarBehind();
    void finish(Job& job, DbOutcome outcome);

    PlayerStore& store_;
    asio::io_context& io_;
    std::size_t maxGroup_;
    int walPages_;
    int walLength_ = 0;  // pages in the log after the last commit (the writer's thread only)
    // Null for a database without a file of its own (its commits checkpoint as SQLite does).
    std::unique_ptr<WalCheckpointer> checkpointer_;
    std::unique_ptr<Savepoints> savepoints_;  // the writer's thread only
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::size_t commits_ = 0;
    bool waitingForLock_ = false;  // the writer's thread only
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
