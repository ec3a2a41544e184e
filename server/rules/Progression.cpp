/*
 * Turns the game tables and a hero's own progress into numbers: experience thresholds, attributes
 * with combat power, and the state of a new hero or account. ComputeHeroStats works in a fixed
 * order: it sets the three grown attributes, lets the equipment helpers add their bonuses, and
 * then derives the other seven, so a bonus to a grown attribute also raises what is derived from
 * it. Nothing is kept between calls; results go out by value.
 */
#include "server/rules/Progression.h"

#include <algorithm>
#include <cmath>

#include "game/Enchant.h"

namespace server {
namespace {

constexpr int kStartMoney = 5000;
constexpr int kStartDiamond = 100;
constexpr int kStartSoulGoods = 5;

// Attribute IDs, as the client numbers them.
enum Attribute {
    kHpMax = 1,
    kCloseA,
    kMagicA,
    kCloseD,
    kMagicD,
    kLiLiang,
    kZhiLi,
    kMinJie,
    kMiss,
    kBaoJi,
};

// IDs count from 1 and the array from 0, so ID 1 is prop[0]. The index is not checked here:
// callers must pass 1 to kAttributeCount.
int& Prop(HeroStats& stats, int id) {
    return stats.prop[static_cast<std::size_t>(id - 1)];
}

void AddBonuses(HeroStats& stats, const tables::GoodsInfo& goods, int enchantLevel) {
    for (const auto& bonus : *goods.propList) {
        // The ID comes from the goods table; one outside 1 to 10 is skipped, as Prop would index
        // outside the array.
        if (bonus.propID < 1 || bonus.propID > kAttributeCount) continue;
        // A base of 10 with 3 per enchant level adds 16 at level 2.
        Prop(stats, bonus.propID) += bonus.base + bonus.perEnchant * enchantLevel;
    }
}

// A hero ranks up only with all six pieces worn, so every earlier rank's equipment stays part
// of it (without enchanting: the pieces it wears now carry that), and a rank-up never makes it
// weaker.
void AddEarlierRanks(HeroStats& stats, const Hero& hero, const GameData& data) {
    // Walks the table in key order from the hero's rank 0 up to, but not including, its current
    // rank: rank 2 collects ranks 0 and 1, rank 0 collects nothing. This relies on JinJieKey
    // sorting one hero's ranks side by side.
    for (auto slots = data.jinjie.lower_bound(tables::JinJieKey(hero.heroID, 0));
         slots != data.jinjie.end() && slots->first < tables::JinJieKey(hero.heroID, hero.rank);
         ++slots) {
        for (int goodsID : slots->second) {
            auto goods = data.goods.find(goodsID);
            if (goods != data.goods.end() && goods->second.propList)
                AddBonuses(stats, goods->second, 0);
        }
    }
}

void AddEquipment(HeroStats& stats, const Hero& hero, const GameData& data) {
    AddEarlierRanks(stats, hero, data);
    auto slots = data.jinjie.find(tables::JinJieKey(hero.heroID, hero.rank));
    if (slots == data.jinjie.end()) return;
    for (int slot = 0; slot < kEquipSlots; ++slot) {
        // One bit per slot: equipBits 5 (binary 101) means slots 0 and 2 are worn.
        if ((hero.equipBits & (1 << slot)) == 0) continue;
        auto goods = data.goods.find(slots->second[static_cast<std::size_t>(slot)]);
        if (goods == data.goods.end() || !goods->second.propList) continue;
        int enchantLevel = 0;
        // Goods without a rank stay at enchant level 0 and give their base bonus.
        if (goods->second.rank) {
            enchantLevel = game::EnchantRankByExp(data.enchantExp, *goods->second.rank,
                                                  hero.equipExp[static_cast<std::size_t>(slot)])
                               .level;
        }
        AddBonuses(stats, goods->second, enchantLevel);
    }
}

}  // namespace

int ActorNextExp(int level) {
    // A level below 1 counts as 1, so the threshold is never 0; level 10 needs 10000.
    return 100 * std::max(level, 1) * std::max(level, 1);
}

int HeroNextExp(int level) {
    return 50 * std::max(level, 1) * std::max(level, 1);
}

HeroStats ComputeHeroStats(const Hero& hero, const GameData& data) {
    HeroStats stats;
    auto info = data.heroes.find(hero.heroID);
    if (info == data.heroes.end()) return stats;
    double starFactor = 1.0 + 0.1 * hero.star;
    auto grown = [&](double grow) {
        // Growth 2 at level 10 with 3 stars gives 10 + 2 * 10 * 1.3 = 36.
        return static_cast<int>(std::lround(10 + grow * hero.level * starFactor));
    };
    Prop(stats, kLiLiang) = grown(info->second.strGrow);
    Prop(stats, kZhiLi) = grown(info->second.intGrow);
    Prop(stats, kMinJie) = grown(info->second.agiGrow);
    AddEquipment(stats, hero, data);

    // Read after AddEquipment so that worn bonuses count. The += below keeps what equipment gave
    // directly to the derived attributes.
    int str = Prop(stats, kLiLiang);
    int intel = Prop(stats, kZhiLi);
    int agi = Prop(stats, kMinJie);
    Prop(stats, kHpMax) += 100 + str * 20 + hero.level * 10;
    Prop(stats, kCloseA) += str * 2 + agi;
    Prop(stats, kMagicA) += intel * 2;
    // Integer division drops the remainder: 7 / 2 adds 3.
    Prop(stats, kCloseD) += str + agi / 2;
    Prop(stats, kMagicD) += intel + agi / 2;
    Prop(stats, kMiss) += agi / 5;
    Prop(stats, kBaoJi) += agi / 4;

    stats.strength = Prop(stats, kHpMax) / 10 + Prop(stats, kCloseA) + Prop(stats, kMagicA) +
                     Prop(stats, kCloseD) + Prop(stats, kMagicD) +
                     2 * (Prop(stats, kMiss) + Prop(stats, kBaoJi));
    return stats;
}

Hero NewHero(int heroID, const tables::HeroInfo& info) {
    Hero hero;
    hero.heroID = heroID;
    hero.level = 1;
    hero.star = info.baseStar;
    hero.rank = 0;  // the first rank of the equipment table
    hero.skillLv = {1, 0, 0};
    return hero;
}

Player StartingPlayer(const GameData& data) {
    Player player;
    player.actor.level = 1;
    player.actor.exp = 0;
    player.actor.money = kStartMoney;
    player.actor.diamond = kStartDiamond;
    // With no hero table the account still gets its level and currencies, but no hero, portrait or
    // goods.
    if (data.heroes.empty()) return player;

    const auto& [heroID, info] = *data.heroes.begin();
    player.heroes[heroID] = NewHero(heroID, info);
    player.actor.headID = info.resID > 0 ? info.resID : 1;

    if (info.goodsID > 0) player.bag[info.goodsID] = kStartSoulGoods;
    auto equipment = data.jinjie.find(tables::JinJieKey(heroID, 0));
    if (equipment != data.jinjie.end() && equipment->second[0] > 0) {
        // Added rather than assigned, so the count set above survives if both are the same goods.
        player.bag[equipment->second[0]] += 1;
    }
    return player;
}

}  // namespace server
