#pragma once
// The row shape that the boss and arena tables share: a team of five, the game day its counts
// belong to, the challenges left and those bought on that day. Loads select
// "hero1..hero5, day, fights_left, bought"; saves bind "actor_id, hero1..hero5, day,
// fights_left, bought" as ?1..?9.

#include <cstddef>
#include <cstdint>

#include "server/IdleBattleStore.h"
#include "server/Sqlite.h"

namespace server {

template <class State>
State ReadTeamDayRow(const Statement& q) {
    State state;
    for (int i = 0; i < kTeamSize; ++i)
        state.team[static_cast<std::size_t>(i)] = static_cast<int>(q.columnInt(i));
    state.day = q.columnInt(5);
    state.left = static_cast<int>(q.columnInt(6));
    state.bought = static_cast<int>(q.columnInt(7));
    return state;
}

template <class State>
void SaveTeamDayRow(Statement& s, std::int64_t actorID, const State& state) {
    s.reset().bind(1, actorID);
    for (int i = 0; i < kTeamSize; ++i)
        s.bind(2 + i, state.team[static_cast<std::size_t>(i)]);
    s.bind(7, state.day).bind(8, state.left).bind(9, state.bought).run();
}

}  // namespace server
