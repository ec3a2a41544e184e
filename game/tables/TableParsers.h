#pragma once
// Parsers of the nine data files (plain text, already decoded) into the table records.
//
// Common layout: lines end in CR LF; the first two lines are headers (RandName: one); lines of
// 0 or 1 byte are skipped; fields are separated by ',' and values inside a field by '+';
// columns count from 1; an empty numeric field is absent. A later line with the same key
// replaces the earlier record. A line whose key is empty or not a number is skipped.
// Each parser adds to the tables it is given (the callers start from empty tables).

#include <string_view>

#include "game/tables/TableTypes.h"

namespace tables {

// The enchant materials that the enchanting screen always offers first, in this order.
inline constexpr int kFirstEnchantGoodsID = 908;
inline constexpr int kLastEnchantGoodsID = 917;

// Goods.script. Lists 908..917 first in enchant.goodsList, then every other goods with an
// enchant value (column 6 above 0) in file order.
void ParseGoodsScript(std::string_view text, GoodsTable& goods, EnchantGoodsInfo& enchant);
void ParseSkillScript(std::string_view text, SkillTable& skills);
void ParseHeroScript(std::string_view text, HeroTable& heroes);
void ParseMonsterScript(std::string_view text, MonsterTable& monsters);
// Map.script: one map and its boss per line. A repeated map ID replaces its map and its boss.
void ParseMapScript(std::string_view text, MapTable& maps, BossList& bosses);
// JinJie.script: column 1 hero ID, column 2 rank, columns 3..8 the goods of slots 1..6.
void ParseJinJieScript(std::string_view text, JinJieTable& jinjie);
void ParseFuMoScript(std::string_view text, EnchantExpTable& enchantExp);
void ParseVipScript(std::string_view text, VIPTable& vip);
void ParseRandNameScript(std::string_view text, RandNameInfo& names);

}  // namespace tables
