// The SQLite player store: schema versions, accounts, names, gift redemptions, rollback.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Opens the store on a file in a temporary directory and checks what it keeps, refuses and undoes.
// Writes go through a transaction from begin() and last only if commit() is called before that
// object goes out of scope. Each test creates its accounts from the same sample player, whose hero
// and bag values are all distinct enough to reveal a swapped column. The actor ID is not set in
// the sample; tests take it from the player that create() or a load returns.
server::Player Sample() {
    server::Player player;
    player.actor.money = 10;
    server::Hero hero;
    hero.heroID = 3;
    hero.equipExp = {1, 2, 3, 4, 5, 6};
    hero.skillLv = {1, 2, 3};
    player.heroes[3] = hero;
    player.bag = {{501, 4}, {601, 1}};
    return player;
}

class PlayerStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path path = dir.path() / "players.db";
};

TEST_F(PlayerStoreTest, NewDatabaseIsAtTheLatestSchemaAndReopens) {
    {
        server::PlayerStore store(path);
        EXPECT_EQ(store.schemaVersion(), server::PlayerStore::LatestSchemaVersion());
        auto tx = store.begin();
        store.create("aaaaaaaaaaaaaaaa", Sample(), 100);
        tx.commit();
    }
    // The first store is closed by now, so what is read below comes from the file.
    server::PlayerStore reopened(path);
    EXPECT_EQ(reopened.schemaVersion(), server::PlayerStore::LatestSchemaVersion());
    auto player = reopened.loadByDevice("aaaaaaaaaaaaaaaa");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->actor.money, 10);
    EXPECT_EQ(player->heroes.at(3).equipExp, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(player->heroes.at(3).skillLv, (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(player->bag, (std::map<int, int>{{501, 4}, {601, 1}}));
    EXPECT_EQ(reopened.loadByActorID(player->actor.actorID)->actor.device, "aaaaaaaaaaaaaaaa");
}

// The store first creates a valid file, then plain SQLite raises its version behind the store's
// back. Only the version is wrong, so the constructor must be refusing that.
TEST_F(PlayerStoreTest, DatabaseOfANewerServerIsRefused) {
    { server::PlayerStore store(path); }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_THROW(server::PlayerStore store(path), std::runtime_error);
}

TEST_F(PlayerStoreTest, UncommittedChangesAreRolledBack) {
    server::PlayerStore store(path);
    std::int64_t id = 0;
    {
        // This transaction is committed so that the one below has a known state to fall back to.
        auto tx = store.begin();
        id = store.create("bbbbbbbbbbbbbbbb", Sample(), 1).actor.actorID;
        tx.commit();
    }
    {
        auto tx = store.begin();
        auto player = *store.loadByActorID(id);
        player.actor.money = 999;
        // Two kinds of change are made, to the actor and to the bag, so a rollback that covers
        // just one of them would be noticed.
        store.saveActor(player.actor);
        store.setGoodsCount(id, 501, 0);
        // no commit: as if the request had failed half way
    }
    auto player = store.loadByActorID(id);
    EXPECT_EQ(player->actor.money, 10);
    EXPECT_EQ(player->bag.at(501), 4);
}

TEST_F(PlayerStoreTest, NamesAreUniqueAndGiftsRedeemOnce) {
    server::PlayerStore store(path);
    auto tx = store.begin();
    auto a = store.create("cccccccccccccccc", Sample(), 1);
    auto b = store.create("dddddddddddddddd", Sample(), 1);
    EXPECT_FALSE(store.nameTaken("", a.actor.actorID)) << "many players have no name yet";
    a.actor.name = "Same";
    store.saveActor(a.actor);
    // A player's own name does not count as taken, so the caller passes the actor ID to be left
    // out.
    EXPECT_FALSE(store.nameTaken("Same", a.actor.actorID));
    EXPECT_TRUE(store.nameTaken("Same", b.actor.actorID));
    b.actor.name = "Same";
    try {
        // The database itself must refuse the duplicate, even when nameTaken() was not asked. The
        // failed statement leaves the transaction open, and the redemptions below still run in it.
        store.saveActor(b.actor);
        ADD_FAILURE() << "a second player took the same name";
    } catch (const server::SqliteError& error) {
        EXPECT_TRUE(error.isConstraint());
    }
    EXPECT_TRUE(store.redeemGift(a.actor.actorID, "CODE", 5));
    // A redemption is unique per player and code; the later time makes no difference.
    EXPECT_FALSE(store.redeemGift(a.actor.actorID, "CODE", 6));
    EXPECT_TRUE(store.redeemGift(b.actor.actorID, "CODE", 6));
    tx.commit();
}

TEST_F(PlayerStoreTest, TextsAreDataNotSql) {
    server::PlayerStore store(path);
    auto tx = store.begin();
    auto a = store.create("eeeeeeeeeeeeeeee", Sample(), 1);
    a.actor.name = "x'); DROP TABLE accounts; --";
    store.saveActor(a.actor);
    tx.commit();
    EXPECT_EQ(store.loadByDevice("eeeeeeeeeeeeeeee")->actor.name, a.actor.name);
    // Pasted into the query, this text would match every row, and the account created above would
    // be returned.
    EXPECT_FALSE(store.loadByDevice("' OR '1'='1"));
}

}  // namespace
}  // namespace servertest
