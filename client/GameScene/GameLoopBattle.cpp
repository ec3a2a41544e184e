// Handlers of idle play, the challenge data and the battle messages (IDs 190 to 218).
//
// Every battle message starts with the battle type; the handler hands the rest of the packet to
// the battle stage registered for that type (BattleStage.h), which the type's screen adds when
// it is built. A message of a type without a stage is logged and the rest of it dropped, except
// that a challenge mode's round counter is kept.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/Net.h"
#include "bridge/RichText.h"
#include "client/GameScene/AttentionBadges.h"
#include "client/GameScene/BattleStage.h"
#include "client/GameScene/ChallengeBattleLayer.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/SelArenaLayer.h"
#include "client/GameScene/SelBattleFieldLayer.h"
#include "client/GameScene/SelBossLayer.h"
#include "client/maindef.h"
#include "client/popup/ArenaSortlist.h"
#include "client/popup/InfoBoxBig.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "game/Vip.h"
#include "protocol/MessageIds.h"

namespace {

// Four groups of ten int32 values, 40 in all, sit between the battle type and the round number of
// an init message. OnRecvBattleInit skips exactly this many when no stage reads them, so the
// constant must follow any change of that layout.
constexpr int kRecordFields = 4 * 10;  // fighter IDs, maximum and current hit points, power

// ---------------------------------------------------------------------------------------------
// Routing by battle type

// What the router knows of a battle type without its stage: the screen's function prefix (for
// the debug log) and the mode's round counter (null for idle battles, which show no round).
struct BattleTypeRoute {
    const char* prefix;
    // Points at the global counter itself, so StoreRound writes through it. Null also serves as
    // the test for a type without rounds.
    int* round;
};

// The battle type is the index into this array, so the rows must stay in the order of the type
// values: type 0 is the idle row, type 4 the clan row. The array is built on the first call and
// holds addresses of the counters, not copies of their values.
const std::array<BattleTypeRoute, BATTLE_TYPE_COUNT>& Routes() {
    static const std::array<BattleTypeRoute, BATTLE_TYPE_COUNT> routes{{
        {"OnRecvIdleBattle", nullptr},
        {"OnRecvBossBattle", &g_curBossRound},
        {"OnRecvArenaBattle", &g_curArenaRound},
        {"OnRecvBattleFieldBattle", &g_curBattleFieldRound},
        {"OnRecvClanBattle", &g_curClanRound},
    }};
    return routes;
}

// Reads the battle type; a type outside 0..4 is logged with the handler's line and yields
// nothing.
std::optional<int> ReadBattleType(const char* badTypeLine) {
    // The type is consumed even when it is rejected; the fields behind it stay unread, because
    // without a valid type no stage can be chosen for them.
    const int type = GetRecvLong();
    if (type < 0 || type >= BATTLE_TYPE_COUNT) {
        engine::Log(badTypeLine + std::to_string(type));
        return std::nullopt;
    }
    return type;
}

// The index is not checked here: type must already have passed ReadBattleType, as it has for the
// callers in this file.
const BattleTypeRoute& RouteOf(int type) {
    return Routes()[static_cast<std::size_t>(type)];
}

// Prefix and suffix join into one name: type 1 with "SkillData" is logged as
// "OnRecvBossBattleSkillData".
void LogDropped(int type, const char* suffix) {
    engine::Log(std::string("battle message dropped, no screen: ") + RouteOf(type).prefix + suffix);
}

// Hands the rest of the message to the stage of its type, or logs that no screen plays it.
void RouteToStage(const char* badTypeLine, const char* suffix, void (BattleStage::*play)()) {
    // The stage is looked up again for every message, since screens add their stages at run time.
    // The chosen member function then reads the remaining fields itself, so nothing after the type
    // may be read here.
    const std::optional<int> type = ReadBattleType(badTypeLine);
    if (!type) return;
    if (const auto stage = FindBattleStage(*type)) {
        ((*stage).*play)();
        return;
    }
    LogDropped(*type, suffix);
}

// The round counter of a challenge mode; its stage redraws it.
void StoreRound(int type, int round) {
    const BattleTypeRoute& route = RouteOf(type);
    // This return comes before the stage lookup, so an idle stage never gets a Round call, even
    // when its init message carries a number.
    if (!route.round) return;
    *route.round = round;
    // The counter is already written at this point, because Round takes no argument and the stage
    // can only find the new value in the global. Without a stage the value is still kept.
    if (const auto stage = FindBattleStage(type)) {
        stage->Round();
        return;
    }
    engine::Log(std::string("battle round stored, no screen: ") + route.prefix +
                ", round=" + std::to_string(round));
}

void OnRecvBattleInit() {
    const std::optional<int> type = ReadBattleType("OnRecvBattleInit, type=");
    if (!type) return;
    if (const auto stage = FindBattleStage(*type)) {
        // Start has to consume the whole fighters' block and stop in front of the round number,
        // which is read below for both branches.
        stage->Start();
    } else {
        LogDropped(*type, "InitData");
        // The block is read and thrown away so that the next read lands on the round number
        // instead of on a fighter's field.
        for (int i = 0; i < kRecordFields; ++i)
            GetRecvLong();
    }
    // Idle battles carry a round number too, which nothing shows.
    StoreRound(*type, GetRecvLong());
}

void OnRecvBattleSkill() {
    RouteToStage("OnRecvBattleSkill, type=", "SkillData", &BattleStage::Skill);
}
void OnRecvBattleHp() {
    RouteToStage("OnRecvBattleHp, type=", "HpData", &BattleStage::Hp);
}
void OnRecvBattlePow() {
    RouteToStage("OnRecvBattlePow, type=", "PowData", &BattleStage::Pow);
}
void OnRecvBattleBuff() {
    RouteToStage("MSG_SC_BATTLEBUFF, type=", "BuffData", &BattleStage::Buff);
}
void OnRecvBattleRound() {
    const std::optional<int> type = ReadBattleType("MSG_SC_BATTLEROUND, type=");
    if (!type || !RouteOf(*type).round) return;  // idle battles send no round number
    StoreRound(*type, GetRecvLong());
}
void OnRecvBattleRes() {
    RouteToStage("MSG_SC_BATTLERES, type=", "ResData", &BattleStage::Result);
}
void OnRecvBattlePrize() {
    RouteToStage("MSG_SC_BATTLEPRIZE, type=", "PrizeData", &BattleStage::Prize);
}
void OnRecvBattleWait() {
    RouteToStage("MSG_SC_BATTLEWAIT, type=", "WaitData", &BattleStage::Wait);
}

// ---------------------------------------------------------------------------------------------
// Idle play

Team ReadTeam() {
    // Reads one int32 per team slot, in slot order, so the size of Team decides how many bytes are
    // taken from the packet.
    Team team{};
    for (int& heroID : team)
        heroID = GetRecvLong();
    return team;
}

void OnRecvGuajiMap() {
    const int mapID = GetRecvLong();
    // Called before the global changes, because it is given both the previous map and the new one.
    UpdateSelMap(g_curSelMapID, mapID);
    g_curSelMapID = mapID;
    RunMapNewbieRule();
}

void OnRecvGuajiHero() {
    g_curSelHero = ReadTeam();
    RunIdleTeamRule();
}

void OnRecvGuajiCount() {
    g_curIdleStats.battlePerHour = GetRecvLong();
    g_curIdleStats.winRate = GetRecvLong();
    g_curIdleStats.dropPerHour = GetRecvLong();
    UpdateIdleStatsData();
}

constexpr engine::Color3B kReportLabelColor = engine::Color3B::white();
constexpr engine::Color3B kReportNumberColor{50, 255, 50};
constexpr int kReportFontSize = 24;

struct BattleReport {
    // Having a value, not its size, marks the offline report: an absence of 0 seconds still gets
    // the offline title and time line.
    std::optional<int> secondsOffline;  // the offline report only
    // The totals are 64 bits wide because the offline message sends money and experience as 64-bit
    // numbers; the quick battle message fills the same fields from 32-bit ones.
    std::int64_t battles = 0;
    std::int64_t won = 0;
    std::int64_t money = 0;
    std::int64_t exp = 0;
    std::int64_t goods = 0;
};

// Builds one line of the report as a chain of coloured runs. Label and Number return the writer so
// that calls can be chained, while EndLine returns nothing and so closes the chain.
class ReportWriter {
public:
    explicit ReportWriter(std::shared_ptr<RichText> text) : text_(std::move(text)) {}
    ReportWriter& Label(std::string_view s) { return Run(kReportLabelColor, s); }
    ReportWriter& Number(std::string_view s) { return Run(kReportNumberColor, s); }
    ReportWriter& Number(std::int64_t n) { return Number(std::to_string(n)); }
    // The call with the text alone ends the line; runs added afterwards belong to the next one.
    void EndLine() { RichTextAddText(text_); }

private:
    ReportWriter& Run(engine::Color3B color, std::string_view s) {
        RichTextAddText(text_, 0, color, 255, s, kReportFontSize);
        return *this;
    }
    std::shared_ptr<RichText> text_;
};

void ShowBattleReport(const BattleReport& report) {
    const bool offline = report.secondsOffline.has_value();
    auto box = CreateInfoBoxBigLayer(offline ? strOfflineBattle : strFastBattle);
    // Without a box or its rich text there is nowhere to write, so the report is dropped and no
    // popup is added.
    if (!box) return;
    const auto text = GetInfoBoxBigRichText(box);
    if (!text) return;
    // A VIP rank that is not set counts as level 0, and the bonuses below are looked up for that
    // level.
    const int vipLevel = g_actorData.vipRank.value_or(0);
    const tables::VIPInfo vip = game::VipInfoOf(g_VIPInfo, vipLevel);
    const int extraMoney = vip.extraMoneyPercent;
    const int doubleGoods = vip.isDoubleIdleItem;

    ReportWriter out(text);
    if (offline) {
        // A negative time is shown as zero. Each unit is taken from the remainder of the larger
        // one: 93784 seconds give 1 day, then 7384 / 3600 = 2 hours, then 184 / 60 = 3 minutes;
        // the last 4 seconds are not shown.
        const int seconds = std::max(*report.secondsOffline, 0);
        const int days = seconds / 86400;
        const int hours = seconds % 86400 / 3600;
        const int minutes = seconds % 3600 / 60;
        out.Label(strOfflineText1)
            .Number(FormatText(strOfflineText2, days, hours, minutes))
            .EndLine();
    }
    out.Label(offline ? strOfflineText3 : strFastBattleText1)
        .Number(report.battles)
        .Label(strOfflineText4)
        .EndLine();
    out.Label(strOfflineText5).Number(report.won).Label(strOfflineText4).EndLine();
    out.Label(strOfflineText6).Number(report.money);
    // Only a note beside the amount: an extra of 20 prints "(+20%)", while the money figure stays
    // as the server sent it.
    if (extraMoney > 0) out.Number("(+" + std::to_string(extraMoney) + "%)");
    out.EndLine();
    out.Label(strOfflineText7).Number(report.exp).EndLine();
    out.Label(strOfflineText8).Number(report.goods);
    if (doubleGoods > 0) out.Number("(+100%)");
    out.Label(strOfflineText9).EndLine();
    // The closing lines explain the notes above and appear under the same conditions, so a player
    // without a bonus sees neither.
    if (extraMoney > 0) out.Label(FormatText(strVIPPlusMoney, vipLevel, extraMoney)).EndLine();
    if (doubleGoods > 0) out.Label(FormatText(strVIPDoubleGoods, vipLevel)).EndLine();

    // The box is refreshed after the last line has been added and before it goes on screen.
    ReflushInfoBoxLayer(box);
    AddPopupAboveScreens(box);
}

void OnRecvOfflinePrize() {
    BattleReport report;
    report.secondsOffline = GetRecvLong();
    report.battles = GetRecvLong();
    report.won = GetRecvLong();
    // Money and experience are 64-bit reads here, unlike in OnRecvQuickBattleRet. Reading either
    // with the other width would shift every field behind it.
    report.money = GetRecvLongLong();
    report.exp = GetRecvLongLong();
    report.goods = GetRecvLong();
    ShowBattleReport(report);
}

void OnRecvQuickBattleRet() {
    BattleReport report;
    report.battles = GetRecvLong();
    report.won = GetRecvLong();
    report.money = GetRecvLong();
    report.exp = GetRecvLong();
    report.goods = GetRecvLong();
    ShowBattleReport(report);
}

// ---------------------------------------------------------------------------------------------
// Challenge data. The screens that show it redraw from these records once they exist.

void OnRecvPKBossHero() {
    g_curBossHero = ReadTeam();
    UpdatePKBossHero();
    RunBossTeamRule();
}

void OnRecvPKBossPrize() {
    BossPrize prize;
    prize.result = GetRecvLong();
    // Ten goods IDs come first and their ten counts after them, so the IDs are held until the
    // counts are known.
    std::array<int, 10> goodsIDs{};
    for (int& id : goodsIDs)
        id = GetRecvLong();
    std::array<int, 10> counts{};
    for (int& count : counts)
        count = GetRecvLong();
    // Slots are matched by index and not closed up: with IDs 7, 0, 9 the third slot gets goods 9
    // with the third count, and the second keeps its default.
    for (std::size_t i = 0; i < goodsIDs.size(); ++i)
        if (goodsIDs[i] > 0) prize.goods[i] = GoodsCount{goodsIDs[i], counts[i]};
    prize.haveBox = GetRecvLong();
    prize.openBox = GetRecvLong();
    g_curBossPrize = prize;
    OnPKBossPrize();
}

void OnRecvPKSortHero() {
    g_curArenaHero = ReadTeam();
    UpdateArenaHero();
}

constexpr int kNameWidth = 32;

void OnRecvPKSortInfo() {
    ArenaData data;
    data.selfRank = GetRecvLong();
    // The message is laid out by field, not by enemy: the ranks of all enemies, then all names,
    // and so on. The loops therefore cannot be merged into one loop per enemy.
    for (ArenaEnemy& enemy : data.enemyInfo)
        enemy.rank = GetRecvLong();
    for (ArenaEnemy& enemy : data.enemyInfo)
        enemy.name = GetRecvString(kNameWidth);
    for (ArenaEnemy& enemy : data.enemyInfo)
        enemy.icon = GetRecvLong();
    for (ArenaEnemy& enemy : data.enemyInfo)
        enemy.level = GetRecvLong();
    for (ArenaEnemy& enemy : data.enemyInfo)
        enemy.strength = GetRecvLong();
    for (ArenaEnemy& enemy : data.enemyInfo)
        enemy.heroList = ReadTeam();
    // The record is filled locally and stored in one step, so the previous data stays whole until
    // the last field has been read.
    g_arenaData = data;
    UpdateArenaInfo(*g_arenaData);
}

void OnRecvXfzcInfo() {
    BattleFieldData data;
    // As in the arena message, the enemy heroes' values come in columns: all IDs, then all maximum
    // hit points, then all current ones.
    for (int& hp : data.selfHeroList)
        hp = GetRecvLong();
    data.stageID = GetRecvLong();
    data.enemyName = GetRecvString(kNameWidth);
    data.enemyIcon = GetRecvLong();
    data.enemyLv = GetRecvLong();
    data.enemyStr = GetRecvLong();
    for (BattleFieldEnemyHero& hero : data.enemyHero)
        hero.heroID = GetRecvLong();
    for (BattleFieldEnemyHero& hero : data.enemyHero)
        hero.maxHp = GetRecvLong();
    for (BattleFieldEnemyHero& hero : data.enemyHero)
        hero.hp = GetRecvLong();
    data.canGetPrize = GetRecvLong();
    data.moneyPrize = GetRecvLong();
    data.medalPrize = GetRecvLong();
    g_battleFieldData = data;
    UpdateBattleFieldInfo(*g_battleFieldData);
}

void OnRecvPKSortTop() {
    // The packet carries no entry count; 20 entries are read in any case, again column by column.
    std::vector<ArenaTopEntry> list(20);
    for (ArenaTopEntry& entry : list)
        entry.name = GetRecvString(kNameWidth);
    for (ArenaTopEntry& entry : list)
        entry.icon = GetRecvLong();
    for (ArenaTopEntry& entry : list)
        entry.level = GetRecvLong();
    for (ArenaTopEntry& entry : list)
        entry.strength = GetRecvLong();
    for (ArenaTopEntry& entry : list)
        entry.hero = ReadTeam();
    // Stored before the popup is created, because the creating call is not handed the list.
    g_arenaSortlistData = std::move(list);
    AddPopupAboveScreens(CreateArenaSortlistLayer());
}

}  // namespace

