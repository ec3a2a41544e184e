/*
 * Feeds small script texts to the table parsers and compares the resulting tables field by field.
 * File() builds a text with header lines, a parser fills the table passed to it, and the checks
 * then read the entries by key. The rows mix full columns with empty, short and repeated ones,
 * because the handling of those is what the rest of the game data depends on. Columns in the notes
 * below are counted from 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/tables/TableParsers.h"

namespace {

using namespace tables;

// A data file: two header lines (which look like data, to show they are skipped), the given
// lines, CR LF endings.
std::string File(std::initializer_list<std::string_view> lines, int headerLines = 2) {
    std::string text;
    // The header starts with key 1 and fills nine columns, so a parser that fails to skip it
    // leaves a visible entry 1 or extra list items.
    for (int i = 0; i < headerLines; ++i)
        text += "1,header,header,1+1+1,1,1,1+1,1,1+1+1\r\n";
    for (const auto line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Runs the goods parser and returns the table by value. The enchant output goes to a scratch
// object unless the caller passes one, as most goods tests look at the table alone.
GoodsTable ParseGoods(std::initializer_list<std::string_view> lines,
                      EnchantGoodsInfo* enchant = nullptr) {
    GoodsTable goods;
    EnchantGoodsInfo scratch;
    ParseGoodsScript(File(lines), goods, enchant ? *enchant : scratch);
    return goods;
}

TEST(ScriptsGoods, ImagesAndIconScale) {
    // Column 3 holds up to three numbers joined by plus signs: first image, second image and
    // scale. The table is const, so entries are read with at(), which throws for a missing key
    // instead of adding an empty entry.
    const GoodsTable goods = ParseGoods({
        "10,one,d,7",
        "11,full,d,12+34+100",
        "12,half,d,12+34+50",
        "13,zero,d,12+34+0",
        "14,noscale,d,12+34",
    });
    EXPECT_EQ(goods.at(10).resID1, 7);
    EXPECT_EQ(goods.at(10).resID2, 0);
    EXPECT_FALSE(goods.at(10).resScale.has_value());
    EXPECT_EQ(goods.at(11).resID1, 12);
    EXPECT_EQ(goods.at(11).resID2, 34);
    // The scale is a percentage of 80: 100 gives 80.0, 50 gives 40.0 and 0 gives 0.0. A zero in
    // the file is therefore a value, unlike a missing third number, which leaves resScale empty.
    EXPECT_EQ(goods.at(11).resScale, 80.0);
    EXPECT_DOUBLE_EQ(*goods.at(12).resScale, 40.0);
    EXPECT_EQ(goods.at(13).resScale, 0.0);
    EXPECT_EQ(goods.at(14).resID2, 34);
    EXPECT_FALSE(goods.at(14).resScale.has_value());
}

TEST(ScriptsGoods, WearLevelGivesTheGoodsRank) {
    // Rank changes at level 100: 99 is rank 1 and 100 is rank 2, while 250 is rank 3. An empty
    // level column must leave both level and rank unset rather than count as level 0.
    const GoodsTable goods = ParseGoods({"1,a,d,1,99", "2,b,d,1,100", "3,c,d,1,", "4,d,d,1,250"});
    EXPECT_EQ(goods.at(1).rank, 1);
    EXPECT_EQ(goods.at(2).rank, 2);
    EXPECT_FALSE(goods.at(3).needLv.has_value());
    EXPECT_FALSE(goods.at(3).rank.has_value());
    EXPECT_EQ(goods.at(4).rank, 3);
}

TEST(ScriptsGoods, RecipesAndProperties) {
    // Column 6 holds the recipe as pairs of goods ID and count, column 7 its price and column 8
    // the properties in groups of three.
    const GoodsTable goods = ParseGoods({
        "1,one couple,d,1,,,901+3,500",
        "2,single value,d,1,,,901",
        "3,six couples,d,1,,,1+1+2+2+3+3+4+4+5+5+6+6",
        "4,stops at missing id,d,1,,,7+1++2+8+3",
        "5,props,d,1,,,,,1+100+10+2+50",
        "6,one prop value,d,1,,,,,1",
    });
    EXPECT_EQ(goods.at(1).combineList, (std::vector<GoodsCount>{{901, 3}}));
    EXPECT_EQ(goods.at(1).combinePrize, 500);
    EXPECT_FALSE(goods.at(2).combineList.has_value());
    EXPECT_FALSE(goods.at(2).combinePrize.has_value());
    ASSERT_TRUE(goods.at(3).combineList.has_value());
    // Six pairs are given and five are kept, so the pair 6+6 is dropped.
    EXPECT_EQ(goods.at(3).combineList->size(), 5u);
    EXPECT_EQ(goods.at(3).combineList->back(), (GoodsCount{5, 5}));
    // The text splits into 7, 1, an empty piece, 2, 8 and 3. The second pair has no ID and ends
    // the list, so the complete pair 8+3 after it is not read either.
    EXPECT_EQ(goods.at(4).combineList, (std::vector<GoodsCount>{{7, 1}}));
    // Five numbers make one full group and one that lacks its last number, which becomes 0. A lone
    // number, as in goods 6, gives no list at all.
    EXPECT_EQ(goods.at(5).propList, (std::vector<PropBonus>{{1, 100, 10}, {2, 50, 0}}));
    EXPECT_FALSE(goods.at(6).propList.has_value());
}

TEST(ScriptsGoods, TextsSkippedLinesAndReplacedKeys) {
    const GoodsTable goods = ParseGoods({
        "7,first,d,1",
        "",
        "x",
        ",no key,d,1",
        "7,名字,描述，带中文标点,1,,,,,,挂机掉落",
    });
    ASSERT_EQ(goods.size(), 1u);  // header lines, short lines and the keyless line are skipped
    EXPECT_EQ(goods.at(7).name, "名字");
    // The commas in this text are full-width characters of several bytes, so they do not split the
    // column as an ASCII comma would.
    EXPECT_EQ(goods.at(7).desc, "描述，带中文标点");
    EXPECT_EQ(goods.at(7).sourceDesc, "挂机掉落");
}

TEST(ScriptsGoods, EnchantMaterialsListTheFixedTenFirst) {
    EnchantGoodsInfo enchant;
    ParseGoods({"950,late,d,1,,5", "910,listed,d,1,,10", "300,none,d,1,,0", "920,other,d,1,,7",
                "100,empty,d,1,,"},
               &enchant);
    // After the fixed 908 to 917 come the other goods with a value above 0, in file order: 950,
    // then 920. Goods 910 is already among the ten and is not repeated, while 300 with value 0 and
    // 100 with an empty column stay out.
    const std::vector<int> expected{908, 909, 910, 911, 912, 913, 914, 915, 916, 917, 950, 920};
    EXPECT_EQ(enchant.goodsList, expected);
    EXPECT_EQ(enchant.enchantValue.at(950), 5);
    EXPECT_EQ(enchant.enchantValue.at(910), 10);
    EXPECT_FALSE(enchant.enchantValue.contains(908));  // listed even without a value
    EXPECT_FALSE(enchant.enchantValue.contains(300));
}

TEST(ScriptsGoods, ReplacedMaterialIsListedOnceOrWithdrawn) {
    EnchantGoodsInfo enchant;
    ParseGoods({"950,a,d,1,,5", "960,b,d,1,,6", "950,a2,d,1,,8", "960,b2,d,1,,"}, &enchant);
    // The ten fixed materials plus 950 make 11. The second row for 950 changes its value from 5 to
    // 8 without listing it again, and the second row for 960 has an empty value and takes it off
    // the list.
    EXPECT_EQ(enchant.goodsList.size(), 11u);
    EXPECT_EQ(enchant.goodsList.back(), 950);
    EXPECT_EQ(enchant.enchantValue.at(950), 8);
    EXPECT_FALSE(enchant.enchantValue.contains(960));
}

TEST(ScriptsSkill, Columns) {
    SkillTable skills;
    // Column 6 carries both parameters: 100+20 fills param1 and param2, while a lone 300 leaves
    // param2 at 0. An empty column 4 leaves damType unset instead of 0.
    ParseSkillScript(File({"1,斩,,1,2,x,100+20,造成%d点伤害", "2,盾,5,4,,x,300"}), skills);
    EXPECT_EQ(skills.at(1).resID, 1);  // empty icon column
    EXPECT_EQ(skills.at(1).skillType, 1);
    EXPECT_EQ(skills.at(1).damType, 2);
    EXPECT_EQ(skills.at(1).param1, 100);
    EXPECT_EQ(skills.at(1).param2, 20);
    EXPECT_EQ(skills.at(1).desc, "造成%d点伤害");
    EXPECT_EQ(skills.at(2).resID, 5);
    EXPECT_FALSE(skills.at(2).damType.has_value());
    EXPECT_EQ(skills.at(2).param2, 0);
}

TEST(ScriptsHero, Columns) {
    HeroTable heroes;
    // The growth columns 9 to 11 are stored as hundredths, so 250 becomes 2.5 and 1 becomes 0.01.
    // The x columns stand where no field is checked.
    ParseHeroScript(File({"3,名,描述,9,2,4,x,x,x,250,125,1,7,8,9,3,5"}), heroes);
    const HeroInfo& h = heroes.at(3);
    EXPECT_EQ(h.name, "名");
    EXPECT_EQ(h.resID, 9);
    EXPECT_EQ(h.heroType, 2);
    EXPECT_EQ(h.baseStar, 4);
    EXPECT_DOUBLE_EQ(h.strGrow, 2.5);
    EXPECT_DOUBLE_EQ(h.intGrow, 1.25);
    EXPECT_DOUBLE_EQ(h.agiGrow, 0.01);
    EXPECT_EQ(h.skill, (std::array<int, 3>{7, 8, 9}));
    EXPECT_EQ(h.goodsID, 3);
    EXPECT_EQ(h.effectID, 5);
}

TEST(ScriptsMonster, Columns) {
    MonsterTable monsters;
    ParseMonsterScript(File({"100,狼,26,12,1"}), monsters);
    EXPECT_EQ(monsters.at(100).name, "狼");
    EXPECT_EQ(monsters.at(100).resID, 26);
    EXPECT_EQ(monsters.at(100).level, 12);
    EXPECT_EQ(monsters.at(100).isBoss, 1);
}

TEST(ScriptsMap, MapsAndTheirBossesInFileOrder) {
    MapTable maps;
    BossList bosses;
    // Column 3 serves as the level of the map and of its boss, and column 11 is the boss ID. One
    // line therefore fills an entry in both outputs.
    ParseMapScript(File({
                       "1,村,4,1,20,50,x,x,x,x,x,103,x,30+1+1001+1002,2+908+330",
                       "2,林,5,10,80,170,x,x,x,x,x,107,x,30+1,2",
                       "1,村庄,4,2,21,51,x,x,x,x,x,104,x,9+9+5,1+6",
                   }),
                   maps, bosses);
    EXPECT_EQ(maps.at(1).name, "村庄");
    EXPECT_EQ(maps.at(2).resID, 5);
    EXPECT_EQ(maps.at(2).level, 10);
    EXPECT_EQ(maps.at(2).exp, 80);
    EXPECT_EQ(maps.at(2).money, 170);
    // Three lines give two bosses, because a boss is replaced when its map ID comes again. Adding
    // it at the end instead would change the order that the indexes below rely on.
    ASSERT_EQ(bosses.size(), 2u);
    // The repeated map 1 replaced its boss in place.
    EXPECT_EQ(bosses[0].mapID, 1);
    EXPECT_EQ(bosses[0].id, 104);
    EXPECT_EQ(bosses[0].level, 2);
    EXPECT_EQ(bosses[0].mainPrize, std::vector<int>{5});
    EXPECT_EQ(bosses[0].subPrize, std::vector<int>{6});
    EXPECT_EQ(bosses[1].id, 107);
    // Map 2 has only the leading values, 30+1 and 2, so nothing is left for either prize list.
    EXPECT_TRUE(bosses[1].mainPrize.empty());
    EXPECT_TRUE(bosses[1].subPrize.empty());
}

TEST(ScriptsMap, PrizeListsSkipTheirLeadingValues) {
    MapTable maps;
    BossList bosses;
    ParseMapScript(File({"1,村,4,1,20,50,x,x,x,x,x,103,x,30+1+1001+1002,2+908+330"}), maps, bosses);
    // The main list drops its first two numbers and the second list only its first: 30+1+1001+1002
    // leaves 1001 and 1002, and 2+908+330 leaves 908 and 330.
    EXPECT_EQ(bosses.at(0).mainPrize, (std::vector<int>{1001, 1002}));
    EXPECT_EQ(bosses.at(0).subPrize, (std::vector<int>{908, 330}));
}

TEST(ScriptsJinJie, KeyIsHeroTimesThousandPlusRank) {
    JinJieTable jinjie;
    // Hero 47777777 would need the key 47777777001, far beyond a 32-bit int. Cut to 32 bits it
    // would be 533136745, which looks like a valid key, so such rows must be refused before the
    // key is formed.
    ParseJinJieScript(File({"3,0,1,2,3,4,5,6", "3,11,7,8,9,10,11", "47777777,1,1,2,3,4,5,6",
                            "-47777777,1,1,2,3,4,5,6"}),
                      jinjie);
    EXPECT_EQ(jinjie.at(3000), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    // The row has five values after the rank; the missing sixth reads as 0.
    EXPECT_EQ(jinjie.at(JinJieKey(3, 11)), (std::array<int, 6>{7, 8, 9, 10, 11, 0}));
    EXPECT_EQ(jinjie.size(), 2u) << "a hero ID whose key does not fit is skipped";
}

TEST(ScriptsFuMo, ThresholdListsStopAtTheFirstEmptyOrZero) {
    EnchantExpTable table;
    // Hitting 0 or an empty column ends the list, so 40 and 9 in the later rows are not reached.
    // Row 2 starts with 0 and gets no entry at all, not an empty list.
    ParseFuMoScript(File({"2,0,5", "3,10,20,,40", "4,1,2,3,4,5,6,7,8,9,10", "5,7,0,9"}), table);
    EXPECT_FALSE(table.contains(2));
    EXPECT_EQ(table.at(3), (std::vector<int>{10, 20}));
    EXPECT_EQ(table.at(4).size(), 9u);  // columns 2 to 10 only
    EXPECT_EQ(table.at(5), std::vector<int>{7});
}

TEST(ScriptsVip, Columns) {
    VIPTable vip;
    // No two neighbouring columns hold the same number, so reading one column too far left or
    // right fails at least one check.
    ParseVipScript(File({"3,100,20,5,20,1,2,15,1,0,10,0,1,0,1,4"}), vip);
    const VIPInfo& v = vip.at(3);
    EXPECT_EQ(v.needPayValue, 100);
    EXPECT_EQ(v.buyFastBattleNum, 20);
    EXPECT_EQ(v.buyFightBossNum, 5);
    EXPECT_EQ(v.buyMoneyNum, 20);
    EXPECT_EQ(v.resetBattleFieldNum, 1);
    EXPECT_EQ(v.getEndBattleItemNum, 2);
    EXPECT_EQ(v.extraMoneyPercent, 15);
    EXPECT_EQ(v.isDoubleIdleItem, 1);
    EXPECT_EQ(v.isDoubleBossItem, 0);
    EXPECT_EQ(v.buyMoneyCrtiPercent, 10);
    EXPECT_EQ(v.isDoubleBattleField, 0);
    EXPECT_EQ(v.isDoubleSignIn, 1);
    EXPECT_EQ(v.isDoubleTask, 0);
    EXPECT_EQ(v.isDoubleAchi, 1);
    EXPECT_EQ(v.treasureDiamondNum, 4);
}

TEST(ScriptsRandName, ColumnsFeedTheListsInReverseAndOneHeaderLine) {
    // Column 2 feeds list 0, column 1 list 1 and column 0 list 2. The last row has three empty
    // columns and adds nothing to any list.
    RandNameInfo names;
    // Of the two header-like lines only the first is skipped: the second is read as data.
    ParseRandNameScript(File({"剑客,的,逍遥", "书生,x,孤独", ",,"}), names);
    EXPECT_EQ(names[0], (std::vector<std::string>{"header", "逍遥", "孤独"}));
    EXPECT_EQ(names[1], (std::vector<std::string>{"header", "的"}));  // "x" is one byte
    EXPECT_EQ(names[2], (std::vector<std::string>{"剑客", "书生"}));  // "1" is one byte
}

}  // namespace
