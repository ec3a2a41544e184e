#pragma once
// The columns of the data files that only the server reads: monster hit points, attack and
// defence, each map's monsters, idle drops and drop chance, and the experience of experience
// goods. A file without these columns
// (or a monster or map missing from them) falls back to values derived from the level, so that
// every map of the client's tables can be fought on.

#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include "server/GameData.h"

namespace server {

struct MonsterStats {
    int hp = 0;
    int attack = 0;
    int defence = 0;
};

struct MapIdleInfo {
    std::vector<int> monsters;  // monster IDs fought on the map
    std::vector<int> drops;     // goods that a won battle may drop
    int dropPercent = 0;        // chance of one drop per won battle
};

// What beating a map's boss gives: gold and experience (columns 10, 11); `mainCount` draws of
// which each wins one of `mainGoods` with `mainPercent` chance (column 14: chance + count +
// goods); `sideCount` sure draws among `sideGoods` (column 15: count + goods).
struct BossPrizeInfo {
    int money = 0;
    int exp = 0;
    int mainPercent = 0;
    int mainCount = 0;
    std::vector<int> mainGoods;
    int sideCount = 0;
    std::vector<int> sideGoods;
};

struct BattleTables {
    std::map<int, MonsterStats> monsters;
    std::map<int, MapIdleInfo> maps;
    std::map<int, BossPrizeInfo> bossPrizes;
};

// Parses the server columns of the plain Monster and Map files (6-8; 7-9).
void ParseMonsterServerColumns(std::string_view text, std::map<int, MonsterStats>& monsters);
void ParseMapServerColumns(std::string_view text, std::map<int, MapIdleInfo>& maps);
// Parses the boss prize columns of the plain Map file (10, 11, 14, 15).
void ParseBossPrizeColumns(std::string_view text, std::map<int, BossPrizeInfo>& prizes);

// Parses the server column of the plain Goods file (11): the hero experience one unit of an
// experience goods gives, by goods ID (goods without a positive value are left out).
void ParseGoodsServerColumns(std::string_view text, std::map<int, int>& expPerGoods);
// Reads it from the first root that holds Goods.script; a missing or damaged file gives none.
std::map<int, int> LoadExpGoodsTable(const std::vector<std::filesystem::path>& roots);

// Reads both files from the first root that holds each; a missing or damaged file leaves its
// part empty (the fallbacks then apply).
BattleTables LoadBattleTables(const std::vector<std::filesystem::path>& roots);

// Stats of a monster: from the server columns, else derived from its level.
MonsterStats StatsOfMonster(int monsterID, const GameData& data, const BattleTables& tables);
// The monsters and drops of a map: from the server columns, else the map's non-boss monsters
// nearest its level and the side prizes of its boss with a 20 percent chance.
MapIdleInfo IdleInfoOfMap(int mapID, const GameData& data, const BattleTables& tables);
// The prize of a map's boss: from the columns, else twenty battles' gold and experience of the
// map, one draw at 30 percent among the boss's main prizes and two among its side prizes. Only
// goods of the goods table are kept.
BossPrizeInfo BossPrizeOfMap(int mapID, const GameData& data, const BattleTables& tables);

}  // namespace server