// Assigning by ID means that a second registration of the same ID would silently replace the
// first, so the IDs must stay distinct across the groups.
void RegisterBattleMsgHandlers(MsgHandlerTable& table) {
    table[MSG_SC_GUAJIMAP] = OnRecvGuajiMap;
    table[MSG_SC_GUAJIHERO] = OnRecvGuajiHero;
    table[MSG_SC_GUAJICOUNT] = OnRecvGuajiCount;
    table[MSG_SC_OFFLINEPRIZE] = OnRecvOfflinePrize;
    table[MSG_SC_QUICKBATTLERET] = OnRecvQuickBattleRet;
    table[MSG_SC_PKBOSSHERO] = OnRecvPKBossHero;
    table[MSG_SC_PKBOSSPRIZE] = OnRecvPKBossPrize;
    table[MSG_SC_PKSORTHERO] = OnRecvPKSortHero;
    table[MSG_SC_PKSORTINFO] = OnRecvPKSortInfo;
    table[MSG_SC_XFZCINFO] = OnRecvXfzcInfo;
    table[MSG_SC_PKSORTTOP] = OnRecvPKSortTop;
    table[MSG_SC_BATTLEINIT] = OnRecvBattleInit;
    table[MSG_SC_BATTLESKILL] = OnRecvBattleSkill;
    table[MSG_SC_BATTLEHP] = OnRecvBattleHp;
    table[MSG_SC_BATTLEPOW] = OnRecvBattlePow;
    table[MSG_SC_BATTLEBUFF] = OnRecvBattleBuff;
    table[MSG_SC_BATTLEROUND] = OnRecvBattleRound;
    table[MSG_SC_BATTLERES] = OnRecvBattleRes;
    table[MSG_SC_BATTLEPRIZE] = OnRecvBattlePrize;
    table[MSG_SC_BATTLEWAIT] = OnRecvBattleWait;
}
