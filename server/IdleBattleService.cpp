#include "server/IdleBattleService.h"

#include <chrono>

#include "protocol/MessageIds.h"
#include "server/ServerLog.h"
#include "server/rules/Progression.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

const std::string kIdleOff = "挂机还没有开放";
const std::string kQuickLimit = "今天的快速战斗次数已经用完了";
const std::string kNoDiamond = "钻石不足";

std::vector<protocol::Value> TeamValues(const Team& team) {
    std::vector<protocol::Value> values;
    for (int heroID : team)
        values.emplace_back(std::int64_t{heroID});
    return values;
}

std::int64_t Clamp32(std::int64_t value) {
    return std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max());
}

std::string Who(const Player& player) {
    return "player " + std::to_string(player.actor.actorID);
}

}  // namespace

struct IdleBattleService::Runner {
    Runner(asio::io_context& io, std::weak_ptr<Session> s, std::int64_t actor)
        : session(std::move(s)), actorID(actor), timer(io) {}

    std::weak_ptr<Session> session;
    std::int64_t actorID;
    IdleState state;
    IdleStats stats;
    asio::steady_timer timer;
    std::uint64_t seed = 0;
    std::optional<BattleRecord> battle;
    std::size_t nextAction = 0;
    int mapOfBattle = 0;  // the map the running battle started on
};

IdleBattleService::IdleBattleService(GameServer& server, BattleTables tables)
    : server_(server),
      ctx_(server.context()),
      tables_(std::move(tables)),
      store_(server.context().store.database()) {}

void IdleBattleService::Register(GameServer& server) {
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
    server.loginSequence().push_back([service](Session& s, const Player&) { service->onLogin(s); });
}

void IdleBattleService::onLogin(Session& session) {
    if (ctx_.data.maps.empty()) return;  // a server without maps has no idle play
    auto shared = server_.find(session);
    if (!shared || !session.player) return;
    std::int64_t now = ctx_.clock.nowSeconds();

    Player next = *session.player;
    std::optional<IdleState> stored = store_.load(next.actor.actorID);
    IdleState state = stored.value_or(IdleState{});
    if (!stored) state.team = DefaultIdleTeam(next, ctx_.data);
    state.openMapID = OpenIdleMapFor(next.actor.level, state.openMapID, ctx_.data);
    if (CheckIdleMap(state.mapID, state, ctx_.data)) state.mapID = 1;
    RollQuickBattleDay(state, now);

    IdleStats stats = EstimateIdleStats(next, state, ctx_.data, tables_);
    std::int64_t away = stored && state.lastSeen > 0 ? now - state.lastSeen : 0;
    std::optional<IdleGains> offline;
    if (away >= kMinOfflineSeconds) {
        BattleRng rng(static_cast<std::uint64_t>(next.actor.actorID) * 1000003ULL +
                      static_cast<std::uint64_t>(state.lastSeen));
        offline = IdleGainsOver(std::min(away, kMaxOfflineSeconds), stats, next, state, ctx_.data,
                                tables_, rng);
    }
    AccountChanges changes;
    if (offline) {
        changes =
            ApplyIdleGains(next, state, offline->money, offline->exp, offline->goods, ctx_.data);
    }
    state.lastSeen = now;
    Transaction tx = ctx_.store.begin();
    ctx_.store.saveActor(next.actor);
    for (const auto& [goodsID, count] : changes.goods)
        ctx_.store.setGoodsCount(next.actor.actorID, goodsID, count);
    store_.save(next.actor.actorID, state);
    tx.commit();
    session.player = std::move(next);
    const Player& player = *session.player;

    session.send("MSG_SC_CANGUAJIMAPID", {std::int64_t{state.openMapID}});
    session.send("MSG_SC_GUAJIMAP", {std::int64_t{state.mapID}});
    session.send("MSG_SC_GUAJIHERO", TeamValues(state.team));
    session.send("MSG_SC_BUYQUICKBATTLE", {std::int64_t{state.quickBought}});
    session.send("MSG_SC_GUAJICOUNT",
                 {std::int64_t{stats.battlesPerHour}, std::int64_t{stats.winRate},
                  std::int64_t{stats.dropsPerHour}});
    if (offline) {
        ServerLog(Who(player) + " was away " + std::to_string(away) +
                  " s: " + std::to_string(offline->battles) + " idle battles, " +
                  std::to_string(offline->wins) + " won");
        session.send("MSG_SC_OFFLINEPRIZE",
                     {std::int64_t{Clamp32(away)}, std::int64_t{offline->battles},
                      std::int64_t{offline->wins}, offline->money, offline->exp,
                      std::int64_t{offline->goodsCount}});
        sendChanges(session, player, state, changes);
    }

    auto runner = std::make_shared<Runner>(server_.io(), shared, player.actor.actorID);
    runner->state = state;
    runner->stats = stats;
    runners_[session.id()] = runner;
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
    Transaction tx = ctx_.store.begin();
    store_.save(session.player->actor.actorID, state);
    tx.commit();
    runner->state = state;
    session.send("MSG_SC_GUAJIHERO", TeamValues(state.team));
    sendStats(session, *session.player, state);
}

