// Experience goods fed to a hero, and enchanting a worn piece of equipment with materials.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "game/Enchant.h"
#include "protocol/MessageIds.h"
#include "server/BattleSimTables.h"
#include "server/IdleBattle.h"
#include "server/rules/Progression.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

// Both ends count: a goods ID from 898 to 907 can be used, and then only when the loaded table
// also gives its experience per unit.
constexpr int kFirstExpGoodsID = 898;
constexpr int kLastExpGoodsID = 907;
constexpr int kMaxHeroLevel = kMaxActorLevel;
// The request holds this many goods IDs after the hero and slot fields, then as many counts, so
// changing the number moves the fields where ReadMaterials looks for the counts.
constexpr std::size_t kFumoMaterials = 42;

const std::string kNoSuchHero = "没有这个英雄";
const std::string kNotExpGoods = "这不是经验物品";
const std::string kBadCount = "使用数量不正确";
const std::string kNotEnoughGoods = "物品数量不足";
const std::string kHeroLevelMax = "英雄已达最高等级";
// Also the answer for a slot number out of range and for a piece whose rank cannot be found.
const std::string kNotWorn = "这个位置没有穿戴装备";
const std::string kCannotEnchant = "这件装备无法附魔";
const std::string kEnchantFull = "装备已达最高附魔等级";
const std::string kBadMaterials = "附魔材料不正确";
const std::string kNotEnoughMaterials = "附魔材料不足";
const std::string kNotEnoughMoney = "金币不足";

// The field is clamped before it is narrowed, because a wide value could otherwise wrap onto a
// real hero: 4294967301 would become 5, but clamped it becomes 2147483647. An entry at level 0
// counts as not owned. The result points into the given player and is valid only while that hero
// entry is.
const Hero* OwnedHero(const Player& player, std::int64_t heroID) {
    const auto hero = player.heroes.find(
        static_cast<int>(std::clamp<std::int64_t>(heroID, INT32_MIN, INT32_MAX)));
    return hero != player.heroes.end() && hero->second.level > 0 ? &hero->second : nullptr;
}

// Adds experience with its level-ups; at the top level experience stops growing.
void GainHeroExp(Hero& hero, std::int64_t exp) {
    std::int64_t total = std::int64_t{hero.exp} + exp;
    // One gain can pass several levels. If levels 3 and 4 took 100 and 150, a level 3 hero with 80
    // who gains 200 would go from 280 to 180 at level 4 and then to 30 at level 5.
    while (hero.level < kMaxHeroLevel && total >= HeroNextExp(hero.level)) {
        total -= HeroNextExp(hero.level);
        ++hero.level;
    }
    if (hero.level >= kMaxHeroLevel) total = 0;
    hero.exp = static_cast<int>(total);
}

// --- experience goods ---

