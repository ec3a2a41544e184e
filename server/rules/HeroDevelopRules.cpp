// Developing an owned hero: learning skills, wearing the equipment of its rank, ranking up and
// starring up. Each request is checked against the player's real state and, when it passes,
// stored as one unit; the hero's attributes and combat power are recomputed from the tables
// and sent after every change.

#include <algorithm>
#include <limits>
#include <vector>

#include "game/HeroDevelop.h"
#include "protocol/MessageIds.h"
#include "server/ServerLog.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

const std::string kHeroNotOwned = "还没有拥有这个英雄";
const std::string kNoSuchSkill = "这个英雄没有这个技能";
const std::string kSkillAtTop = "技能已经达到最高等级";
const std::string kSkillLevelLow = "英雄等级不足，不能学习这个技能";
const std::string kNoMoney = "金币不足";
// Covers a slot number out of range as well as a slot for which the hero's rank has no goods.
const std::string kBadSlot = "没有这个装备位置";
const std::string kSlotWorn = "这个位置已经穿戴了装备";
const std::string kNoEquipment = "背包里没有这件装备";
const std::string kWearLevelLow = "英雄等级不足，不能穿戴这件装备";
const std::string kSlotsNotFull = "六件装备全部穿戴后才能进阶";
const std::string kRankAtTop = "已经达到最高阶了";
const std::string kStarAtTop = "已经达到最高星级了";
// Also the answer when the hero's table entry names no soul goods.
const std::string kNoSouls = "英雄之魂不足";

// What a hero's development changed, beyond the hero itself.
struct HeroChange {
    // The whole player as it will be after the change. The session keeps its old player until the
    // store succeeds.
    Player next;
    int heroID = 0;
    // Commit stores and sends just these counts, so a goods changed in next but not listed here
    // would reach neither the database nor the client.
    std::vector<int> goods;  // goods whose count changed
    // Decides whether the actor record is saved at all: any other change to next.actor is stored
    // only if this is set.
    bool money = false;      // the gold changed
    // The hero's own messages, sent in this order, before its attributes.
    std::vector<MessageBuilder (*)(const Hero&)> heroMessages;
    // Goes between the player and the hero's ID, so "equipped" is logged as "... equipped hero 7".
    std::string what;  // for the log
};

// Clamping before the cast keeps an oversized field from wrapping onto a real ID: 4294967303 ends
// as 2147483647, not as 7. An entry at level 0 counts as not owned. The pointer leads into the
// given player, not into any copy made later.
const Hero* OwnedHero(const Player& player, std::int64_t heroID) {
    const auto hero = player.heroes.find(
        static_cast<int>(std::clamp<std::int64_t>(heroID, 0, std::numeric_limits<int>::max())));
    return hero != player.heroes.end() && hero->second.level > 0 ? &hero->second : nullptr;
}

// Spreads the bit mask into a 0 or 1 for each slot, the form AllSlotsWorn takes: equipBits 5 gives
// 1, 0, 1 and then zeros.
std::array<int, kEquipSlots> WornFlags(const Hero& hero) {
    std::array<int, kEquipSlots> worn{};
    for (int slot = 0; slot < kEquipSlots; ++slot)
        worn[static_cast<std::size_t>(slot)] = (hero.equipBits >> slot) & 1;
    return worn;
}

// Stores the change as one unit, then keeps it and tells the player: the bag, the gold, the
// hero's own messages and last its recomputed attributes.
void Commit(GameServer& server, Session& session, HeroChange change) {
    ServerContext& ctx = server.context();
    // Taken before the change is moved from, as change.next must not be read after that.
    const std::int64_t actorID = change.next.actor.actorID;
    // The storing and the completing function share this one change, which lives until both are
    // done with it and spares a copy of the player for each.
    auto shared = std::make_shared<HeroChange>(std::move(change));
    server.store(
        session,
        [actorID, shared](PlayerStore& store) {
            const Player& next = shared->next;
            if (shared->money) store.saveActor(next.actor);
            // What is written is the new total read from the finished player, not a difference.
            for (int goodsID : shared->goods)
                store.setGoodsCount(actorID, goodsID, HeldGoods(next, goodsID));
            // The hero is saved for every change. The ID comes from an owned hero of the same
            // player, so at() finds it.
            store.saveHero(actorID, next.heroes.at(shared->heroID));
        },
        [shared, &data = ctx.data](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            // Must come before the messages, which read the counts, the gold and the hero from the
            // session's new player.
            s.player = shared->next;
            const Player& player = *s.player;
            const Hero& hero = player.heroes.at(shared->heroID);
            s.log(Who(player) + " " + shared->what + " hero " + std::to_string(hero.heroID));
            for (int goodsID : shared->goods)
                s.send(ActorGoodsMessage(goodsID, HeldGoods(player, goodsID)));
            if (shared->money) s.send(ActorMoneyMessage(player.actor.money));
            for (auto message : shared->heroMessages)
                s.send(message(hero));
            s.send(HeroPropMessage(hero, data));
        });
}