void IdleBattleService::onSetMap(Session& session, const protocol::Message& request) {
    Runner* runner = runnerOf(session);
    if (!runner) return SendFloat(session, kIdleOff);
    std::int64_t mapID = IntField(request, 0);
    IdleState state = runner->state;
    int map = static_cast<int>(std::clamp<std::int64_t>(mapID, -1, 1 << 30));
    if (auto refusal = CheckIdleMap(map, state, ctx_.data)) return SendFloat(session, *refusal);
    state.mapID = map;
    Transaction tx = ctx_.store.begin();
    store_.save(session.player->actor.actorID, state);
    tx.commit();
    runner->state = state;
    session.send("MSG_SC_GUAJIMAP", {std::int64_t{state.mapID}});
    sendStats(session, *session.player, state);
}

void IdleBattleService::onQuickBattle(Session& session) {
    Runner* runner = runnerOf(session);
    if (!runner) return SendFloat(session, kIdleOff);
    std::int64_t now = ctx_.clock.nowSeconds();
    Player next = *session.player;
    IdleState state = runner->state;
    RollQuickBattleDay(state, now);
    if (state.quickBought >= QuickBattleLimit(next, ctx_.data)) {
        return SendFloat(session, kQuickLimit);
    }
    int price = QuickBattlePrice(state.quickBought);
    if (next.actor.diamond < price) return SendFloat(session, kNoDiamond);

    next.actor.diamond -= price;
    ++state.quickBought;
    IdleStats stats = EstimateIdleStats(next, state, ctx_.data, tables_);
    BattleRng rng(static_cast<std::uint64_t>(next.actor.actorID) * 7919ULL +
                  static_cast<std::uint64_t>(now) * 31ULL +
                  static_cast<std::uint64_t>(state.quickBought));
    IdleGains gains =
        IdleGainsOver(kQuickBattleSeconds, stats, next, state, ctx_.data, tables_, rng);
    AccountChanges changes =
        ApplyIdleGains(next, state, gains.money, gains.exp, gains.goods, ctx_.data);

    Transaction tx = ctx_.store.begin();
    ctx_.store.saveActor(next.actor);
    for (const auto& [goodsID, count] : changes.goods)
        ctx_.store.setGoodsCount(next.actor.actorID, goodsID, count);
    store_.save(next.actor.actorID, state);
    tx.commit();
    session.player = std::move(next);
    runner->state = state;
    ServerLog(Who(*session.player) + " bought quick battle " + std::to_string(state.quickBought) +
              " for " + std::to_string(price) + " diamonds");

    session.send("MSG_SC_ACTORDIAMOND", {std::int64_t{session.player->actor.diamond}});
    session.send("MSG_SC_QUICKBATTLERET",
                 {std::int64_t{gains.battles}, std::int64_t{gains.wins}, Clamp32(gains.money),
                  Clamp32(gains.exp), std::int64_t{gains.goodsCount}});
    session.send("MSG_SC_BUYQUICKBATTLE", {std::int64_t{state.quickBought}});
    sendChanges(session, *session.player, state, changes);
}

