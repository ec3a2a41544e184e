#include "server/IdleBattleService.h"

#include <chrono>
#include <initializer_list>
#include <stdexcept>

#include "protocol/FlatLayout.h"
#include "protocol/MessageIds.h"
#include "server/BattleFrames.h"
#include "server/Messages.h"
#include "server/ServerLog.h"
#include "server/StreamStep.h"
#include "server/TaskProgress.h"
#include "server/rules/Progression.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

const std::string kIdleOff = "挂机还没有开放";
const std::string kQuickLimit = "今天的快速战斗次数已经用完了";
const std::string kNoDiamond = "钻石不足";

using protocol::FlatLayout;

// The messages every stream sends at the end of each battle, written by position into one run
// of frames (the same bytes as BattleResultMessage, BattlePrizeMessage, BattleWaitMessage and
// the actor messages build, without a builder per message).
struct EndLayouts {
    FlatLayout result{"MSG_SC_BATTLERES", {"battleType", "result"}};
    FlatLayout prize{"MSG_SC_BATTLEPRIZE", {"battleType", "kind", "value"}};
    FlatLayout wait{"MSG_SC_BATTLEWAIT", {"battleType", "seconds"}};
    FlatLayout money{"MSG_SC_ACTORMONEY", {"money"}};
    FlatLayout level{"MSG_SC_ACTORLEVEL", {"level", "nextExp"}};
    FlatLayout exp{"MSG_SC_ACTOREXP", {"exp"}};
    FlatLayout goods{"MSG_SC_ACTORGOODS", {"goodsID", "goodsNum"}};
    FlatLayout openMap{"MSG_SC_CANGUAJIMAPID", {"mapID"}};
};

const EndLayouts& Layouts() {
    static const EndLayouts layouts;
    return layouts;
}

// Appends one frame; a value that does not fit is logged and its message left out, as
// Session::send leaves out a message that does not encode.
void Append(Session& session, protocol::PacketWriter& out, const FlatLayout& layout,
            std::initializer_list<std::int64_t> values) {
    try {
        layout.appendFrame(out, values);
    } catch (const std::invalid_argument& failure) {
        session.log(std::string("cannot encode: ") + failure.what());
    }
}

void AppendAccountChanges(Session& session, protocol::PacketWriter& out, const Player& player,
                          const IdleState& state, const AccountChanges& changes) {
    const EndLayouts& layouts = Layouts();
    const Actor& actor = player.actor;
    if (changes.money) Append(session, out, layouts.money, {actor.money});
    if (changes.level)
        Append(session, out, layouts.level, {actor.level, ActorNextExp(actor.level)});
    if (changes.exp) Append(session, out, layouts.exp, {actor.exp});
    for (const auto& [goodsID, count] : changes.goods)
        Append(session, out, layouts.goods, {goodsID, count});
    if (changes.openMap) Append(session, out, layouts.openMap, {state.openMapID});
}

// What of the player an idle battle's line-up reads: the heroes of the team (a worker gets
// these rather than a copy of the whole player, bag and task book included).
Player TeamHeroes(const Player& player, const IdleState& state) {
    Player team;
    for (int heroID : state.team) {
        if (auto hero = player.heroes.find(heroID); hero != player.heroes.end())
            team.heroes.insert(*hero);
    }
    return team;
}

}  // namespace

struct IdleBattleService::Runner {
    Runner(std::weak_ptr<Session> s, std::int64_t actor) : session(std::move(s)), actorID(actor) {}

    std::weak_ptr<Session> session;
    std::int64_t actorID;
    IdleState state;
    IdleStats stats;
    // Counts the steps scheduled: only the latest one runs (a new step takes the place of one
    // still pending, as a timer set again would).
    std::uint64_t steps = 0;
    std::uint64_t seed = 0;
    std::optional<BattleFrames> frames;  // the running battle's stream
    BattleOutcome outcome = BattleOutcome::Lost;
    std::size_t nextAction = 0;
    int mapOfBattle = 0;  // the map the running battle started on
    // Another stream took the session's place (its steps still pending do nothing).
    bool replaced = false;
};

// What a login works out for idle play: loaded on the writer, computed on the worker pool from
// a snapshot of the player, applied to the player as the session holds it by then, stored on
// the writer, then sent.
struct IdleBattleService::LoginWork {
    std::optional<IdleState> stored;
    Player snapshot;  // what the statistics and the gains are worked out from
    IdleState state;
    IdleStats stats;
    std::int64_t away = 0;
    std::optional<IdleGains> offline;
    // Filled in on the game thread once the gains are known.
    Player player;
    AccountChanges changes;
    TaskProgress progress;  // the battles won while away, for the tasks and achievements
};

