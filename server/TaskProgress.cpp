/*
 * Counts an event in a player's task book and carries the result to the store and the client.
 * CountProgress changes the player's copy and records the book before and after. save() then
 * writes the difference in the rule's transaction, and send() reports the changed entries from the
 * recorded book, so it does not depend on later changes to the player.
 */
#include "server/TaskProgress.h"

#include "server/GameServer.h"
#include "server/Messages.h"
#include "server/PlayerStore.h"
#include "server/Session.h"

namespace server {
namespace {

// The entries whose state differs between two books, dailies first.
std::vector<std::pair<TaskKind, int>> ChangedEntries(const TaskBook& before,
                                                     const TaskBook& after) {
    std::vector<std::pair<TaskKind, int>> changed;
    for (TaskKind kind : {TaskKind::Daily, TaskKind::Achievement}) {
        const auto rows = kind == TaskKind::Daily ? DailyTaskRows() : AchievementRows();
        // Compares the displayed state, so events beyond a target change the counts but list no
        // entry.
        for (const TaskRow& row : rows)
            if (EntryState(before, kind, row) != EntryState(after, kind, row))
                changed.emplace_back(kind, row.id);
    }
    return changed;
}

}  // namespace

void TaskProgress::save(PlayerStore& store) const {
    if (changed_) store.tasks().saveChanges(actorID_, before_, book_);
}

void TaskProgress::send(Session& session) const {
    for (const auto& [kind, id] : entries_) {
        if (const TaskRow* row = FindTaskRow(kind, id))
            session.send(TaskEntryMessage(kind, *row, EntryState(book_, kind, *row)));
    }
    if (newDay_) session.send(SignInMessageFor(book_, now_));
}

TaskProgress CountProgress(const ServerContext& ctx, Player& player, TaskEvent event, int n) {
    TaskProgress progress;
    progress.actorID_ = player.actor.actorID;
    progress.now_ = ctx.clock.nowSeconds();
    TaskBook before = player.tasks;  // moved into the progress once compared
    TaskBook& book = player.tasks;
    // Rolling comes first so that the event lands on the new day. If the event is itself a login,
    // the roll has already counted it and the next call adds nothing.
    progress.newDay_ = RollTaskDayWhilePlaying(book, GameDay(progress.now_));
    CountTaskEvent(book, event, n);
    progress.changed_ = book != before;
    progress.entries_ = ChangedEntries(before, book);
    progress.book_ = book;
    progress.before_ = std::move(before);
    return progress;
}

protocol::MessageBuilder SignInMessageFor(const TaskBook& book, std::int64_t now) {
    // Rolls a copy, so showing the calendar in a new month leaves the player's book unchanged.
    TaskBook current = book;
    RollSignInMonth(current, now);
    return SignInMessage(GameMonth(now) % 100, DaysInGameMonth(now), current.signNum,
                         CanSignIn(current, now));
}

}  // namespace server
