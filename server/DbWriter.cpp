#include "server/DbWriter.h"

#include <sqlite3.h>

#include <chrono>

#include "server/ServerLog.h"

namespace server {
namespace {

// How long a group that met a lock waits before the writer tries again.
constexpr auto kRetryPause = std::chrono::milliseconds(50);

// How far the log may outgrow the checkpointer's mark before the writer checkpoints itself.
constexpr int kOwnCheckpointFactor = 8;

// SQLite's own checkpoint mark, restored once the writer is done with the connection.
constexpr int kSqliteCheckpointPages = 1000;

std::unique_ptr<WalCheckpointer> CheckpointerFor(Database& db, int pages) {
    const char* file = sqlite3_db_filename(db.handle(), "main");
    if (!file || !*file) return nullptr;
    return std::make_unique<WalCheckpointer>(file, pages);
}

}  // namespace

// Every job runs in a savepoint of the group's transaction: prepared once, not parsed per job.
struct DbWriter::Savepoints {
    explicit Savepoints(sqlite3* db)
        : open(db, "SAVEPOINT job"), release(db, "RELEASE job"), undo(db, "ROLLBACK TO job") {}
    Statement open;
    Statement release;
    Statement undo;
};

DbWriter::DbWriter(PlayerStore& store, asio::io_context& io, std::size_t maxGroup, int walPages,
                   std::chrono::milliseconds gatherTime)
    : store_(store),
      io_(io),
      maxGroup_(maxGroup),
      walPages_(walPages),
      gatherTime_(gatherTime),
      checkpointer_(CheckpointerFor(store.database(), walPages)) {}

void DbWriter::start() {
    std::lock_guard lock(mutex_);
    if (stopping_ || thread_.joinable()) return;
    thread_ = std::thread([this] { run(); });
}

int DbWriter::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    auto& writer = *static_cast<DbWriter*>(self);
    writer.walLength_ = pages;
    writer.checkpointer_->logLength(pages);
    return SQLITE_OK;
}

DbWriter::~DbWriter() {
    stop();
}

void DbWriter::submit(Work work, Done done, DbPatience patience, DbPace pace) {
    bool wake = true;
    {
        std::lock_guard lock(mutex_);
        // A gathered job joining others need not wake the writer: it comes for them in time.
        wake = pace == DbPace::Now || queue_.empty();
        if (pace == DbPace::Now) ++urgentQueued_;
        queue_.push_back(Job{std::move(work), std::move(done), patience, pace});
    }
    if (wake) wake_.notify_one();
}

void DbWriter::hurry() {
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        hurried_ = true;
    }
    wake_.notify_one();
}

void DbWriter::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    if (checkpointer_) checkpointer_->stop();
}

std::size_t DbWriter::commits() const {
    std::lock_guard lock(mutex_);
    return commits_;
}

std::size_t DbWriter::checkpoints() const {
    return checkpointer_ ? checkpointer_->checkpoints() : 0;
}

void DbWriter::run() {
    sqlite3* handle = store_.database().handle();
    savepoints_ = std::make_unique<Savepoints>(handle);
    // The hook takes the place of SQLite's checkpoint after a commit.
    if (checkpointer_) sqlite3_wal_hook(handle, &DbWriter::OnWalCommit, this);
    runJobs();
    savepoints_.reset();
    if (checkpointer_) sqlite3_wal_autocheckpoint(handle, kSqliteCheckpointPages);
}

void DbWriter::runJobs() {
    std::deque<Job> group;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || !group.empty(); });
            if (queue_.empty() && group.empty()) return;  // stopping with nothing left
            if (group.empty()) gather(lock);
            hurried_ = false;
            while (!queue_.empty() && group.size() < maxGroup_) {
                if (queue_.front().pace == DbPace::Now) --urgentQueued_;
                group.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        runGroup(group);
        if (!group.empty()) {
            // Jobs that wait out a lock: try again shortly, unless the server is stopping.
            std::unique_lock lock(mutex_);
            if (stopping_) {
                for (Job& job : group)
                    finish(job, DbOutcome{false, true, "the server stopped"});
                group.clear();
                continue;
            }
            wake_.wait_for(lock, kRetryPause, [&] { return stopping_; });
        }
    }
}

void DbWriter::gather(std::unique_lock<std::mutex>& lock) {
    if (commits_ == 0) return;  // no commit yet that could be recent
    wake_.wait_until(lock, lastCommit_ + gatherTime_, [&] {
        return stopping_ || hurried_ || urgentQueued_ > 0 || queue_.size() >= maxGroup_;
    });
}

void DbWriter::runGroup(std::deque<Job>& group) {
    Database& db = store_.database();
    std::vector<DbOutcome> outcomes(group.size());
    try {
        Transaction tx(db);
        Savepoints& job = *savepoints_;
        for (std::size_t i = 0; i < group.size(); ++i) {
            job.open.reset().run();
            try {
                group[i].work(store_);
                job.release.reset().run();
            } catch (const std::exception& failure) {
                job.undo.reset().run();
                job.release.reset().run();
                outcomes[i] = DbOutcome{false, false, failure.what()};
            }
        }
        tx.commit();
    } catch (const SqliteError& failure) {
        // The group as a whole could not begin or commit: none of it was kept.
        bool busy = failure.isBusy();
        std::deque<Job> again;
        for (Job& job : group) {
            if (busy && job.patience == DbPatience::Retry) {
                again.push_back(std::move(job));
            } else {
                finish(job, DbOutcome{false, busy, failure.what()});
            }
        }
        if (!busy || again.size() < group.size()) {
            ServerLog(std::string("database: ") + failure.what());
        }
        if (!again.empty() && !waitingForLock_) {
            waitingForLock_ = true;
            ServerLog("the database is locked by another connection: " +
                      std::to_string(again.size()) + " changes wait for it");
        }
        group = std::move(again);
        return;
    }
    if (waitingForLock_) {
        waitingForLock_ = false;
        ServerLog("the database is free again");
    }
    lastCommit_ = std::chrono::steady_clock::now();
    checkpointWhenFarBehind();
    {
        std::lock_guard lock(mutex_);
        ++commits_;
    }
    finishAll(group, std::move(outcomes));
    group.clear();
}

void DbWriter::checkpointWhenFarBehind() {
    if (!checkpointer_ || walLength_ < kOwnCheckpointFactor * walPages_) return;
    // Readers (or a checkpoint of another process) kept the log from starting again, or each of
    // the checkpointer's copies ended just after this thread had begun its next transaction (the
    // log starts again only when a transaction begins on a log copied to its end): copy it here,
    // with the checkpointer held off so that its lock cannot turn this copy away, and the next
    // transaction starts the log again.
    checkpointer_->pause();
    sqlite3_wal_checkpoint_v2(store_.database().handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                              nullptr, nullptr);
    checkpointer_->resume();
    walLength_ = 0;
}

void DbWriter::finishAll(std::deque<Job>& group, std::vector<DbOutcome> outcomes) {
    // One hand-off to the game thread for the whole group, not one per job.
    std::vector<Done> dones;
    dones.reserve(group.size());
    for (Job& job : group)
        dones.push_back(std::move(job.done));
    asio::post(io_, [dones = std::move(dones), outcomes = std::move(outcomes)] {
        for (std::size_t i = 0; i < dones.size(); ++i) {
            if (dones[i]) dones[i](outcomes[i]);
        }
    });
}

void DbWriter::finish(Job& job, DbOutcome outcome) {
    if (!job.done) return;
    asio::post(io_, [done = std::move(job.done), outcome = std::move(outcome)] { done(outcome); });
}

}  // namespace server