void IdleBattleService::PendingStep::operator()() const {
    auto runner = this->runner.lock();
    if (!runner || runner->steps != number) return;
    auto session = runner->session.lock();
    if (session && session->isPaused()) {
        // The session's earlier work is not done: the step waits for it.
        session->whenReady(
            [weakService = service->weak_from_this(), weakRunner = this->runner, step = step] {
                auto liveService = weakService.lock();
                auto liveRunner = weakRunner.lock();
                if (liveService && liveRunner) liveService->run(liveRunner, step);
            });
        return;
    }
    service->run(runner, step);
}

IdleBattleService::IdleBattleService(GameServer& server, BattleTables tables)
    : server_(server),
      ctx_(server.context()),
      tables_(std::move(tables)),
      store_(server.context().store.database()),
      clock_(server.io()) {}

std::shared_ptr<IdleBattleService> IdleBattleService::Register(GameServer& server) {
    auto service = std::make_shared<IdleBattleService>(
        server, LoadBattleTables(server.context().config.effectiveAssetRoots()));
    if (server.context().data.maps.empty()) {
        ServerLog("the map table is empty: no idle battles");
    }
    Dispatcher& d = server.dispatcher();
    d.on(MSG_CS_GUAJISETHERO, Access::LoggedIn,
         [service](Session& s, const protocol::Message& m) { service->onSetTeam(s, m); });
    d.on(MSG_CS_GUAJISETMAP, Access::LoggedIn,
         [service](Session& s, const protocol::Message& m) { service->onSetMap(s, m); });
    d.on(MSG_CS_QUICKBATTLE, Access::LoggedIn,
         [service](Session& s, const protocol::Message&) { service->onQuickBattle(s); });
    // The idle part comes last in the login: it answers once its state is worked out (and
    // stored, when the time away gained something). Its state is read with the login itself.
    if (!server.context().data.maps.empty()) {
        server.addLoginLoad([service](PlayerStore&, const Player& player) -> LoginSender {
            auto stored = service->store_.load(player.actor.actorID);
            return [service, stored](Session& s, const Player&) { service->onLogin(s, stored); };
        });
    }
    server.dayStart().add([service](Session& s) { service->onDayStart(s); });
    server.onSessionClosed([service](Session& s) { service->runners_.erase(s.id()); });
    return service;
}

std::optional<IdleState> IdleBattleService::stateOf(Session& session) {
    Runner* runner = runnerOf(session);
    if (!runner) return std::nullopt;
    return runner->state;
}

void IdleBattleService::adoptState(Session& session, const IdleState& state) {
    if (Runner* runner = runnerOf(session)) runner->state = state;
}

void IdleBattleService::onLogin(Session& session, std::optional<IdleState> stored) {
    if (!session.player) return;
    auto work = std::make_shared<LoginWork>();
    work->stored = std::move(stored);
    work->snapshot = *session.player;
    std::int64_t now = ctx_.clock.nowSeconds();
    server_.compute(
        Lane::Answer, session, [this, work, now] { computeLogin(*work, now); },
        [this, work](Session& s) { storeLogin(s, work); });
}

void IdleBattleService::computeLogin(LoginWork& work, std::int64_t now) const {
    const Player& player = work.snapshot;
    IdleState& state = work.state;
    state = work.stored.value_or(IdleState{});
    if (!work.stored) state.team = DefaultIdleTeam(player, ctx_.data);
    state.openMapID = OpenIdleMapFor(player.actor.level, state.openMapID, ctx_.data);
    if (CheckIdleMap(state.mapID, state, ctx_.data)) state.mapID = 1;
    RollQuickBattleDay(state, now);
    work.stats = EstimateIdleStats(player, state, ctx_.data, tables_);
    work.away = work.stored && state.lastSeen > 0 ? now - state.lastSeen : 0;
    if (work.away >= kMinOfflineSeconds) {
        BattleRng rng(static_cast<std::uint64_t>(player.actor.actorID) * 1000003ULL +
                      static_cast<std::uint64_t>(state.lastSeen));
        work.offline = IdleGainsOver(std::min(work.away, kMaxOfflineSeconds), work.stats, player,
                                     state, ctx_.data, tables_, rng);
    }
    state.lastSeen = now;
}

