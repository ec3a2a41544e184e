// Every server message the game scene handles, encoded through the catalogue with a distinct
// value in every field and run through its handler on the real game scene: the handler reads
// exactly the message's bytes, and each field ends up where the table below says (a state
// record, through the scenario runner's state paths, or what a screen shows). A field read into
// another field's place, one read too many or too few, changes a value the table checks.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bridge/RichText.h"
#include "client/GameScene/SelClanBattleLayer.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/popup/ClanBattleFight.h"
#include "client/popup/ClanLog.h"
#include "client/popup/ClanManage.h"
#include "client/scenario/StatePaths.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "protocol/Catalogue.h"
#include "tests/client/BattleFixture.h"
#include "tests/client/MailChatReads.h"

namespace {

using protocol::Value;
using scenario::Json;

// Where a handler keeps one field. `field` is the value's name with each index written as [#]
// ("hero[#].star"); `path` is a state path or a screen read (below) in which {1}, {2} stand for
// the value's indices counted from 1 and {key} for the value of the row's key field of the same
// entry. `sent` turns the value sent into what the path holds; `held` turns what the path
// holds into what is compared (a count compares with the size of a list).
struct FieldRule {
    // Must equal the value's full name or its pattern. Check fails for a value without a rule and
    // also for a rule that matches no value, so a misspelt name is reported from both sides.
    std::string field;
    // Placeholders are filled in by Check just before reading, so one rule serves all the entries
    // of a list. It stays empty for an ignored field.
    std::string path;
    // Called for each value whose rule is not ignored, so such a rule must set it; an empty
    // function would throw when called.
    std::function<Json(const Value&)> sent;
    // May be left empty, in which case the value found at the path is compared as it is.
    std::function<Json(const Json&)> held;
    // The text tells a reader why nothing is compared. Such a rule still counts as used, so its
    // field has to exist in the message.
    std::string ignoredBecause;  // not empty: the handler keeps nothing of the field
};

// Keeps the kind of the value: a number becomes a JSON number and a text a JSON string. The two
// never compare equal, so a path that holds "5" does not match a sent 5; AsText is there for that.
Json AsJson(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    return std::get<std::string>(value);
}
// For numeric fields; std::get throws if the value is a text.
std::int64_t Number(const Value& value) {
    return std::get<std::int64_t>(value);
}

// The common rule: with no function for the held side and no reason to ignore the field, Check
// reads the path and compares what it finds with the converted value.
FieldRule Kept(std::string field, std::string path,
               std::function<Json(const Value&)> sent = AsJson) {
    return {std::move(field), std::move(path), std::move(sent), {}, {}};
}
// The path names a whole collection, and its size is compared with the number sent. With a bag
// count of 2 and two different goods IDs, g_packageData must hold exactly two entries, so goods
// left from an earlier bag would fail.
FieldRule Counts(std::string field, std::string path) {
    return {std::move(field),
            std::move(path),
            AsJson,
            [](const Json& held) { return held.size(); },
            {}};
}
// Path and both functions stay empty, which is fine because Check moves on before it would use
// them.
FieldRule Ignored(std::string field, std::string because) {
    return {std::move(field), {}, {}, {}, std::move(because)};
}

// An equipment bit field is kept as the six slots' 0 or 1.
Json EquipSlots(const Value& value) {
    // Bit 0 becomes the first element and bit 5 the sixth, so 0b10 gives 0, 1, 0, 0, 0, 0. The
    // record is compared as a whole list, which also shows a slot that was set by mistake.
    Json slots = Json::array();
    for (int slot = 0; slot < 6; ++slot)
        slots.push_back(GetLongBit(static_cast<std::int32_t>(Number(value)), slot));
    return slots;
}

// The fixed texts around a number in a report line or a floating text.
std::function<Json(const Value&)> Around(std::string before, std::string after = "") {
    // The two texts are captured by value, because the returned function is called long after the
    // arguments are gone. Around("x ") turns a sent 5 into "x 5".
    return [before, after](const Value& value) {
        return before + std::to_string(Number(value)) + after;
    };
}

// The field names of the hero entries and the hero messages, kept in the hero's record.
std::vector<FieldRule> HeroRules(const std::string& prefix) {
    // The prefix is "hero[#]." for the hero list and empty for messages about one hero. In the
    // list the first index is the hero, so a slot is the second placeholder; in the other messages
    // the slot is the only index. Thus "hero[1].skillLv[2]" takes its place from {2}, and
    // "skillLv[2]" from {1}. The {key} part needs a row whose key names the hero ID field.
    return {
        Ignored(prefix + "heroID", "the key the hero's other fields are kept under"),
        Kept(prefix + "level", "g_heroData.{key}.level"),
        Kept(prefix + "exp", "g_heroData.{key}.exp"),
        Kept(prefix + "nextExp", "g_heroData.{key}.nextExp"),
        Kept(prefix + "star", "g_heroData.{key}.star"),
        Kept(prefix + "rank", "g_heroData.{key}.rank"),
        Kept(prefix + "equipBits", "g_heroData.{key}.hasEquip", EquipSlots),
        Kept(prefix + "equipExp[#]",
             prefix.empty() ? "g_heroData.{key}.equipExp.{1}" : "g_heroData.{key}.equipExp.{2}"),
        Kept(prefix + "skillLv[#]",
             prefix.empty() ? "g_heroData.{key}.skillLv.{1}" : "g_heroData.{key}.skillLv.{2}"),
        Ignored(prefix + "prop0", "attribute 0 is not used by the client"),
        Kept(prefix + "prop[#]",
             prefix.empty() ? "g_heroData.{key}.prop.{1}" : "g_heroData.{key}.prop.{2}"),
        Kept(prefix + "strength", "g_heroData.{key}.strength"),
    };
}

// Picks the rules whose field is in names and keeps their order. A name without a rule is dropped
// silently here, but Check then reports that field as missing from the table. The rules are moved
// out of the copy passed in.
std::vector<FieldRule> Only(std::vector<FieldRule> all, const std::set<std::string>& names) {
    std::vector<FieldRule> kept;
    for (FieldRule& rule : all)
        if (names.contains(rule.field)) kept.push_back(std::move(rule));
    return kept;
}

// The team is a plain list of hero IDs, and the place in the message is the place in the record:
// heroID[0] is expected under ".1".
std::vector<FieldRule> Team(const std::string& record) {
    return {Kept("heroID[#]", record + ".{1}")};
}

std::vector<FieldRule> TaskEntryRules(const std::string& record) {
    // The entry is found through {key}, so a row that uses these rules must name "id" as its key
    // field.
    const std::string entry = record + ".{key}.";
    return {Ignored("id", "the key the entry is kept under"),
            Kept("title", entry + "title"),
            Kept("desc", entry + "desc"),
            Kept("proc", entry + "proc"),
            Kept("canGet", entry + "canGet"),
            Kept("goods[#].goodsID", entry + "goods.{1}.goodsID"),
            Kept("goods[#].goodsNum", entry + "goods.{1}.count")};
}

// A reward line of the reward popup reads "<name> x <count>(+100%)": the goods ID gives the
// name, the count the number.
std::vector<FieldRule> PrizeNoticeRules(const std::string& goodsName) {
    // Takes the text in front of the first " x ": "Sword x 100015(+100%)" gives "Sword".
    const auto namePart = [](const Json& line) {
        const std::string text = line.get<std::string>();
        return Json(text.substr(0, text.find(" x ")));
    };
    // Starts after the three characters of " x " and ends before the bracket, so "Sword x
    // 100015(+100%)" gives "100015". Without a bracket the rest of the line is taken, since substr
    // stops at the end of the text. The line must contain " x ".
    const auto countPart = [](const Json& line) {
        const std::string text = line.get<std::string>();
        const std::size_t from = text.find(" x ") + 3;
        return Json(text.substr(from, text.find('(') - from));
    };
    // Name and count share one line of the popup, so two rules read the same path and each
    // compares its own half. One goodsName is expected on both lines, which is why the rows fix
    // both goods IDs to the same number.
    return {
        Kept("title", "screen.taskFinish.title"),
        {"goods[#].goodsID",
         "screen.taskFinish.line{1}",
         [goodsName](const Value&) { return Json(goodsName); },
         namePart,
         {}},
        {"goods[#].goodsNum",
         "screen.taskFinish.line{1}",
         [](const Value& v) { return Json(std::to_string(Number(v))); },
         countPart,
         {}},
        Kept("isDouble", "screen.taskFinish.vipLine",
             [](const Value&) {
                 // The sent number does not appear in this text. The check is that the line is
                 // shown and names the account's present rank, or 0 when none is set.
                 return FormatText(strVIPDoublePrize, g_actorData.vipRank.value_or(0));
             }),
    };
}

// A markup text without marks is one line of one run.
Json MarkupLine(const Value& value) {
    return std::get<std::string>(value) + "\n";
}
// For numbers that a screen draws as bare text, where a JSON number would not equal the string
// read back.
Json AsText(const Value& value) {
    return std::to_string(Number(value));
}

// A chat line: the sender's actor ID only picks the text's colour (shown with "ExConfig1" only).
std::vector<FieldRule> ChatRules(int channel) {
    // ChatLineValue reads the channel from a single character of the path, so this only works for
    // channel numbers of one digit.
    const std::string line = "screen.chat." + std::to_string(channel) + ".";
    return {Ignored("actorID", "picks the text's colour; MailChatTest checks it"),
            Kept("name", line + "name"),
            Kept("icon", line + "head",
                 [](const Value& v) { return "head/" + std::to_string(Number(v)) + ".png"; }),
            Kept("level", line + "level", Around(strHeroLevel)), Kept("message", line + "text")};
}

void OpenClanLog() {
    AddPopupAboveScreens(CreateClanLogLayer(strClanLog, MSG_CS_FACTIONLOG));
}

constexpr const char* kBattleType = "the battle type routes the message to its screen";
constexpr const char* kAnimated =
    "animated on the battle layer; BattleViewTest checks how it is drawn";

// Rows are filled by position. The members after rules have defaults and may be left off at the
// end, but a row that sets before has to write out fixed, key and runFor first, hence the {}, {},
// 0 in several rows.
struct Row {
    const char* message;
    // Needs a rule for each value of the message. An exact name such as "clanName[0]" wins over
    // "clanName[#]", so one entry of a list can be treated differently from the rest.
    std::vector<FieldRule> rules;
    // Values that must mean something to the handler (hero IDs of the hero table, positions of
    // fighters, a kind); every other field gets a distinct value of its own.
    std::map<std::string, std::int64_t> fixed = {};
    // The marks are filled from the indices of the value being checked: "hero[#].heroID" becomes
    // "hero[1].heroID" for "hero[1].skillLv[2]", and the index left over is not used. A rule with
    // {key} in its path fails if this is empty.
    std::string key = {};  // the entry's key field, [#] for the entry's index
    // The time runs after the byte counts are taken and before the fields are read.
    double runFor = 0;     // seconds to run before the reads (a hit is shown after a delay)
    // Opens what the message is shown in (a popup the player opens, the screen that shows it).
    std::function<void()> before = {};
};

// Builds the whole table anew at each call. The order matters in places, because all rows run one
// after another on the same scene: the row that starts the idle battle has to stay ahead of those
// for skills, hits, waits and results, which read the fighters and the layer it set up.
std::vector<Row> Rows() {
    return {
        // Kicks and notices.
        {"MSG_SC_BEKICKED",
         {Ignored("reason",
                  "shown by the server selection screen's status line, which is not "
                  "running during play; ServerSelTest checks it")}},
        {"MSG_SC_FLOATMSG", {Kept("message", "screen.flowText")}},
        {"MSG_SC_PARTYMSG",
         {Kept("chunk", "g_partyMsg",
               [](const Value& v) { return "[n]" + std::get<std::string>(v); })}},
        {"MSG_SC_PARTYMSGEND", {}},
        // The account and the bag.
        {"MSG_SC_ACTORINFO",
         {Kept("actorID", "g_actorData.actorID"), Kept("name", "g_actorData.strName"),
          Kept("headID", "g_actorData.headID"), Kept("level", "g_actorData.level"),
          Kept("money", "g_actorData.money"), Kept("diamond", "g_actorData.diamond"),
          Kept("exp", "g_actorData.exp"), Kept("nextExp", "g_actorData.nextExp"),
          Kept("honor", "g_actorData.honor"), Kept("medal", "g_actorData.medal"),
          Kept("payValue", "g_actorData.payValue")}},
        {"MSG_SC_PACKAGEINFO",
         {Counts("count", "g_packageData"),
          Ignored("goods[#].goodsID", "the key the goods count is kept under"),
          Kept("goods[#].goodsNum", "g_packageData.{key}")},
         {},
         "goods[#].goodsID"},
        {"MSG_SC_HEROINFO",
         [] {
             // HeroRules also serves the messages about a single hero, which have no count, so the
             // rule for the list's count is added here. The surrounding function is called on the
             // spot and its result becomes the row's rules.
             auto rules = HeroRules("hero[#].");
             rules.push_back(Ignored("count", "the heroes listed, each checked by its ID"));
             return rules;
         }(),
         {{"hero[0].heroID", 3}, {"hero[1].heroID", 5}},
         "hero[#].heroID"},
        {"MSG_SC_ACTORNAME", {Kept("name", "g_actorData.strName")}},
        {"MSG_SC_ACTORFACE", {Kept("headID", "g_actorData.headID")}},
        {"MSG_SC_ACTORLEVEL",
         {Kept("level", "g_actorData.level"), Kept("nextExp", "g_actorData.nextExp")}},
        {"MSG_SC_ACTORMONEY", {Kept("money", "g_actorData.money")}},
        {"MSG_SC_ACTORDIAMOND", {Kept("diamond", "g_actorData.diamond")}},
        {"MSG_SC_ACTOREXP", {Kept("exp", "g_actorData.exp")}},
        {"MSG_SC_ACTORGOODS",
         {Ignored("goodsID", "the key the goods count is kept under"),
          Kept("goodsNum", "g_packageData.{key}")},
         {},
         "goodsID"},
        {"MSG_SC_ACTORHONOR", {Kept("honor", "g_actorData.honor")}},
        {"MSG_SC_ACTORMEDAL", {Kept("medal", "g_actorData.medal")}},
        // The heroes.
        {"MSG_SC_HEROLEVEL",
         Only(HeroRules(""), {"heroID", "level", "nextExp"}),
         {{"heroID", 4}},
         "heroID"},
        {"MSG_SC_HEROEXP", Only(HeroRules(""), {"heroID", "exp"}), {{"heroID", 4}}, "heroID"},
        {"MSG_SC_HEROSTAR", Only(HeroRules(""), {"heroID", "star"}), {{"heroID", 4}}, "heroID"},
        {"MSG_SC_HEROJINJIE", Only(HeroRules(""), {"heroID", "rank"}), {{"heroID", 4}}, "heroID"},
        {"MSG_SC_HEROEQUIP",
         Only(HeroRules(""), {"heroID", "equipBits", "equipExp[#]"}),
         {{"heroID", 4}},
         "heroID"},
        {"MSG_SC_HEROSKILL",
         Only(HeroRules(""), {"heroID", "skillLv[#]"}),
         {{"heroID", 4}},
         "heroID"},
        {"MSG_SC_HEROPROP",
         Only(HeroRules(""), {"heroID", "prop0", "prop[#]", "strength"}),
         {{"heroID", 4}},
         "heroID"},
        // Idle play.
        {"MSG_SC_GUAJIMAP", {Kept("mapID", "g_curSelMapID")}, {{"mapID", 3}}},
        {"MSG_SC_GUAJIHERO", Team("g_curSelHero")},
        {"MSG_SC_GUAJICOUNT",
         {Kept("battlePerHour", "g_curIdleStats.battlePerHour"),
          Kept("winRate", "g_curIdleStats.winRate"),
          Kept("dropPerHour", "g_curIdleStats.dropPerHour")}},
        {"MSG_SC_OFFLINEPRIZE",
         {Kept("seconds", "screen.report.1",
               [](const Value& v) {
                   // The line shows whole days, then the hours left of the day, then the minutes
                   // left of the hour. 100001 seconds would give 1 day, 3 hours and 46 minutes;
                   // the remaining 41 seconds are dropped.
                   const std::int64_t s = Number(v);
                   return strOfflineText1 +
                          FormatText(strOfflineText2, s / 86400, s % 86400 / 3600, s % 3600 / 60);
               }),
          Kept("battleNum", "screen.report.2", Around(strOfflineText3, strOfflineText4)),
          Kept("winNum", "screen.report.3", Around(strOfflineText5, strOfflineText4)),
          Kept("money", "screen.report.4", Around(strOfflineText6)),
          Kept("exp", "screen.report.5", Around(strOfflineText7)),
          Kept("goodsNum", "screen.report.6", Around(strOfflineText8, strOfflineText9))}},
        {"MSG_SC_QUICKBATTLERET",
         {Kept("battleNum", "screen.report.1", Around(strFastBattleText1, strOfflineText4)),
          Kept("winNum", "screen.report.2", Around(strOfflineText5, strOfflineText4)),
          Kept("money", "screen.report.3", Around(strOfflineText6)),
          Kept("exp", "screen.report.4", Around(strOfflineText7)),
          Kept("goodsNum", "screen.report.5", Around(strOfflineText8, strOfflineText9))}},
        // The challenge records.
        {"MSG_SC_PKBOSSHERO", Team("g_curBossHero")},
        {"MSG_SC_PKBOSSPRIZE",
         {Kept("result", "g_curBossPrize.result"),
          Kept("goodsID[#]", "g_curBossPrize.goods.{1}.goodsID"),
          Kept("goodsNum[#]", "g_curBossPrize.goods.{1}.count"),
          Kept("haveBox", "g_curBossPrize.haveBox"), Kept("openBox", "g_curBossPrize.openBox")}},
        {"MSG_SC_PKSORTHERO", Team("g_curArenaHero")},
        {"MSG_SC_PKSORTINFO",
         {Kept("selfRank", "g_arenaData.selfRank"),
          Kept("rank[#]", "g_arenaData.enemyInfo.{1}.rank"),
          Kept("name[#]", "g_arenaData.enemyInfo.{1}.name"),
          Kept("icon[#]", "g_arenaData.enemyInfo.{1}.icon"),
          Kept("level[#]", "g_arenaData.enemyInfo.{1}.level"),
          Kept("strength[#]", "g_arenaData.enemyInfo.{1}.strength"),
          Kept("enemy[#].heroID[#]", "g_arenaData.enemyInfo.{1}.heroList.{2}")}},
        {"MSG_SC_XFZCINFO",
         {Kept("selfHeroHp[#]", "g_battleFieldData.selfHeroList.{1}"),
          Kept("stageID", "g_battleFieldData.stageID"),
          Kept("enemyName", "g_battleFieldData.enemyName"),
          Kept("enemyIcon", "g_battleFieldData.enemyIcon"),
          Kept("enemyLv", "g_battleFieldData.enemyLv"),
          Kept("enemyStr", "g_battleFieldData.enemyStr"),
          Kept("enemyHeroID[#]", "g_battleFieldData.enemyHero.{1}.heroID"),
          Kept("enemyMaxHp[#]", "g_battleFieldData.enemyHero.{1}.maxHp"),
          Kept("enemyCurHp[#]", "g_battleFieldData.enemyHero.{1}.hp"),
          Kept("canGetPrize", "g_battleFieldData.canGetPrize"),
          Kept("moneyPrize", "g_battleFieldData.moneyPrize"),
          Kept("medalPrize", "g_battleFieldData.medalPrize")}},
        {"MSG_SC_PKSORTTOP",
         {Kept("name[#]", "g_arenaSortlistData.{1}.name"),
          Kept("icon[#]", "g_arenaSortlistData.{1}.icon"),
          Kept("level[#]", "g_arenaSortlistData.{1}.level"),
          Kept("strength[#]", "g_arenaSortlistData.{1}.strength"),
          Kept("player[#].heroID[#]", "g_arenaSortlistData.{1}.hero.{2}")}},
        // The idle battle, on the idle battle screen (type 0); a start comes first.
        {"MSG_SC_BATTLEINIT",
         {Ignored("battleType", kBattleType), Kept("fighterID[#]", "screen.battle.{1}.id"),
          Kept("maxHP[#]", "screen.battle.{1}.maxHP"), Kept("curHP[#]", "screen.battle.{1}.curHP"),
          Kept("power[#]", "screen.battle.{1}.curPow"),
          Ignored("round", "idle battles carry a round number that nothing shows")},
         {{"battleType", 0}}},
        {"MSG_SC_BATTLESKILL",
         {Ignored("battleType", kBattleType), Ignored("pos", kAnimated),
          Kept("skillID", "screen.skill",
               [](const Value& v) { return g_skillInfo.at(static_cast<int>(Number(v))).name; })},
         {{"battleType", 0}, {"pos", 2}, {"skillID", 5}}},
        {"MSG_SC_BATTLEHP",
         {Ignored("battleType", kBattleType), Ignored("target", "the fighter whose hit points"),
          Kept("change", "screen.hit.change", [](const Value& v) { return Number(v); }),
          Kept("hp", "screen.battle.4.curHP"),
          Kept("isCrit", "screen.hit.critical", [](const Value& v) { return Number(v) > 0; }),
          Kept("isMiss", "screen.hit.missed", [](const Value& v) { return Number(v) > 0; }),
          Ignored("source", "where the projectile starts; BattleViewTest checks its flight")},
         {{"battleType", 0},
          {"target", 3},
          {"change", -417},
          {"isCrit", 1},
          {"isMiss", 0},
          {"source", 3}},
         {},
         BATTLE_DIRECT_HIT_DELAY + 0.1},
        {"MSG_SC_BATTLEPOW",
         {Ignored("battleType", kBattleType), Ignored("pos", kAnimated),
          Ignored("power", kAnimated)},
         {{"battleType", 0}, {"pos", 1}}},
        {"MSG_SC_BATTLEBUFF",
         {Ignored("battleType", kBattleType), Ignored("pos", kAnimated),
          Ignored("buffID[#]", kAnimated)},
         {{"battleType", 0}, {"pos", 1}}},
        {"MSG_SC_BATTLEROUND",
         {Ignored("battleType", kBattleType), Kept("round", "g_curBossRound")},
         {{"battleType", 1}}},
        {"MSG_SC_BATTLERES",
         {Ignored("battleType", kBattleType),
          Kept("result", "screen.battleFlowText", [](const Value&) { return strBattleWinFloat; })},
         {{"battleType", 0}, {"result", 1}}},
        {"MSG_SC_BATTLEPRIZE",
         {Ignored("battleType", kBattleType), Ignored("kind", "chooses the text: gold here"),
          Kept("value", "screen.battleFlowText", Around(strPrizeMoney))},
         {{"battleType", 0}, {"kind", 0}}},
        {"MSG_SC_BATTLEWAIT",
         {Ignored("battleType", kBattleType),
          Kept("seconds", "screen.wait", Around("", strWaitBattle))},
         {{"battleType", 0}, {"seconds", 9}}},
        // Tasks, achievements and sign-in.
        {"MSG_SC_ACHIEVEDATA", TaskEntryRules("g_achievementData"), {}, "id"},
        {"MSG_SC_TASKDATA", TaskEntryRules("g_taskData"), {}, "id"},
        {"MSG_SC_QIANDAO",
         {Kept("month", "g_signinData.month"),
          Kept("goods[#].goodsID", "g_signinData.prizeList.{1}.goodsID"),
          Kept("goods[#].goodsNum", "g_signinData.prizeList.{1}.count"),
          Kept("signNum", "g_signinData.signNum"), Kept("canSign", "g_signinData.canSign")}},
        // Goods 5001 stands for boss challenges in an achievement prize; goods 7 is "Sword".
        {"MSG_SC_ACHIEVEPRIZE",
         PrizeNoticeRules(strBossNum),
         {{"goods[0].goodsID", 5001}, {"goods[1].goodsID", 5001}}},
        {"MSG_SC_TASKPRIZE",
         PrizeNoticeRules("Sword"),
         {{"goods[0].goodsID", 7}, {"goods[1].goodsID", 7}}},
        // Counters.
        {"MSG_SC_BUYQUICKBATTLE", {Kept("buyNum", "g_buyQuickBattle")}},
        {"MSG_SC_BOSSNUM",
         {Kept("fightBossNum", "g_fightBossNum"), Kept("buyFightBossNum", "g_buyFightBossNum")}},
        {"MSG_SC_CANGUAJIMAPID", {Kept("mapID", "g_canIdleMapID")}, {{"mapID", 4}}},
        // Payment.
        {"MSG_SC_PAYINFO",
         {Kept("payValue", "g_actorData.payValue"), Kept("canBuyTicket", "g_payData.canBuyTicket"),
          Kept("ticketDesc", "g_payData.ticketDesc"), Kept("isLimitPay1", "g_payData.isLimitPay1"),
          Kept("isLimitPay2", "g_payData.isLimitPay2"),
          Kept("isLimitPay3", "g_payData.isLimitPay3")}},
        {"MSG_SC_XFZCRESET", {Kept("canResetNum", "g_battleFieldCanResetNum")}},
        {"MSG_SC_PKSORTNUM", {Kept("fightArenaLeftNum", "g_fightArenaLeftNum")}},
        // Shops, the treasure shop and the gold purchase.
        {"MSG_SC_SHOPDATA",
         {Ignored("shopType", "chooses the shop: the honour shop here"),
          Ignored("slot", "chooses the slot: slot 5 (wire slot 4) here"),
          Kept("goodsID", "g_honorShopData.5.goodsID"),
          Kept("goodsNum", "g_honorShopData.5.goodsNum"),
          Kept("priceType", "g_honorShopData.5.priceType"),
          Kept("priceValue", "g_honorShopData.5.priceValue"),
          Kept("isDiscount", "g_honorShopData.5.isDiscount"),
          Kept("isGone", "g_honorShopData.5.isGone")},
         {{"shopType", 1}, {"slot", 4}}},
        {"MSG_SC_SHOPNUM",
         {Kept("moneyShopReflushNum", "g_moneyShopReflushNum"),
          Kept("honorShopReflushNum", "g_honorShopReflushNum"),
          Kept("medalShopReflushNum", "g_medalShopReflushNum")}},
        {"MSG_SC_BAOWUDATA",
         {Kept("needMoney", "g_treasureShopData.needMoney"),
          Kept("goodsID", "g_treasureShopData.goodsID"),
          Kept("goodsNum", "g_treasureShopData.goodsNum")}},
        {"MSG_SC_SGZTNUM",
         {Kept("reflushNum", "g_treasureReflushNum"),
          Kept("reflushMaxNum", "g_treasureReflushMaxNum")}},
        {"MSG_SC_BUYMONEY",
         {Kept("moneyNum", "g_buyMoney.moneyNum"), Kept("buyNum", "g_buyMoney.buyNum"),
          Kept("isCrti", "g_buyMoney.isCrti")}},
        // Mail and chat.
        {"MSG_SC_NEWMAIL",
         {Kept("count", "screen.mailBadge", [](const Value& v) { return Number(v) > 0; })}},
        {"MSG_SC_MAILTITLE",
         {Ignored("mailID", "the key the mail's other fields are kept under"),
          Kept("title", "g_mailData.{key}.title"), Kept("time", "g_mailData.{key}.time"),
          Kept("isOpened", "g_mailData.{key}.isOpened"),
          Kept("hasPack", "g_mailData.{key}.hasPack")},
         {},
         "mailID"},
        {"MSG_SC_MAILCONTENT",
         {Ignored("mailID", "the server takes the mail last opened"),
          Kept("title", "screen.mail.title"), Kept("body", "screen.mail.body", MarkupLine),
          Kept("footer", "screen.mail.footer"), Kept("money", "screen.mail.10", Around("x ")),
          Kept("diamond", "screen.mail.11", Around("x ")),
          Kept("honor", "screen.mail.12", Around("x ")),
          Kept("medal", "screen.mail.13", Around("x ")),
          Kept("bossNum", "screen.mail.14", Around(strBossNum + " x ")),
          Ignored("reserved", "no use"), Kept("goods[#].goodsID", "screen.mail.goods.{1}.id"),
          Kept("goods[#].goodsNum", "screen.mail.goods.{1}.count", AsText)}},
        {"MSG_SC_WORLDCHAT", ChatRules(CHAT_CHANNEL_WORLD)},
        {"MSG_SC_FACTIONCHAT", ChatRules(CHAT_CHANNEL_CLAN)},
        // The clan home.
        {"MSG_SC_MYFACTIONINFO",
         {Kept("icon", "g_selfFactionData.icon"), Kept("leaderID", "g_selfFactionData.leaderID"),
          Kept("leaderName", "g_selfFactionData.leaderName"),
          Kept("desc", "g_selfFactionData.desc"), Kept("diamond", "g_selfFactionData.diamond"),
          Kept("money", "g_selfFactionData.money"),
          Kept("memberID[#]", "g_selfFactionData.memberInfo.{1}.id"),
          Kept("memberName[#]", "g_selfFactionData.memberInfo.{1}.name"),
          Kept("memberIcon[#]", "g_selfFactionData.memberInfo.{1}.icon"),
          Kept("memberLevel[#]", "g_selfFactionData.memberInfo.{1}.level"),
          Kept("memberBattleKill[#]", "g_selfFactionData.memberInfo.{1}.battleKill")}},
        {"MSG_SC_SHENQINGLIST",
         {Kept("id[#]", "screen.clanRequest.{1}.id"),
          Kept("name[#]", "screen.clanRequest.{1}.name"),
          Kept("icon[#]", "screen.clanRequest.{1}.head",
               [](const Value& v) { return "head/" + std::to_string(Number(v)) + ".png"; }),
          Kept("level[#]", "screen.clanRequest.{1}.level",
               [](const Value& v) { return std::to_string(Number(v)) + strClanActorLv; })},
         {},
         {},
         0,
         [] { AddPopupAboveScreens(CreateClanManageLayer()); }},
        {"MSG_SC_FACTIONLOG",
         {Kept("first", "screen.clanLog.first"), Kept("second", "screen.clanLog.second")},
         {},
         {},
         0,
         OpenClanLog},
        // Clans: membership and the clan list.
        {"MSG_SC_MYFACTIONID",
         {Kept("factionID", "g_selfFactionID"), Kept("name", "g_selfFactionData.name"),
          Kept("canGetFuli", "g_selfFactionData.canGetFuli")}},
        {"MSG_SC_FACTIONLIST",
         {Ignored("id[#]", "the key the row is drawn under"),
          Kept("icon[#]", "screen.clanList.{key}.icon",
               [](const Value& v) { return ClanEmblemImage(static_cast<int>(Number(v))); }),
          Kept("name[#]", "screen.clanList.{key}.name"),
          Kept("memNum[#]", "screen.clanList.{key}.count", Around("", "/20"))},
         {},
         "id[#]",
         0,
         [] { ChangeMainMutexLayer(GAMELAYER_SELCLAN); }},
        // The clan battle. The results are drawn on the clan battle screen, shown first.
        {"MSG_SC_FACTIONBATRESINFO",
         {Kept("clanName[0]", "screen.clanBattle.clanName"),
          Ignored("clanName[#]", "the second and third clans are not shown"),
          Kept("clanIcon[0]", "screen.clanBattle.emblem",
               [](const Value& v) { return ClanEmblemImage(static_cast<int>(Number(v))); }),
          Ignored("clanIcon[#]", "the second and third clans are not shown"),
          Kept("leaderName[0]", "screen.clanBattle.leaderName",
               [](const Value& v) { return strClanBattleLeader + std::get<std::string>(v); }),
          Ignored("leaderName[#]", "the second and third clans are not shown"),
          Kept("killNum[#]", "screen.clanBattle.top{1}.kills", AsText),
          Kept("name[#]", "screen.clanBattle.top{1}.name"),
          Kept("icon[#]", "screen.clanBattle.top{1}.head",
               [](const Value& v) { return "head/" + std::to_string(Number(v)) + ".png"; }),
          Kept("level[#]", "screen.clanBattle.top{1}.level",
               [](const Value& v) { return std::to_string(Number(v)) + strClanActorLv; })},
         {},
         {},
         0,
         [] { ChangeMainMutexLayer(GAMELAYER_SELCLANBATTLE); }},
        {"MSG_SC_FACTIONBATLOG",
         {Kept("first", "screen.clanLog.first"), Kept("second", "screen.clanLog.second")},
         {},
         {},
         0,
         [] { AddPopupAboveScreens(CreateClanLogLayer(strClanBattleLog, MSG_CS_FACTIONBATLOG)); }},
        {"MSG_SC_FACTIONBATSTATUS",
         {Kept("status", "g_clanBattleStatus"), Kept("leftTime", "g_clanBattleLeftTime")}},
        {"MSG_SC_FACTIONBATHERO",
         {Kept("team1HeroID[#]", "g_clanBattleData.selfHero.team1.{1}.id"),
          Kept("team1MaxHp[#]", "g_clanBattleData.selfHero.team1.{1}.maxhp"),
          Kept("team1Hp[#]", "g_clanBattleData.selfHero.team1.{1}.hp"),
          Kept("team2HeroID[#]", "g_clanBattleData.selfHero.team2.{1}.id"),
          Kept("team2MaxHp[#]", "g_clanBattleData.selfHero.team2.{1}.maxhp"),
          Kept("team2Hp[#]", "g_clanBattleData.selfHero.team2.{1}.hp")}},
        // The enemies are kept by the open target popup for its attack buttons.
        {"MSG_SC_FACTIONBATENEMY",
         {Kept("selfNum", "screen.enemies.selfNum"), Kept("enemyNum", "screen.enemies.enemyNum"),
          Kept("id[#]", "screen.enemies.enemyList.{1}.id"),
          Kept("name[#]", "screen.enemies.enemyList.{1}.name"),
          Kept("clanName[#]", "screen.enemies.enemyList.{1}.clanName"),
          Kept("icon[#]", "screen.enemies.enemyList.{1}.icon"),
          Kept("level[#]", "screen.enemies.enemyList.{1}.level"),
          Kept("strength[#]", "screen.enemies.enemyList.{1}.strength"),
          Kept("teamID[#]", "screen.enemies.enemyList.{1}.teamID"),
          Kept("enemyHero[#].heroID[#]", "screen.enemies.enemyList.{1}.hero.{2}.id"),
          Kept("enemyHeroMaxHp[#].maxHp[#]", "screen.enemies.enemyList.{1}.hero.{2}.maxHp"),
          Kept("enemyHeroCurHp[#].curHp[#]", "screen.enemies.enemyList.{1}.hero.{2}.curHp")},
         {},
         {},
         0,
         [] { AddPopupAboveScreens(CreateClanBattleFightLayer()); }},
    };
}

// A distinct value for every field but the fixed ones: each count is 2, each number its own.
class DistinctValues {
public:
    // Keeps a reference to the map and no copy, so the map must outlive this object. Check uses a
    // temporary inside one expression while the row is still alive.
    explicit DistinctValues(const std::map<std::string, std::int64_t>& fixed) : fixed_(fixed) {}

