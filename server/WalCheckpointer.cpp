/*
 * Runs passive checkpoints on a background thread that sleeps on a condition variable. logLength()
 * raises a flag and wakes it, and run() takes the flag and calls checkpoint() with the mutex
 * released, so reports do not wait for the copying. pause() and stop() use the same mutex and
 * variable to wait out or end that loop.
 */
#include "server/WalCheckpointer.h"

#include <sqlite3.h>

#include "server/ServerLog.h"
#include "server/Sqlite.h"

namespace server {

// thread_ is the last member, so the mutex and flags that run() uses exist before it starts.
WalCheckpointer::WalCheckpointer(std::filesystem::path path, int pages)
    : path_(std::move(path)), pages_(pages), thread_([this] { run(); }) {}

WalCheckpointer::~WalCheckpointer() {
    stop();
}

void WalCheckpointer::logLength(int pages) {
    if (pages < pages_) return;
    {
        std::lock_guard lock(mutex_);
        if (due_) return;
        due_ = true;
    }
    wake_.notify_all();
}

void WalCheckpointer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    db_.reset();
}

void WalCheckpointer::pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    wake_.wait(lock, [&] { return !running_; });
}

void WalCheckpointer::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    wake_.notify_all();
}

std::size_t WalCheckpointer::checkpoints() const {
    std::lock_guard lock(mutex_);
    return checkpoints_;
}

void WalCheckpointer::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        // A report made during a pause stays due, and resume() wakes the loop to serve it.
        wake_.wait(lock, [&] { return stopping_ || (due_ && !paused_); });
        if (stopping_) return;
        // Cleared before the copy, so that a report arriving meanwhile leads to another round.
        due_ = false;
        running_ = true;
        lock.unlock();
        checkpoint();
        lock.lock();
        running_ = false;
        ++checkpoints_;
        wake_.notify_all();
    }
}

void WalCheckpointer::checkpoint() {
    try {
        if (!db_) db_ = std::make_unique<Database>(path_);
        int rc = sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                           nullptr, nullptr);
        // Busy: another checkpoint (of another process) is under way; the next one catches up.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
            ServerLog(std::string("database checkpoint: ") + sqlite3_errmsg(db_->handle()));
        }
    } catch (const std::exception& failure) {
        ServerLog(std::string("database checkpoint: ") + failure.what());
    }
}

}  // namespace server
