// Boss challenges on the server: the boss team, the challenges of a game day and the ones
// bought with diamonds, and the boss fights themselves. A fight is simulated at once and
// streamed as battle messages of type 1 at the idle stream's pace; its prize is stored before
// the result goes out, and a first kill opens the next idle map. The challenge is spent when
// the fight starts, so a fight left early (MSG_CS_ENDBATTLE, or a closed connection) is lost.
// The fights themselves are played by the shared challenge fights (server/ChallengeFight).

#include <memory>
#include <unordered_map>

#include "protocol/MessageIds.h"
#include "server/BattleSimTables.h"
#include "server/BossBattle.h"
#include "server/BossStore.h"
#include "server/ChallengeFight.h"
#include "server/IdleBattleService.h"
#include "server/ServerLog.h"
#include "server/TaskProgress.h"
#include "server/rules/Rules.h"
#include "server/rules/ServiceRequests.h"
#include "server/rules/SessionAccounts.h"

namespace server {
namespace {

const std::string kNotReady = "首领挑战还没有开放";
const std::string kFightRunning = "正在挑战首领，请等战斗结束";

class BossService : public std::enable_shared_from_this<BossService> {
public:
    BossService(GameServer& server, std::shared_ptr<IdleBattleService> idle,
                std::shared_ptr<ChallengeFights> fights, BattleTables tables)
        : server_(server),
          ctx_(server.context()),
          idle_(std::move(idle)),
          fights_(std::move(fights)),
          tables_(std::move(tables)),
          store_(server.context().store.database()) {}

    // After idle play's part of the login, with the boss state read with the login.
    void onLogin(Session& session, std::optional<BossState> stored);
    // On the database writer's thread, inside the login's job.
    std::optional<BossState> loadAtLogin(std::int64_t actorID) { return store_.load(actorID); }
    void onSetTeam(Session& session, const protocol::Message& request);
    void onBuy(Session& session);
    void onFight(Session& session, const protocol::Message& request);
    // At the start of a game day the challenges of the new day go out unasked (they are stored
    // with the next change; rolling the day again changes nothing).
    void onDayStart(Session& session);
    void forget(Session& session) { accounts_.forget(session); }

private:
    // What the service keeps for a logged-in session.
    struct Account {
        std::int64_t actorID = 0;
        BossState state;
    };

    Account* accountOf(Session& session) { return accounts_.find(session); }
    // Stores the boss state (and the account, when it changed) and answers once it is durable.
    void storeState(Session& session, const BossState& state, const std::optional<Player>& player,
                    std::function<void(Session&, const BossState&)> answer);
    void startFight(Session& session, int mapID, const BossState& state, std::uint64_t seed,
                    const BattleRecord& battle);
    void finishFight(Session& session, int mapID, std::uint64_t seed, const BattleRecord& battle);
    void endFight(Session& session, BattleOutcome outcome, const BossPrize& prize);

