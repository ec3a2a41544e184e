// The battlefield on the server: each player's run of 15 stages, its fights streamed as battle
// type 3 with the run's hit points on both sides, the stage prizes collected one at a time, and
// the resets of a game day. A fight spends nothing at its start; its hit points are stored
// when it ends, and a fight left early (MSG_CS_ENDBATTLE) ends as a loss with the hit points of
// the moment it was left.

#include <memory>
#include <unordered_map>

#include "protocol/MessageIds.h"
#include "server/BattleField.h"
#include "server/BattleFieldStore.h"
#include "server/ChallengeFight.h"
#include "server/ServerLog.h"
#include "server/rules/Rules.h"
#include "server/rules/ServiceRequests.h"
#include "server/rules/SessionAccounts.h"

namespace server {
namespace {

// Keeps one account per session, put there by onLogin and dropped when the session closes; until
// it exists, requests are refused with a floating text. Each request checks the held state, works
// its change out on a copy and passes that to storeState, whose answer sends the client the stored
// result. A fight takes the longest path: onFight checks the team and has the battle simulated,
// startFight hands the record to the shared challenge fights, and one of two callbacks brings the
// hit points to endFight. Only there does a fight change the run.
const std::string kNotReady = "战场还没有开放";
const std::string kFightRunning = "正在战斗中，请等战斗结束";

class BattleFieldService : public std::enable_shared_from_this<BattleFieldService> {
public:
    BattleFieldService(GameServer& server, std::shared_ptr<ChallengeFights> fights)
        : server_(server),
          ctx_(server.context()),
          fights_(std::move(fights)),
          store_(server.context().store.database()) {}

    // Once the login's earlier parts have answered, with the state read with the login.
    void onLogin(Session& session, std::optional<BattleFieldState> stored);
    // On the database writer's thread, inside the login's job.
    std::optional<BattleFieldState> loadAtLogin(std::int64_t actorID) {
        return store_.load(actorID);
    }
    void onFight(Session& session, const protocol::Message& request);
    void onPrize(Session& session);
    void onReset(Session& session);
    // A new game day's resets go out unasked.
    void onDayStart(Session& session) {
        accounts_.rollDay(
            session,
            [now = ctx_.clock.nowSeconds()](BattleFieldState& state) {
                RollBattleFieldDay(state, now);
            },
            [this](Session& s, const Account& account) { sendResets(s, account.state); });
    }
    void forget(Session& session) { accounts_.forget(session); }

private:
    // The state requests are checked against between login and close. Requests change a copy of
    // it, while a new game day rolls it in place.
    struct Account {
        std::int64_t actorID = 0;
        BattleFieldState state;
    };

    // Null before onLogin and after forget. Callbacks look the account up again instead of keeping
    // the pointer, since the session may have closed in between.
    Account* accountOf(Session& session) { return accounts_.find(session); }
    void sendInfo(Session& session, const BattleFieldState& state);
    void sendResets(Session& session, const BattleFieldState& state);
    // Stores the run (and the account, when it changed) and answers once it is durable.
    void storeState(Session& session, const BattleFieldState& state,
                    const std::optional<Player>& player, DbPatience patience,
                    std::function<void(Session&, const BattleFieldState&)> answer);
    void startFight(Session& session, const Team& team, const BattleRecord& battle);
    void endFight(Session& session, const Team& team, const std::array<int, kBattlePositions>& hp,
                  BattleOutcome outcome, bool resultSent);

