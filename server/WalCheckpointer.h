#pragma once
// Checkpoints of the database's write-ahead log on a thread and a connection of their own, so
// that the database writer's commits never wait while the log is copied back into the database
// file (with a synced database file, that copy can take longer than many commits). The writer
// reports the log's length after each commit; past `pages` pages the checkpointer wakes up and
// copies what it can without taking any lock the writer needs (a passive checkpoint). The
// writer's next transaction then starts the log again from its beginning.

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace server {

class Database;

class WalCheckpointer {
public:
    // The connection is opened on the checkpointer's thread when it is first needed.
    WalCheckpointer(std::filesystem::path path, int pages);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // The log holds `pages` pages after a commit (called on the writer's thread).
    void logLength(int pages);
    // Ends the thread once a checkpoint under way is done.
    void stop();
    // Waits for a checkpoint under way and starts none until resume(), so that the writer can
    // checkpoint on its own connection without meeting this one's checkpoint lock.
    void pause();
    void resume();
    // Checkpoints run so far (for tests and figures).
    std::size_t checkpoints() const;

private:
    void run();
    void checkpoint();

    std::filesystem::path path_;
    int pages_;
    std::unique_ptr<Database> db_;  // the checkpointer's thread only
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool running_ = false;  // a checkpoint is under way
    bool paused_ = false;
    bool stopping_ = false;
    std::size_t checkpoints_ = 0;
    std::thread thread_;
};

}  // namespace server
