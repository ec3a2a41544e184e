/*
 * Holds the task, achievement and sign-in tables and the functions that move a player's TaskBook
 * forward. Events add to a daily and a lifetime count; entry states are computed from those
 * counts, the claimed sets and the table rows, so no state is stored per entry. The caller rolls
 * the book to the current day before counting and to the current month before asking about
 * sign-in, since both compare against the period kept in the book. Storing the changed book is
 * left to the caller.
 */
#include "server/TaskBook.h"

#include <algorithm>
#include <chrono>

namespace server {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Goods of the rewards: experience pills 898 to 901, the bronze chest 1500 and the forging
// stones 311 and 312 of the goods table.
constexpr std::array kDailyTasks{
    TaskRow{1, "每日登录", "今天登录游戏。", TaskEvent::Login, 1, {{{899, 2}, {0, 0}}}},
    TaskRow{2,
            "挂机修行",
            "今天在挂机地图上赢得10场战斗。",
            TaskEvent::BattleWon,
            10,
            {{{898, 5}, {0, 0}}}},
    TaskRow{3, "首领挑战", "今天击败1个首领。", TaskEvent::BossBeaten, 1, {{{1500, 1}, {0, 0}}}},
    TaskRow{4, "巧手合成", "今天合成1件物品。", TaskEvent::GoodsCombined, 1, {{{311, 2}, {0, 0}}}},
    TaskRow{5,
            "百战不殆",
            "今天在挂机地图上赢得50场战斗。",
            TaskEvent::BattleWon,
            50,
            {{{900, 1}, {1500, 1}}}},
};

// The rewards with goods 0 in rows 2 and 6 have to match kRandomHeroAchievements, which
// GivesRandomHeroSouls checks by row ID.
constexpr std::array kAchievements{
    TaskRow{
        1, "初出茅庐", "累计赢得10场挂机战斗。", TaskEvent::BattleWon, 10, {{{899, 5}, {0, 0}}}},
    TaskRow{
        2, "身经百战", "累计赢得100场挂机战斗。", TaskEvent::BattleWon, 100, {{{0, 0}, {900, 2}}}},
    TaskRow{3, "首领克星", "累计击败5个首领。", TaskEvent::BossBeaten, 5, {{{1500, 2}, {0, 0}}}},
    TaskRow{
        4, "能工巧匠", "累计合成10件物品。", TaskEvent::GoodsCombined, 10, {{{312, 5}, {0, 0}}}},
    TaskRow{5, "持之以恒", "累计登录7天。", TaskEvent::Login, 7, {{{901, 2}, {0, 0}}}},
    TaskRow{6,
            "千锤百炼",
            "累计赢得1000场挂机战斗。",
            TaskEvent::BattleWon,
            1000,
            {{{0, 0}, {901, 3}}}},
    TaskRow{
        7, "首领终结者", "累计击败50个首领。", TaskEvent::BossBeaten, 50, {{{1500, 5}, {0, 0}}}},
};

std::array<TaskReward, kMaxMonthDays> MakeSignInRewards() {
    constexpr std::array<TaskReward, 5> cycle{{{898, 3}, {311, 1}, {899, 1}, {312, 1}, {1500, 1}}};
    std::array<TaskReward, kMaxMonthDays> rewards{};
    for (std::size_t day = 0; day < rewards.size(); ++day)
        rewards[day] = cycle[day % cycle.size()];
    return rewards;
}

std::chrono::year_month_day CivilDate(std::int64_t gameSeconds) {
    // Floor, not truncation, keeps times before the epoch on the correct calendar day.
    const auto days = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds{std::chrono::seconds{gameSeconds}});
    return std::chrono::year_month_day{days};
}

int CountOf(const std::map<int, int>& counts, TaskEvent event) {
    const auto found = counts.find(static_cast<int>(event));
    return found != counts.end() ? found->second : 0;
}