// Raises one skill by one level for gold. The skill's position in the hero's table entry leads to
// the level required, the cost and the skillLv element to raise.
void HandleStudySkill(GameServer& server, Session& session, const protocol::Message& request) {
    const GameData& data = server.context().data;
    const Player& player = *session.player;
    const Hero* hero = OwnedHero(player, IntField(request, 0));
    if (!hero) return SendFloat(session, kHeroNotOwned);
    const auto info = data.heroes.find(hero->heroID);
    const std::int64_t skillID = IntField(request, 1);
    // The range is tested before the cast. A hero without a table entry also ends up with no
    // position, and so with the same refusal.
    const std::optional<int> position =
        info == data.heroes.end() || skillID <= 0 || skillID > std::numeric_limits<int>::max()
            ? std::nullopt
            : game::SkillPositionOf(info->second, static_cast<int>(skillID));
    if (!position) return SendFloat(session, kNoSuchSkill);
    // Positions count from 1 and the array from 0, so position 1 is skillLv[0].
    const std::size_t index = static_cast<std::size_t>(*position - 1);
    const int lv = hero->skillLv[index];
    const int requiredLevel = game::SkillRequiredLevel(*position, lv);
    // This marker has to be tested before the level comparison, which would otherwise treat it as
    // an ordinary level.
    if (requiredLevel == game::kSkillLevelUnreachable) return SendFloat(session, kSkillAtTop);
    if (hero->level < requiredLevel) return SendFloat(session, kSkillLevelLow);
    const std::int64_t cost = game::SkillLearnCost(*position, lv);
    if (player.actor.money < cost) return SendFloat(session, kNoMoney);

    HeroChange change{player, hero->heroID, {}, true, {HeroSkillMessage}, "learned a skill of"};
    change.next.actor.money -= static_cast<int>(cost);
    // The pointer hero still leads into the session's player, so the copy's hero is looked up by
    // ID.
    change.next.heroes[hero->heroID].skillLv[index] = lv + 1;
    Commit(server, session, std::move(change));
}

// The client names only a slot; the goods follow from the hero's ID and rank. Wearing turns one
// unit from the bag into a bit of equipBits.
void HandleEquip(GameServer& server, Session& session, const protocol::Message& request) {
    const GameData& data = server.context().data;
    const Player& player = *session.player;
    const Hero* hero = OwnedHero(player, IntField(request, 0));
    if (!hero) return SendFloat(session, kHeroNotOwned);
    const std::int64_t slotIndex = IntField(request, 1);
    // The request counts slots from 0 and RankSlotGoods from 1, so a field of 2 asks for slot 3,
    // while its bit is still 1 << 2.
    const std::optional<int> goodsID =
        slotIndex < 0 || slotIndex >= kEquipSlots
            ? std::nullopt
            : game::RankSlotGoods(data.jinjie, hero->heroID, hero->rank,
                                  static_cast<int>(slotIndex) + 1);
    if (!goodsID || *goodsID <= 0) return SendFloat(session, kBadSlot);
    const int slot = static_cast<int>(slotIndex);
    // Without this test a second piece would be spent on a filled slot and its enchanting
    // experience reset.
    if (hero->equipBits & (1 << slot)) return SendFloat(session, kSlotWorn);
    if (HeldGoods(player, *goodsID) <= 0) return SendFloat(session, kNoEquipment);
    if (hero->level < game::WearLevelOf(data.goods, *goodsID))
        return SendFloat(session, kWearLevelLow);

    HeroChange change{player, hero->heroID, {*goodsID}, false, {HeroEquipMessage}, "equipped"};
    AddGoods(change.next, *goodsID, -1);
    Hero& worn = change.next.heroes[hero->heroID];
    // With slot 0 already worn, adding slot 2 gives 1 | 4 = 5.
    worn.equipBits |= 1 << slot;
    worn.equipExp[static_cast<std::size_t>(slot)] = 0;
    Commit(server, session, std::move(change));
}

