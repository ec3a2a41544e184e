#pragma once
// The game texts. Code names every text shown by one of these entries. Format texts keep
// printf-style placeholders (%d, %s, %%); fill them with FormatText, which takes the
// arguments in the order noted in brackets.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A list of texts indexed as the game counts it (from `first`); an index outside the list
// gives an empty text.
struct TextList {
    int first = 1;
    std::vector<std::string> texts;

    const std::string& operator[](int index) const;
    bool Has(int index) const;
};

extern std::string
    strBlank;  // ideographic space between the two characters of a two-character name
extern std::string strNormalAttack;
extern std::string strBattleLoseFloat;
extern std::string strBattleWinFloat;
extern std::string strBattleEscapeFloat;
extern std::string strPrizeMoney;
extern std::string strPrizeExp;
extern std::string strPrizeGoods;
extern std::string strGoodsUnknown;
extern std::string strWaitBattle;
extern std::string strBattlePerHour;     // [battles per hour]
extern std::string strBattleAvgTime;     // [seconds per battle]
extern std::string strBattleWinRate;     // [win rate per cent]
extern std::string strBattleDropRate;    // [drops per hour]
extern std::string strBattleExpRate;     // [experience per hour]
extern std::string strBattleMoneyRate;   // [gold per hour]
extern std::string strBattleNextLvTime;  // [next level, experience needed, hours]
extern std::string strBattleNextLvMax;
extern std::string strOfflineBattle;
extern std::string strFastBattle;
extern std::string strOfflineText1;
extern std::string strOfflineText2;  // [days, hours, minutes]
extern std::string strOfflineText3;
extern std::string strFastBattleText1;
extern std::string strOfflineText4;
extern std::string strOfflineText5;
extern std::string strOfflineText6;
extern std::string strOfflineText7;
extern std::string strOfflineText8;
extern std::string strOfflineText9;
extern std::string strVIPPlusMoney;    // [VIP level, extra gold per cent]
extern std::string strVIPDoubleGoods;  // [VIP level]
extern std::string strVIPDoublePrize;  // [VIP level]
extern std::string strHeroStrength;
extern std::string strHeroLevel;
extern std::string strHeroExp;
extern std::string strHeroStrGrow;
extern std::string strHeroIntGrow;
extern std::string strHeroAgiGrow;
extern std::string strHeroSelZeroFlow;
extern std::string strChangeName;
extern std::string strArenaLevelTip;
extern std::string strEnchantLevelTip;
extern std::string strClanLevelTip;
extern std::string strBattleFieldLevelTip;
extern std::string strPartyMsgTitle;
extern std::string strSingleLevel;  // follows the level number
extern std::string strZoneIndex;    // follows the server number
extern std::string strLoginOfficalQQ;
extern std::string strNewbieTextTitle;
extern std::string strNewbieText1;
extern std::string strNewbieText2;
extern std::string strNewbieText3;
extern std::string strNewbieText4;
extern std::string strNewbieText5;
extern std::string strNewbieText6;
extern std::string strNewbieText7;
extern std::string strNewbieText8;
extern std::string strNewbieText9;
extern std::string strNewbieText10;
extern std::string strNewbieText11;
extern std::string strNewbieText12;
extern std::string strNewbieText13;
extern std::string strNewbieText14;
extern std::string strNewbieText15;
extern std::string strBossNum;         // followed by " x " and the count
extern std::string strBattleRoundNum;  // followed by the round number
extern std::string strBossFight;
extern std::string strBossFightDesc1;
extern std::string strBossFightDesc2;
extern std::string strBossFightWin1;
extern std::string strBossFightWin2;
extern std::string strBossFightLose;
extern std::string strBossFightTimeout;
extern std::string strBossFightBoxPrize;  // [box level]
extern std::string strBossFightBoxLeave;
extern std::string strBossLoseHelp1;
extern std::string strBossLoseHelp2;
extern std::string strBossLoseHelp3;
extern std::string strBossLoseHelp4;
extern std::string strBossLoseHelp5;
extern std::string strRoundOver10;
extern std::string strRoundOver20;
extern std::string strCannotSelMap;       // [map level + 2, boss name]
extern std::string strFastBattleConfirm;  // [price, VIP level, purchases left]
extern std::string strUnactiveHero;
extern std::string strJinHuaConfirm;  // [cost]
extern std::string strEquipNeedLv;    // followed by the level
extern std::string strHaveGoodsNum;   // [count]
extern std::string strEnchantLv;      // [enchant level]
extern std::string strEnchantMax;
extern std::string strExpIsFull;
extern std::string strCanBeatBossNum;
extern std::string strBuyChanceConfirm;  // [price]
extern std::string strVIPTodayCanBuy;    // [VIP level, purchases left]
extern std::string strFirstBeatBossTip;
extern std::string strArenaRankListLevelTip;
extern std::string strCannotFightArena;
extern std::string strLeftFightChance;
extern std::string strBattleWin;
extern std::string strBattleLose;
extern std::string strBattleFieldCanResetNum;
extern std::string strBattleFieldClear;
extern std::string strBattleFieldRule;
extern std::string strBattleFieldRule1;
extern std::string strBattleFieldRule2;
extern std::string strBattleFieldRule3;
extern std::string strBattleFieldRule4;
extern std::string strBattleFieldRule5;
extern std::string strBattleFieldRule6;
extern std::string strBattleFieldRule7;
extern std::string strBattleFieldRule8;
extern std::string strResetBattleFieldConfirm;
extern std::string strTeamLevel;
extern std::string strStrength;
extern std::string strClanKickConfirm;  // [member name]
extern std::string strClanLog;
extern std::string strClanMember;
extern std::string strClanQuitConfirm;
extern std::string strClanActorLv;  // follows a level
extern std::string strClanDisbandConfirm;
extern std::string strCreateClanConfirm;
extern std::string strNameCannotEmpty;
extern std::string strSetClanName;
extern std::string strClanBattleLog;
extern std::string strClanBattleRule1;
extern std::string strClanBattleRule2;
extern std::string strClanBattleRule3;
extern std::string strClanBattleRule4;
extern std::string strClanBattleRule5;
extern std::string strClanBattleRule6;
extern std::string strClanBattleRule7;
extern std::string strClanBattleRule8;
extern std::string strMoneyShopBuyConfirm;  // [price, currency name, count, goods name]
extern std::string strReflushConfirm;       // [price]
extern std::string strTodayReflushNum;
extern std::string strTreasureDiamondDesc;
extern std::string strTreasureMoneyDesc;
extern std::string strTreasureFlushNum;   // [draws used, maximum]
extern std::string strBuyMoneyDesc;       // [price, gold]
extern std::string strBuyMoneyFreshDesc;  // [price, gold]
extern std::string strBuyMoneyLeftNum;    // [purchases left]
extern std::string strBuyMoneyCurVipLv;   // [VIP level]
extern std::string strBuyMoneyNoneNum;
extern std::string strIsCrti;
extern std::string strVIPDesc1;
extern std::string strVIPDesc2;
extern std::string strVIPMaxDesc;
extern std::string strVIPNextLvDesc;            // [amount, next VIP level]
extern std::string strVIPDescBuyFastBattle;     // [number]
extern std::string strVIPDescBuyFightBoss;      // [number]
extern std::string strVIPDescBuyMoney;          // [number]
extern std::string strVIPDescResetBattleField;  // [number]
extern std::string strVIPDescGetEndBattleItem;  // [number]
extern std::string strVIPDescIdleMoneyAdd;      // [number]
extern std::string strVIPDescBuyMoneyCrti;      // [number]
extern std::string strVIPDescIdleGoodsDouble;
extern std::string strVIPDescBossGoodsDouble;
extern std::string strVIPDescBattleFieldDbl;
extern std::string strVIPDescSignDbl;
extern std::string strVIPDescTaskDbl;
extern std::string strVIPDescAchiDbl;
extern std::string strCannotBuyTicket;
extern std::string strRMB;
extern std::string strUndone;
extern std::string strRandHeroItem;
extern std::string strMonthSignedNum;  // [days signed]
extern std::string strActorInfo;
extern std::string strUserID;
extern std::string strActorRenameTitle;
extern std::string strActorRenameConfirm;
extern std::string strMailBox;
extern std::string strReconnecting;