void IdleBattleService::storeLogin(Session& session, const std::shared_ptr<LoginWork>& work) {
    if (!session.player) return;
    // Other parts of the login may have changed the player meanwhile: the gains go onto the
    // player as it is now, not onto the snapshot they were worked out from.
    work->player = *session.player;
    if (!work->offline) {
        // Nothing gained while away: what is stored only records the visit, so the stream need
        // not wait for it (later changes queue behind it). The account is left as it is.
        std::int64_t actorID = work->player.actor.actorID;
        std::string who = Who(work->player);
        server_.writer().submit(
            [this, actorID, state = work->state](PlayerStore&) { store_.save(actorID, state); },
            [who](const DbOutcome& stored) {
                if (!stored.ok) ServerLog("idle state of " + who + " not stored: " + stored.error);
            },
            DbPatience::Retry, DbPace::Gathered);
        return startStream(session, *work);
    }
    const IdleGains& offline = *work->offline;
    work->changes = ApplyIdleGains(work->player, work->state, offline.money, offline.exp,
                                   offline.goods, ctx_.data);
    work->progress = CountProgress(ctx_, work->player, TaskEvent::BattleWon, offline.wins);
    server_.store(
        session,
        [this, work](PlayerStore& store) {
            saveGains(store, work->player, work->changes, work->state);
            work->progress.save(store);
        },
        [this, work](Session& s, const DbOutcome& stored) {
            if (!stored.ok) {
                s.log("idle state of " + Who(work->player) + " not stored: " + stored.error);
                return;
            }
            startStream(s, *work);
        },
        DbPatience::Retry);
}

void IdleBattleService::saveGains(PlayerStore& store, const Player& player,
                                  const AccountChanges& changes, const IdleState& state) {
    store.saveActor(player.actor);
    for (const auto& [goodsID, count] : changes.goods)
        store.setGoodsCount(player.actor.actorID, goodsID, count);
    store_.save(player.actor.actorID, state);
}

void IdleBattleService::startStream(Session& session, const LoginWork& work) {
    auto shared = server_.find(session);
    if (!shared || !session.player) return;
    if (work.offline) session.player = work.player;
    const Player& player = *session.player;
    // Rolled to the day it is now, so that a day that started while the login was worked out
    // is this login's own.
    IdleState state = work.state;
    RollQuickBattleDay(state, ctx_.clock.nowSeconds());
    const IdleStats& stats = work.stats;

    session.send(OpenIdleMapMessage(state.openMapID));
    session.send(IdleMapMessage(state.mapID));
    session.send(IdleTeamMessage(state.team));
    session.send(QuickBattlesBoughtMessage(state.quickBought));
    session.send(IdleStatsMessage(stats));
    if (work.offline) {
        const IdleGains& offline = *work.offline;
        session.log(Who(player) + " was away " + std::to_string(work.away) +
                    " s: " + std::to_string(offline.battles) + " idle battles, " +
                    std::to_string(offline.wins) + " won");
        session.send(OfflinePrizeMessage(work.away, offline));
        SendAccountChanges(session, player, state, work.changes);
        work.progress.send(session);
    }

    auto runner = std::make_shared<Runner>(shared, player.actor.actorID);
    runner->state = state;
    runner->stats = stats;
    auto& current = runners_[session.id()];
    if (current) current->replaced = true;
    current = runner;
    schedule(runner, kIdleFirstBattleSeconds, &IdleBattleService::startBattle);
}

IdleBattleService::Runner* IdleBattleService::runnerOf(Session& session) {
    auto it = runners_.find(session.id());
    if (it == runners_.end() || !session.player ||
        it->second->actorID != session.player->actor.actorID) {
        return nullptr;
    }
    return it->second.get();
}

void IdleBattleService::onSetTeam(Session& session, const protocol::Message& request) {
    Runner* runner = runnerOf(session);
    if (!runner) return SendFloat(session, kIdleOff);
    Team team{};
    for (int i = 0; i < kTeamSize; ++i) {
        team[static_cast<std::size_t>(i)] =
            static_cast<int>(IntField(request, static_cast<std::size_t>(i)));
    }
    if (auto refusal = CheckIdleTeam(team, *session.player)) return SendFloat(session, *refusal);
    IdleState state = runner->state;
    state.team = team;
    changeIdleState(session, state, [](Session& s, const IdleState& changed) {
        s.send(IdleTeamMessage(changed.team));
    });
}

