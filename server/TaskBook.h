#pragma once
// What a player has done towards the daily tasks, the achievements and the monthly sign-in, and
// the tables of those rewards. Pure values and functions: the rules (server/rules/TaskRules.cpp)
// and the progress hook (server/TaskProgress.h) change a player's copy of the book, the store
// (server/TaskStore.h) keeps it.
//
// Days are game days (game seconds / 86400); months are calendar months of the game time (UTC).

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>

namespace server {

// The things of play that tasks and achievements count.
enum class TaskEvent {
    Login = 1,          // counted once per game day
    BattleWon = 2,      // an idle battle won
    BossBeaten = 3,     // a boss challenge won
    GoodsCombined = 4,  // one goods made from its recipe
};

// Daily tasks start again every game day; achievements are reached once in an account's life.
enum class TaskKind { Daily, Achievement };

struct TaskReward {
    int goodsID = 0;  // 0: nothing (for the achievements that give random hero souls, see below)
    int count = 0;
};

struct TaskRow {
    int id = 0;
    const char* title = "";
    const char* desc = "";
    TaskEvent event = TaskEvent::Login;
    int target = 0;  // events needed
    std::array<TaskReward, 2> rewards{};
};

// An achievement reward of goods 0 in these achievements gives this many soul goods of one
// hero drawn at random (the client shows it as "random hero souls x 2").
inline constexpr std::array<int, 2> kRandomHeroAchievements{2, 6};
inline constexpr int kRandomHeroSouls = 2;

std::span<const TaskRow> DailyTaskRows();
std::span<const TaskRow> AchievementRows();
const TaskRow* FindTaskRow(TaskKind kind, int id);
bool GivesRandomHeroSouls(TaskKind kind, const TaskRow& row, const TaskReward& reward);

inline constexpr int kMaxMonthDays = 31;
// The prize of each day of a sign-in month (day d at index d - 1).
const std::array<TaskReward, kMaxMonthDays>& SignInRewards();

struct TaskBook {
    std::int64_t day = -1;           // game day the daily counts and claims belong to
    std::map<int, int> dailyCounts;  // TaskEvent -> events on that day
    std::map<int, int> totalCounts;  // TaskEvent -> events ever
    std::set<int> tasksClaimed;      // daily task IDs claimed on that day
    std::set<int> achievementsClaimed;
    std::int64_t lastLoginDay = -1;
    int signMonth = 0;  // year * 100 + month of the sign-in count, 0 before the first one
    int signNum = 0;    // days signed in that month
    std::int64_t lastSignDay = -1;

    bool operator==(const TaskBook&) const = default;
};

// The state of one entry as the client is told it.
struct TaskEntryState {
    std::string proc;  // "3/10"; empty once the reward was taken (the client drops the entry)
    bool canGet = false;
    bool operator==(const TaskEntryState&) const = default;
};

std::int64_t GameDay(std::int64_t gameSeconds);
// year * 100 + month, and the number of days of that month.
int GameMonth(std::int64_t gameSeconds);
int DaysInGameMonth(std::int64_t gameSeconds);

// Starts a new day: the daily counts and claims are cleared. True when the day changed.
bool RollTaskDay(TaskBook& book, std::int64_t day);
// The same for a player who is playing: a new day reached while logged in counts as that day's
// login, so the daily login task can be done without logging in again.
bool RollTaskDayWhilePlaying(TaskBook& book, std::int64_t day);
// Adds n events (n <= 0 adds none); a login counts only on the first call of a day. True when a
// count changed.
bool CountTaskEvent(TaskBook& book, TaskEvent event, int n);
int EventCount(const TaskBook& book, TaskKind kind, TaskEvent event);
TaskEntryState EntryState(const TaskBook& book, TaskKind kind, const TaskRow& row);
bool IsClaimed(const TaskBook& book, TaskKind kind, int id);
void MarkClaimed(TaskBook& book, TaskKind kind, int id);

// Sign-in: the month's count starts again in a new month; signing is possible once a day while
// days of the month are left.
void RollSignInMonth(TaskBook& book, std::int64_t gameSeconds);
bool CanSignIn(const TaskBook& book, std::int64_t gameSeconds);

}  // namespace server