    // Returns the values in the order of the message's fields, as the encoder and the list of
    // names need them. The values collect in a member, so an object is good for one call.
    std::vector<Value> build(const protocol::MessageSpec& spec) {
        // The count fields are collected in a pass of their own, because a count stands before the
        // list it counts: when its value is chosen, the field that refers to it has not been
        // reached yet. Only the fields at the top level are searched.
        for (const protocol::Field& field : spec.fields)
            if (!field.countField.empty()) counts_.insert(field.countField);
        for (const protocol::Field& field : spec.fields)
            add(field, "", true);
        return values_;
    }

private:
    // Appends the values of one field, calling itself for the members of a group. The prefix is
    // the path of the enclosing entry, for example "hero[1].", and topLevel is false inside a
    // group.
    void add(const protocol::Field& field, const std::string& prefix, bool topLevel) {
        if (!field.whenField.empty()) {
            // The deciding field must stand earlier in the message; a name not seen yet reads as 0
            // here.
            const std::int64_t key = known_[field.whenField];
            // Outside the range the field is not part of this message, so no value may be added
            // for it or all later values would move by one place.
            if (key < field.whenMin || key > field.whenMax) return;
        }
        // A field that appears exactly once by its definition has no index in its name. One with a
        // count field is indexed even if there is a single entry, so that the names agree with
        // those from protocol::ValueNames.
        const bool indexed = field.count != 1 || !field.countField.empty();
        // A count chosen below is 2, so lists get two entries unless the row fixes their count.
        // Two entries are the least that show a handler mixing up neighbours.
        const std::int64_t count =
            field.countField.empty() ? field.count : known_[field.countField];
        for (std::int64_t i = 0; i < count; ++i) {
            std::string name = prefix + field.name;
            if (indexed) name += "[" + std::to_string(i) + "]";
            // A group has no value of its own. Its members are added entry by entry, so entry 1 of
            // "hero" gives "hero[1].heroID", "hero[1].level" and so on.
            if (field.type == protocol::FieldType::Group) {
                for (const protocol::Field& member : field.members)
                    add(member, name + ".", false);
                continue;
            }
            const Value value = valueFor(field, name);
            // Numbers inside groups and lists are not remembered, since the same field name would
            // stand for a different value in each entry.
            if (topLevel && !indexed) {
                if (const auto* n = std::get_if<std::int64_t>(&value)) known_[field.name] = *n;
            }
            values_.push_back(value);
        }
    }