void HandleExpGoods(GameServer& server, Session& session, const protocol::Message& request,
                    const std::map<int, int>& expPerGoods) {
    // This refers to the session's own state, which stays as it is until the store succeeds; the
    // changes are made on a copy, so a refusal or a failed store spends nothing.
    const Player& player = *session.player;
    const Hero* owned = OwnedHero(player, IntField(request, 0));
    if (!owned) return SendFloat(session, kNoSuchHero);
    const std::int64_t goodsField = IntField(request, 1);
    const auto perUnit = expPerGoods.find(static_cast<int>(goodsField));
    // The lookup above used a narrowed ID, so the range is tested on the full 64-bit field: a
    // value that only wraps onto a listed ID is refused.
    if (goodsField < kFirstExpGoodsID || goodsField > kLastExpGoodsID ||
        perUnit == expPerGoods.end())
        return SendFloat(session, kNotExpGoods);
    const int goodsID = perUnit->first;
    const std::int64_t count = IntField(request, 2);
    if (count <= 0) return SendFloat(session, kBadCount);
    // This bound is also what lets the count be narrowed to an int when the goods are taken.
    if (count > HeldGoods(player, goodsID)) return SendFloat(session, kNotEnoughGoods);
    // Refused before anything is spent, since GainHeroExp would drop the whole gain. A hero that
    // reaches the top level partway still uses up every unit asked for.
    if (owned->level >= kMaxHeroLevel) return SendFloat(session, kHeroLevelMax);

    Player next = player;
    Hero& hero = next.heroes[owned->heroID];
    const int levelBefore = hero.level;
    GainHeroExp(hero, count * perUnit->second);
    const int goodsLeft = AddGoods(next, goodsID, -static_cast<int>(count));
    const std::int64_t actorID = next.actor.actorID;
    // The first function writes the goods and the hero in one job, the second acts on the outcome.
    // Both capture hero by value, although it is a reference into next here, so they do not depend
    // on this call's locals.
    server.store(
        session,
        [actorID, hero, goodsID, goodsLeft](PlayerStore& store) {
            store.setGoodsCount(actorID, goodsID, goodsLeft);
            store.saveHero(actorID, hero);
        },
        [next, hero, goodsID, goodsLeft, levelBefore, &data = server.context().data](
            Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            s.player = next;
            s.send(ActorGoodsMessage(goodsID, goodsLeft));
            // The experience message goes out after every success, but the level and the
            // attributes are sent only when a level was gained.
            if (hero.level != levelBefore) {
                s.send(HeroLevelMessage(hero));
                s.send(HeroPropMessage(hero, data));
            }
            s.send(HeroExpMessage(hero));
        });
}

// --- enchanting ---

struct Material {
    int goodsID = 0;
    // Once ReadMaterials has filled it, at least 1 and no more than the player holds.
    int count = 0;
};

// The materials of the request, or nothing when one is malformed, no material, repeated or
// held fewer times than asked. Empty places are 0 and 0.
std::optional<std::vector<Material>> ReadMaterials(const protocol::Message& request,
                                                   const Player& player, const GameData& data,
                                                   std::string& refusal) {
    std::vector<Material> materials;
    std::set<int> seen;
    for (std::size_t k = 0; k < kFumoMaterials; ++k) {
        // A place's ID and count lie 42 fields apart: place 0 uses fields 2 and 44, place 41 uses
        // fields 43 and 85.
        const std::int64_t goodsID = IntField(request, 2 + k);
        const std::int64_t count = IntField(request, 2 + kFumoMaterials + k);
        if (goodsID == 0 && count == 0) continue;
        const auto value = data.enchantGoods.enchantValue.find(static_cast<int>(goodsID));
        // A place with just one of its fields at 0 fails here too. The end test must precede
        // value->second, and the insert comes last so that only an otherwise valid ID is recorded.
        // Repeats are refused because each place is compared with the held count on its own: with
        // 5 held, 3 and 3 would both pass.
        if (goodsID <= 0 || goodsID > INT32_MAX || count <= 0 ||
            value == data.enchantGoods.enchantValue.end() || value->second <= 0 ||
            !seen.insert(value->first).second) {
            refusal = kBadMaterials;
            return std::nullopt;
        }
        if (count > HeldGoods(player, value->first)) {
            refusal = kNotEnoughMaterials;
            return std::nullopt;
        }
        materials.push_back({value->first, static_cast<int>(count)});
    }
    // A request with all places empty is refused, so a returned list has at least one material.
    if (materials.empty()) {
        refusal = kBadMaterials;
        return std::nullopt;
    }
    return materials;
}

// The goods rank of the piece worn in the slot, or 0 when the slot holds none.
int WornRank(const Hero& hero, int slot, const GameData& data) {
    // The hero keeps only a bit per slot (slot 2 is mask 4); which piece it stands for follows
    // from the hero's ID and current rank. The slot is used as an index unchecked, so the caller
    // must keep it from 0 to kEquipSlots - 1.
    if ((hero.equipBits & (1 << slot)) == 0) return 0;
    const auto pieces = data.jinjie.find(tables::JinJieKey(hero.heroID, hero.rank));
    if (pieces == data.jinjie.end()) return 0;
    const auto goods = data.goods.find(pieces->second[static_cast<std::size_t>(slot)]);
    return goods != data.goods.end() && goods->second.rank ? *goods->second.rank : 0;
}