std::shared_ptr<Session> IdleBattleService::liveSession(Runner& runner) {
    auto session = runner.session.lock();
    if (session && session->isOpen() && session->player &&
        session->player->actor.actorID == runner.actorID) {
        return session;
    }
    // The connection closed, or another login took the player over: this stream ends.
    // (The timer's handler still holds the runner while this step returns.)
    std::erase_if(runners_, [&](const auto& entry) { return entry.second.get() == &runner; });
    return nullptr;
}

void IdleBattleService::schedule(const std::shared_ptr<Runner>& runner, double gameSeconds,
                                 void (IdleBattleService::*step)(Runner&)) {
    double scale = ctx_.clock.scale() > 0 ? ctx_.clock.scale() : 1.0;
    auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(gameSeconds / scale));
    runner->timer.expires_after(delay);
    std::weak_ptr<IdleBattleService> self = weak_from_this();
    std::weak_ptr<Runner> weakRunner = runner;
    runner->timer.async_wait([self, weakRunner, step](const asio::error_code& ec) {
        if (ec) return;
        auto service = self.lock();
        auto r = weakRunner.lock();
        if (!service || !r) return;
        try {
            ((*service).*step)(*r);
        } catch (const std::exception& e) {
            // Nothing of the failed step was kept (its transaction rolled back); the stream
            // goes on with the next battle.
            ServerLog("idle battle of player " + std::to_string(r->actorID) +
                      " failed: " + e.what());
            r->battle.reset();
            service->schedule(r, kIdleWaitSeconds, &IdleBattleService::startBattle);
        }
    });
}

void IdleBattleService::startBattle(Runner& runner) {
    auto session = liveSession(runner);
    if (!session) return;
    auto shared = runners_.at(session->id());
    runner.seed = BattleRng(static_cast<std::uint64_t>(runner.actorID) ^ (++battleCounter_ << 20) ^
                            static_cast<std::uint64_t>(ctx_.clock.nowSeconds()))
                      .next();
    BattleRng rng(runner.seed);
    LineUp lineUp = IdleLineUp(*session->player, runner.state, ctx_.data, tables_, rng);
    if (!CanFight(lineUp)) {
        ServerLog(Who(*session->player) + ": nothing to fight on map " +
                  std::to_string(runner.state.mapID));
        return schedule(shared, kIdleWaitSeconds, &IdleBattleService::startBattle);
    }
    runner.battle = SimulateBattle(lineUp, rng.next());
    runner.nextAction = 0;
    runner.mapOfBattle = runner.state.mapID;
    ServerLog(Who(*session->player) + " idle battle on map " + std::to_string(runner.mapOfBattle) +
              ", seed " + std::to_string(runner.seed));
    BattleMessage init = BattleInitMessage(kIdleBattleType, *runner.battle, 1);
    session->send(init.name, init.values);
    schedule(shared, kIdleActionSeconds, &IdleBattleService::playAction);
}

void IdleBattleService::playAction(Runner& runner) {
    auto session = liveSession(runner);
    if (!session) return;
    auto shared = runners_.at(session->id());
    const BattleRecord& battle = *runner.battle;
    if (runner.nextAction >= battle.actions.size()) return finishBattle(runner);
    for (const auto& message :
         BattleActionMessages(kIdleBattleType, battle.actions[runner.nextAction]))
        session->send(message.name, message.values);
    ++runner.nextAction;
    schedule(shared, kIdleActionSeconds, &IdleBattleService::playAction);
}

