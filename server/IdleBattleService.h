#pragma once
// Idle play on the server: every logged-in player's idle team fights on its map without end,
// one simulated battle after another, streamed as battle messages of type 0 at a pace a player
// can follow (scaled by the time scale). Won battles pay the map's prizes, which are stored and
// sent as account and bag messages. At login the player gets the idle state, the statistics
// and the report of the time away; requests change the team and the map and buy quick battles.

#include <asio.hpp>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "protocol/PacketWriter.h"
#include "server/BattleSimTables.h"
#include "server/GameServer.h"
#include "server/IdleBattle.h"
#include "server/IdleBattleStore.h"
#include "server/StreamStep.h"

namespace server {

inline constexpr int kIdleBattleType = 0;

class IdleBattleService : public std::enable_shared_from_this<IdleBattleService> {
public:
    IdleBattleService(GameServer& server, BattleTables tables);

    // Registers the request handlers and the login part; the server keeps the service alive.
    static std::shared_ptr<IdleBattleService> Register(GameServer& server);

    // The idle state of the session's player while its stream runs.
    std::optional<IdleState> stateOf(Session& session);
    // A state another rule has stored for the session's player (a beaten boss opens a map).
    void adoptState(Session& session, const IdleState& state);

private:
    struct Runner;
    struct LoginWork;

    // Works out the idle part of a login from the state read with the login.
    void onLogin(Session& session, std::optional<IdleState> stored);
    // The idle state and the gains of the time away (on the worker pool).
    void computeLogin(LoginWork& work, std::int64_t now) const;
    // Applies the gains to the session's player, stores them and starts the stream.
    void storeLogin(Session& session, const std::shared_ptr<LoginWork>& work);
    // Stores the account, the goods and the idle state that gains changed (on the writer).
    void saveGains(PlayerStore& store, const Player& player, const AccountChanges& changes,
                   const IdleState& state);
    void startStream(Session& session, const LoginWork& work);
    void onSetTeam(Session& session, const protocol::Message& request);
    void onSetMap(Session& session, const protocol::Message& request);
    // Stores a new team or map worked out on the worker pool and answers it.
    void changeIdleState(Session& session, const IdleState& state,
                         std::function<void(Session&, const IdleState&)> answer);
    void onQuickBattle(Session& session);
    // At the start of a game day the new day's quick battle count goes out unasked (stored with
    // the next change; rolling the day again changes nothing).
    void onDayStart(Session& session);

    Runner* runnerOf(Session& session);
    // The runner's session while it still plays for the runner's player; stops the runner
    // otherwise.
    std::shared_ptr<Session> liveSession(Runner& runner);
    using Step = void (IdleBattleService::*)(const std::shared_ptr<Runner>&);
    // A step waiting on the stream clock: it runs once the session's earlier work is done, and
    // only while it is its runner's latest.
    struct PendingStep {
        IdleBattleService* service;  // the clock that runs the step is the service's own
        std::weak_ptr<Runner> runner;
        Step step;
        std::uint64_t number;
        void operator()() const;
    };
    // Runs the step after the delay, in place of the runner's step still pending.
    void schedule(const std::shared_ptr<Runner>& runner, double gameSeconds, Step step);
    void run(const std::shared_ptr<Runner>& runner, Step step);
    void startBattle(const std::shared_ptr<Runner>& runner);
    void playAction(const std::shared_ptr<Runner>& runner);
    void finishBattle(const std::shared_ptr<Runner>& runner);
    void sendStats(Session& session, const IdleStats& stats);

    GameServer& server_;
    ServerContext& ctx_;
    BattleTables tables_;
    IdleBattleStore store_;  // used on the database writer's thread only
    std::unordered_map<std::uint64_t, std::shared_ptr<Runner>> runners_;  // by session ID
    std::uint64_t battleCounter_ = 0;
    StreamClock<PendingStep> clock_;    // the pace of every stream
    protocol::PacketWriter endFrames_;  // a battle's end is written here (its room is kept)
};

// The account and bag messages of what ApplyIdleGains changed.
void SendAccountChanges(Session& session, const Player& player, const IdleState& state,
                        const AccountChanges& changes);

std::shared_ptr<IdleBattleService> RegisterIdleBattleRules(GameServer& server);

}  // namespace server
