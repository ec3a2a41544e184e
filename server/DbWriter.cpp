#include "server/DbWriter.h"

#include <chrono>

#include "server/ServerLog.h"

namespace server {
namespace {

// How long a group that met a lock waits before the writer tries again.
constexpr auto kRetryPause = std::chrono::milliseconds(50);

}  // namespace

DbWriter::DbWriter(PlayerStore& store, asio::io_context& io, std::size_t maxGroup)
    : store_(store), io_(io), maxGroup_(maxGroup), thread_([this] { run(); }) {}

DbWriter::~DbWriter() {
    stop();
}

void DbWriter::submit(Work work, Done done, DbPatience patience) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(work), std::move(done), patience});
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
}

std::size_t DbWriter::commits() const {
    std::lock_guard lock(mutex_);
    return commits_;
}

void DbWriter::run() {
    std::deque<Job> group;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || !group.empty(); });
            if (queue_.empty() && group.empty()) return;  // stopping with nothing left
            while (!queue_.empty() && group.size() < maxGroup_) {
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

void DbWriter::runGroup(std::deque<Job>& group) {
    Database& db = store_.database();
    std::vector<DbOutcome> outcomes(group.size());
    try {
        Transaction tx(db);
        for (std::size_t i = 0; i < group.size(); ++i) {
            db.execute("SAVEPOINT job");
            try {
                group[i].work(store_);
                db.execute("RELEASE job");
            } catch (const std::exception& failure) {
                db.execute("ROLLBACK TO job");
                db.execute("RELEASE job");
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
    {
        std::lock_guard lock(mutex_);
        ++commits_;
    }
    for (std::size_t i = 0; i < group.size(); ++i)
        finish(group[i], outcomes[i]);
    group.clear();
}

void DbWriter::finish(Job& job, DbOutcome outcome) {
    if (!job.done) return;
    asio::post(io_, [done = std::move(job.done), outcome = std::move(outcome)] { done(outcome); });
}

}  // namespace server