void IdleBattleService::onSetMap(Session& session, const protocol::Message& request) {
    Runner* runner = runnerOf(session);
    if (!runner) return SendFloat(session, kIdleOff);
    std::int64_t mapID = IntField(request, 0);
    IdleState state = runner->state;
    int map = static_cast<int>(std::clamp<std::int64_t>(mapID, -1, 1 << 30));
    if (auto refusal = CheckIdleMap(map, state, ctx_.data)) return SendFloat(session, *refusal);
    state.mapID = map;
    changeIdleState(session, state, [](Session& s, const IdleState& changed) {
        s.send(IdleMapMessage(changed.mapID));
    });
}

void IdleBattleService::changeIdleState(Session& session, const IdleState& state,
                                        std::function<void(Session&, const IdleState&)> answer) {
    auto stats = std::make_shared<IdleStats>();
    Player player = *session.player;
    server_.compute(
        Lane::Answer, session,
        [this, stats, player, state] {
            *stats = EstimateIdleStats(player, state, ctx_.data, tables_);
        },
        [this, stats, state, answer](Session& s) {
            std::int64_t actorID = s.player->actor.actorID;
            server_.store(
                s, [this, actorID, state](PlayerStore&) { store_.save(actorID, state); },
                [this, stats, state, answer](Session& s2, const DbOutcome& outcome) {
                    if (!outcome.ok) return SendBusy(s2);
                    Runner* runner = runnerOf(s2);
                    if (!runner) return;
                    runner->state = state;
                    runner->stats = *stats;
                    answer(s2, state);
                    sendStats(s2, *stats);
                });
        });
}

void IdleBattleService::onDayStart(Session& session) {
    Runner* runner = runnerOf(session);
    if (!runner) return;
    const std::int64_t day = runner->state.quickDay;
    RollQuickBattleDay(runner->state, ctx_.clock.nowSeconds());
    if (runner->state.quickDay != day)
        session.send(QuickBattlesBoughtMessage(runner->state.quickBought));
}

void IdleBattleService::onQuickBattle(Session& session) {
    Runner* runner = runnerOf(session);
    if (!runner) return SendFloat(session, kIdleOff);
    std::int64_t now = ctx_.clock.nowSeconds();
    IdleState state = runner->state;
    RollQuickBattleDay(state, now);
    if (state.quickBought >= QuickBattleLimit(*session.player, ctx_.data)) {
        return SendFloat(session, kQuickLimit);
    }
    int price = QuickBattlePrice(state.quickBought);
    if (session.player->actor.diamond < price) return SendFloat(session, kNoDiamond);

    struct Purchase {
        Player next;
        IdleState state;
        IdleGains gains;
        AccountChanges changes;
    };
    auto buy = std::make_shared<Purchase>(Purchase{*session.player, state, {}, {}});
    buy->next.actor.diamond -= price;
    ++buy->state.quickBought;
    server_.compute(
        Lane::Answer, session,
        [this, buy, now] {
            IdleStats stats = EstimateIdleStats(buy->next, buy->state, ctx_.data, tables_);
            BattleRng rng(static_cast<std::uint64_t>(buy->next.actor.actorID) * 7919ULL +
                          static_cast<std::uint64_t>(now) * 31ULL +
                          static_cast<std::uint64_t>(buy->state.quickBought));
            buy->gains = IdleGainsOver(kQuickBattleSeconds, stats, buy->next, buy->state, ctx_.data,
                                       tables_, rng);
            buy->changes = ApplyIdleGains(buy->next, buy->state, buy->gains.money, buy->gains.exp,
                                          buy->gains.goods, ctx_.data);
        },
        [this, buy, price](Session& s) {
            server_.store(
                s,
                [this, buy](PlayerStore& store) {
                    saveGains(store, buy->next, buy->changes, buy->state);
                },
                [this, buy, price](Session& s2, const DbOutcome& outcome) {
                    if (!outcome.ok) return SendBusy(s2);
                    Runner* runner = runnerOf(s2);
                    if (!runner) return;
                    s2.player = buy->next;
                    runner->state = buy->state;
                    const IdleGains& gains = buy->gains;
                    s2.log(Who(buy->next) + " bought quick battle " +
                           std::to_string(buy->state.quickBought) + " for " +
                           std::to_string(price) + " diamonds");
                    s2.send(ActorDiamondMessage(buy->next.actor.diamond));
                    s2.send(QuickBattleResultMessage(gains));
                    s2.send(QuickBattlesBoughtMessage(buy->state.quickBought));
                    SendAccountChanges(s2, buy->next, buy->state, buy->changes);
                });
        });
}

