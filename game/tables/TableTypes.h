#pragma once
// Records of the game's fixed data tables, as read from the nine data files.
//
// Lists that the data files count from 1 are stored 0-based: item i lives at index i - 1
// (skill 1 of a hero is skill[0], slot 1 of a rank is the first of its six goods).
// A value the file may leave empty is a std::optional; an absent record is a missing map entry.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tables {

// One couple of a recipe or a reward: goods ID and count.
struct GoodsCount {
    int goodsID = 0;
    int count = 0;
    bool operator==(const GoodsCount&) const = default;
};

// One attribute bonus of a goods: attribute ID (enPROP_*), base value, bonus per enchant level.
struct PropBonus {
    int propID = 0;
    int base = 0;
    int perEnchant = 0;
    bool operator==(const PropBonus&) const = default;
};

struct GoodsInfo {
    std::string name;
    std::string desc;
    int resID1 = 0;  // frame image number
    int resID2 = 0;  // icon image number; 0 = no icon
    // Side of the icon in units inside an 80-unit cell; absent when the file gives no icon.
    std::optional<double> resScale;
    std::optional<int> needLv;  // hero level needed to wear it; absent for non-equipment
    std::optional<int> rank;    // floor(needLv / 100) + 1, absent with needLv
    std::optional<std::vector<GoodsCount>> combineList;  // recipe, at most 5 couples
    std::optional<int> combinePrize;                     // gold cost of combining
    std::optional<std::vector<PropBonus>> propList;      // at most 10 bonuses
    std::string sourceDesc;
};

// The enchant materials, in the order the enchanting screen offers them, and the enchant
// experience one unit of each gives.
struct EnchantGoodsInfo {
    std::vector<int> goodsList;
    std::map<int, int> enchantValue;  // goods ID -> experience per unit
};

struct SkillInfo {
    std::string name;
    int resID = 1;  // icon "skillIcon/<resID>.png"; 1 when the file leaves it empty
    std::optional<int> skillType;
    std::optional<int> damType;  // a skill with a damage type may serve as a clan emblem
    int param1 = 0;              // base value
    int param2 = 0;              // increase per skill level
    std::string desc;            // format text with one %d
};

struct HeroInfo {
    std::string name;
    std::string desc;
    int resID = 0;     // portrait "head/<resID>.png"
    int heroType = 0;  // 1 strength, 2 intelligence, anything else agility
    int baseStar = 0;  // stars the hero is called with
    double strGrow = 0;
    double intGrow = 0;
    double agiGrow = 0;
    std::array<int, 3> skill{};  // skill IDs; skill k at index k - 1
    int goodsID = 0;             // soul goods
    int effectID = 0;            // battle effect number
};

struct MonsterInfo {
    std::string name;
    int resID = 0;
    int level = 0;
    int isBoss = 0;
};

struct MapInfo {
    std::string name;
    int resID = 0;  // "mapicon/<resID>.png"
    int level = 0;
    int exp = 0;    // experience per won battle
    int money = 0;  // gold per won battle
};

struct BossInfo {
    int id = 0;  // monster ID of the map's boss
    std::vector<int> mainPrize;
    std::vector<int> subPrize;
    int mapID = 0;
    int level = 0;
};

struct VIPInfo {
    int needPayValue = 0;
    int buyFastBattleNum = 0;
    int buyFightBossNum = 0;
    int buyMoneyNum = 0;
    int resetBattleFieldNum = 0;
    int getEndBattleItemNum = 0;
    int extraMoneyPercent = 0;
    int isDoubleIdleItem = 0;
    int isDoubleBossItem = 0;
    int buyMoneyCrtiPercent = 0;
    int isDoubleBattleField = 0;
    int isDoubleSignIn = 0;
    int isDoubleTask = 0;
    int isDoubleAchi = 0;
    int treasureDiamondNum = 0;
};

// Three word lists; list k at index k - 1. A random name is one word of each, in list order.
using RandNameInfo = std::array<std::vector<std::string>, 3>;

using GoodsTable = std::map<int, GoodsInfo>;
using SkillTable = std::map<int, SkillInfo>;
using HeroTable = std::map<int, HeroInfo>;
using MonsterTable = std::map<int, MonsterInfo>;
using MapTable = std::map<int, MapInfo>;
using BossList = std::vector<BossInfo>;                   // file order, one per map line
using JinJieTable = std::map<int, std::array<int, 6>>;    // hero ID * 1000 + rank -> slot goods
using EnchantExpTable = std::map<int, std::vector<int>>;  // goods rank -> thresholds
using VIPTable = std::map<int, VIPInfo>;                  // VIP level 0..11

// Key of g_jinjieInfo for a hero and a rank.
constexpr int JinJieKey(int heroID, int rank) {
    return heroID * 1000 + rank;
}

}  // namespace tables
