/*
 * Checks the client's texts: how FormatText fills placeholders, which placeholders each format
 * text holds, how the lists are indexed, and what the unit resets restore. Placeholders reduces a
 * text to its placeholder letters, so the table test can compare the order of arguments without
 * depending on the wording. The texts are global and can be changed, so the tests that alter them
 * finish with the unit's Init function, which keeps later tests independent of the order they run
 * in.
 */
#include "client/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/loginstrings.h"

namespace {

// The placeholders of a format text, in order ("d", "s"); "%%" is not one.
std::string Placeholders(const std::string& text) {
    std::string out;
    // Stopping one short of the end keeps text[i + 1] in range, so a lone % at the end is ignored.
    // Writing i + 1 < size() instead of i < size() - 1 also keeps an empty text from wrapping the
    // unsigned size.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (text[i + 1] == '%') {
            // The second % is skipped too; otherwise "%%d" would be read as a literal % followed
            // by the placeholder "%d".
            ++i;
        } else {
            // Whatever character follows is taken, not just d or s, so an unexpected form shows up
            // as a mismatch: "%02d" yields "0". The text "100%% %d 5%" yields "d".
            out += text[i + 1];
            ++i;
        }
    }
    return out;
}

TEST(StringsFormat, FillsPlaceholdersInOrderAndNeverReadsMissingArguments) {
    struct Case {
        std::string got;
        std::string expected;
    };
    // The rows after the first three cover the odd input: a missing argument leaves nothing,
    // surplus ones are ignored, an unknown "%x" and a final % stay as written, %d accepts a
    // string, and a null C string becomes empty text.
    const std::vector<Case> cases = {
        {FormatText(strBattleWinRate, 50), "胜　　率：50%"},
        {FormatText(strBattleNextLvTime, 12, 1300, 2), "团队升到12级需要经验1300，约需要2小时"},
        {FormatText("%s买%d个", std::string("金币"), 3), "金币买3个"},
        {FormatText("%d and %d", 1), "1 and "},
        {FormatText("%d", 1, 2, 3), "1"},
        {FormatText("100%% %x 5%"), "100% %x 5%"},
        {FormatText("%d", -7), "-7"},
        {FormatText("%d/%d", std::uint16_t{65535}, std::size_t{12}), "65535/12"},
        {FormatText("%d", "text"), "text"},
        {FormatText("%s", static_cast<const char*>(nullptr)), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(StringsTable, FormatTextsTakeTheirArgumentsInTheDocumentedOrder) {
    struct Case {
        const char* name;
        const std::string& text;
        const char* placeholders;
    };
    // Arguments are matched by position, so "dsds" stands for number, text, number, text.
    // Rewording a text so that two different placeholders swap places breaks its callers, and this
    // table catches it.
    const std::vector<Case> cases = {
        {"strCannotSelMap", strCannotSelMap, "ds"},
        {"strFastBattleConfirm", strFastBattleConfirm, "ddd"},
        {"strJinHuaConfirm", strJinHuaConfirm, "d"},
        {"strHaveGoodsNum", strHaveGoodsNum, "d"},
        {"strEnchantLv", strEnchantLv, "d"},
        {"strBuyChanceConfirm", strBuyChanceConfirm, "d"},
        {"strVIPTodayCanBuy", strVIPTodayCanBuy, "dd"},
        {"strBossFightBoxPrize", strBossFightBoxPrize, "d"},
        {"strClanKickConfirm", strClanKickConfirm, "s"},
        {"strMoneyShopBuyConfirm", strMoneyShopBuyConfirm, "dsds"},
        {"strReflushConfirm", strReflushConfirm, "d"},
        {"strTreasureFlushNum", strTreasureFlushNum, "dd"},
        {"strBuyMoneyDesc", strBuyMoneyDesc, "dd"},
        {"strBuyMoneyFreshDesc", strBuyMoneyFreshDesc, "dd"},
        {"strBuyMoneyLeftNum", strBuyMoneyLeftNum, "d"},
        {"strBuyMoneyCurVipLv", strBuyMoneyCurVipLv, "d"},
        {"strVIPNextLvDesc", strVIPNextLvDesc, "dd"},
        {"strVIPDescBuyFastBattle", strVIPDescBuyFastBattle, "d"},
        {"strVIPDescBuyFightBoss", strVIPDescBuyFightBoss, "d"},
        {"strVIPDescBuyMoney", strVIPDescBuyMoney, "d"},
        {"strVIPDescResetBattleField", strVIPDescResetBattleField, "d"},
        {"strVIPDescGetEndBattleItem", strVIPDescGetEndBattleItem, "d"},
        {"strVIPDescIdleMoneyAdd", strVIPDescIdleMoneyAdd, "d"},
        {"strVIPDescBuyMoneyCrti", strVIPDescBuyMoneyCrti, "d"},
        {"strMonthSignedNum", strMonthSignedNum, "d"},
        {"strVIPPlusMoney", strVIPPlusMoney, "dd"},
        {"strOfflineText2", strOfflineText2, "ddd"},
        // Plain texts that callers show as they stand or append to.
        {"strVIPDescIdleGoodsDouble", strVIPDescIdleGoodsDouble, ""},
        {"strBossNum", strBossNum, ""},
        {"strTeamLevel", strTeamLevel, ""},
        {"strReconnecting", strReconnecting, ""},
    };
    for (const auto& c : cases) {
        // An empty text has no placeholders and would otherwise pass unnoticed in the rows that
        // expect "".
        EXPECT_FALSE(c.text.empty()) << c.name;
        EXPECT_EQ(Placeholders(c.text), c.placeholders) << c.name;
    }
}

TEST(StringsTable, ListsAreIndexedAsTheGameCountsThem) {
    EXPECT_EQ(strBlank, "\xE3\x80\x80");  // U+3000
    EXPECT_EQ(HeroPropName[1], "最大生命");
    EXPECT_EQ(HeroPropName[10], "暴击");
    // The names run from 1 to 10, and the index on either side of that range reads as empty text.
    EXPECT_EQ(HeroPropName[0], "");
    EXPECT_EQ(HeroPropName[11], "");
    for (int status = 1; status <= 5; ++status)
        EXPECT_FALSE(strZoneStatus[status].empty());
    EXPECT_FALSE(strZoneStatus.Has(0));
    EXPECT_FALSE(strZoneStatus.Has(6));
    EXPECT_FALSE(strShopTypeName[0].empty());
    EXPECT_FALSE(strShopTypeName[3].empty());
    for (int offer = 1; offer <= 7; ++offer) {
        EXPECT_FALSE(strPayTitle[offer].empty()) << offer;
        EXPECT_FALSE(strPayDesc[offer].empty()) << offer;
        EXPECT_FALSE(strPayFirstDesc[offer].empty()) << offer;
    }
    for (int k = 1; k <= 3; ++k)
        EXPECT_FALSE(strPayExDesc[k].empty()) << k;
    // These keys are ids with gaps, not positions: 26 and 105 are present among just 13 entries,
    // and 27 is not.
    EXPECT_EQ(SkillBuffName.at(26), "盾");
    EXPECT_EQ(SkillBuffName.at(105), "厚");
    EXPECT_EQ(SkillBuffName.size(), 13u);
    EXPECT_FALSE(SkillBuffName.contains(27));
}

// One plain text, one list and one map are spoiled, so the reset has to rebuild each kind of table
// and not just assign the strings.
TEST(StringsTable, UnitResetRestoresTheTexts) {
    strBossNum = "changed";
    strZoneStatus.texts.clear();
    SkillBuffName.clear();
    InitStringsUnit();
    EXPECT_EQ(strBossNum, "首领挑战次数");
    EXPECT_EQ(strZoneStatus.texts.size(), 5u);
    EXPECT_EQ(SkillBuffName.size(), 13u);
}

TEST(LoginStrings, UpdateEndpointsDefaultToTheLocalServerAndSwitchToTheAlternateSet) {
    // The endpoints are globals, so the defaults are set explicitly before they are checked.
    InitLoginstringsUnit();
    EXPECT_EQ(update_verUrl, "http://127.0.0.1:28080/ver.txt");
    EXPECT_EQ(update_packUrl, "http://127.0.0.1:28080/update.zip");
    EXPECT_EQ(update_ServerlistUrl, "http://127.0.0.1:28080/server.txt");
    UseAlternateUpdateEndpoints();
    EXPECT_EQ(update_verUrl, "http://127.0.0.1:28081/ver.txt");
    EXPECT_EQ(update_packUrl, "http://127.0.0.1:28081/update.zip");
    EXPECT_EQ(update_ServerlistUrl, "http://127.0.0.1:28081/server.txt");
    // This both proves that the reset undoes the switch and leaves the defaults in place for later
    // tests.
    InitLoginstringsUnit();
    EXPECT_EQ(update_verUrl, "http://127.0.0.1:28080/ver.txt");
    EXPECT_EQ(strLoginConnectFailed, "连接失败，请检查网络");
}

}  // namespace