    GameServer& server_;
    ServerContext& ctx_;
    std::shared_ptr<IdleBattleService> idle_;
    std::shared_ptr<ChallengeFights> fights_;
    BattleTables tables_;
    BossStore store_;                                   // used on the database writer's thread only
    IdleBattleStore idleStore_{ctx_.store.database()};  // the same
    SessionAccounts<Account> accounts_;
    std::uint64_t fightCounter_ = 0;
};

void BossService::onLogin(Session& session, std::optional<BossState> stored) {
    // Rolled to the day it is now, so that a day that started while the login was worked out
    // is this login's own (stored with the next change; rolling again changes nothing).
    BossState state = stored.value_or(BossState{});
    RollBossDay(state, ctx_.clock.nowSeconds());
    accounts_.put(session, Account{session.player->actor.actorID, state});
    session.send(BossTeamMessage(state.team));
    session.send(BossChallengesMessage(state));
}

void BossService::onDayStart(Session& session) {
    accounts_.rollDay(
        session, [now = ctx_.clock.nowSeconds()](BossState& state) { RollBossDay(state, now); },
        [](Session& s, const Account& account) { s.send(BossChallengesMessage(account.state)); });
}

void BossService::storeState(Session& session, const BossState& state,
                             const std::optional<Player>& player,
                             std::function<void(Session&, const BossState&)> answer) {
    std::int64_t actorID = session.player->actor.actorID;
    server_.store(
        session,
        [this, actorID, state, player](PlayerStore& store) {
            if (player) store.saveActor(player->actor);
            store_.save(actorID, state);
        },
        accounts_.adoptWhenStored(state, player, [answer](Session& s, const Account& account) {
            answer(s, account.state);
        }));
}

void BossService::onSetTeam(Session& session, const protocol::Message& request) {
    Account* account = accountOf(session);
    if (!account) return SendFloat(session, kNotReady);
    Team team{};
    for (std::size_t i = 0; i < team.size(); ++i)
        team[i] = static_cast<int>(std::clamp<std::int64_t>(IntField(request, i), -1, 1 << 30));
    if (auto refusal = CheckBossTeam(team, *session.player)) return SendFloat(session, *refusal);
    BossState state = account->state;
    state.team = team;
    storeState(session, state, std::nullopt,
               [](Session& s, const BossState& changed) { s.send(BossTeamMessage(changed.team)); });
}

void BossService::onBuy(Session& session) {
    Account* account = accountOf(session);
    if (!account) return SendFloat(session, kNotReady);
    BossState state = account->state;
    RollBossDay(state, ctx_.clock.nowSeconds());
    if (auto refusal = CheckBossPurchase(state, *session.player, ctx_.data))
        return SendFloat(session, *refusal);
    int price = BossChallengePrice(state.bought);
    Player next = *session.player;
    next.actor.diamond -= price;
    ++state.bought;
    ++state.left;
    storeState(session, state, next, [price](Session& s, const BossState& changed) {
        s.log(Who(s.player->actor.actorID) + " bought boss challenge " +
              std::to_string(changed.bought) + " for " + std::to_string(price) + " diamonds");
        s.send(ActorDiamondMessage(s.player->actor.diamond));
        s.send(BossChallengesMessage(changed));
    });
}

void BossService::onFight(Session& session, const protocol::Message& request) {
    Account* account = accountOf(session);
    std::optional<IdleState> idle = idle_->stateOf(session);
    if (!account || !idle) return SendFloat(session, kNotReady);
    if (fights_->running(session)) return SendFloat(session, kFightRunning);
    int mapID = static_cast<int>(std::clamp<std::int64_t>(IntField(request, 0), -1, 1 << 30));
    BossState state = account->state;
    RollBossDay(state, ctx_.clock.nowSeconds());
    if (auto refusal = CheckBossFight(mapID, state, *session.player, *idle, ctx_.data))
        return SendFloat(session, *refusal);
    --state.left;

    std::uint64_t seed =
        ChallengeFightSeed(account->actorID, ++fightCounter_, ctx_.clock.nowSeconds());
    auto battle = std::make_shared<BattleRecord>();
    server_.compute(
        Lane::Answer, session,
        [this, battle, player = *session.player, team = state.team, mapID, seed] {
            LineUp lineUp = BossLineUp(player, team, mapID, ctx_.data, tables_);
            *battle = SimulateBattle(lineUp, seed, BossBattleRules());
        },
        [this, battle, state, mapID, seed](Session& s) {
            storeState(s, state, std::nullopt,
                       [this, battle, mapID, seed](Session& s2, const BossState& changed) {
                           s2.send(BossChallengesMessage(changed));
                           startFight(s2, mapID, changed, seed, *battle);
                       });
        });
}

void BossService::startFight(Session& session, int mapID, const BossState& state,
                             std::uint64_t seed, const BattleRecord& battle) {
    Account* account = accountOf(session);
    if (!account) return;
    std::weak_ptr<BossService> self = weak_from_this();
    auto finished = [self, mapID, seed](Session& s, const BattleRecord& played) {
        if (auto service = self.lock()) service->finishFight(s, mapID, seed, played);
    };
    auto left = [mapID](Session& s, const std::array<int, kBattlePositions>&) {
        s.log(Who(s.player->actor.actorID) + " left the boss fight of map " +
              std::to_string(mapID));
        s.send(BossPrizeMessage(BattleOutcome::Lost, BossPrize{}));
    };
    if (!fights_->start(session, kBossBattleType, battle, finished, left)) return;
    session.log(Who(account->actorID) + " fights the boss of map " + std::to_string(mapID) +
                ", seed " + std::to_string(seed) + ", " + std::to_string(state.left) +
                " challenges left");
}

void BossService::finishFight(Session& session, int mapID, std::uint64_t seed,
                              const BattleRecord& battle) {
    BattleOutcome outcome = battle.outcome;
    if (outcome != BattleOutcome::Won) return endFight(session, outcome, BossPrize{});

    Player next = *session.player;
    BattleRng rng(seed ^ 0xB055B055B055B055ULL);
    BossPrize prize = WonBossPrize(mapID, battle.rounds, next, ctx_.data, tables_, rng);
    std::optional<IdleState> idle = idle_->stateOf(session);
    IdleState state = idle.value_or(IdleState{});
    AccountChanges changes =
        ApplyIdleGains(next, state, prize.money, prize.exp, PaidBossGoods(prize), ctx_.data);
    int openBefore = state.openMapID;
    OpenIdleMapAfterBoss(state, mapID, ctx_.data);
    changes.openMap = changes.openMap || state.openMapID != openBefore;
    const TaskProgress progress = CountProgress(ctx_, next, TaskEvent::BossBeaten, 1);
    std::int64_t actorID = next.actor.actorID;
    // The result goes out once the prize is stored; a locked database delays it, never drops it.
    server_.store(
        session,
        [this, next, state, changes, idle, progress](PlayerStore& store) {
            store.saveActor(next.actor);
            for (const auto& [goodsID, count] : changes.goods)
                store.setGoodsCount(next.actor.actorID, goodsID, count);
            if (idle) idleStore_.save(next.actor.actorID, state);
            progress.save(store);
        },
        [this, next, state, changes, idle, prize, actorID, mapID, progress](
            Session& s, const DbOutcome& stored) {
            Account* account = accountOf(s);
            if (!account || !fights_->running(s)) return;
            if (!stored.ok) {
                s.log("boss prize of " + Who(actorID) + " not stored: " + stored.error);
                SendBusy(s);
                return endFight(s, BattleOutcome::Lost, BossPrize{});
            }
            s.player = next;
            if (idle) idle_->adoptState(s, state);
            s.log(Who(actorID) + " beat the boss of map " + std::to_string(mapID));
            endFight(s, BattleOutcome::Won, prize);
            SendAccountChanges(s, next, state, changes);
            progress.send(s);
        },
        DbPatience::Retry);
}

void BossService::endFight(Session& session, BattleOutcome outcome, const BossPrize& prize) {
    fights_->end(session, outcome);
    session.send(BossPrizeMessage(outcome, prize));
}

}  // namespace

void RegisterBossRules(GameServer& server, std::shared_ptr<IdleBattleService> idle,
                       std::shared_ptr<ChallengeFights> fights) {
    auto service = std::make_shared<BossService>(
        server, std::move(idle), std::move(fights),
        LoadBattleTables(server.context().config.effectiveAssetRoots()));
    ServiceRequests requests(server.dispatcher(), service);
    requests.on(MSG_CS_PKBOSSSETHERO, &BossService::onSetTeam);
    requests.on(MSG_CS_BUYBOSS, &BossService::onBuy);
    requests.on(MSG_CS_PKBOSSSETMAP, &BossService::onFight);
    if (!server.context().data.maps.empty()) {  // no maps, no bosses
        LoadWithLogin<BossState>(
            server, [service](std::int64_t actorID) { return service->loadAtLogin(actorID); },
            [service](Session& s, std::optional<BossState> stored) {
                service->onLogin(s, std::move(stored));
            });
    }
    server.dayStart().add([service](Session& s) { service->onDayStart(s); });
    server.onSessionClosed([service](Session& s) { service->forget(s); });
}

}  // namespace server
