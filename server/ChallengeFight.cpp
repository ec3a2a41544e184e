/*
 * Streams an already simulated battle to its player, one action per timer step. start() files the
 * fight under the session ID and sends the opening; schedule() and playAction() then take turns
 * until the actions run out and onFinished hands control back to the mode. The fight stays in
 * fights_, blocking another start, until end(), leave() or forget() removes it.
 */
#include "server/ChallengeFight.h"

#include <asio.hpp>

#include "protocol/MessageIds.h"
#include "server/BattleFrames.h"
#include "server/IdleBattle.h"
#include "server/StreamStep.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

const std::string kNoBattle = "没有正在进行的战斗";
const std::string kCannotLeave = "这场战斗不能中途离开";

// Only the boss and battlefield battle screens have a leave button; an arena fight is played
// to its end.
bool MayLeave(int battleType) {
    return battleType == 1 || battleType == 3;
}

}  // namespace

std::uint64_t ChallengeFightSeed(std::int64_t actorID, std::uint64_t fightNumber,
                                 std::int64_t now) {
    // The fight number is shifted before the XOR, so fights 1 and 2 of one player in the same
    // second differ by 1 << 24 against 2 << 24 in the seed. Equal inputs give an equal result.
    return BattleRng(static_cast<std::uint64_t>(actorID) ^ (fightNumber << 24) ^
                     static_cast<std::uint64_t>(now))
        .next();
}

std::array<int, kBattlePositions> HitPointsAfter(const BattleRecord& battle, std::size_t played) {
    // Starts from the hit points before the first action. An event carries the new value, not the
    // loss, so the last one for a position wins: 80 and then 55 leaves 55. A `played` beyond the
    // end covers the whole battle.
    std::array<int, kBattlePositions> hp = battle.curHP;
    for (std::size_t i = 0; i < played && i < battle.actions.size(); ++i) {
        for (const auto& event : battle.actions[i].events) {
            if (const auto* change = std::get_if<HpEvent>(&event)) {
                if (change->target >= 0 && change->target < kBattlePositions)
                    hp[static_cast<std::size_t>(change->target)] = change->hp;
            }
        }
    }
    return hp;
}

struct ChallengeFights::Fight {
    Fight(asio::io_context& io, std::weak_ptr<Session> s) : session(std::move(s)), timer(io) {}
    // Weak, so that a running fight does not keep a closed session alive.
    std::weak_ptr<Session> session;
    int battleType = 0;
    BattleRecord battle;
    std::optional<BattleFrames> frames;  // the battle's stream, encoded once at its start
    std::size_t nextAction = 0;
    bool finished = false;  // every action went out; the mode is storing the result
    Finished onFinished;
    Left onLeft;
    asio::steady_timer timer;
};

ChallengeFights::ChallengeFights(GameServer& server) : server_(server) {}

bool ChallengeFights::running(const Session& session) const {
    return fights_.count(session.id()) > 0;
}

std::shared_ptr<Session> ChallengeFights::liveSession(const Fight& fight) const {
    auto session = fight.session.lock();
    if (!session || !session->isActive()) return nullptr;
    auto it = fights_.find(session->id());
    // Comparing the pointer, not just the session ID, stops a late step of an ended fight from
    // acting on a newer fight of the same session.
    if (it == fights_.end() || it->second.get() != &fight) return nullptr;
    return session;
}

bool ChallengeFights::start(Session& session, int battleType, BattleRecord battle,
                            Finished finished, Left left) {
    auto shared = server_.find(session);
    if (!shared || running(session)) return false;
    auto fight = std::make_shared<Fight>(server_.io(), shared);
    fight->battleType = battleType;
    fight->battle = std::move(battle);
    fight->frames.emplace(battleType, fight->battle, 1);
    fight->onFinished = std::move(finished);
    fight->onLeft = std::move(left);
    fights_[session.id()] = fight;
    session.sendFrames(fight->frames->init());
    schedule(fight);
    return true;
}

void ChallengeFights::schedule(const std::shared_ptr<Fight>& fight) {
    // The waiting step holds weak pointers only, so it keeps neither this object nor an erased
    // fight alive.
    std::weak_ptr<ChallengeFights> self = weak_from_this();
    std::weak_ptr<Fight> weakFight = fight;
    ScheduleStreamStep(fight->timer, kIdleActionSeconds, server_.context().clock.scale(),
                       fight->session, [self, weakFight] {
                           auto fights = self.lock();
                           auto f = weakFight.lock();
                           if (fights && f) fights->playAction(f);
                       });
}

void ChallengeFights::playAction(const std::shared_ptr<Fight>& fight) {
    auto session = liveSession(*fight);
    if (!session) return;
    // The end is noticed one step after the last action: with three actions, the fourth step
    // reports the result. `finished` is set before the callback so that leave() refuses from then
    // on.
    if (fight->nextAction >= fight->battle.actions.size()) {
        fight->finished = true;
        return fight->onFinished(*session, fight->battle);
    }
    // nextAction is also the number of actions sent, which leave() passes on to HitPointsAfter.
    session->sendFramesNow(fight->frames->turn(fight->nextAction++));
    schedule(fight);
}

void ChallengeFights::end(Session& session, BattleOutcome outcome) {
    auto it = fights_.find(session.id());
    if (it == fights_.end()) return;
    // Copied out first, since erasing invalidates the iterator and may destroy the fight.
    int battleType = it->second->battleType;
    it->second->timer.cancel();
    fights_.erase(it);
    session.send(BattleResultMessage(battleType, outcome));
}

std::optional<std::string> ChallengeFights::leave(Session& session, int battleType) {
    if (!MayLeave(battleType)) return kCannotLeave;
    auto it = fights_.find(session.id());
    // A fight whose result is being stored is over for the player already.
    if (it == fights_.end() || it->second->battleType != battleType || it->second->finished ||
        !it->second->onLeft) {
        return kNoBattle;
    }
    // This copy keeps the battle and the callback alive after end() erases the map's entry. The
    // hit points are taken before that, and onLeft runs when the fight no longer counts as
    // running.
    std::shared_ptr<Fight> fight = it->second;
    auto hpNow = HitPointsAfter(fight->battle, fight->nextAction);
    end(session, BattleOutcome::Lost);
    fight->onLeft(session, hpNow);
    return std::nullopt;
}

std::shared_ptr<ChallengeFights> RegisterChallengeFights(GameServer& server) {
    auto fights = std::make_shared<ChallengeFights>(server);
    server.dispatcher().on(
        MSG_CS_ENDBATTLE, Access::LoggedIn, [fights](Session& s, const protocol::Message& m) {
            // Clamped before narrowing, so that a huge value cannot wrap into a valid type:
            // 4294967297 would otherwise become 1.
            int battleType = static_cast<int>(std::clamp<std::int64_t>(IntField(m, 0), -1, 99));
            if (auto refusal = fights->leave(s, battleType)) SendFloat(s, *refusal);
        });
    // A closed session loses its fight without a result message or a callback to the mode.
    server.onSessionClosed([fights](Session& s) { fights->forget(s); });
    return fights;
}

}  // namespace server
