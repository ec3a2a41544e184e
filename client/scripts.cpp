/*
 * Holds the game's data tables as globals and fills them from script files. Each loader supplies a
 * path, a failure message and a parser to one shared helper, which reads the text and runs the
 * parser on it. InitScripts runs the loaders but does not empty the tables itself; InitScriptsUnit
 * does that. The lookups at the end read the same globals, so they depend on loading having been
 * done.
 */
#include "client/scripts.h"

#include <optional>
#include <string>
#include <string_view>

#include "bridge/EncodeScript.h"
#include "engine/Log.h"
#include "game/tables/TableParsers.h"

tables::GoodsTable g_goodsInfo;
tables::EnchantGoodsInfo g_enchantGoodsInfo;
tables::SkillTable g_skillInfo;
tables::HeroTable g_heroInfo;
tables::MonsterTable g_monsterInfo;
tables::MapTable g_mapInfo;
tables::BossList g_bossInfo;
tables::JinJieTable g_jinjieInfo;
tables::EnchantExpTable g_enchantExpInfo;
tables::VIPTable g_VIPInfo;
tables::RandNameInfo g_RandNameInfo;

namespace {

// Reads one data file and hands its text to parse; logs failLine when it cannot be read.
template <typename Parse>
void LoadScript(std::string_view path, std::string_view failLine, Parse parse) {
    const std::optional<std::string> text = EncodeScript(path);
    if (!text) {
        engine::Log(failLine);
        return;
    }
    // The parser gets a view of a local string that is destroyed when this function returns, so it
    // must copy any text it keeps.
    parse(*text);
}

void LoadGoodsInfo() {
    LoadScript("scripts/Goods.script", "LoadGoodsInfo failed", [](std::string_view text) {
        // One file feeds two tables, so a failed read leaves both without new data.
        tables::ParseGoodsScript(text, g_goodsInfo, g_enchantGoodsInfo);
    });
}

void LoadSkillInfo() {
    LoadScript("scripts/Skill.script", "LoadSkillInfo failed",
               [](std::string_view text) { tables::ParseSkillScript(text, g_skillInfo); });
}

void LoadHeroInfo() {
    LoadScript("scripts/Hero.script", "LoadHeroInfo failed",
               [](std::string_view text) { tables::ParseHeroScript(text, g_heroInfo); });
}

void LoadMonsterInfo() {
    LoadScript("scripts/Monster.script", "LoadMonsterInfo failed",
               [](std::string_view text) { tables::ParseMonsterScript(text, g_monsterInfo); });
}

void LoadMapInfo() {
    LoadScript("scripts/Map.script", "LoadMapInfo failed",
               [](std::string_view text) { tables::ParseMapScript(text, g_mapInfo, g_bossInfo); });
}

void LoadJinJieInfo() {
    LoadScript("scripts/JinJie.script", "LoadJinJieInfo failed",
               [](std::string_view text) { tables::ParseJinJieScript(text, g_jinjieInfo); });
}

void LoadEnchantInfo() {
    LoadScript("scripts/FuMo.script", "LoadEnchantInfo failed",
               [](std::string_view text) { tables::ParseFuMoScript(text, g_enchantExpInfo); });
}

void LoadVIPInfo() {
    LoadScript("scripts/Vip.script", "LoadVIPInfo failed",
               [](std::string_view text) { tables::ParseVipScript(text, g_VIPInfo); });
}

void LoadRandNameInfo() {
    LoadScript("scripts/RandName.script", "LoadRandNameInfo failed",
               [](std::string_view text) { tables::ParseRandNameScript(text, g_RandNameInfo); });
}

}  // namespace

// The pointer refers to the entry inside g_goodsInfo, so it must not be used after InitScriptsUnit
// has cleared the table.
const tables::GoodsInfo* FindGoodsInfo(int goodsID) {
    const auto found = g_goodsInfo.find(goodsID);
    return found != g_goodsInfo.end() ? &found->second : nullptr;
}

void InitScriptsUnit() {
    g_goodsInfo.clear();
    // Assigning a fresh value resets the whole structure at once, where the plain tables are
    // cleared.
    g_enchantGoodsInfo = tables::EnchantGoodsInfo{};
    g_skillInfo.clear();
    g_heroInfo.clear();
    g_monsterInfo.clear();
    g_mapInfo.clear();
    g_bossInfo.clear();
    g_jinjieInfo.clear();
    g_enchantExpInfo.clear();
    g_VIPInfo.clear();
    g_RandNameInfo = tables::RandNameInfo{};
}

void InitScripts() {
    LoadGoodsInfo();
    LoadSkillInfo();
    LoadHeroInfo();
    LoadMonsterInfo();
    LoadMapInfo();
    LoadJinJieInfo();
    LoadEnchantInfo();
    LoadVIPInfo();
    LoadRandNameInfo();
}

// Passes the loaded table to game::EnchantRankByExp, so InitScripts must have run first; before
// that the rank is worked out from an empty table.
game::EnchantRank GetEnchantRankByExp(int rank, int exp) {
    return game::EnchantRankByExp(g_enchantExpInfo, rank, exp);
}
