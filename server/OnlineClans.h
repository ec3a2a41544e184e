#pragma once
// The clan of each logged-in session's player, as that player was last told it (through
// MSG_SC_MYFACTIONID): what clan chat goes by. Kept by the clan rules on the game thread; an
// entry counts only while its session still plays the account it was made for.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "server/Session.h"

namespace server {

class OnlineClans {
public:
    void set(const Session& session, std::int64_t clanID) {
        if (!session.player) return;
        const std::int64_t before = clanOf(session);
        clans_[session.id()] = {session.player->actor.actorID, clanID};
        if (clanID > 0 && clanID != before) {
            for (const auto& listener : enterListeners_)
                listener(session.player->actor.actorID);
        }
    }
    // Called with the player's actor ID whenever a player online is told it is in a clan it was
    // not in before (at login too): the clan battle tells it the phase then.
    void onEnter(std::function<void(std::int64_t actorID)> listener) const {
        enterListeners_.push_back(std::move(listener));
    }
    void forget(const Session& session) { clans_.erase(session.id()); }

    // 0: no clan.
    std::int64_t clanOf(const Session& session) const {
        const auto it = clans_.find(session.id());
        if (it == clans_.end() || !session.player ||
            it->second.actorID != session.player->actor.actorID) {
            return 0;
        }
        return it->second.clanID;
    }

    // The sessions among these whose player is in the clan.
    std::vector<std::shared_ptr<Session>> members(
        std::int64_t clanID, const std::vector<std::shared_ptr<Session>>& sessions) const {
        std::vector<std::shared_ptr<Session>> members;
        if (clanID <= 0) return members;
        for (const std::shared_ptr<Session>& session : sessions)
            if (clanOf(*session) == clanID) members.push_back(session);
        return members;
    }

private:
    struct Entry {
        std::int64_t actorID = 0;
        std::int64_t clanID = 0;
    };
    std::unordered_map<std::uint64_t, Entry> clans_;
    // Registered once, before the server starts.
    mutable std::vector<std::function<void(std::int64_t)>> enterListeners_;
};

}  // namespace server