    GameServer& server_;
    ServerContext& ctx_;
    std::shared_ptr<ChallengeFights> fights_;
    BattleFieldStore store_;  // used on the database writer's thread only
    SessionAccounts<Account> accounts_;
    // Counts fights across all sessions and goes into the seed, so two fights of one player within
    // the same second still get different seed inputs.
    std::uint64_t fightCounter_ = 0;
};

void BattleFieldService::sendInfo(Session& session, const BattleFieldState& state) {
    session.send(BattleFieldInfoMessage(ViewOfBattleField(state, *session.player, ctx_.data)));
}

// Sends the resets left, not the stored count of used ones, worked out from the player as they are
// at this moment.
void BattleFieldService::sendResets(Session& session, const BattleFieldState& state) {
    session.send(
        BattleFieldResetsMessage(BattleFieldResetsLeft(state, *session.player, ctx_.data)));
}

void BattleFieldService::onLogin(Session& session, std::optional<BattleFieldState> stored) {
    // Rolled to the day it is now, which may have started while the login was worked out
    // (stored with the next change).
    BattleFieldState state = stored.value_or(BattleFieldState{});
    // A player with nothing stored starts from a default state, which is rolled in the same way.
    RollBattleFieldDay(state, ctx_.clock.nowSeconds());
    // From here on the session's battlefield requests are accepted.
    accounts_.put(session, Account{session.player->actor.actorID, state});
    sendInfo(session, state);
    sendResets(session, state);
}

void BattleFieldService::storeState(Session& session, const BattleFieldState& state,
                                    const std::optional<Player>& player, DbPatience patience,
                                    std::function<void(Session&, const BattleFieldState&)> answer) {
    std::int64_t actorID = session.player->actor.actorID;
    // The write works on copies because it runs on the database writer's thread, away from the
    // session. The account and the run go into the same job, so a prize's money and the state
    // after its collection are written together. Without a player only the run is written.
    server_.store(
        session,
        [this, actorID, state, player](PlayerStore& store) {
            if (player) store.saveActor(player->actor);
            store_.save(actorID, state);
        },
        accounts_.adoptWhenStored(
            state, player,
            [answer](Session& s, const Account& account) { answer(s, account.state); }),
        patience);
}

void BattleFieldService::onFight(Session& session, const protocol::Message& request) {
    Account* account = accountOf(session);
    if (!account) return SendFloat(session, kNotReady);
    if (fights_->running(session)) return SendFloat(session, kFightRunning);
    Team team{};
    // Clamped while still 64 bits wide, because a plain cast to int could wrap into a believable
    // id: 5000000000 would become 705032704, but here it becomes 1073741824, and -7 becomes -1.
    // The check below then judges the result.
    for (std::size_t i = 0; i < team.size(); ++i)
        team[i] = static_cast<int>(std::clamp<std::int64_t>(IntField(request, i), -1, 1 << 30));
    if (auto refusal = CheckBattleFieldFight(team, account->state, *session.player))
        return SendFloat(session, *refusal);

    std::uint64_t seed =
        ChallengeFightSeed(account->actorID, ++fightCounter_, ctx_.clock.nowSeconds());
    // Shared by the two lambdas below: the first fills the record, the second reads it once the
    // simulation is done.
    auto battle = std::make_shared<BattleRecord>();
    // Player, state and team are captured by value, so changes to the session meanwhile do not
    // reach into the simulation. The whole fight is decided here, before any of it is streamed.
    server_.compute(
        Lane::Answer, session,
        [this, battle, player = *session.player, state = account->state, team, seed] {
            ArenaCard enemy = BattleFieldEnemy(state.stage, player, ctx_.data);
            *battle =
                SimulateBattle(BattleFieldLineUp(team, state, player, enemy, ctx_.data), seed);
        },
        [this, battle, team](Session& s) { startFight(s, team, *battle); });
}

void BattleFieldService::startFight(Session& session, const Team& team,
                                    const BattleRecord& battle) {
    // Looked up again, as the session may have lost its account during the simulation.
    Account* account = accountOf(session);
    if (!account) return;
    // The callbacks go to fights_, which this service shares ownership of; a strong pointer in
    // them could keep both alive in a ring.
    std::weak_ptr<BattleFieldService> self = weak_from_this();
    // Played to the end: the hit points are those after the last action, and the result still has
    // to be sent.
    auto finished = [self, team](Session& s, const BattleRecord& played) {
        if (auto service = self.lock()) {
            service->endFight(s, team, HitPointsAfter(played, played.actions.size()),
                              played.outcome, false);
        }
    };
    // Counts as lost even when the simulated record says won, since the player did not see it
    // through.
    auto left = [self, team](Session& s, const std::array<int, kBattlePositions>& hpNow) {
        if (auto service = self.lock())
            service->endFight(s, team, hpNow, BattleOutcome::Lost, true);
    };
    if (!fights_->start(session, kBattleFieldBattleType, battle, finished, left)) return;
    session.log(Who(account->actorID) + " fights battlefield stage " +
                std::to_string(account->state.stage) + ", seed " + std::to_string(battle.seed));
}

// resultSent is false for a fight played out, whose result is sent here after the store, and true
// for one that was left.
void BattleFieldService::endFight(Session& session, const Team& team,
                                  const std::array<int, kBattlePositions>& hp,
                                  BattleOutcome outcome, bool resultSent) {
    Account* account = accountOf(session);
    if (!account) return;
    bool won = outcome == BattleOutcome::Won;
    // Built on the state held now, not the one the fight started with, so a day that rolled over
    // during the fight is kept.
    BattleFieldState next = AfterBattleFieldFight(account->state, team, hp, won);
    // The hit points and a won prize must reach the database: wait for a locked one.
    storeState(session, next, std::nullopt, DbPatience::Retry,
               [this, outcome, resultSent, won](Session& s, const BattleFieldState& changed) {
                   // The fight is ended only after the store, so that no new fight or reset starts
                   // from the old hit points in the meantime.
                   if (!resultSent) fights_->end(s, outcome);
                   if (won) {
                       s.log(Who(s.player->actor.actorID) + " won battlefield stage " +
                             std::to_string(changed.stage));
                   }
                   sendInfo(s, changed);
               });
}

void BattleFieldService::onPrize(Session& session) {
    Account* account = accountOf(session);
    if (!account) return SendFloat(session, kNotReady);
    if (auto refusal = CheckBattleFieldPrize(account->state)) return SendFloat(session, *refusal);
    // Worked out from the stage before AfterBattleFieldPrize changes the state.
    BattleFieldPrize prize = BattleFieldPrizeOf(account->state.stage, *session.player, ctx_.data);
    // A copy, so the session's player keeps the old balance until the store has succeeded.
    Player next = *session.player;
    next.actor.money = AddCapped(next.actor.money, prize.money);
    next.actor.medal = AddCapped(next.actor.medal, prize.medal);
    // Refuse suffices here: the player can ask for the prize again, whereas an ended fight has no
    // second request.
    storeState(session, AfterBattleFieldPrize(account->state), next, DbPatience::Refuse,
               [this, prize](Session& s, const BattleFieldState& changed) {
                   s.send(ActorMoneyMessage(s.player->actor.money));
                   if (prize.medal > 0) s.send(ActorMedalMessage(s.player->actor.medal));
                   sendInfo(s, changed);
               });
}

void BattleFieldService::onReset(Session& session) {
    Account* account = accountOf(session);
    if (!account) return SendFloat(session, kNotReady);
    // A reset during a fight would let endFight put the old fight's hit points onto the fresh run.
    if (fights_->running(session)) return SendFloat(session, kFightRunning);
    BattleFieldState state = account->state;
    // Rolled before the check, so that resets are judged by the current day. Only the copy changes
    // if the reset is refused.
    RollBattleFieldDay(state, ctx_.clock.nowSeconds());
    if (auto refusal = CheckBattleFieldReset(state, *session.player, ctx_.data))
        return SendFloat(session, *refusal);
    BattleFieldState fresh = ResetBattleField(state);
    // Counted on the copy to be stored, so a refused reset costs nothing.
    ++fresh.resetsUsed;
    storeState(session, fresh, std::nullopt, DbPatience::Refuse,
               [this](Session& s, const BattleFieldState& changed) {
                   s.log(Who(s.player->actor.actorID) + " reset the battlefield");
                   sendInfo(s, changed);
                   sendResets(s, changed);
               });
}

}  // namespace

void RegisterBattleFieldRules(GameServer& server, std::shared_ptr<ChallengeFights> fights) {
    auto service = std::make_shared<BattleFieldService>(server, std::move(fights));
    ServiceRequests requests(server.dispatcher(), service);
    requests.on(MSG_CS_XFZCSETHERO, &BattleFieldService::onFight);
    requests.on(MSG_CS_XFZCPRIZE, &BattleFieldService::onPrize);
    requests.on(MSG_CS_XFZCREFRESH, &BattleFieldService::onReset);
    LoadWithLogin<BattleFieldState>(
        server, [service](std::int64_t actorID) { return service->loadAtLogin(actorID); },
        [service](Session& s, std::optional<BattleFieldState> stored) {
            service->onLogin(s, std::move(stored));
        });
    server.dayStart().add([service](Session& s) { service->onDayStart(s); });
    // Without this the accounts of closed sessions would pile up.
    server.onSessionClosed([service](Session& s) { service->forget(s); });
}

}  // namespace server
