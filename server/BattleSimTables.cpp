/*
 * Reads the server's own columns from the monster, map and goods scripts and works out monster
 * strength, idle map contents and boss prizes. The loaders decode the first copy found among the
 * roots; the parsers walk its rows through ForEachRow and enter usable ones by ID into the map
 * they are given. StatsOfMonster, IdleInfoOfMap and BossPrizeOfMap prefer such a row and otherwise
 * derive values from GameData. Unusable rows are skipped without an error, so a monster or map
 * left without an entry gets the fallback.
 */
#include "server/BattleSimTables.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "game/ScriptCodec.h"

namespace server {
namespace {

constexpr int kFallbackDropPercent = 20;
constexpr int kFallbackBossBattles = 20;  // a boss pays this many won battles of its map
constexpr int kFallbackMainPercent = 30;
constexpr int kFallbackSideCount = 2;
constexpr std::size_t kMonstersPerMap = 3;

// Negative amounts count as 0, and the 64-bit product is capped at the int maximum: 150 becomes
// 3000, 200000000 becomes 2147483647.
int TimesBattles(int perBattle) {
    return static_cast<int>(
        std::min<std::int64_t>(std::numeric_limits<int>::max(),
                               std::int64_t{std::max(0, perBattle)} * kFallbackBossBattles));
}

// Empty parts are kept, so column numbers hold: "a,,b" gives three parts and an empty text gives
// one. The views point into text, which must outlive them, and the separator must not be empty or
// the loop would never end.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// The whole field has to be a number: an empty field, 12x, a leading space or plus sign, or a
// value outside int gives nothing.
std::optional<int> Number(std::string_view field) {
    int value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

std::vector<int> Numbers(std::string_view field) {
    std::vector<int> values;
    if (field.empty()) return values;
    // Unreadable parts are dropped and later ones move up: 3+x+5 gives 3 and 5.
    for (auto part : Split(field, "+")) {
        if (auto value = Number(part)) values.push_back(*value);
    }
    return values;
}

// Calls row(columns) for every data line (two header lines, short lines skipped).
template <typename Row>
void ForEachRow(std::string_view text, Row row) {
    // Lines end in CR LF; with bare line feeds the text would be one line and yield no rows.
    auto lines = Split(text, "\r\n");
    for (std::size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].size() <= 1) continue;
        auto columns = Split(lines[i], ",");
        auto key = Number(columns[0]);
        if (!key) continue;
        row(*key, columns);
    }
}

std::string_view Column(const std::vector<std::string_view>& columns, std::size_t number) {
    return number <= columns.size() ? columns[number - 1] : std::string_view();
}

std::optional<std::string> ReadPlain(const std::vector<std::filesystem::path>& roots,
                                     const std::string& name) {
    for (const auto& root : roots) {
        std::ifstream in(root / name, std::ios::binary);
        if (!in) continue;
        std::ostringstream content;
        content << in.rdbuf();
        return scriptcodec::Decode(content.str());
    }
    return std::nullopt;
}

}  // namespace

void ParseMonsterServerColumns(std::string_view text, std::map<int, MonsterStats>& monsters) {
    ForEachRow(text, [&](int id, const std::vector<std::string_view>& columns) {
        auto hp = Number(Column(columns, 6));
        auto attack = Number(Column(columns, 7));
        auto defence = Number(Column(columns, 8));
        // A row lacking one of the three numbers, or without positive hit points, leaves the map
        // as it was; a monster with no entry gets the formula in StatsOfMonster.
        if (hp && attack && defence && *hp > 0) monsters[id] = {*hp, *attack, *defence};
    });
}

void ParseMapServerColumns(std::string_view text, std::map<int, MapIdleInfo>& maps) {
    ForEachRow(text, [&](int id, const std::vector<std::string_view>& columns) {
        MapIdleInfo info;
        info.monsters = Numbers(Column(columns, 7));
        info.drops = Numbers(Column(columns, 8));
        info.dropPercent = std::clamp(Number(Column(columns, 9)).value_or(0), 0, 100);
        // A row without monsters is dropped together with its drops, and IdleInfoOfMap then treats
        // the map as having no row.
        if (!info.monsters.empty()) maps[id] = std::move(info);
    });
}

void ParseBossPrizeColumns(std::string_view text, std::map<int, BossPrizeInfo>& prizes) {
    ForEachRow(text, [&](int id, const std::vector<std::string_view>& columns) {
        auto money = Number(Column(columns, 10));
        auto exp = Number(Column(columns, 11));
        auto main = Numbers(Column(columns, 14));
        auto side = Numbers(Column(columns, 15));
        // Column 14 holds percent, count and goods, column 15 count and goods: 30+1+501+502 gives
        // mainPercent 30, mainCount 1 and the goods 501 and 502. The size checks keep begin() + 2
        // and begin() + 1 within the lists.
        if (!money || !exp || main.size() < 2 || side.empty()) return;
        BossPrizeInfo info;
        info.money = std::max(0, *money);
        info.exp = std::max(0, *exp);
        info.mainPercent = std::clamp(main[0], 0, 100);
        info.mainCount = std::max(0, main[1]);
        info.mainGoods.assign(main.begin() + 2, main.end());
        info.sideCount = std::max(0, side[0]);
        info.sideGoods.assign(side.begin() + 1, side.end());
        prizes[id] = std::move(info);
    });
}