    // A value fixed by the row is taken as it stands, whatever the field's type; the row has to
    // keep it in range. Otherwise the value is derived from its position in the message.
    Value valueFor(const protocol::Field& field, const std::string& name) const {
        if (const auto it = fixed_.find(name); it != fixed_.end()) return it->second;
        // The number of values added so far, which differs for each value, so two fields of the
        // same type get different contents.
        const auto n = static_cast<std::int64_t>(values_.size());
        switch (field.type) {
            case protocol::FieldType::Text:
                // Holds the field's name as well as its position, so a text found in the wrong
                // place tells where it came from: "name[1]-5".
                return name + "-" + std::to_string(n);
            case protocol::FieldType::Uint8:
                // Fits a byte for positions up to 155.
                return 100 + n;
            case protocol::FieldType::Uint16:
                // Above 32767, so a handler that reads the field as signed sees another number:
                // 60000 would become -5536.
                return 60000 + n;
            case protocol::FieldType::Int64:
                // Above 4294967295, the largest unsigned 32-bit number, so a handler that reads or
                // keeps just the low half ends up with a different value.
                return 5'000'000'000 + n;
            default:
                // Counts get their 2 in this branch only; a count of one of the types above is
                // treated like any other number unless the row fixes it. The rest lie above 65535,
                // so a value cut to 16 bits would be noticed too.
                return IsCount(name) ? 2 : 100001 + 7 * n;
        }
    }