void IdleBattleService::finishBattle(Runner& runner) {
    auto session = liveSession(runner);
    if (!session) return;
    auto shared = runners_.at(session->id());
    const BattleRecord& battle = *runner.battle;
    bool won = battle.outcome == BattleOutcome::Won;

    Player next = *session->player;
    IdleState state = runner.state;
    BattlePrize prize;
    if (won) {
        BattleRng rng(runner.seed ^ 0xD1B54A32D192ED03ULL);
        prize = WonBattlePrize(runner.mapOfBattle, next, ctx_.data, tables_, rng);
    }
    std::map<int, int> goods;
    for (int goodsID : prize.goods)
        ++goods[goodsID];
    AccountChanges changes = ApplyIdleGains(next, state, prize.money, prize.exp, goods, ctx_.data);
    state.lastSeen = ctx_.clock.nowSeconds();
    Transaction tx = ctx_.store.begin();
    if (won) ctx_.store.saveActor(next.actor);
    for (const auto& [goodsID, count] : changes.goods)
        ctx_.store.setGoodsCount(next.actor.actorID, goodsID, count);
    store_.save(next.actor.actorID, state);
    tx.commit();
    session->player = std::move(next);
    runner.state = state;

    session->send("MSG_SC_BATTLERES",
                  {std::int64_t{kIdleBattleType}, std::int64_t{static_cast<int>(battle.outcome)}});
    if (won) {
        session->send("MSG_SC_BATTLEPRIZE", {std::int64_t{kIdleBattleType},
                                             std::int64_t{kPrizeMoney}, std::int64_t{prize.money}});
        session->send("MSG_SC_BATTLEPRIZE", {std::int64_t{kIdleBattleType}, std::int64_t{kPrizeExp},
                                             std::int64_t{prize.exp}});
        for (int goodsID : prize.goods) {
            session->send("MSG_SC_BATTLEPRIZE", {std::int64_t{kIdleBattleType},
                                                 std::int64_t{kPrizeGoods}, std::int64_t{goodsID}});
        }
        sendChanges(*session, *session->player, state, changes);
    }
    session->send("MSG_SC_BATTLEWAIT",
                  {std::int64_t{kIdleBattleType}, std::int64_t{kIdleWaitSeconds}});
    runner.battle.reset();
    schedule(shared, kIdleWaitSeconds, &IdleBattleService::startBattle);
}

void IdleBattleService::sendStats(Session& session, const Player& player, const IdleState& state) {
    Runner* runner = runnerOf(session);
    IdleStats stats = EstimateIdleStats(player, state, ctx_.data, tables_);
    if (runner) runner->stats = stats;
    session.send("MSG_SC_GUAJICOUNT",
                 {std::int64_t{stats.battlesPerHour}, std::int64_t{stats.winRate},
                  std::int64_t{stats.dropsPerHour}});
}

void IdleBattleService::sendChanges(Session& session, const Player& player, const IdleState& state,
                                    const AccountChanges& changes) {
    const Actor& actor = player.actor;
    if (changes.money) session.send("MSG_SC_ACTORMONEY", {std::int64_t{actor.money}});
    if (changes.level) {
        session.send("MSG_SC_ACTORLEVEL",
                     {std::int64_t{actor.level}, std::int64_t{ActorNextExp(actor.level)}});
    }
    if (changes.exp) session.send("MSG_SC_ACTOREXP", {std::int64_t{actor.exp}});
    for (const auto& [goodsID, count] : changes.goods) {
        session.send("MSG_SC_ACTORGOODS", {std::int64_t{goodsID}, std::int64_t{count}});
    }
    if (changes.openMap) session.send("MSG_SC_CANGUAJIMAPID", {std::int64_t{state.openMapID}});
}

void RegisterIdleBattleRules(GameServer& server) {
    IdleBattleService::Register(server);
}

}  // namespace server