std::shared_ptr<Session> IdleBattleService::liveSession(Runner& runner) {
    if (runner.replaced) return nullptr;
    auto session = runner.session.lock();
    if (session && session->isOpen() && session->player &&
        session->player->actor.actorID == runner.actorID) {
        return session;
    }
    // The connection closed, or another login took the player over: this stream ends.
    // (The timer's handler still holds the runner while this step returns.)
    if (session) {
        auto it = runners_.find(session->id());
        if (it != runners_.end() && it->second.get() == &runner) runners_.erase(it);
    }
    return nullptr;
}

void IdleBattleService::schedule(const std::shared_ptr<Runner>& runner, double gameSeconds,
                                 Step step) {
    clock_.schedule(gameSeconds, ctx_.clock.scale(),
                    PendingStep{this, runner, step, ++runner->steps});
}

void IdleBattleService::run(const std::shared_ptr<Runner>& runner, Step step) {
    try {
        (this->*step)(runner);
    } catch (const std::exception& e) {
        // Nothing of the failed step was kept; the stream goes on with the next battle.
        ServerLog("idle battle of player " + std::to_string(runner->actorID) +
                  " failed: " + e.what());
        runner->frames.reset();
        schedule(runner, kIdleWaitSeconds, &IdleBattleService::startBattle);
    }
}

void IdleBattleService::startBattle(const std::shared_ptr<Runner>& shared) {
    Runner& runner = *shared;
    auto session = liveSession(runner);
    if (!session) return;
    runner.seed = BattleRng(static_cast<std::uint64_t>(runner.actorID) ^ (++battleCounter_ << 20) ^
                            static_cast<std::uint64_t>(ctx_.clock.nowSeconds()))
                      .next();
    // The record stays on the worker: the stream needs only its frames and its outcome.
    struct Simulated {
        std::optional<BattleFrames> frames;
        BattleOutcome outcome = BattleOutcome::Lost;
        std::string error;  // the battle did not encode
    };
    auto battle = std::make_shared<Simulated>();
    server_.compute(
        Lane::Stream, *session,
        [this, battle, team = TeamHeroes(*session->player, runner.state), state = runner.state,
         seed = runner.seed] {
            BattleRng rng(seed);
            LineUp lineUp = IdleLineUp(team, state, ctx_.data, tables_, rng);
            if (!CanFight(lineUp)) return;
            BattleRecord record = SimulateBattle(lineUp, rng.next());
            try {
                battle->frames.emplace(kIdleBattleType, record, 1);
                battle->outcome = record.outcome;
            } catch (const std::exception& failure) {
                battle->error = failure.what();
            }
        },
        [this, shared, battle](Session& s) {
            if (!liveSession(*shared)) return;
            Runner& r = *shared;
            if (!battle->frames) {
                s.log(Who(*s.player) +
                      (battle->error.empty()
                           ? ": nothing to fight on map " + std::to_string(r.state.mapID)
                           : ": idle battle not sent: " + battle->error));
                return schedule(shared, kIdleWaitSeconds, &IdleBattleService::startBattle);
            }
            r.frames = std::move(battle->frames);
            r.outcome = battle->outcome;
            r.nextAction = 0;
            r.mapOfBattle = r.state.mapID;
            s.log(Who(*s.player) + " idle battle on map " + std::to_string(r.mapOfBattle) +
                  ", seed " + std::to_string(r.seed));
            s.sendFrames(r.frames->init());
            schedule(shared, kIdleActionSeconds, &IdleBattleService::playAction);
        });
}

void IdleBattleService::playAction(const std::shared_ptr<Runner>& shared) {
    Runner& runner = *shared;
    auto session = liveSession(runner);
    if (!session) return;
    const BattleFrames& frames = *runner.frames;
    if (runner.nextAction >= frames.turns()) return finishBattle(shared);
    session->sendFramesNow(frames.turn(runner.nextAction));
    ++runner.nextAction;
    schedule(shared, kIdleActionSeconds, &IdleBattleService::playAction);
}

