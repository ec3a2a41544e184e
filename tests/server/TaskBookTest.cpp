// The task book's rules on plain values: new days and months, counting, the progress shown and
// when signing in is possible.

#include "server/TaskBook.h"

#include <gtest/gtest.h>

namespace {

using server::TaskBook;
using server::TaskEvent;
using server::TaskKind;

constexpr std::int64_t kDay = 86400;
// 2026-11-30 12:00 UTC, a month of 30 days; the next day is in December.
constexpr std::int64_t kNov30 = 1796040000;

// A game month is the year times 100 plus the month, so November 2026 is 202611. The cases cross a
// month end, take a February of 29 days and start at second 0.
TEST(TaskBook, CalendarOfGameTime) {
    struct Case {
        std::int64_t seconds;
        int month;
        int days;
    };
    const Case cases[] = {
        {kNov30, 202611, 30},
        {kNov30 + kDay, 202612, 31},
        {1709208000, 202402, 29},  // 2024-02-29 12:00
        {0, 197001, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server::GameMonth(c.seconds), c.month) << c.seconds;
        EXPECT_EQ(server::DaysInGameMonth(c.seconds), c.days) << c.seconds;
    }
    // Day numbers are whole days since second 0: second 86399 still belongs to day 0 and 86400
    // opens day 1.
    EXPECT_EQ(server::GameDay(kDay - 1), 0);
    EXPECT_EQ(server::GameDay(kDay), 1);
}

// One event feeds two counts: the daily one, which a new day clears, and the total behind the
// achievements, which it leaves alone.
TEST(TaskBook, ANewDayClearsTheDailyCountsAndClaimsOnly) {
    TaskBook book;
    server::RollTaskDay(book, 10);
    EXPECT_TRUE(server::CountTaskEvent(book, TaskEvent::Login, 1));
    EXPECT_FALSE(server::CountTaskEvent(book, TaskEvent::Login, 1)) << "once a day";
    server::CountTaskEvent(book, TaskEvent::BattleWon, 12);
    // An amount of 0 changes nothing, so the call reports false and the count stays at 12.
    EXPECT_FALSE(server::CountTaskEvent(book, TaskEvent::BattleWon, 0));
    server::MarkClaimed(book, TaskKind::Daily, 2);
    server::MarkClaimed(book, TaskKind::Achievement, 1);

    const auto& battles = *server::FindTaskRow(TaskKind::Daily, 5);  // 50 battles
    EXPECT_EQ(server::EntryState(book, TaskKind::Daily, battles).proc, "12/50");
    // A claimed entry yields the default state even though its 12 wins are past the target of 10.
    EXPECT_EQ(server::EntryState(book, TaskKind::Daily, *server::FindTaskRow(TaskKind::Daily, 2)),
              server::TaskEntryState{})
        << "taken";

    // The roll reports whether the day changed; a repeat for day 10 must not clear anything.
    EXPECT_FALSE(server::RollTaskDay(book, 10));
    EXPECT_TRUE(server::RollTaskDay(book, 11));
    EXPECT_EQ(server::EventCount(book, TaskKind::Daily, TaskEvent::BattleWon), 0);
    EXPECT_EQ(server::EventCount(book, TaskKind::Achievement, TaskEvent::BattleWon), 12);
    EXPECT_FALSE(server::IsClaimed(book, TaskKind::Daily, 2));
    EXPECT_TRUE(server::IsClaimed(book, TaskKind::Achievement, 1));
    EXPECT_TRUE(server::CountTaskEvent(book, TaskEvent::Login, 1)) << "a new day's login";
    // Days 10 and 11 gave one login each; the repeat on day 10 added nothing to the total.
    EXPECT_EQ(server::EventCount(book, TaskKind::Achievement, TaskEvent::Login), 2);
}

// This roll counts the login itself when the day changes: days 3 and 4 make a total of 2, and a
// real login later on day 4 adds nothing.
TEST(TaskBook, ANewDayReachedWhilePlayingCountsAsItsLogin) {
    TaskBook book;
    server::RollTaskDay(book, 3);
    server::CountTaskEvent(book, TaskEvent::Login, 1);
    EXPECT_FALSE(server::RollTaskDayWhilePlaying(book, 3));
    EXPECT_TRUE(server::RollTaskDayWhilePlaying(book, 4));
    const auto& login = *server::FindTaskRow(TaskKind::Daily, 1);
    EXPECT_TRUE(server::EntryState(book, TaskKind::Daily, login).canGet);
    EXPECT_EQ(server::EventCount(book, TaskKind::Achievement, TaskEvent::Login), 2);
    EXPECT_FALSE(server::CountTaskEvent(book, TaskEvent::Login, 1)) << "a login later that day";
}

// Rows for the same event share one count, so it may run past the target of a smaller row. Here 14
// wins are shown as 10 of 10.
TEST(TaskBook, ProgressStopsAtTheTarget) {
    TaskBook book;
    server::RollTaskDay(book, 1);
    server::CountTaskEvent(book, TaskEvent::BattleWon, 14);
    const auto state =
        server::EntryState(book, TaskKind::Daily, *server::FindTaskRow(TaskKind::Daily, 2));
    EXPECT_EQ(state.proc, "10/10");
    EXPECT_TRUE(state.canGet);
}

TEST(TaskBook, SigningInOnceADayWhileDaysOfTheMonthAreLeft) {
    TaskBook book;
    EXPECT_FALSE(server::CanSignIn(book, kNov30)) << "the month is rolled in first";
    server::RollSignInMonth(book, kNov30);
    EXPECT_TRUE(server::CanSignIn(book, kNov30));
    book.lastSignDay = server::GameDay(kNov30);
    EXPECT_FALSE(server::CanSignIn(book, kNov30)) << "signed today";

    // With yesterday as the last signed day the once-a-day rule cannot refuse, so the refusal must
    // come from the full count of 30.
    book.signNum = 30;
    book.lastSignDay = server::GameDay(kNov30) - 1;
    EXPECT_FALSE(server::CanSignIn(book, kNov30)) << "all 30 days of November signed";

    // One day later the month is 202612, which differs from the month rolled in before, so the
    // count of signed days restarts.
    server::RollSignInMonth(book, kNov30 + kDay);
    EXPECT_EQ(book.signNum, 0) << "December starts again";
    EXPECT_TRUE(server::CanSignIn(book, kNov30 + kDay));
}

}  // namespace