void ParseGoodsServerColumns(std::string_view text, std::map<int, int>& expPerGoods) {
    ForEachRow(text, [&](int id, const std::vector<std::string_view>& columns) {
        const auto exp = Number(Column(columns, 11));
        if (exp && *exp > 0) {
            expPerGoods[id] = *exp;
        } else {
            // Unlike in the other parsers, a row without a positive number removes an entry that
            // the map already had.
            expPerGoods.erase(id);
        }
    });
}

std::map<int, int> LoadExpGoodsTable(const std::vector<std::filesystem::path>& roots) {
    std::map<int, int> expPerGoods;
    if (auto text = ReadPlain(roots, "scripts/Goods.script")) {
        ParseGoodsServerColumns(*text, expPerGoods);
    }
    return expPerGoods;
}

BattleTables LoadBattleTables(const std::vector<std::filesystem::path>& roots) {
    BattleTables tables;
    if (auto text = ReadPlain(roots, "scripts/Monster.script")) {
        ParseMonsterServerColumns(*text, tables.monsters);
    }
    if (auto text = ReadPlain(roots, "scripts/Map.script")) {
        ParseMapServerColumns(*text, tables.maps);
        ParseBossPrizeColumns(*text, tables.bossPrizes);
    }
    return tables;
}

MonsterStats StatsOfMonster(int monsterID, const GameData& data, const BattleTables& tables) {
    if (auto it = tables.monsters.find(monsterID); it != tables.monsters.end()) return it->second;
    int level = 1;
    bool boss = false;
    if (auto it = data.monsters.find(monsterID); it != data.monsters.end()) {
        level = std::max(1, it->second.level);
        boss = it->second.isBoss > 0;
    }
    // Level 10 gives 1200 hit points (4800 for a boss), attack 110 and defence 50; an unknown
    // monster counts as level 1.
    return {(300 + 90 * level) * (boss ? 4 : 1), 20 + 9 * level, 10 + 4 * level};
}

MapIdleInfo IdleInfoOfMap(int mapID, const GameData& data, const BattleTables& tables) {
    MapIdleInfo info;
    if (auto it = tables.maps.find(mapID); it != tables.maps.end()) info = it->second;
    auto map = data.maps.find(mapID);
    // Only monsters the client can name take part.
    std::erase_if(info.monsters, [&](int id) { return data.monsters.count(id) == 0; });
    // Tested after the filter, so it also covers a map whose listed monsters are all unknown. The
    // list can still end empty, for instance when the map is not in data.
    if (info.monsters.empty() && map != data.maps.end()) {
        std::vector<std::pair<int, int>> byDistance;  // (level distance, monster ID)
        for (const auto& [id, monster] : data.monsters) {
            if (monster.isBoss > 0) continue;
            byDistance.emplace_back(std::abs(monster.level - map->second.level), id);
        }
        // Pairs sort by distance, then by ID, so ties fall the same way each time: a map of level
        // 10 prefers level 10, then 9, then 12.
        std::sort(byDistance.begin(), byDistance.end());
        for (std::size_t i = 0; i < byDistance.size() && i < kMonstersPerMap; ++i) {
            info.monsters.push_back(byDistance[i].second);
        }
    }
    // A map with a row but an empty drop column drops nothing; the fallback is for maps without a
    // row.
    if (info.drops.empty() && tables.maps.count(mapID) == 0) {
        std::size_t index = static_cast<std::size_t>(mapID - 1);
        if (mapID >= 1 && index < data.bosses.size()) info.drops = data.bosses[index].subPrize;
        info.dropPercent = kFallbackDropPercent;
    }
    std::erase_if(info.drops, [&](int id) { return data.goods.count(id) == 0; });
    return info;
}

BossPrizeInfo BossPrizeOfMap(int mapID, const GameData& data, const BattleTables& tables) {
    BossPrizeInfo info;
    if (auto it = tables.bossPrizes.find(mapID); it != tables.bossPrizes.end()) {
        info = it->second;
    } else {
        if (auto map = data.maps.find(mapID); map != data.maps.end()) {
            info.money = TimesBattles(map->second.money);
            info.exp = TimesBattles(map->second.exp);
        }
        std::size_t index = static_cast<std::size_t>(mapID - 1);
        if (mapID >= 1 && index < data.bosses.size()) {
            info.mainPercent = kFallbackMainPercent;
            info.mainCount = 1;
            info.mainGoods = data.bosses[index].mainPrize;
            info.sideCount = kFallbackSideCount;
            info.sideGoods = data.bosses[index].subPrize;
        }
    }
    // Unknown goods are removed, but mainCount and sideCount stay, so they can exceed the number
    // of goods left.
    auto unknown = [&](int id) { return data.goods.count(id) == 0; };
    std::erase_if(info.mainGoods, unknown);
    std::erase_if(info.sideGoods, unknown);
    return info;
}

}  // namespace server
