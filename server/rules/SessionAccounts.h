#pragma once
// What a rule module keeps for each logged-in session (its state of the account, a fight under
// way, timers), by session ID, and the way such a state is stored. An entry counts only while
// the session still plays the account it was made for: a session that logged in again as
// another player finds nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "server/DbWriter.h"
#include "server/Player.h"
#include "server/Session.h"
#include "server/rules/Rules.h"

namespace server {

// Account: a struct with `std::int64_t actorID` and `state`.
template <class Account>
class SessionAccounts {
public:
    Account* find(Session& session) {
        auto it = accounts_.find(session.id());
        if (it == accounts_.end() || !session.player ||
            it->second.actorID != session.player->actor.actorID) {
            return nullptr;
        }
        return &it->second;
    }
    Account& put(Session& session, Account account) {
        return accounts_[session.id()] = std::move(account);
    }
    void forget(Session& session) { accounts_.erase(session.id()); }

    // What runs on the game thread once a change of the session's state (and of the account
    // itself, when player is given) is durable: the session adopts both and answer(session,
    // account) runs; a failed store is answered as busy and adopts nothing.
    template <class State, class Answer>
    std::function<void(Session&, const DbOutcome&)> adoptWhenStored(State state,
                                                                    std::optional<Player> player,
                                                                    Answer answer) {
        return [this, state = std::move(state), player = std::move(player),
                answer = std::move(answer)](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            Account* account = find(s);
            if (!account) return;
            account->state = state;
            if (player) s.player = *player;
            answer(s, *account);
        };
    }

    // At the start of a game day: the session's state rolled by the rule's own roll(state) is
    // kept and send(session, account) runs, when the roll moved it to another day (a state
    // that is already of the new day, as after a login on it, is left alone). Nothing is
    // stored: the next change stores the rolled state, and rolling again changes nothing.
    template <class Roll, class Send>
    void rollDay(Session& session, Roll roll, Send send) {
        Account* account = find(session);
        if (!account) return;
        auto rolled = account->state;
        roll(rolled);
        if (rolled.day == account->state.day) return;
        account->state = std::move(rolled);
        send(session, *account);
    }

private:
    std::unordered_map<std::uint64_t, Account> accounts_;
};

}  // namespace server