    bool IsCount(const std::string& name) const { return counts_.contains(name); }

    const std::map<std::string, std::int64_t>& fixed_;
    std::vector<Value> values_;
    // The top-level single numbers chosen so far, by field name. They decide how long a later list
    // is and whether a conditional field is present.
    std::map<std::string, std::int64_t> known_;
    // Names of the fields that say how many entries another field has.
    std::set<std::string> counts_;
};

// "hero[1].skillLv[2]" -> "hero[#].skillLv[#]" with the indices {1, 2}.
std::string Pattern(const std::string& name, std::vector<int>& indices) {
    // Static, so the expression is compiled once and not for each value name.
    static const std::regex kIndex(R"(\[(\d+)\])");
    std::string pattern;
    auto begin = std::sregex_iterator(name.begin(), name.end(), kIndex);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        // Copies the text between the previous index and this one, then the mark. In
        // "hero[1].skillLv[2]" the matches begin at 4 and 15: first "hero" is copied, then the
        // eight characters of ".skillLv" from position 7.
        pattern += name.substr(last, static_cast<std::size_t>(it->position()) - last) + "[#]";
        // The first group of the match holds the digits without brackets. Indices are appended, so
        // the caller has to pass an empty list.
        indices.push_back(std::stoi((*it)[1]));
        last = static_cast<std::size_t>(it->position() + it->length());
    }
    // Adds what follows the last index, such as ".star", or the whole name when it has no index at
    // all.
    return pattern + name.substr(last);
}

