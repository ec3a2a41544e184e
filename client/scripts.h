#pragma once
// The game's fixed data tables, read once per run from the nine data files by InitScripts.
// Record layouts and the 0-based list convention are described in game/tables/TableTypes.h.

#include "game/Enchant.h"
#include "game/tables/TableTypes.h"

extern tables::GoodsTable g_goodsInfo;
extern tables::EnchantGoodsInfo g_enchantGoodsInfo;
extern tables::SkillTable g_skillInfo;
extern tables::HeroTable g_heroInfo;
extern tables::MonsterTable g_monsterInfo;
extern tables::MapTable g_mapInfo;
extern tables::BossList g_bossInfo;  // file order; the boss of map n is g_bossInfo[n - 1]
extern tables::JinJieTable g_jinjieInfo;
extern tables::EnchantExpTable g_enchantExpInfo;
extern tables::VIPTable g_VIPInfo;
extern tables::RandNameInfo g_RandNameInfo;

// The goods' record in g_goodsInfo, null when the table lacks it.
const tables::GoodsInfo* FindGoodsInfo(int goodsID);

// Every table empty (g_enchantGoodsInfo with an empty goodsList, three empty name lists).
void InitScriptsUnit();

// Loads Goods, Skill, Hero, Monster, Map, JinJie, FuMo, Vip and RandName, in that order. A file
// that cannot be read (or is damaged) is logged as "Load...Info failed" and leaves its table
// empty; the others still load.
void InitScripts();

// The enchant level reached by exp experience on a goods of the given rank (g_enchantExpInfo).
game::EnchantRank GetEnchantRankByExp(int rank, int exp);
