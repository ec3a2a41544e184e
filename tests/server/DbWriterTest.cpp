// The database writer: jobs that wait together share one synced commit, a failing job keeps
// nothing while its neighbours keep theirs, and a database locked by another connection either
// refuses a job or holds it until the lock goes. Over the server: a login that meets the lock is
// refused with a reason and the next one, after the lock, gets in.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "server/ClanStore.h"
#include "server/DbWriter.h"
#include "server/MailStore.h"
#include "server/ServerLog.h"
#include "server/Sqlite.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

using server::DbOutcome;
using server::DbPatience;
using server::DbWriter;
using server::PlayerStore;

std::string Device(int n) {
    char text[17];
    std::snprintf(text, sizeof text, "%016x", 0xdb000000 + n);
    return text;
}

class DbWriterTest : public ::testing::Test {
protected:
    DbWriterTest() {
        server::SetServerLogToStderr(false);
        writer.start();
    }

    // Runs completions on this thread until the condition holds (or a generous deadline).
    template <class Condition>
    bool runUntil(Condition condition) {
        io.restart();
        auto guard = asio::make_work_guard(io);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            io.run_one_for(std::chrono::milliseconds(20));
        return condition();
    }

    // A job that adds an account, noting its outcome.
    void submitCreate(int n, std::vector<std::optional<DbOutcome>>& outcomes,
                      DbPatience patience = DbPatience::Refuse) {
        writer.submit([n](PlayerStore& s) { s.create(Device(n), server::Player{}, 0); },
                      [n, &outcomes](const DbOutcome& o) { outcomes[n] = o; }, patience);
    }

    TempDir dir;
    PlayerStore store{dir.path() / "players.db"};
    asio::io_context io;
    DbWriter writer{store, io};
};

TEST_F(DbWriterTest, JobsWaitingTogetherShareOneCommitAndAFailingJobKeepsNothing) {
    constexpr int kJobs = 40;
    std::vector<std::optional<DbOutcome>> outcomes(kJobs + 2);
    std::promise<void> release;
    auto released = release.get_future().share();
    // The first job holds the writer while the others queue up behind it.
    writer.submit([released](PlayerStore&) { released.wait(); },
                  [&](const DbOutcome& o) { outcomes[kJobs + 1] = o; });
    for (int n = 0; n < kJobs; ++n)
        submitCreate(n, outcomes);
    writer.submit(
        [](PlayerStore& s) {
            s.create(Device(999), server::Player{}, 0);
            throw std::runtime_error("a rule failed");
        },
        [&](const DbOutcome& o) { outcomes[kJobs] = o; });
    release.set_value();
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o.has_value(); });
    }));
    writer.stop();

    EXPECT_LE(writer.commits(), 3u) << "one commit per job";
    for (int n = 0; n < kJobs; ++n) {
        EXPECT_TRUE(outcomes[n]->ok) << n;
        EXPECT_TRUE(store.loadByDevice(Device(n))) << n;
    }
    EXPECT_FALSE(outcomes[kJobs]->ok);
    EXPECT_EQ(outcomes[kJobs]->error, "a rule failed");
    EXPECT_FALSE(store.loadByDevice(Device(999))) << "the failed job left its account behind";
}

TEST_F(DbWriterTest, ALockedDatabaseRefusesImpatientJobsAndHoldsTheOthersUntilItIsFree) {
    store.database().setBusyTimeout(std::chrono::milliseconds(100));
    server::Database other(dir.path() / "players.db");
    other.execute("BEGIN IMMEDIATE");

    std::vector<std::optional<DbOutcome>> outcomes(2);
    submitCreate(0, outcomes, DbPatience::Retry);
    submitCreate(1, outcomes, DbPatience::Refuse);
    ASSERT_TRUE(runUntil([&] { return outcomes[1].has_value(); }));
    EXPECT_FALSE(outcomes[1]->ok);
    EXPECT_TRUE(outcomes[1]->busy);
    EXPECT_FALSE(outcomes[0]) << "a job that waits out the lock ended during it";

    other.execute("COMMIT");
    ASSERT_TRUE(runUntil([&] { return outcomes[0].has_value(); }));
    EXPECT_TRUE(outcomes[0]->ok);
    writer.stop();
    EXPECT_TRUE(store.loadByDevice(Device(0)));
    EXPECT_FALSE(store.loadByDevice(Device(1)));
}

