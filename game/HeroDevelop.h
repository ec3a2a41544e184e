#pragma once
// What developing a hero costs and needs: learning skills, wearing a rank's equipment, ranking
// up and starring up. The hero details popup quotes these numbers and the server charges them.

#include <array>
#include <cstdint>
#include <optional>

#include "game/tables/TableTypes.h"

namespace game {

inline constexpr int kHeroSkillCount = 3;
inline constexpr int kEquipSlotCount = 6;

// Base gold cost of skill positions 1, 2, 3; raising a skill from level L costs (L + 1)^2 times
// the base.
inline constexpr std::array<int, kHeroSkillCount> kSkillMoneyRequire{500, 25000, 300000};
// Hero level factor of skill positions 1, 2, 3 (positions 1 and 2 at level L need factor * L,
// position 3 needs factor * (L + 1)).
inline constexpr std::array<int, kHeroSkillCount> kSkillLvRequire{10, 50, 100};
// Highest level of skill positions 1, 2, 3.
inline constexpr std::array<int, kHeroSkillCount> kSkillMaxLevel{100, 20, 10};
// The hero level a skill at its highest level "needs": no hero reaches it.
inline constexpr int kSkillLevelUnreachable = 99999;

// Gold to raise the skill at position (1..3) from level lv; 0 for a position outside 1..3.
std::int64_t SkillLearnCost(int position, int lv);
// Hero level needed to raise the skill at position (1..3) from level lv; kSkillLevelUnreachable
// once lv has reached the position's highest level (or for a position outside 1..3).
int SkillRequiredLevel(int position, int lv);
// The position (1..3) of skillID in the hero's skill list; absent when the hero has no such
// skill.
std::optional<int> SkillPositionOf(const tables::HeroInfo& hero, int skillID);

// Soul goods a hero at `star` stars needs for the next star; absent at the highest star (and
// for a star count without a next row).
std::optional<int> StarUpSouls(int star);
// Gold a star-up costs a hero at `star` stars: 20000 * star^4.
std::int64_t StarUpGold(int star);

// The goods of slot (1..6) for the hero at its rank; absent when the rank has no equipment
// entry or the slot is outside 1..6.
std::optional<int> RankSlotGoods(const tables::JinJieTable& jinjie, int heroID, int rank, int slot);
// The hero level needed to wear the goods (0 when it names none or the goods is unknown).
int WearLevelOf(const tables::GoodsTable& goods, int goodsID);
// Whether all six slots are worn, given the flags per slot (non-zero: worn).
bool AllSlotsWorn(const std::array<int, kEquipSlotCount>& worn);

}  // namespace game