// The pattern with its [#] filled in from the indices, in order.
std::string Fill(std::string pattern, const std::vector<int>& indices) {
    // A filled mark no longer reads "[#]", so each search finds the next open one. Indices left
    // over are ignored, and a mark left over stays in the text, where the later search by name
    // finds no value for it.
    for (int index : indices) {
        const std::size_t at = pattern.find("[#]");
        if (at == std::string::npos) break;
        pattern.replace(at, 3, "[" + std::to_string(index) + "]");
    }
    return pattern;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, as that would match at each
    // position without end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
}

// Runs the table above against the real game scene. Check drives one row; Screen and the helpers
// below it turn a path into what is shown at that moment and return nothing when the screen, the
// row or the widget is not there, so that Check can report the field and go on.
class HandlerConformanceTest : public BattleFixture {
protected:
    void FillTables() override {
        BattleFixture::FillTables();
        // The row for the skill message looks up the name of skill 5 here and expects the same
        // text on the battle layer, so the skill must have one.
        g_skillInfo[5].name = "Fireball";
    }
    void BeforeGameScene() override {
        // Gives heroes 1 to 6 a blank record before the scene is built, so the hero IDs 3, 4 and 5
        // used by the rows name heroes that already have an entry.
        for (int heroID = 1; heroID <= 6; ++heroID)
            g_heroData[heroID] = HeroData{};
    }

