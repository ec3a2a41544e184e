// The clan tables: the log's newest entries in order, one clan per account, and a disbanded
// clan leaving nothing behind.

#include "server/ClanStore.h"

#include <gtest/gtest.h>

#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Runs the clan store against a real database file in a temporary directory. Accounts come first,
// since a clan is founded with the actor ID of a stored player as its leader; both stores then
// work on the same database connection. One test reads back a limited slice of a clan's log, the
// other provokes constraint errors and then checks what disbanding removes.
class ClanStoreTest : public ::testing::Test {
protected:
    std::int64_t account(const std::string& device) {
        return store.create(device, server::Player{}, 0).actor.actorID;
    }

    TempDir dir;
    server::PlayerStore store{dir.path() / "players.db"};
    // Members are built in declaration order: the path needs dir, and clans borrows the store's
    // connection, so it must come last and is destroyed first.
    server::ClanStore clans{store.database()};
};

TEST_F(ClanStoreTest, TheLogSendsTheNewestEntriesOldestFirst) {
    const std::int64_t leader = account("0000000000000001");
    server::Clan clan;
    clan.name = "Annals";
    clan.leaderID = leader;
    const std::int64_t clanID = clans.found(clan, 0);
    for (int i = 1; i <= 5; ++i)
        clans.addLog(clanID, {"t" + std::to_string(i), "event " + std::to_string(i)}, i);
    std::vector<std::string> events;
    for (const server::ClanLogEntry& entry : clans.log(clanID, 3))
        events.push_back(entry.second);
    // With five entries and a limit of 3, entries 1 and 2 drop out.
    EXPECT_EQ(events, (std::vector<std::string>{"event 3", "event 4", "event 5"}));
}

TEST_F(ClanStoreTest, AnAccountIsInOneClanAndDisbandingLeavesNothing) {
    const std::int64_t ann = account("0000000000000001");
    const std::int64_t bob = account("0000000000000002");
    server::Clan first;
    first.name = "First";
    first.leaderID = ann;
    const std::int64_t firstID = clans.found(first, 0);
    server::Clan second = first;
    second.name = "Second";
    second.leaderID = bob;
    const std::int64_t secondID = clans.found(second, 0);
    // Founding already made ann a member of the first clan, so a second membership must throw.
    EXPECT_THROW(clans.addMember(secondID, ann, 0), server::SqliteError);
    server::Clan sameName = first;
    sameName.leaderID = bob;
    EXPECT_THROW(clans.found(sameName, 0), server::SqliteError) << "names are unique";

    // The request and the log entry give disbanding more to remove than the clan and its
    // membership.
    clans.addRequest(firstID, bob, 0);
    clans.addLog(firstID, {"t", "founded"}, 0);
    clans.disband(firstID);
    EXPECT_FALSE(clans.clan(firstID));
    EXPECT_FALSE(clans.membershipOf(ann));
    EXPECT_FALSE(clans.hasRequest(firstID, bob));
    EXPECT_TRUE(clans.log(firstID, 10).empty());
    EXPECT_FALSE(clans.nameTaken("First"));
    EXPECT_EQ(clans.membershipOf(bob)->clanID, secondID) << "the other clan stays";
}

}  // namespace
}  // namespace servertest
