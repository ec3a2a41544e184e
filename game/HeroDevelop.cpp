/*
 * Works out what the next step in a hero's growth costs or requires, from constants, the star
 * table in HeroCall and the loaded tables passed in. The functions keep no state and change
 * nothing, so the caller checks and charges separately. Skill positions and slots count from 1 and
 * are range-checked before being turned into array indexes.
 */
#include "game/HeroDevelop.h"

#include "game/HeroCall.h"

namespace game {
namespace {

bool ValidPosition(int position) {
    return position >= 1 && position <= kHeroSkillCount;
}

std::size_t Index(int position) {
    return static_cast<std::size_t>(position - 1);
}

}  // namespace

std::int64_t SkillLearnCost(int position, int lv) {
    if (!ValidPosition(position)) return 0;
    // Widening before the multiplication keeps the whole product in 64 bits; position 2 from level
    // 3 costs 4 * 4 * 25000 = 400000.
    const std::int64_t next = static_cast<std::int64_t>(lv) + 1;
    return next * next * kSkillMoneyRequire[Index(position)];
}

int SkillRequiredLevel(int position, int lv) {
    if (!ValidPosition(position) || lv >= kSkillMaxLevel[Index(position)]) {
        return kSkillLevelUnreachable;
    }
    // The last skill asks for the level of the step it leads to, the others for the one it
    // leaves.
    const int steps = position == kHeroSkillCount ? lv + 1 : lv;
    // From level 4, position 1 needs 10 * 4 = 40 and position 3 needs 100 * 5 = 500.
    return kSkillLvRequire[Index(position)] * steps;
}

std::optional<int> SkillPositionOf(const tables::HeroInfo& hero, int skillID) {
    // Rejecting 0 matters because an empty skill column is stored as 0 and would otherwise match.
    if (skillID <= 0) return std::nullopt;
    for (int position = 1; position <= kHeroSkillCount; ++position) {
        if (hero.skill[Index(position)] == skillID) return position;
    }
    return std::nullopt;
}

std::optional<int> StarUpSouls(int star) {
    // The cost lies in the row of the star being reached: 8 stars reads row 9 and gives 500, 9
    // stars finds no row.
    const auto row = StarUpRequireOf(star + 1);
    if (!row) return std::nullopt;
    return row->forThisStar;
}

std::int64_t StarUpGold(int star) {
    const std::int64_t s = star;
    return 20000 * s * s * s * s;
}

std::optional<int> RankSlotGoods(const tables::JinJieTable& jinjie, int heroID, int rank,
                                 int slot) {
    if (slot < 1 || slot > kEquipSlotCount) return std::nullopt;
    const auto entry = jinjie.find(tables::JinJieKey(heroID, rank));
    if (entry == jinjie.end()) return std::nullopt;
    return entry->second[static_cast<std::size_t>(slot - 1)];
}

int WearLevelOf(const tables::GoodsTable& goods, int goodsID) {
    const auto info = goods.find(goodsID);
    return info != goods.end() ? info->second.needLv.value_or(0) : 0;
}

bool AllSlotsWorn(const std::array<int, kEquipSlotCount>& worn) {
    for (int flag : worn)
        if (flag == 0) return false;
    return true;
}

}  // namespace game
