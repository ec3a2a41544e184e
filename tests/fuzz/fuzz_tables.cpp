// libFuzzer target over the parsers of the nine data tables (the text the data-file decoding
// gives) and the rules that read the parsed tables.
//   scripts/fuzz 60 fuzz_tables
//
// Input: the first byte picks the parser (modulo nine), the rest is the file's text. Checks: no
// crash and no sanitizer finding; parsing the same text twice gives the same tables (a parser
// keeps no state of its own); the enchant list holds no goods twice; every enchant level read
// from a parsed threshold table lies within it; the VIP rule of a parsed table never goes down
// as the payment grows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string_view>
#include <tuple>

#include "game/Enchant.h"
#include "game/Vip.h"
#include "game/tables/TableParsers.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// How many records a parsed table holds.
template <typename T>
std::size_t Count(const T& table) {
    return table.size();
}
std::size_t Count(const tables::EnchantGoodsInfo& enchant) {
    return enchant.goodsList.size() * 100000 + enchant.enchantValue.size();
}
std::size_t Count(const tables::RandNameInfo& names) {
    return names[0].size() * 1000000 + names[1].size() * 1000 + names[2].size();
}

// Parses text into fresh tables and hands them to check; twice, and the two must hold as many
// records (a parser keeps no state of its own).
template <typename Tables, typename Parse>
void Twice(std::string_view text, Parse parse, const std::function<void(const Tables&)>& check) {
    Tables first{};
    Tables second{};
    std::apply([&](auto&... t) { parse(text, t...); }, first);
    std::apply([&](auto&... t) { parse(text, t...); }, second);
    std::apply(
        [&](const auto&... a) {
            std::apply([&](const auto&... b) { Check(((Count(a) == Count(b)) && ...)); }, second);
        },
        first);
    check(first);
}

template <typename... T>
using Set = std::tuple<T...>;

template <typename Tables>
void None(const Tables&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    using namespace tables;
    switch (data[0] % 9) {
        case 0:
            Twice<Set<GoodsTable, EnchantGoodsInfo>>(
                text, [](auto t, auto& g, auto& e) { ParseGoodsScript(t, g, e); },
                [](const auto& parsed) {
                    const auto& enchant = std::get<1>(parsed);
                    const std::set<int> unique(enchant.goodsList.begin(), enchant.goodsList.end());
                    Check(unique.size() == enchant.goodsList.size());
                });
            break;
        case 1:
            Twice<Set<SkillTable>>(
                text, [](auto t, auto& s) { ParseSkillScript(t, s); }, None<Set<SkillTable>>);
            break;
        case 2:
            Twice<Set<HeroTable>>(
                text, [](auto t, auto& h) { ParseHeroScript(t, h); }, None<Set<HeroTable>>);
            break;
        case 3:
            Twice<Set<MonsterTable>>(
                text, [](auto t, auto& m) { ParseMonsterScript(t, m); }, None<Set<MonsterTable>>);
            break;
        case 4:
            Twice<Set<MapTable, BossList>>(
                text, [](auto t, auto& m, auto& b) { ParseMapScript(t, m, b); },
                None<Set<MapTable, BossList>>);
            break;
        case 5:
            Twice<Set<JinJieTable>>(
                text, [](auto t, auto& j) { ParseJinJieScript(t, j); }, None<Set<JinJieTable>>);
            break;
        case 6:
            Twice<Set<EnchantExpTable>>(
                text, [](auto t, auto& e) { ParseFuMoScript(t, e); },
                [](const auto& parsed) {
                    const EnchantExpTable& table = std::get<0>(parsed);
                    for (const auto& [rank, thresholds] : table) {
                        for (int exp : {0, 1, 99, 1000, 1 << 20, -5}) {
                            const game::EnchantRank reached =
                                game::EnchantRankByExp(table, rank, exp);
                            Check(reached.level >= 0 &&
                                  reached.level <= static_cast<int>(thresholds.size()));
                        }
                    }
                });
            break;
        case 7:
            Twice<Set<VIPTable>>(
                text, [](auto t, auto& v) { ParseVipScript(t, v); },
                [](const auto& parsed) {
                    const VIPTable& vip = std::get<0>(parsed);
                    int previous = game::VipRankForPayValue(vip, 0);
                    for (int pay : {1, 10, 100, 1000, 10000, 100000, 1 << 30}) {
                        const int rank = game::VipRankForPayValue(vip, pay);
                        Check(rank >= previous);
                        previous = rank;
                    }
                });
            break;
        default:
            Twice<Set<RandNameInfo>>(
                text, [](auto t, auto& n) { ParseRandNameScript(t, n); }, None<Set<RandNameInfo>>);
            break;
    }
    return 0;
}