void Add(std::map<int, int>& counts, TaskEvent event, int n) {
    int& count = counts[static_cast<int>(event)];
    // Adds in 64 bits and stops at 1,000,000,000, so a long-lived count cannot overflow int.
    count = static_cast<int>(std::min<std::int64_t>(std::int64_t{count} + n, 1'000'000'000));
}

}  // namespace

std::span<const TaskRow> DailyTaskRows() {
    return kDailyTasks;
}

std::span<const TaskRow> AchievementRows() {
    return kAchievements;
}

const TaskRow* FindTaskRow(TaskKind kind, int id) {
    const auto rows = kind == TaskKind::Daily ? DailyTaskRows() : AchievementRows();
    const auto found = std::ranges::find(rows, id, &TaskRow::id);
    // The pointer leads into a constant table, so it stays valid for the whole run; an unknown ID
    // gives null.
    return found != rows.end() ? &*found : nullptr;
}

bool GivesRandomHeroSouls(TaskKind kind, const TaskRow& row, const TaskReward& reward) {
    return kind == TaskKind::Achievement && reward.goodsID == 0 &&
           std::ranges::find(kRandomHeroAchievements, row.id) != kRandomHeroAchievements.end();
}

const std::array<TaskReward, kMaxMonthDays>& SignInRewards() {
    static const auto rewards = MakeSignInRewards();
    return rewards;
}

std::int64_t GameDay(std::int64_t gameSeconds) {
    // Rounds towards minus infinity: second -1 gives -86400 / 86400 = day -1, where plain division
    // would give day 0.
    return gameSeconds >= 0 ? gameSeconds / kSecondsPerDay
                            : (gameSeconds - kSecondsPerDay + 1) / kSecondsPerDay;
}

int GameMonth(std::int64_t gameSeconds) {
    const auto date = CivilDate(gameSeconds);
    // March 2024 gives 2024 * 100 + 3 = 202403.
    return static_cast<int>(date.year()) * 100 + static_cast<int>(unsigned(date.month()));
}

int DaysInGameMonth(std::int64_t gameSeconds) {
    const auto date = CivilDate(gameSeconds);
    const std::chrono::year_month_day_last last{date.year(), date.month() / std::chrono::last};
    return static_cast<int>(unsigned(last.day()));
}

bool RollTaskDay(TaskBook& book, std::int64_t day) {
    // Compares for difference, not order, so a clock set back also starts a new day. Lifetime
    // counts and achievement claims are kept.
    if (book.day == day) return false;
    book.day = day;
    book.dailyCounts.clear();
    book.tasksClaimed.clear();
    return true;
}

bool RollTaskDayWhilePlaying(TaskBook& book, std::int64_t day) {
    if (!RollTaskDay(book, day)) return false;
    CountTaskEvent(book, TaskEvent::Login, 1);
    return true;
}

bool CountTaskEvent(TaskBook& book, TaskEvent event, int n) {
    if (n <= 0) return false;
    if (event == TaskEvent::Login) {
        // Needs the day rolled first: in a fresh book both days are -1, so a login would not
        // count. Setting n to 1 below keeps the seven-login achievement a count of distinct days.
        if (book.lastLoginDay == book.day) return false;
        book.lastLoginDay = book.day;
        n = 1;
    }
    Add(book.dailyCounts, event, n);
    Add(book.totalCounts, event, n);
    return true;
}

int EventCount(const TaskBook& book, TaskKind kind, TaskEvent event) {
    return CountOf(kind == TaskKind::Daily ? book.dailyCounts : book.totalCounts, event);
}

bool IsClaimed(const TaskBook& book, TaskKind kind, int id) {
    const auto& claimed = kind == TaskKind::Daily ? book.tasksClaimed : book.achievementsClaimed;
    return claimed.contains(id);
}

void MarkClaimed(TaskBook& book, TaskKind kind, int id) {
    (kind == TaskKind::Daily ? book.tasksClaimed : book.achievementsClaimed).insert(id);
}

TaskEntryState EntryState(const TaskBook& book, TaskKind kind, const TaskRow& row) {
    if (IsClaimed(book, kind, row.id)) return {};
    // Capped at the target, so 12 wins of 10 show as "10/10". A claimed entry has already returned
    // with empty progress and nothing to collect.
    const int count = std::min(EventCount(book, kind, row.event), row.target);
    return {std::to_string(count) + "/" + std::to_string(row.target), count >= row.target};
}

void RollSignInMonth(TaskBook& book, std::int64_t gameSeconds) {
    const int month = GameMonth(gameSeconds);
    // A fresh book holds month 0, which differs from any current month, so its first roll sets the
    // month. lastSignDay is kept because day numbers do not repeat across months.
    if (book.signMonth == month) return;
    book.signMonth = month;
    book.signNum = 0;
}

bool CanSignIn(const TaskBook& book, std::int64_t gameSeconds) {
    // False until RollSignInMonth has brought the book to this month, even if no day was signed.
    return book.signMonth == GameMonth(gameSeconds) && book.lastSignDay != GameDay(gameSeconds) &&
           book.signNum < DaysInGameMonth(gameSeconds);
}

}  // namespace server
