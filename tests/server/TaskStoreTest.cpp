// The task books in the player database: a book stored whole or by its changes reads back the
// same, with the player, after reopening.

#include "server/TaskStore.h"

#include <gtest/gtest.h>

#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

server::TaskBook SomeBook() {
    server::TaskBook book;
    book.day = 20;
    book.lastLoginDay = 20;
    book.dailyCounts = {{1, 1}, {2, 7}};
    book.totalCounts = {{1, 3}, {2, 70}, {4, 2}};
    book.tasksClaimed = {1, 4};
    book.achievementsClaimed = {2};
    book.signMonth = 202612;
    book.signNum = 5;
    book.lastSignDay = 19;
    return book;
}

TEST(TaskStore, ABookStoredWholeOrByItsChangesReadsBackTheSame) {
    TempDir dir;
    const auto path = dir.path() / "players.db";
    std::int64_t actorID = 0;
    server::TaskBook next = SomeBook();
    {
        server::PlayerStore store(path);
        auto tx = store.begin();
        actorID = store.create("bbbbbbbbbbbbbbbb", server::Player{}, 1).actor.actorID;
        EXPECT_EQ(store.tasks().load(actorID), server::TaskBook{}) << "a player without a book";
        store.tasks().save(actorID, SomeBook());
        EXPECT_EQ(store.tasks().load(actorID), SomeBook());

        // A new day: the daily counts and claims go, a count and a claim change.
        server::RollTaskDay(next, 21);
        server::CountTaskEvent(next, server::TaskEvent::BattleWon, 2);
        server::MarkClaimed(next, server::TaskKind::Achievement, 5);
        next.signNum = 6;
        store.tasks().saveChanges(actorID, SomeBook(), next);
        tx.commit();
    }
    server::PlayerStore reopened(path);
    EXPECT_EQ(reopened.tasks().load(actorID), next);
    const auto player = reopened.loadByActorID(actorID);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->tasks, next) << "loaded with the player";
}

}  // namespace
}  // namespace servertest
