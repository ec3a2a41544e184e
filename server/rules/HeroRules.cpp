// The player's heroes: calling a hero from its soul goods.

#include "game/HeroCall.h"
#include "protocol/MessageIds.h"
#include "server/ServerLog.h"
#include "server/rules/Progression.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

const std::string kUnknownHero = "没有这个英雄";
const std::string kHeroOwned = "已经拥有这个英雄了";
const std::string kNotEnoughSouls = "英雄之魂不足";

void SendCalledHero(Session& s, const Hero& hero, const GameData& data, int soulsID,
                    int soulsLeft) {
    s.send(ActorGoodsMessage(soulsID, soulsLeft));
    s.send(HeroStarMessage(hero));
    s.send(HeroRankMessage(hero));
    s.send(HeroSkillMessage(hero));
    s.send(HeroPropMessage(hero, data));
    // Last: the level message is what makes the hero owned on the client.
    s.send(HeroLevelMessage(hero));
}

// Trades the hero's own soul goods for a new hero entry; no gold is involved. The trade is made on
// a copy of the player, which the session takes over only after the store succeeds.
void HandleCallHero(GameServer& server, Session& session, const protocol::Message& request) {
    ServerContext& ctx = server.context();
    const std::int64_t requested = IntField(request, 0);
    const auto info = ctx.data.heroes.find(static_cast<int>(requested));
    if (requested <= 0 || info == ctx.data.heroes.end()) return SendFloat(session, kUnknownHero);
    const int heroID = info->first;
    const Player& player = *session.player;
    const auto owned = player.heroes.find(heroID);
    // An entry at level 0 is not an owned hero; it passes this test and is replaced below.
    if (owned != player.heroes.end() && owned->second.level > 0)
        return SendFloat(session, kHeroOwned);
    const std::optional<int> needed = game::SoulsToCall(info->second);
    const int soulsID = info->second.goodsID;
    // A hero with no call price or no soul goods gets the same answer as one with too few souls.
    // The test for an empty value comes first because the last one dereferences it.
    if (!needed || soulsID <= 0 || HeldGoods(player, soulsID) < *needed)
        return SendFloat(session, kNotEnoughSouls);

    Player next = player;
    const int soulsLeft = AddGoods(next, soulsID, -*needed);
    const Hero hero = NewHero(heroID, info->second);
    // Overwrites the whole entry, so nothing of an earlier one at level 0 is carried over.
    next.heroes[heroID] = hero;
    const std::int64_t actorID = next.actor.actorID;
    // Both writes belong to one job, so the souls are not spent in the database without the hero
    // being saved.
    server.store(
        session,
        [actorID, hero, soulsID, soulsLeft](PlayerStore& store) {
            store.setGoodsCount(actorID, soulsID, soulsLeft);
            store.saveHero(actorID, hero);
        },
        [next, hero, soulsID, soulsLeft, &data = ctx.data](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            s.player = next;
            s.log(Who(next) + " called hero " + std::to_string(hero.heroID));
            SendCalledHero(s, hero, data, soulsID, soulsLeft);
        });
}

}  // namespace

void RegisterHeroRules(GameServer& server) {
    server.dispatcher().on(
        MSG_CS_CALLHERO, Access::LoggedIn,
        [&server](Session& s, const protocol::Message& m) { HandleCallHero(server, s, m); });
}

}  // namespace server