    // What a screen shows, for the fields that are drawn rather than kept:
    //   screen.flowText, screen.battleFlowText   the newest floating text of the game scene or
    //                                            of the idle battle screen
    //   screen.report.N                          line N of the newest big information box
    //   screen.battle.P.id|maxHP|curHP|curPow    the idle battle record, position P from 1
    //   screen.hit.change|critical|missed        the newest hit number on the battle layer
    //   screen.skill                             the newest skill text on the battle layer
    //   screen.wait                              the wait countdown on the battle layer
    //   screen.taskFinish.title|line1|line2|vipLine  a text of the reward popup
    //   screen.clanList.ID.icon|name|count       the clan list's row of clan ID
    static std::optional<Json> Screen(const std::string& path) {
        // The number given to substr below is the length of the prefix just tested
        // ("screen.report." has 14 characters), so both must change together. The dot that ends a
        // prefix matters: it keeps "screen.battleFlowText" apart from the "screen.battle." paths
        // and "screen.mailBadge" from the mail ones.
        if (path == "screen.flowText") return NewestFlowText(gameFlowText.get());
        if (path == "screen.battleFlowText") return NewestFlowText(GetIdleBattleFlowText());
        if (path.starts_with("screen.report.")) return ReportLine(std::stoi(path.substr(14)));
        if (path.starts_with("screen.battle.")) return BattleRecordValue(path.substr(14));
        if (path.starts_with("screen.hit.")) return HitNumber(path.substr(11));
        if (path.starts_with("screen.taskFinish.")) return TaskFinishText(path.substr(18));
        if (path == "screen.skill") return NewestLabelText("skillText");
        if (path == "screen.mailBadge") return mailchat::HasMainUIRedSign(MSG_SC_NEWMAIL);
        if (path.starts_with("screen.mail.")) return MailContentValue(path.substr(12));
        if (path.starts_with("screen.chat.")) return ChatLineValue(path.substr(12));
        if (path.starts_with("screen.clanLog.")) return ClanLogValue(path.substr(15));
        if (path.starts_with("screen.clanBattle.")) return ClanBattleValue(path.substr(18));
        if (path.starts_with("screen.enemies.")) return EnemyRecordValue(path.substr(15));
        if (path.starts_with("screen.clanRequest.")) return ClanRequestValue(path.substr(19));
        if (path.starts_with("screen.clanList.")) return ClanListValue(path.substr(16));
        if (path == "screen.wait") {
            // The countdown is looked up by its tag. If it is missing or not a label, control
            // falls through to the empty result below.
            const auto* label = dynamic_cast<engine::Label*>(
                BattleLayer()->getChildByTag(BATTLEVIEW_TAG_WAIT).get());
            if (label) return label->string();
        }
        // A path that no branch knows also ends here and makes Check fail, so a misspelt path in
        // the table cannot pass unseen.
        return std::nullopt;
    }

    // The clan battle screen's result: clanName|leaderName|emblem, or topN.name|level|head|kills
    static std::optional<Json> ClanBattleValue(const std::string& what) {
        const auto screen = gameScene->getChildByTag(GAMELAYER_SELCLANBATTLE);
        // The screen exists only after the row has switched to it, which is why that row opens it
        // before the message is sent.
        if (!screen) return std::nullopt;
        const auto result = screen->getChildByName("resultPanel");
        if (what == "emblem")
            return result->getChildByName<engine::ui::ImageView>("emblem")->imageName();
        if (!what.starts_with("top")) return mailchat::TextOf(result->getChildByName(what));
        // For "top2.kills" the dot is at position 4 and the one character from position 3 is "2",
        // which gives index 1 of the list.
        const std::size_t dot = what.find('.');
        const auto list = screen->getChildByName<engine::ui::ListView>("topList");
        const std::size_t index = std::stoul(what.substr(3, dot - 3)) - 1;
        // Fewer rows than the message had entries is reported as a missing value instead of
        // reading past the end.
        if (index >= list->items().size()) return std::nullopt;
        const auto& item = list->items()[index];
        const std::string field = what.substr(dot + 1);
        if (field == "head")
            return item->getChildByName<engine::ui::ImageView>("head")->imageName();
        // The kill number is drawn with a digit atlas and not as a normal text, so it needs its
        // own read.
        if (field == "kills") return item->getChildByName<engine::LabelAtlas>("kills")->string();
        return mailchat::TextOf(item->getChildByName(field));
    }

    // The enemy list record kept by the open target popup, by its field names.
    static std::optional<Json> EnemyRecordValue(const std::string& path) {
        // The list is a plain structure without state paths of its own. It is rebuilt here as JSON
        // under the names the table uses, so the usual path lookup works on it, with list places
        // counted from 1.
        const ClanBattleEnemyList& list = GetClanBattleEnemyList();
        Json enemies = Json::array();
        for (const ClanBattleEnemy& enemy : list.enemyList) {
            Json heroes = Json::array();
            for (const ClanBattleEnemyHero& hero : enemy.hero)
                heroes.push_back({{"id", hero.id}, {"maxHp", hero.maxHp}, {"curHp", hero.curHp}});
            enemies.push_back({{"id", enemy.id},
                               {"name", enemy.name},
                               {"clanName", enemy.clanName},
                               {"icon", enemy.icon},
                               {"level", enemy.level},
                               {"strength", enemy.strength},
                               {"teamID", enemy.teamID},
                               {"hero", heroes}});
        }
        const Json record{
            {"selfNum", list.selfNum}, {"enemyNum", list.enemyNum}, {"enemyList", enemies}};
        return scenario::LookupIn(record, path);
    }

    // A text of the reward popup shown: "title", "line1", "line2", "vipLine".
    static std::optional<Json> TaskFinishText(const std::string& name) {
        const auto popups = Popups("TaskFinish");
        if (popups.empty()) return std::nullopt;
        // The popup's texts are children of its inner panel, so a search by name starts there. A
        // missing panel and a child of another type both lead to the empty result.
        const auto panel = popups.back()->getChildByName("panel");
        const auto* text =
            panel ? dynamic_cast<const engine::ui::Text*>(panel->getChildByName(name).get())
                  : nullptr;
        if (!text) return std::nullopt;
        return text->string();
    }

