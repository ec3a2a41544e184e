#pragma once
// The progress hook of the daily tasks and achievements, for every rule where something they
// count happens (server/TaskBook.h lists the events). It works on the player copy the rule is
// changing, and its result joins the rule's own database transaction and answer:
//
//   Player next = *session.player;
//   ...the rule's own change of next...
//   const TaskProgress progress =
//       CountProgress(server.context(), next, TaskEvent::GoodsCombined, 1);
//   server.store(
//       session,
//       [..., progress](PlayerStore& store) { ...; progress.save(store); },
//       [..., next, progress](Session& s, const DbOutcome& outcome) {
//           if (!outcome.ok) return SendBusy(s);
//           s.player = next;
//           ...;
//           progress.send(s);
//       });
//
// The player then sees the entries whose progress or readiness changed. A new game day is
// rolled over first, so the daily tasks (and the sign-in calendar) start again.

#include <cstdint>
#include <utility>
#include <vector>

#include "protocol/MessageBuilder.h"
#include "server/Player.h"
#include "server/TaskBook.h"

namespace server {

class PlayerStore;
class Session;
struct ServerContext;

class TaskProgress {
public:
    // Stores what changed in the book, inside the caller's transaction (nothing when nothing did).
    void save(PlayerStore& store) const;
    // Sends the entries that changed (and the sign-in calendar on a new day).
    void send(Session& session) const;
    bool changed() const { return changed_; }

private:
    friend TaskProgress CountProgress(const ServerContext& ctx, Player& player, TaskEvent event,
                                      int n);
    std::int64_t actorID_ = 0;
    std::int64_t now_ = 0;
    bool changed_ = false;
    bool newDay_ = false;
    TaskBook before_;  // as stored
    TaskBook book_;
    std::vector<std::pair<TaskKind, int>> entries_;
};

// Counts n events (none for n <= 0) in player.tasks.
TaskProgress CountProgress(const ServerContext& ctx, Player& player, TaskEvent event, int n = 1);

// The sign-in calendar of the book at game time now.
protocol::MessageBuilder SignInMessageFor(const TaskBook& book, std::int64_t now);

}  // namespace server