void HandleFumo(GameServer& server, Session& session, const protocol::Message& request) {
    const GameData& data = server.context().data;
    const Player& player = *session.player;
    const Hero* owned = OwnedHero(player, IntField(request, 0));
    if (!owned) return SendFloat(session, kNoSuchHero);
    const std::int64_t slotField = IntField(request, 1);
    if (slotField < 0 || slotField >= kEquipSlots) return SendFloat(session, kNotWorn);
    const int slot = static_cast<int>(slotField);
    const int rank = WornRank(*owned, slot, data);
    if (rank == 0) return SendFloat(session, kNotWorn);
    const std::optional<int> limit = game::EnchantExpLimit(data.enchantExp, rank);
    if (!limit) return SendFloat(session, kCannotEnchant);
    const int expBefore = owned->equipExp[static_cast<std::size_t>(slot)];
    // A piece is full by its level or by its raw experience. Past this test at least 1 more point
    // fits, so an accepted request has some effect.
    if (game::EnchantRankByExp(data.enchantExp, rank, expBefore).level >=
            game::EnchantHighestLevel(rank) ||
        expBefore >= *limit)
        return SendFloat(session, kEnchantFull);
    std::string refusal;
    const auto materials = ReadMaterials(request, player, data, refusal);
    if (!materials) return SendFloat(session, refusal);
    // Three units worth 10 and two worth 25 would gain 30 + 50 = 80. The at() lookup finds its
    // entry because ReadMaterials let only listed goods through.
    std::int64_t gain = 0;
    for (const Material& m : *materials)
        gain += std::int64_t{m.count} * data.enchantGoods.enchantValue.at(m.goodsID);
    // Priced on the full gain, including what the limit cuts off below: with 900 before, a limit
    // of 1000 and a gain of 300, the price is for 300 while 100 is added.
    const std::int64_t cost = game::EnchantCost(rank, gain);
    if (cost > player.actor.money) return SendFloat(session, kNotEnoughMoney);

    Player next = player;
    std::vector<std::pair<int, int>> goodsLeft;
    for (const Material& m : *materials)
        goodsLeft.emplace_back(m.goodsID, AddGoods(next, m.goodsID, -m.count));
    // The cost fits an int because it was just found to be no more than the gold held.
    next.actor.money -= static_cast<int>(cost);
    Hero& hero = next.heroes[owned->heroID];
    // Experience past the highest level is not kept.
    hero.equipExp[static_cast<std::size_t>(slot)] =
        static_cast<int>(std::min<std::int64_t>(expBefore + gain, *limit));
    // Material counts, gold and hero go into one job. The completion holds the game data by
    // reference, so that data must outlive the job.
    server.store(
        session,
        [actor = next.actor, hero, goodsLeft](PlayerStore& store) {
            for (const auto& [goodsID, count] : goodsLeft)
                store.setGoodsCount(actor.actorID, goodsID, count);
            store.saveActor(actor);
            store.saveHero(actor.actorID, hero);
        },
        [next, hero, goodsLeft, &data](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            s.player = next;
            for (const auto& [goodsID, count] : goodsLeft)
                s.send(ActorGoodsMessage(goodsID, count));
            s.send(ActorMoneyMessage(next.actor.money));
            s.send(HeroPropMessage(hero, data));
            s.send(HeroEquipMessage(hero));
        });
}

}  // namespace

void RegisterEnchantRules(GameServer& server) {
    // Loaded once at registration; the shared pointer keeps the table alive for as long as the
    // handler that captures it.
    auto expPerGoods = std::make_shared<const std::map<int, int>>(
        LoadExpGoodsTable(server.context().config.effectiveAssetRoots()));
    server.dispatcher().on(MSG_CS_EXPGOODS, Access::LoggedIn,
                           [&server, expPerGoods](Session& s, const protocol::Message& m) {
                               HandleExpGoods(server, s, m, *expPerGoods);
                           });
    server.dispatcher().on(
        MSG_CS_FUMO, Access::LoggedIn,
        [&server](Session& s, const protocol::Message& m) { HandleFumo(server, s, m); });
}

}  // namespace server