// The write-ahead log is copied back into the database file while the writer goes on
// committing, and it starts again from its beginning rather than growing with every commit.
TEST(DbWriterLogTest, TheLogIsCopiedBackIntoTheDatabaseWhileTheWriterCommits) {
    server::SetServerLogToStderr(false);
    TempDir dir;
    auto file = dir.path() / "players.db";
    PlayerStore store(file);
    asio::io_context io;
    constexpr int kLogPages = 16;
    constexpr int kCommits = 400;
    DbWriter writer(store, io, 512, kLogPages);
    writer.start();
    auto guard = asio::make_work_guard(io);
    std::uintmax_t largestLog = 0;
    for (int n = 0; n < kCommits; ++n) {
        // One job at a time, so that every job is a commit of its own.
        std::promise<void> done;
        writer.submit([n](PlayerStore& s) { s.create(Device(n), server::Player{}, 0); },
                      [&done](const DbOutcome&) { done.set_value(); });
        auto finished = done.get_future();
        while (finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            io.run_one_for(std::chrono::milliseconds(20));
        std::error_code ec;
        largestLog = std::max(largestLog, std::filesystem::file_size(file.string() + "-wal", ec));
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writer.checkpoints() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GT(writer.checkpoints(), 0u);
    writer.stop();

    // Without the log beside it, the database file alone already holds most accounts.
    auto copy = dir.path() / "copy.db";
    std::filesystem::copy_file(file, copy);
    server::Database alone(copy);
    server::Statement count(alone.handle(), "SELECT COUNT(*) FROM accounts");
    ASSERT_TRUE(count.step());
    EXPECT_GT(count.columnInt(0), kCommits / 2);
    // Every commit writes a few pages: a log never started again would hold them all.
    constexpr std::uintmax_t kPage = 4096 + 24;
    EXPECT_LT(largestLog, kPage * kCommits) << "the log grew with every commit";
}

// Gathered jobs (a stream's prizes) wait after a recent commit for others to share the next one;
// a job a player waits for ends the wait, and so do a request held behind one and stopping. The
// gather time here is far longer than any test runs, so a gathered job that did not wait would
// commit on its own.
TEST_F(DbWriterTest, GatheredJobsWaitForTheNextCommitThatSomeoneWaitsFor) {
    TempDir gatherDir;
    PlayerStore gatherStore{gatherDir.path() / "players.db"};
    DbWriter gathering{gatherStore, io, 512, 1000, std::chrono::hours(1)};
    gathering.start();
    std::vector<std::optional<DbOutcome>> outcomes(4);
    auto create = [&](int n, server::DbPace pace) {
        gathering.submit([n](PlayerStore& s) { s.create(Device(n), server::Player{}, 0); },
                         [n, &outcomes](const DbOutcome& o) { outcomes[n] = o; },
                         DbPatience::Refuse, pace);
    };
    // Nothing was committed yet: a gathered job has no reason to wait.
    create(0, server::DbPace::Gathered);
    ASSERT_TRUE(runUntil([&] { return outcomes[0].has_value(); }));
    EXPECT_EQ(gathering.commits(), 1u);

    create(1, server::DbPace::Gathered);
    create(2, server::DbPace::Gathered);
    create(3, server::DbPace::Now);
    ASSERT_TRUE(runUntil([&] { return outcomes[3].has_value(); }));
    EXPECT_TRUE(outcomes[1].has_value() && outcomes[1]->ok);
    EXPECT_TRUE(outcomes[2].has_value() && outcomes[2]->ok);
    EXPECT_EQ(gathering.commits(), 2u) << "the gathered jobs did not wait for the one after them";

    // A request held behind a gathered job hurries it.
    bool hurried = false;
    gathering.submit([](PlayerStore&) {}, [&hurried](const DbOutcome&) { hurried = true; },
                     DbPatience::Refuse, server::DbPace::Gathered);
    gathering.hurry();
    ASSERT_TRUE(runUntil([&] { return hurried; }));
    EXPECT_EQ(gathering.commits(), 3u);

    // A gathered job still waiting when the writer stops is committed, not dropped.
    bool stored = false;
    gathering.submit([&stored](PlayerStore&) { stored = true; }, {}, DbPatience::Refuse,
                     server::DbPace::Gathered);
    gathering.stop();
    EXPECT_TRUE(stored);
    EXPECT_EQ(gathering.commits(), 4u);
}

TEST(DatabaseLockTest, ALoginDuringALockIsRefusedWithAReasonAndSucceedsAfterIt) {
    TempDir dir;
    auto config = TestConfig(dir.path());
    config.dbBusyTimeoutSeconds = 0.2;
    RunningServer server(config);
    const std::string code = server.codeFor("0123456789abcdef");
    TestClient client(server.gamePort());
    {
        server::Database other(dir.path() / "players.db");
        other.execute("BEGIN IMMEDIATE");
        auto refused = client.login(code);
        ASSERT_EQ(Names(refused), std::vector<std::string>{"MSG_SC_USERLOGINRET"});
        EXPECT_EQ(Int(refused[0], 0), 0);
        EXPECT_EQ(Text(refused[0], 1), "服务器繁忙，请稍后再试");
        other.execute("ROLLBACK");
    }
    EXPECT_NE(Find(client.login(code), "MSG_SC_HEROINFO"), nullptr);
}

// The rules prepare their statements on the thread that sets the server up, and some of them
// hand the writer work while they do (the arena loads its ladder). The connection takes one
// thread at a time, so that work must wait until the server starts, not run beside the rules
// that come after.
TEST(DbWriterStartTest, WorkHandedOverWhileTheRulesAreSetUpWaitsForTheStart) {
    TempDir dir;
    std::atomic<bool> setUp = false;
    std::promise<bool> ranAfterSetUp;
    std::promise<void> answered;
    RunningServer server(TestConfig(dir.path()), [&](server::GameServer& game) {
        game.writer().submit([&](PlayerStore&) { ranAfterSetUp.set_value(setUp.load()); },
                             [&](const DbOutcome&) { answered.set_value(); });
        // The rules registered after it prepare their statements meanwhile.
        for (int n = 0; n < 20; ++n) {
            server::MailStore mail(game.context().store.database());
            server::ClanStore clans(game.context().store.database());
        }
        setUp = true;
    });
    auto ran = ranAfterSetUp.get_future();
    ASSERT_EQ(ran.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(ran.get()) << "the writer used the connection while the rules were set up";
    EXPECT_EQ(answered.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace
}  // namespace servertest
