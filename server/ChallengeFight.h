#pragma once
// The fights of the challenge modes (boss, arena, battlefield, clan battle): a battle simulated
// at once and streamed to its player one action at a time at the idle stream's pace, then
// handed back to the mode that started it. A player has one challenge fight at most; the mode's
// state is its own, this unit only plays the battle and knows who is fighting which type of battle.
// MSG_CS_ENDBATTLE is routed here by battle type: leaving is allowed where the mode allows it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/BattleSim.h"
#include "server/GameServer.h"

namespace server {

// The hit points of the ten positions after the first `played` actions of a battle.
std::array<int, kBattlePositions> HitPointsAfter(const BattleRecord& battle, std::size_t played);

// The seed of a mode's next fight: the player, the mode's count of fights so far (counted up by
// the caller, so that two fights of one second differ) and the time mixed into one draw.
std::uint64_t ChallengeFightSeed(std::int64_t actorID, std::uint64_t fightNumber, std::int64_t now);

class ChallengeFights : public std::enable_shared_from_this<ChallengeFights> {
public:
    // Runs on the game thread once the last action went out; the fight still counts as running
    // until the mode calls end(), so a second fight cannot start while its result is stored.
    using Finished = std::function<void(Session&, const BattleRecord&)>;
    // Runs when the player leaves the fight; the fight has ended and its result (a loss) gone
    // out. Gets the hit points of the moment the player left.
    using Left = std::function<void(Session&, const std::array<int, kBattlePositions>& hpNow)>;

    explicit ChallengeFights(GameServer& server);

    bool running(const Session& session) const;
    // Starts streaming the battle as `battleType`; refuses (false) while a fight is running.
    // Without a `left` the fight cannot be left.
    bool start(Session& session, int battleType, BattleRecord battle, Finished finished,
               Left left = nullptr);
    // Ends the session's fight and sends its result.
    void end(Session& session, BattleOutcome outcome);
    // The player's request to leave a fight of `battleType`; a refusal text when it cannot.
    std::optional<std::string> leave(Session& session, int battleType);
    void forget(const Session& session) { fights_.erase(session.id()); }

private:
    struct Fight;
    void schedule(const std::shared_ptr<Fight>& fight);
    void playAction(const std::shared_ptr<Fight>& fight);
    std::shared_ptr<Session> liveSession(const Fight& fight) const;

    GameServer& server_;
    std::unordered_map<std::uint64_t, std::shared_ptr<Fight>> fights_;  // by session ID
};

// Adds a mode's part to the login: its state of the player is read with the login (`load` runs
// on the database writer, inside the login's own job), and `loaded` runs here with what it
// found once the parts before it have answered (the idle part holds the session until then),
// only while the session still plays that account.
template <typename State>
void LoadWithLogin(GameServer& server,
                   std::function<std::optional<State>(std::int64_t actorID)> load,
                   std::function<void(Session&, std::optional<State>)> loaded) {
    server.addLoginLoad([load, loaded](PlayerStore&, const Player& player) -> LoginSender {
        const std::int64_t actorID = player.actor.actorID;
        return [loaded, actorID, stored = load(actorID)](Session& session, const Player&) {
            session.whenReady([loaded, actorID, stored, weak = session.weak_from_this()] {
                auto live = weak.lock();
                if (!live || !live->isActive() || !live->player) return;
                if (live->player->actor.actorID == actorID) loaded(*live, stored);
            });
        };
    });
}

// The shared fights, and the router of MSG_CS_ENDBATTLE; registered once before the modes.
std::shared_ptr<ChallengeFights> RegisterChallengeFights(GameServer& server);

}  // namespace server