    // title, body, footer, an attachment line by its tag, goods.N.id|count
    static std::optional<Json> MailContentValue(const std::string& what) {
        const auto popup = mailchat::NewestPopup("MailContent");
        engine::Node* column = mailchat::MailContentColumn();
        // Both are needed: the title belongs to the popup itself, while the body, the footer and
        // the attachments are in the scrolled column.
        if (!popup || !column) return std::nullopt;
        if (what == "title") return mailchat::TextOf(popup->getChildByName("title"));
        if (what == "body") return mailchat::TextOf(column->getChildByTag(MAILCONTENT_TAG_BODY));
        if (what == "footer")
            return mailchat::TextOf(column->getChildByTag(MAILCONTENT_TAG_FOOTER));
        if (what.starts_with("goods.")) {
            // The search for the second dot starts at 6, just behind "goods.". In "goods.2.count"
            // it is found at 7, so the place is "2", which is index 1.
            const std::size_t dot = what.find('.', 6);
            const auto cells = mailchat::MailGoodsCells();
            const std::size_t place = std::stoul(what.substr(6, dot - 6)) - 1;
            if (place >= cells.size()) return std::nullopt;
            // A goods cell carries its goods ID as its tag, so the ID can be read although no text
            // shows it.
            if (what.substr(dot + 1) == "id") return cells[place]->tag();
            return mailchat::TextOf(cells[place]->getChildByTag(GOODSCELL_TAG_COUNT));
        }
        // What is left must be the tag of an attachment line, 10 to 14 in the table; stoi throws
        // for any other word.
        return mailchat::MailAttachmentText(std::stoi(what));
    }

    // N.id|name|head|level of request row N of the open clan management popup
    static std::optional<Json> ClanRequestValue(const std::string& what) {
        const auto popups = Popups("ClanManage");
        if (popups.empty()) return std::nullopt;
        // The items belong to the list inside the popup, and the popups fetched above stay in
        // scope, so the reference remains valid during the reads below.
        const auto& rows =
            popups.back()->getChildByTag<engine::ui::ListView>(CLANMANAGE_TAG_LIST)->items();
        const std::size_t dot = what.find('.');
        // The place in the path counts from 1: "2.name" reads index 1.
        const std::size_t place = std::stoul(what.substr(0, dot)) - 1;
        if (place >= rows.size()) return std::nullopt;
        const auto& row = rows[place];
        const std::string field = what.substr(dot + 1);
        // The row's tag holds the ID of the player who asked to join.
        if (field == "id") return row->tag();
        if (field == "head")
            return row->getChildByTag<engine::ui::ImageView>(CLANREQUEST_TAG_HEAD)->imageName();
        // Any field that is not "id", "head" or "name" is read as the level.
        const int tag = field == "name" ? CLANREQUEST_TAG_NAME : CLANREQUEST_TAG_LEVEL;
        return row->getChildByTag<engine::ui::Text>(tag)->string();
    }

    // first|second of the newest entry of the open clan log
    static std::optional<Json> ClanLogValue(const std::string& part) {
        const auto text = GetClanLogRichText();
        // An entry takes up three elements at the end of the text, with the first part at the
        // front and the second part last. Fewer than three elements means that no entry has been
        // shown.
        if (!text || text->elements().size() < 3) return std::nullopt;
        const auto& elements = text->elements();
        // Counts back from the end, so older entries do not matter: of six elements, "first" reads
        // index 3 and "second" index 5.
        const auto* run =
            std::get_if<RichTextRun>(&elements[elements.size() - (part == "first" ? 3 : 1)]);
        // The element at that place may be a line break, for which get_if gives a null pointer.
        if (!run) return std::nullopt;
        return run->text;
    }

    // ID.icon|name|count of the clan list's row of clan ID
    static std::optional<Json> ClanListValue(const std::string& what) {
        const std::size_t dot = what.find('.');
        const auto screen = gameScene->getChildByTag(GAMELAYER_SELCLAN);
        const auto list =
            screen ? screen->getChildByTag<engine::ui::ListView>(SELCLAN_TAG_LIST) : nullptr;
        if (!list) return std::nullopt;
        // Rows are found by the name "clan" plus the ID and not by their place, so the check does
        // not depend on how the list is sorted.
        const std::string name = "clan" + what.substr(0, dot);
        const auto row = std::find_if(list->items().begin(), list->items().end(),
                                      [&name](const auto& item) { return item->name() == name; });
        if (row == list->items().end()) return std::nullopt;
        const std::string field = what.substr(dot + 1);
        if (field == "icon") {
            const auto icon = (*row)->getChildByTag<engine::ui::ImageView>(SELCLAN_ROW_ICON);
            // The type is written out because the two branches of the conditional would otherwise
            // have no common type.
            return icon ? std::optional<Json>(icon->imageName()) : std::nullopt;
        }
        // "name" reads the name, and any other field reads the member count.
        return mailchat::TextOf(
            (*row)->getChildByTag(field == "name" ? SELCLAN_ROW_NAME : SELCLAN_ROW_COUNT));
    }

    // C.name|level|head|text of the newest line of channel C
    static std::optional<Json> ChatLineValue(const std::string& what) {
        // The path begins with one digit for the channel and a dot, so the field name starts at
        // position 2, as in "1.head".
        const auto lines = mailchat::ChatLines(std::stoi(what.substr(0, 1)));
        if (lines.empty()) return std::nullopt;
        // New lines are added at the end, so the last one belongs to the message just received.
        const auto& line = lines.back();
        const std::string field = what.substr(2);
        if (field == "head") {
            const auto head = line->getChildByTag<engine::ui::ImageView>(CHATLINE_TAG_HEAD);
            return head ? std::optional<Json>(head->imageName()) : std::nullopt;
        }
        const int tag = field == "name"    ? CHATLINE_TAG_NAME
                        : field == "level" ? CHATLINE_TAG_LEVEL
                                           : CHATLINE_TAG_TEXT;
        return mailchat::TextOf(line->getChildByTag(tag));
    }

    static std::optional<Json> NewestFlowText(const FlowTextView* view) {
        if (!view || view->liveItems().empty()) return std::nullopt;
        // The newest text is the last live one. An item that has already faded out is not found,
        // so the read has to come soon after the message.
        const auto& item = view->liveItems().back();
        if (item->children().empty()) return std::nullopt;
        const auto* label = dynamic_cast<const engine::Label*>(item->children().front().get());
        if (!label) return std::nullopt;
        return label->string();
    }

    static std::optional<Json> ReportLine(int line) {
        const auto boxes = Popups("InfoBoxBig");
        if (boxes.empty()) return std::nullopt;
        // The last box in the scene is the newest, so a box left open by an earlier row does not
        // get in the way.
        const auto text =
            GetInfoBoxBigRichText(std::dynamic_pointer_cast<engine::Layer>(boxes.back()));
        // Starts with one empty line. Runs are joined to the last line and a break opens the next,
        // so the runs "a" and "b", a break and "c" give the two lines "ab" and "c".
        std::vector<std::string> lines(1);
        for (const RichTextElement& element : text->elements()) {
            if (std::holds_alternative<RichTextLineBreak>(element)) {
                lines.emplace_back();
            } else {
                // Anything that is not a line break has to be a text run here; std::get throws for
                // another kind of element.
                lines.back() += std::get<RichTextRun>(element).text;
            }
        }
        if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return std::nullopt;
        return lines[static_cast<std::size_t>(line - 1)];
    }

    static std::optional<Json> BattleRecordValue(const std::string& rest) {
        const auto record = GetIdleBattleRecord();
        const std::size_t dot = rest.find('.');
        // Paths count positions from 1 and the record from 0. The messages count from 0 as well,
        // which is why the row for hit points sends target 3 and reads position 4.
        const int pos = std::stoi(rest.substr(0, dot)) - 1;
        if (!record || pos < 0 || pos >= BATTLE_POSITIONS) return std::nullopt;
        const BattleFighter& fighter = (*record)[static_cast<std::size_t>(pos)];
        const std::string field = rest.substr(dot + 1);
        if (field == "id") return fighter.id;
        if (field == "maxHP") return fighter.maxHP;
        if (field == "curHP") return fighter.curHP;
        if (field == "curPow") return fighter.curPow;
        return std::nullopt;
    }

