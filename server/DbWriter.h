#pragma once
// The database's own thread. The game thread hands it jobs; the writer runs every job waiting at
// that moment in one transaction, each job in a savepoint of its own (a job that fails leaves
// nothing behind while the others keep their changes), and makes the whole group durable with
// one synced commit. Each job's completion then runs on the game thread, so a reply goes out
// only once its change is on disk, and the game thread never waits for the disk. The log of
// those commits is copied back into the database file by a checkpointer of its own, so no
// commit waits for that copy either.

#include <asio.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// When a job's commit may start: at once (a request a player waits for), or gathered with others
// for a few milliseconds after the last commit (a change nobody waits for at that moment, such as
// a stream's prize), so that a busy server makes fewer, larger commits.
enum class DbPace { Now, Gathered };

class DbWriter {
public:
    using Work = std::function<void(PlayerStore&)>;
    using Done = std::function<void(const DbOutcome&)>;

    // Once started, the writer uses the store on its own thread only; maxGroup bounds the jobs
    // of one commit. Past walPages pages of write-ahead log the checkpointer copies it back into
    // the database; should it fall far behind, the writer checkpoints itself, so the log stays
    // bounded. Gathered jobs wait up to gatherTime after the last commit for others to share
    // theirs.
    DbWriter(PlayerStore& store, asio::io_context& io, std::size_t maxGroup = 512,
             int walPages = 1000,
             std::chrono::milliseconds gatherTime = std::chrono::milliseconds(20));
    ~DbWriter();
    DbWriter(const DbWriter&) = delete;
    DbWriter& operator=(const DbWriter&) = delete;

    // Starts the writer's thread. Until then the store's connection still belongs to the thread
    // that sets the server up (the rules prepare their statements on it, and the connection
    // takes one thread at a time); jobs submitted meanwhile wait for the start.
    void start();
    // Queues the job; `done` is posted to the io_context once the job committed or failed.
    void submit(Work work, Done done, DbPatience patience = DbPatience::Refuse,
                DbPace pace = DbPace::Now);
    // Ends the wait of the gathered jobs queued now: a player's request waits behind one.
    void hurry();
    // Commits what is queued and ends the thread (completions not yet run are dropped). A writer
    // that never started drops what it holds.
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
        DbPace pace;
    };

    struct Savepoints;
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);

    void run();
    void runJobs();
    // Waits while only gathered jobs are queued and the last commit is recent (lock held).
    void gather(std::unique_lock<std::mutex>& lock);
    void runGroup(std::deque<Job>& group);
    void checkpointWhenFarBehind();
    void finish(Job& job, DbOutcome outcome);
    void finishAll(std::deque<Job>& group, std::vector<DbOutcome> outcomes);

    PlayerStore& store_;
    asio::io_context& io_;
    std::size_t maxGroup_;
    int walPages_;
    std::chrono::milliseconds gatherTime_;
    int walLength_ = 0;  // pages in the log after the last commit (the writer's thread only)
    // Null for a database without a file of its own (its commits checkpoint as SQLite does).
    std::unique_ptr<WalCheckpointer> checkpointer_;
    std::unique_ptr<Savepoints> savepoints_;  // the writer's thread only
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::size_t urgentQueued_ = 0;  // jobs of DbPace::Now in queue_
    bool hurried_ = false;          // the queued jobs commit without gathering more
    std::chrono::steady_clock::time_point lastCommit_{};  // the writer's thread only
    std::size_t commits_ = 0;
    bool waitingForLock_ = false;  // the writer's thread only
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
