/*
 * Turns the text of the game's data files into lookup tables. Each parser hands its text to
 * ForEachLine, which splits it into lines and comma-separated fields; the parser then reads
 * columns by number, counted from 1, and stores a record under the ID found in the line.
 * Unreadable numbers fall back to a default or stay absent instead of stopping the parse. The
 * parsers add to the tables they are given without clearing them, so in the keyed tables a later
 * line, or a later file, replaces an earlier record with the same ID.
 */
#include "game/tables/TableParsers.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/string_split.h"

namespace tables {
namespace {

using Fields = std::vector<std::string>;

// Strips spaces and tabs around numbers only; text columns such as names are stored with their
// blanks.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A decimal number; absent when empty or not a number. Only the leading number is read.
std::optional<int> ToInt(std::string_view s) {
    s = Trim(s);
    // from_chars accepts a minus sign but no plus sign, so a leading plus is dropped by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A number too large for int also ends here and counts as absent; "12abc" is read as 12.
    if (ec != std::errc{} || end == s.data()) return std::nullopt;
    return value;
}

// Field of column col (from 1); empty when the line is shorter.
std::string_view Column(const Fields& fields, int col) {
    const auto index = static_cast<std::size_t>(col - 1);
    // The view points into fields, so it must be copied before the line's fields go away.
    return index < fields.size() ? std::string_view(fields[index]) : std::string_view{};
}

std::optional<int> IntColumn(const Fields& fields, int col) {
    return ToInt(Column(fields, col));
}
int IntColumnOr(const Fields& fields, int col, int fallback) {
    return IntColumn(fields, col).value_or(fallback);
}

// The '+'-separated values of a field; an empty field has none.
Fields Values(std::string_view field) {
    // Splitting an empty text would give one empty piece, which would count as a value.
    if (field.empty()) return {};
    return string_split(field, "+");
}

std::optional<int> ValueAt(const Fields& values, std::size_t index) {
    // A missing position and an unreadable value look the same to the caller: both are absent.
    return index < values.size() ? ToInt(values[index]) : std::nullopt;
}

// Calls onLine with the fields of every data line: headers and lines of 0 or 1 byte skipped.
template <typename OnLine>
void ForEachLine(std::string_view text, int headerLines, OnLine onLine) {
    // Only a carriage return followed by a line feed ends a line; a lone line feed stays inside
    // its field.
    const Fields lines = string_split(text, "\r\n");
    for (std::size_t i = static_cast<std::size_t>(headerLines); i < lines.size(); ++i) {
        // This also drops the empty piece left after a final line break.
        if (lines[i].size() <= 1) continue;
        // There is no quoting, so every comma starts a new field and a text column cannot contain
        // one.
        onLine(string_split(lines[i], ","));
    }
}

constexpr int kHeaderLines = 2;

bool IsFirstEnchantGoods(int goodsID) {
    return goodsID >= kFirstEnchantGoodsID && goodsID <= kLastEnchantGoodsID;
}

// Reads up to three '+'-separated values: two resource IDs and a scale. A missing scale leaves
// resScale at the default of GoodsInfo.
void ReadResources(std::string_view field, GoodsInfo& goods) {
    const Fields values = Values(field);
    goods.resID1 = ValueAt(values, 0).value_or(0);
    if (values.size() < 2) return;  // no icon
    goods.resID2 = ValueAt(values, 1).value_or(0);
    if (const auto s = ValueAt(values, 2)) {
        if (*s == 100) {
            goods.resScale = 80.0;
        } else if (*s > 0) {
            // The scale is taken at four fifths: a value of 50 becomes 40.0, and zero or a
            // negative value becomes 0.0.
            goods.resScale = *s * 0.8;
        } else {
            goods.resScale = 0.0;
        }
    }
}

// Reads pairs of goods ID and count: "1001+2+1002+1" gives two of 1001 and one of 1002. At most
// five pairs are read; later values are ignored.
std::optional<std::vector<GoodsCount>> ReadRecipe(std::string_view field) {
    constexpr std::size_t kMaxCouples = 5;
    const Fields values = Values(field);
    // Fewer than two values means no recipe at all, which differs from the empty list returned
    // when the first ID is unreadable.
    if (values.size() < 2) return std::nullopt;
    std::vector<GoodsCount> recipe;
    for (std::size_t i = 0; i < kMaxCouples; ++i) {
        const auto goodsID = ValueAt(values, 2 * i);
        // The first missing or unreadable ID ends the recipe, so pairs after a gap are not read; a
        // missing count, by contrast, becomes 0.
        if (!goodsID) break;
        recipe.push_back({*goodsID, ValueAt(values, 2 * i + 1).value_or(0)});
    }
    return recipe;
}

// Works like ReadRecipe but in groups of three, an ID followed by two numbers: "5+10+20" gives one
// bonus {5, 10, 20}. At most ten groups are read, and the first unreadable ID ends the list.
std::optional<std::vector<PropBonus>> ReadProps(std::string_view field) {
    constexpr std::size_t kMaxProps = 10;
    const Fields values = Values(field);
    if (values.size() < 2) return std::nullopt;
    std::vector<PropBonus> props;
    for (std::size_t i = 0; i < kMaxProps; ++i) {
        const auto propID = ValueAt(values, 3 * i);
        if (!propID) break;
        props.push_back({*propID, ValueAt(values, 3 * i + 1).value_or(0),
                         ValueAt(values, 3 * i + 2).value_or(0)});
    }
    return props;
}

// Keeps goodsList and enchantValue in step with one goods line; listed mirrors goodsList so
// that large files need no list search per line.
void UpdateEnchantMaterial(EnchantGoodsInfo& enchant, std::unordered_set<int>& listed, int goodsID,
                           std::optional<int> value) {
    if (value && *value > 0) {
        enchant.enchantValue[goodsID] = *value;
        // The insert succeeds only for goods not yet listed, so a repeated line updates the value
        // without adding a second list entry.
        if (listed.insert(goodsID).second) enchant.goodsList.push_back(goodsID);
        return;
    }
    // A replacing line without an enchant value withdraws the material (908..917 stay listed).
    enchant.enchantValue.erase(goodsID);
    // The order of the two tests matters: goods of the fixed range must not be erased from listed
    // while they remain in goodsList. The list search below runs only for goods that really were
    // listed.
    if (!IsFirstEnchantGoods(goodsID) && listed.erase(goodsID) > 0) {
        auto& list = enchant.goodsList;
        list.erase(std::remove(list.begin(), list.end(), goodsID), list.end());
    }
}

// Collects the IDs from position first onwards: "7+8+11+12" with first 2 gives 11 and 12. Unlike
// the recipe reader it passes over unreadable values and carries on.
std::vector<int> GoodsIDsFrom(std::string_view field, std::size_t first) {
    const Fields values = Values(field);
    std::vector<int> ids;
    for (std::size_t i = first; i < values.size(); ++i) {
        if (const auto id = ToInt(values[i])) ids.push_back(*id);
    }
    return ids;
}

}  // namespace

void ParseGoodsScript(std::string_view text, GoodsTable& goods, EnchantGoodsInfo& enchant) {
    // Starting from the existing list lets several files be parsed into the same tables without
    // duplicate entries.
    std::unordered_set<int> listed(enchant.goodsList.begin(), enchant.goodsList.end());
    // The fixed range is listed before any line is read, so these goods come ahead of newly found
    // ones and are present even if the file never names them.
    for (int id = kFirstEnchantGoodsID; id <= kLastEnchantGoodsID; ++id) {
        if (listed.insert(id).second) enchant.goodsList.push_back(id);
    }
    ForEachLine(text, kHeaderLines, [&](const Fields& f) {
        const auto key = IntColumn(f, 1);
        if (!key) return;
        GoodsInfo info;
        info.name = Column(f, 2);
        info.desc = Column(f, 3);
        ReadResources(Column(f, 4), info);
        info.needLv = IntColumn(f, 5);
        // Integer division puts each hundred levels in one rank: level 99 gives rank 1, 100 gives
        // 2 and 250 gives 3. Without a level the default rank stays.
        if (info.needLv) info.rank = *info.needLv / 100 + 1;
        info.combineList = ReadRecipe(Column(f, 7));
        info.combinePrize = IntColumn(f, 8);
        info.propList = ReadProps(Column(f, 9));
        info.sourceDesc = Column(f, 10);
        // The whole record is replaced, so nothing from an earlier line with this ID survives.
        goods[*key] = std::move(info);
        // Called for every line with an ID, even when column 6 is empty, because that is how a
        // replacing line withdraws a material.
        UpdateEnchantMaterial(enchant, listed, *key, IntColumn(f, 6));
    });
}

void ParseSkillScript(std::string_view text, SkillTable& skills) {
    ForEachLine(text, kHeaderLines, [&](const Fields& f) {
        const auto key = IntColumn(f, 1);
        if (!key) return;
        SkillInfo info;
        info.name = Column(f, 2);
        // The fallback here is 1, while the resource IDs of heroes, monsters and maps fall back to
        // 0.
        info.resID = IntColumnOr(f, 3, 1);
        info.skillType = IntColumn(f, 4);
        info.damType = IntColumn(f, 5);
        const Fields params = Values(Column(f, 7));
        info.param1 = ValueAt(params, 0).value_or(0);
        info.param2 = ValueAt(params, 1).value_or(0);
        info.desc = Column(f, 8);
        skills[*key] = std::move(info);
    });
}

void ParseHeroScript(std::string_view text, HeroTable& heroes) {
    ForEachLine(text, kHeaderLines, [&](const Fields& f) {
        const auto key = IntColumn(f, 1);
        if (!key) return;
        HeroInfo info;
        info.name = Column(f, 2);
        info.desc = Column(f, 3);
        info.resID = IntColumnOr(f, 4, 0);
        info.heroType = IntColumnOr(f, 5, 0);
        // A base star left at 0 has no row in the star table, so SoulsToCall gives nothing for
        // such a hero.
        info.baseStar = IntColumnOr(f, 6, 0);
        // Growth is written in hundredths as a whole number: 150 in the file becomes 1.5.
        info.strGrow = IntColumnOr(f, 10, 0) * 0.01;
        info.intGrow = IntColumnOr(f, 11, 0) * 0.01;
        info.agiGrow = IntColumnOr(f, 12, 0) * 0.01;
        // Columns 13 to 15 fill skill positions 1 to 3 in order; SkillPositionOf depends on that
        // order.
        for (int k = 0; k < 3; ++k)
            info.skill[static_cast<std::size_t>(k)] = IntColumnOr(f, 13 + k, 0);
        info.goodsID = IntColumnOr(f, 16, 0);
        info.effectID = IntColumnOr(f, 17, 0);
        heroes[*key] = std::move(info);
    });
}

// Only the ID is required; a missing name is stored empty and missing numbers as 0.
void ParseMonsterScript(std::string_view text, MonsterTable& monsters) {
    ForEachLine(text, kHeaderLines, [&](const Fields& f) {
        const auto key = IntColumn(f, 1);
        if (!key) return;
        MonsterInfo info;
        info.name = Column(f, 2);
        info.resID = IntColumnOr(f, 3, 0);
        info.level = IntColumnOr(f, 4, 0);
        info.isBoss = IntColumnOr(f, 5, 0);
        monsters[*key] = std::move(info);
    });
}

// Each line fills two results, the map itself and its boss. The bosses stay in a list in order of
// first appearance, and the index from map to position keeps that order when a line is repeated.
void ParseMapScript(std::string_view text, MapTable& maps, BossList& bosses) {
    // Position of each map's boss in the list, so that a repeated map replaces its boss.
    std::unordered_map<int, std::size_t> bossOfMap;
    // If the incoming list holds a map twice, emplace keeps the first position, and that entry is
    // the one a new line replaces.
    for (std::size_t i = 0; i < bosses.size(); ++i)
        bossOfMap.emplace(bosses[i].mapID, i);
    ForEachLine(text, kHeaderLines, [&](const Fields& f) {
        const auto key = IntColumn(f, 1);
        if (!key) return;
        MapInfo map;
        map.name = Column(f, 2);
        map.resID = IntColumnOr(f, 3, 0);
        map.level = IntColumnOr(f, 4, 0);
        map.exp = IntColumnOr(f, 5, 0);
        map.money = IntColumnOr(f, 6, 0);
        maps[*key] = std::move(map);

        BossInfo boss;
        boss.id = IntColumnOr(f, 12, 0);
        // The prize columns start with values that are not collected here, two for the main prize
        // and one for the sub prize.
        boss.mainPrize = GoodsIDsFrom(Column(f, 14), 2);
        boss.subPrize = GoodsIDsFrom(Column(f, 15), 1);
        boss.mapID = *key;
        // The boss takes its level from the same column as the map.
        boss.level = IntColumnOr(f, 4, 0);
        // bosses.size() is the index the boss gets from push_back, so it must be read before the
        // list grows.
        const auto [it, added] = bossOfMap.emplace(*key, bosses.size());
        if (added) {
            bosses.push_back(std::move(boss));
        } else {
            bosses[it->second] = std::move(boss);
        }
    });
}

void ParseJinJieScript(std::string_view text, JinJieTable& jinjie) {
    ForEachLine(text, kHeaderLines, [&](const Fields& f) {
        const auto heroID = IntColumn(f, 1);
        const auto rank = IntColumn(f, 2);
        // Both numbers form the key, so a line lacking either cannot be stored.
        if (!heroID || !rank) return;
        // A hero ID so large that its key does not fit an int names no hero: skip the line.
        const std::int64_t key = std::int64_t{*heroID} * 1000 + *rank;
        // The 64-bit product cannot overflow, so the range is tested before JinJieKey is called.
        // Hero 2147483 fits up to rank 647, and rank 648 is skipped.
        if (key < std::numeric_limits<int>::min() || key > std::numeric_limits<int>::max()) return;
        std::array<int, 6> slots{};
        // Columns 3 to 8 fill the six slots; an empty column gives goods 0, which RankSlotGoods
        // returns as a present value.
        for (int s = 0; s < 6; ++s)
            slots[static_cast<std::size_t>(s)] = IntColumnOr(f, 3 + s, 0);
        jinjie[JinJieKey(*heroID, *rank)] = slots;
    });
}

// Reads up to nine thresholds for a rank from columns 2 to 10, in file order and without checking
// that they rise.
void ParseFuMoScript(std::string_view text, EnchantExpTable& enchantExp) {
    ForEachLine(text, kHeaderLines, [&](const Fields& f) {
        const auto rank = IntColumn(f, 1);
        if (!rank) return;
        std::vector<int> thresholds;
        for (int col = 2; col <= 10; ++col) {
            const auto t = IntColumn(f, col);
            // The first empty, unreadable or zero column ends the row: 100, 200, 0, 400 keeps only
            // 100 and 200.
            if (!t || *t == 0) break;
            thresholds.push_back(*t);
        }
        // A row without thresholds is ignored, so it does not clear an earlier entry for the same
        // rank.
        if (!thresholds.empty()) enchantExp[*rank] = std::move(thresholds);
    });
}

// Levels are stored as they come, even those outside the range that VipRankForPayValue considers.
void ParseVipScript(std::string_view text, VIPTable& vip) {
    ForEachLine(text, kHeaderLines, [&](const Fields& f) {
        const auto level = IntColumn(f, 1);
        if (!level) return;
        VIPInfo info;
        // A missing requirement becomes 0, which a player who has paid nothing already meets.
        info.needPayValue = IntColumnOr(f, 2, 0);
        info.buyFastBattleNum = IntColumnOr(f, 3, 0);
        info.buyFightBossNum = IntColumnOr(f, 4, 0);
        info.buyMoneyNum = IntColumnOr(f, 5, 0);
        info.resetBattleFieldNum = IntColumnOr(f, 6, 0);
        info.getEndBattleItemNum = IntColumnOr(f, 7, 0);
        info.extraMoneyPercent = IntColumnOr(f, 8, 0);
        info.isDoubleIdleItem = IntColumnOr(f, 9, 0);
        info.isDoubleBossItem = IntColumnOr(f, 10, 0);
        info.buyMoneyCrtiPercent = IntColumnOr(f, 11, 0);
        info.isDoubleBattleField = IntColumnOr(f, 12, 0);
        info.isDoubleSignIn = IntColumnOr(f, 13, 0);
        info.isDoubleTask = IntColumnOr(f, 14, 0);
        info.isDoubleAchi = IntColumnOr(f, 15, 0);
        info.treasureDiamondNum = IntColumnOr(f, 16, 0);
        vip[*level] = info;
    });
}

// These lines carry no ID: words are appended, so parsing a second text extends the lists and
// repeated words stay in them.
void ParseRandNameScript(std::string_view text, RandNameInfo& names) {
    constexpr int kRandNameHeaderLines = 1;
    ForEachLine(text, kRandNameHeaderLines, [&](const Fields& f) {
        // Column 3 feeds list 1, column 2 list 2, column 1 list 3.
        for (int list = 0; list < 3; ++list) {
            const std::string_view word = Column(f, 3 - list);
            // The size is in bytes, so an empty field or a single-byte one is dropped. Each column
            // is judged by itself, so the three lists can differ in length and entries with the
            // same index need not come from the same line.
            if (word.size() > 1) names[static_cast<std::size_t>(list)].emplace_back(word);
        }
    });
}

}  // namespace tables