    static std::optional<Json> HitNumber(const std::string& what) {
        const auto numbers = Named("hitNumber");
        if (numbers.empty()) return std::nullopt;
        // The newest number is the last one found. It appears after a delay, so the row for hits
        // lets time run before this is read.
        const auto& number = numbers.back();
        // A miss is drawn as a picture, while a hit is a holder with a sign and digits; the node's
        // type therefore tells them apart.
        const bool missed = dynamic_cast<const engine::Sprite*>(number.get()) != nullptr;
        if (what == "missed") return missed;
        // A critical hit is drawn larger than normal, and that scale is the sign looked for.
        if (what == "critical") return number->scale() > 1.0f;
        if (what == "change" && !missed) {
            const auto* sign =
                dynamic_cast<const engine::Label*>(number->getChildByName("sign").get());
            const auto* digits =
                dynamic_cast<const engine::LabelAtlas*>(number->getChildByName("digits").get());
            if (!sign || !digits) return std::nullopt;
            // The digits carry no sign, as it is drawn by a label of its own. A change of -417 is
            // found as "-" and "417" and put together again; a missing sign or missing digits
            // gives nothing.
            const std::int64_t magnitude = std::stoll(digits->string());
            return sign->string() == "-" ? -magnitude : magnitude;
        }
        return std::nullopt;
    }

    static std::optional<Json> NewestLabelText(const std::string& holderName) {
        const auto holders = Named(holderName);
        if (holders.empty()) return std::nullopt;
        // The text sits in a holder beside other nodes, so the first child that is a label is
        // taken.
        for (const auto& child : holders.back()->children()) {
            if (const auto* label = dynamic_cast<const engine::Label*>(child.get()))
                return label->string();
        }
        return std::nullopt;
    }

    static std::optional<Json> Read(const std::string& path) {
        // The prefix decides who answers: "screen." paths are read from the widgets or the open
        // screen's records, all others from the global game state through the scenario runner's
        // lookup.
        return path.starts_with("screen.") ? Screen(path) : scenario::LookupState(path);
    }

    // Sends the row's message and checks the bytes read and every field's place.
    void Check(const Row& row) {
        // Names the message in each failure reported from here on, as all rows run inside one
        // test.
        SCOPED_TRACE(row.message);
        const protocol::MessageSpec* spec = protocol::FindMessage(row.message);
        ASSERT_NE(spec, nullptr);
        const std::vector<Value> values = DistinctValues(row.fixed).build(*spec);
        // Receive encodes the message itself; this second encoding is made for its length, against
        // which the handler's reading is measured.
        const auto payload = protocol::EncodePayload(row.message, values);
        // A failed assertion leaves this function only, so the rows after it are still checked.
        ASSERT_TRUE(payload) << payload.error;
        // An open reward popup keeps later rewards from showing: each row starts without one.
        for (const auto& popup : Popups("TaskFinish"))
            popup->removeFromParent();
        // Has to run before the message: a popup or screen that is opened later would not get the
        // data this row looks for.
        if (row.before) row.before();
        Receive(row.message, values);
        // Taken straight after the frame and before more time runs, so that it describes the
        // packet just handled. The size is compared as well, which shows that the readout belongs
        // to this message.
        const NetPackReadout readout = GetLastPackReadout();
        EXPECT_EQ(readout.size, static_cast<int>(payload.value->size()));
        // Unread bytes mean that a field was skipped; an overrun means that one too many, or one
        // too wide, was read. Both are checked because wrong widths can cancel out for some fields
        // and still shift others.
        EXPECT_EQ(readout.unread, 0) << "bytes the handler left unread";
        EXPECT_FALSE(readout.overrun) << "the handler read past the end of the message";
        if (row.runFor > 0) Advance(row.runFor);

        protocol::Message message{spec->name, spec->id, values};
        // Gives one name per value in the same order, so the names and the values can be walked
        // with one index.
        const std::vector<std::string> names = protocol::ValueNames(message);
        // Lets a rule with {key} find the value of another field of the same message by its full
        // name.
        std::map<std::string, Value> byName;
        for (std::size_t i = 0; i < names.size(); ++i)
            byName.emplace(names[i], values[i]);
        std::set<std::string> used;
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::vector<int> indices;
            const std::string pattern = Pattern(names[i], indices);
            // A rule for the exact value ("clanName[0]") comes before the rule of its pattern.
            auto rule = std::find_if(row.rules.begin(), row.rules.end(),
                                     [&](const FieldRule& r) { return r.field == names[i]; });
            // Without an exact rule the pattern decides: "clanName[0]" has its own rule, while
            // "clanName[1]" falls back to "clanName[#]".
            if (rule == row.rules.end())
                rule = std::find_if(row.rules.begin(), row.rules.end(),
                                    [&](const FieldRule& r) { return r.field == pattern; });
            // A new field in the catalogue fails here until the table says where it is kept. The
            // loop goes on, so one run lists all the gaps of a message.
            if (rule == row.rules.end()) {
                ADD_FAILURE() << names[i] << " has no row in the table";
                continue;
            }
            // Marked before the test for ignored fields, since an ignored rule also has to match a
            // field of the message.
            used.insert(rule->field);
            if (!rule->ignoredBecause.empty()) continue;
            std::string path = rule->path;
            // Placeholders and places both count from 1. For "hero[1].skillLv[2]" the indices 1
            // and 2 make {1} a 2 and {2} a 3, so the path becomes "g_heroData.{key}.skillLv.3".
            for (std::size_t k = 0; k < indices.size(); ++k)
                ReplaceAll(path, "{" + std::to_string(k + 1) + "}", std::to_string(indices[k] + 1));
            if (path.find("{key}") != std::string::npos) {
                // Looks for the key in the same entry as the value: with the indices 1 and 2,
                // "hero[#].heroID" becomes "hero[1].heroID". That hero is fixed to 5, so the path
                // ends up as "g_heroData.5.skillLv.3".
                const auto key = byName.find(Fill(row.key, indices));
                if (key == byName.end()) {
                    ADD_FAILURE() << names[i] << ": no key " << row.key;
                    continue;
                }
                ReplaceAll(path, "{key}", std::to_string(Number(key->second)));
            }
            const std::optional<Json> held = Read(path);
            // A place that does not exist is a failure of its own, told apart from a wrong value
            // by its message.
            if (!held) {
                ADD_FAILURE() << names[i] << ": nothing at " << path;
                continue;
            }
            // A rule for a count turns the collection into its size here; the others compare the
            // value itself.
            const Json compared = rule->held ? rule->held(*held) : *held;
            EXPECT_EQ(compared, rule->sent(values[i])) << names[i] << " at " << path;
        }
        // Catches rules that matched nothing, such as one left behind after a field was renamed or
        // removed, which would otherwise look like a check that is still being made.
        for (const FieldRule& rule : row.rules)
            EXPECT_TRUE(used.contains(rule.field)) << rule.field << " names no field";
    }
};

TEST_F(HandlerConformanceTest, EveryHandledMessageIsTabled) {
    std::set<std::string> tabled;
    // insert reports false for a name that is already in the set, which shows a message entered
    // twice.
    for (const Row& row : Rows())
        EXPECT_TRUE(tabled.insert(row.message).second) << row.message << " twice";
    // The two loops check both directions: a handler without a row would go untested, and a row
    // without a handler would describe a message the game scene does not handle.
    for (const auto& [msgID, handler] : GetMsgHandlerTable())
        EXPECT_TRUE(tabled.contains(protocol::FindMessage(msgID)->name)) << msgID;
    for (const std::string& name : tabled)
        EXPECT_TRUE(HasMsgHandler(protocol::FindMessage(name)->id)) << name << " has no handler";
}

TEST_F(HandlerConformanceTest, EveryHandlerReadsItsMessageAndKeepsEachField) {
    // One scene serves all rows, so records, popups and screens left by a row are still there for
    // the next. Distinct values in each message keep most leftovers from looking right by chance.
    for (const Row& row : Rows())
        Check(row);
}

}  // namespace