void IdleBattleService::finishBattle(const std::shared_ptr<Runner>& shared) {
    Runner& runner = *shared;
    auto session = liveSession(runner);
    if (!session) return;
    // What the battle changes, worked out once and shared by the write and the answer.
    struct Ending {
        Player next;
        IdleState state;
        BattlePrize prize;
        AccountChanges changes;
        TaskProgress progress;
        BattleOutcome outcome = BattleOutcome::Lost;
        bool won() const { return outcome == BattleOutcome::Won; }
    };
    auto end = std::make_shared<Ending>();
    // The ending changes the account, the task book and the goods it gives: it works on a copy
    // of those, not of the whole player (the heroes and the rest of the bag stay untouched).
    const Player& current = *session->player;
    end->next.actor = current.actor;
    end->next.tasks = current.tasks;
    end->state = runner.state;
    end->outcome = runner.outcome;
    if (end->won()) {
        BattleRng rng(runner.seed ^ 0xD1B54A32D192ED03ULL);
        end->prize = WonBattlePrize(runner.mapOfBattle, end->next, ctx_.data, tables_, rng);
    }
    std::map<int, int> goods;
    for (int goodsID : end->prize.goods)
        ++goods[goodsID];
    for (const auto& [goodsID, count] : goods) {
        if (auto held = current.bag.find(goodsID); held != current.bag.end())
            end->next.bag.insert(*held);
    }
    end->changes =
        ApplyIdleGains(end->next, end->state, end->prize.money, end->prize.exp, goods, ctx_.data);
    end->progress = CountProgress(ctx_, end->next, TaskEvent::BattleWon, end->won() ? 1 : 0);
    end->state.lastSeen = ctx_.clock.nowSeconds();
    // A prize is announced once it is stored; a locked database delays it, never drops it.
    server_.store(
        *session,
        [this, end](PlayerStore& store) {
            const Player& next = end->next;
            if (end->won()) store.saveActor(next.actor);
            for (const auto& [goodsID, count] : end->changes.goods)
                store.setGoodsCount(next.actor.actorID, goodsID, count);
            store_.save(next.actor.actorID, end->state);
            end->progress.save(store);
        },
        [this, shared, end](Session& s, const DbOutcome& stored) {
            if (!liveSession(*shared)) return;
            Runner& r = *shared;
            r.frames.reset();
            if (!stored.ok) {
                s.log("idle battle of " + Who(end->next) + " not stored: " + stored.error);
                return schedule(shared, kIdleWaitSeconds, &IdleBattleService::startBattle);
            }
            // The write is done with the ending: what it changed becomes the session's.
            Player& player = *s.player;
            player.actor = std::move(end->next.actor);
            player.tasks = std::move(end->next.tasks);
            for (const auto& [goodsID, count] : end->changes.goods)
                SetHeldGoods(player, goodsID, count);
            r.state = end->state;
            const EndLayouts& layouts = Layouts();
            protocol::PacketWriter& out = endFrames_;
            out.clear();
            Append(s, out, layouts.result, {kIdleBattleType, static_cast<int>(end->outcome)});
            if (end->won()) {
                const BattlePrize& prize = end->prize;
                Append(s, out, layouts.prize, {kIdleBattleType, kPrizeMoney, prize.money});
                Append(s, out, layouts.prize, {kIdleBattleType, kPrizeExp, prize.exp});
                for (int goodsID : prize.goods)
                    Append(s, out, layouts.prize, {kIdleBattleType, kPrizeGoods, goodsID});
                AppendAccountChanges(s, out, *s.player, r.state, end->changes);
            }
            s.sendFrames(out.bytes());
            if (end->won()) end->progress.send(s);
            out.clear();
            Append(s, out, layouts.wait, {kIdleBattleType, kIdleWaitSeconds});
            s.sendFrames(out.bytes());
            schedule(shared, kIdleWaitSeconds, &IdleBattleService::startBattle);
        },
        DbPatience::Retry, DbPace::Gathered);
}

void IdleBattleService::sendStats(Session& session, const IdleStats& stats) {
    session.send(IdleStatsMessage(stats));
}

void SendAccountChanges(Session& session, const Player& player, const IdleState& state,
                        const AccountChanges& changes) {
    protocol::PacketWriter out;
    AppendAccountChanges(session, out, player, state, changes);
    if (!out.bytes().empty()) session.sendFrames(out.bytes());
}

std::shared_ptr<IdleBattleService> RegisterIdleBattleRules(GameServer& server) {
    return IdleBattleService::Register(server);
}

}  // namespace server