// The price of a rank is the worn pieces themselves: they do not return to the bag, and no other
// goods or gold are taken.
void HandleRankUp(GameServer& server, Session& session, const protocol::Message& request) {
    const GameData& data = server.context().data;
    const Player& player = *session.player;
    const Hero* hero = OwnedHero(player, IntField(request, 0));
    if (!hero) return SendFloat(session, kHeroNotOwned);
    if (!game::AllSlotsWorn(WornFlags(*hero))) return SendFloat(session, kSlotsNotFull);
    // A rank counts as existing when its first slot has an entry, so the table itself sets the top
    // rank.
    if (!game::RankSlotGoods(data.jinjie, hero->heroID, hero->rank + 1, 1))
        return SendFloat(session, kRankAtTop);

    HeroChange change{player,     hero->heroID, {}, false, {HeroRankMessage, HeroEquipMessage},
                      "ranked up"};
    // The next rank brings six new, empty slots.
    Hero& ranked = change.next.heroes[hero->heroID];
    // Rank and bits must change together, because the rank decides which goods a bit stands for:
    // bits left set would count as pieces of the new rank.
    ranked.rank += 1;
    ranked.equipBits = 0;
    // The enchanting experience is lost with the pieces it belonged to.
    ranked.equipExp = {};
    Commit(server, session, std::move(change));
}

void HandleStarUp(GameServer& server, Session& session, const protocol::Message& request) {
    const GameData& data = server.context().data;
    const Player& player = *session.player;
    const Hero* hero = OwnedHero(player, IntField(request, 0));
    if (!hero) return SendFloat(session, kHeroNotOwned);
    // No value means that the hero has no further star to reach.
    const std::optional<int> souls = game::StarUpSouls(hero->star);
    if (!souls) return SendFloat(session, kStarAtTop);
    const auto info = data.heroes.find(hero->heroID);
    // A hero missing from the table gets 0, which the next test refuses before the bag is looked
    // at.
    const int soulsID = info != data.heroes.end() ? info->second.goodsID : 0;
    if (soulsID <= 0 || HeldGoods(player, soulsID) < *souls) return SendFloat(session, kNoSouls);
    const std::int64_t cost = game::StarUpGold(hero->star);
    if (player.actor.money < cost) return SendFloat(session, kNoMoney);

    HeroChange change{player, hero->heroID, {soulsID}, true, {HeroStarMessage}, "starred up"};
    // Souls and gold were both checked against the player this copy was made from, so neither
    // drops below zero.
    AddGoods(change.next, soulsID, -*souls);
    change.next.actor.money -= static_cast<int>(cost);
    change.next.heroes[hero->heroID].star += 1;
    Commit(server, session, std::move(change));
}

}  // namespace

void RegisterHeroDevelopRules(GameServer& server) {
    auto& dispatcher = server.dispatcher();
    // The registered function keeps handler by value, since this parameter is gone by the time a
    // message arrives; server is kept by reference and must outlive the dispatcher's use of it.
    const auto on = [&](std::int32_t id,
                        void (*handler)(GameServer&, Session&, const protocol::Message&)) {
        dispatcher.on(
            id, Access::LoggedIn,
            [&server, handler](Session& s, const protocol::Message& m) { handler(server, s, m); });
    };
    on(MSG_CS_STUDYSKILL, HandleStudySkill);
    on(MSG_CS_EQUIP, HandleEquip);
    on(MSG_CS_JINJIE, HandleRankUp);
    on(MSG_CS_JINHUA, HandleStarUp);
}

}  // namespace server