extern TextList strZoneStatus;        // server status 1..5
extern TextList strBossFightFindBox;  // by box level 1..5
extern TextList strShopTypeName;      // currency name by price type 0..3
extern TextList strPayTitle;          // by recharge offer 1..7
extern TextList strPayDesc;           // by recharge offer 1..7
extern TextList strPayFirstDesc;      // by recharge offer 1..7, before the first payment
extern TextList strPayExDesc;         // special offers of recharge options 3, 5 and 7
extern TextList HeroPropName;         // attribute names by attribute ID 1..10
// Buff ID -> the one-character mark drawn on a fighter; a buff without an entry has none.
extern std::map<int, std::string> SkillBuffName;

// Every game text back to its value.
void InitStringsUnit();

// One argument of FormatText: a number or a text.
using FormatArg = std::variant<std::int64_t, std::string>;

// Fills a format text: "%d" takes a number, "%s" a text, "%%" writes "%". Arguments are
// used in order; a placeholder without an argument is left out, a text given for "%d" (or
// a number for "%s") is written as it stands, and any other "%" sequence is copied.
std::string FormatTextArgs(std::string_view fmt, std::initializer_list<FormatArg> args);

// Any integer (counts, IDs, sizes) becomes a number argument; texts become text arguments.
template <typename T>
requires std::integral<T> FormatArg ToFormatArg(T v) {
    return FormatArg{static_cast<std::int64_t>(v)};
}
inline FormatArg ToFormatArg(std::string_view v) {
    return FormatArg{std::string(v)};
}
inline FormatArg ToFormatArg(const std::string& v) {
    return FormatArg{v};
}
inline FormatArg ToFormatArg(const char* v) {
    return FormatArg{std::string(v ? v : "")};
}

template <typename... Args>
std::string FormatText(std::string_view fmt, const Args&... args) {
    return FormatTextArgs(fmt, {ToFormatArg(args)...});
}
