#pragma once
// The day rule of the challenge modes that count free and bought challenges per game day (the
// boss and the arena): a new game day (seconds / 86400) starts the purchases again and tops the
// challenges left up to the day's free ones; challenges kept from before are not taken away.

#include <algorithm>
#include <cstdint>

#include "server/IdleBattle.h"

namespace server {

// State has `day`, `left` and `bought`; rolling within the same day changes nothing.
template <class State>
void RollChallengeDay(State& state, std::int64_t now, int dailyChallenges) {
    const std::int64_t day = now / kSecondsPerDay;
    if (day == state.day) return;
    state.day = day;
    state.bought = 0;
    state.left = std::max(state.left, dailyChallenges);
}

}  // namespace server
