/*
 * Builds the table of message layouts once, on first use, and answers lookups by ID or by name
 * from it. Small builder functions produce Field values, BuildCatalogue combines them into
 * MessageSpec entries, resolves the references between fields and sorts the result. Both
 * FindMessage indexes are made lazily from Catalogue() and hold pointers into its vector, so that
 * vector has to stay unchanged for the life of the program. ValidateCatalogue is a separate check
 * over a given list of messages; building the catalogue does not run it. The size and text
 * functions derive their results from the same Field values, so a layout is described in one
 * place.
 */
#include "protocol/Catalogue.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "protocol/MessageIds.h"

namespace protocol {

namespace {

// Base of the one-value builders. The width matters for Text alone; the integer types leave it 0
// because ScalarSize knows their sizes. Repetition stays at 1 and both references stay empty until
// Times, Each or When sets them.
Field Scalar(FieldType type, std::string name, int width = 0) {
    Field field;
    field.name = std::move(name);
    field.type = type;
    field.width = width;
    return field;
}

Field I32(std::string name) {
    return Scalar(FieldType::Int32, std::move(name));
}
Field U16(std::string name) {
    return Scalar(FieldType::Uint16, std::move(name));
}
Field U8(std::string name) {
    return Scalar(FieldType::Uint8, std::move(name));
}
Field I64(std::string name) {
    return Scalar(FieldType::Int64, std::move(name));
}
// Takes the width first, so that a table entry reads like the text[n] notation. The width is the
// full number of bytes the field takes on the wire, whatever the length of the string in it.
Field Text(int width, std::string name) {
    return Scalar(FieldType::Text, std::move(name), width);
}

// The members form a naming level of their own: a member may share a name with a field outside the
// group, but not with another member. Members may carry a fixed repetition, but ValidateFields
// refuses a count or presence reference on them.
Field Group(std::string name, std::vector<Field> members) {
    Field field;
    field.name = std::move(name);
    field.type = FieldType::Group;
    field.members = std::move(members);
    return field;
}

// `count` occurrences of the field in a row.
Field Times(int count, Field field) {
    // Overwrites the repetition instead of multiplying it: Times(3, Team("heroID")) would give 3
    // values, not 15. To repeat something that already repeats, wrap it in a group first, as the
    // "enemy" field of MSG_SC_PKSORTINFO does.
    field.count = count;
    return field;
}

// As many occurrences as the earlier field `countField` says.
Field Each(std::string countField, Field field) {
    // Stores only the name; ResolveReferences turns it into a position later. The fixed count
    // keeps its value of 1, and typeText shows the field reference in its place.
    field.countField = std::move(countField);
    return field;
}

// Present only when the earlier field `whenField` lies in [min, max].
Field When(std::string whenField, std::int64_t min, std::int64_t max, Field field) {
    // Both bounds are inclusive and 64 bits wide, so they can be compared with a value of any of
    // the integer field types. With 1 and 4, a battle type of 4 has the field and a battle type of
    // 5 does not.
    field.whenField = std::move(whenField);
    field.whenMin = min;
    field.whenMax = max;
    return field;
}

// Five int32 values under one name, 20 bytes. The repetition is already used up here, so several
// teams in a row need a Group around this field.
Field Team(std::string name) {
    return Times(5, I32(std::move(name)));
}

// The attribute list of a hero: the unused attribute 0, then attributes 1 to 10.
std::vector<Field> Attributes() {
    // Returned as a list and not as a group, so that Concat can splice both fields into the level
    // around them. Together they take 11 x 4 = 44 bytes; occurrence i of "prop", counted from 0,
    // is attribute i + 1.
    return {I32("prop0"), Times(10, I32("prop"))};
}

// Joins the parts in the order given, which becomes the wire order. The parts end up on one level,
// so a field name may not occur in two of them. The argument is taken by value, which lets the
// loop move the fields out without touching a caller's list.
std::vector<Field> Concat(std::vector<std::vector<Field>> parts) {
    std::vector<Field> all;
    for (auto& part : parts) {
        for (auto& field : part)
            all.push_back(std::move(field));
    }
    return all;
}

// 4 bytes a couple, against 8 for GoodsPair32. The two give the same names to group and members,
// so code that goes by name sees no difference, but swapping one for the other shifts everything
// behind it on the wire.
Field GoodsPair16() {
    return Group("goods", {U16("goodsID"), U16("goodsNum")});
}
Field GoodsPair32() {
    return Group("goods", {I32("goodsID"), I32("goodsNum")});
}

// Layout shared by MSG_SC_WORLDCHAT and MSG_SC_FACTIONCHAT, 4 + 32 + 4 + 4 + 512 = 556 bytes. A
// change here alters both messages.
std::vector<Field> ChatLine() {
    return {I32("actorID"), Text(32, "name"), I32("icon"), I32("level"), Text(512, "message")};
}

// Shared by MSG_SC_ACHIEVEDATA and MSG_SC_TASKDATA. The goods group has a fixed two occurrences,
// so the message is always 4 + 64 + 256 + 32 + 4 + 2 x 8 = 376 bytes.
std::vector<Field> RecordEntry() {
    return {I32("id"),        Text(64, "title"), Text(256, "desc"),
            Text(32, "proc"), I32("canGet"),     Times(2, GoodsPair32())};
}

// Shared by the two server messages MSG_SC_ACHIEVEPRIZE and MSG_SC_TASKPRIZE, 64 + 2 x 8 + 4 = 84
// bytes. The requests with similar names carry a single ID instead.
std::vector<Field> PrizeNotice() {
    return {Text(64, "title"), Times(2, GoodsPair32()), I32("isDouble")};
}

constexpr Direction kCS = Direction::ToServer;
constexpr Direction kSC = Direction::ToClient;

// Uses the constant's own spelling as the message name through #id, so number and name cannot
// drift apart, and renaming a constant also changes what the lookup by name accepts. The field
// list has to be variadic: the preprocessor splits a braced list at its commas, and __VA_ARGS__
// puts it together again. The values follow the member order of MessageSpec.
#define MOONSTAR_MSG(direction, id, ...) \
    MessageSpec {                        \
        direction, id, #id, __VA_ARGS__  \
    }

// Runs once, from Catalogue(). A new message needs an entry here and an ID no other message uses,
// in either direction, because the lookup by ID does not take the direction into account.
std::vector<MessageSpec> BuildCatalogue() {
    // The order of the entries is free, since they are sorted below. The order of the fields
    // inside an entry is the wire order and must match the other end. An empty list {} is a
    // message without a body.
    std::vector<MessageSpec> all = {
        // Account, heroes and goods.
        MOONSTAR_MSG(kCS, MSG_CS_USERLOGIN,
                     {Text(64, "userCode"), Text(64, "reserved"), I32("clientKind")}),
        MOONSTAR_MSG(kCS, MSG_CS_RENAME, {Text(32, "name")}),
        MOONSTAR_MSG(kCS, MSG_CS_SETFACE, {I32("headID")}),
        MOONSTAR_MSG(kCS, MSG_CS_CALLHERO, {I32("heroID")}),
        MOONSTAR_MSG(kCS, MSG_CS_STUDYSKILL, {I32("heroID"), I32("skillID")}),
        MOONSTAR_MSG(kCS, MSG_CS_EQUIP, {I32("heroID"), I32("slot")}),
        MOONSTAR_MSG(kCS, MSG_CS_COMGOODS, {I32("goodsID")}),
        MOONSTAR_MSG(kCS, MSG_CS_JINJIE, {I32("heroID")}),
        MOONSTAR_MSG(kCS, MSG_CS_JINHUA, {I32("heroID")}),
        MOONSTAR_MSG(
            kCS, MSG_CS_FUMO,
            {I32("heroID"), I32("slot"), Times(42, I32("goodsID")), Times(42, I32("goodsNum"))}),
        MOONSTAR_MSG(kCS, MSG_CS_EXPGOODS, {I32("heroID"), I32("goodsID"), I32("count")}),
        // Idle play and challenges.
        MOONSTAR_MSG(kCS, MSG_CS_GUAJISETMAP, {I32("mapID")}),
        MOONSTAR_MSG(kCS, MSG_CS_GUAJISETHERO, {Team("heroID")}),
        MOONSTAR_MSG(kCS, MSG_CS_PKBOSSSETMAP, {I32("mapID")}),
        MOONSTAR_MSG(kCS, MSG_CS_PKBOSSSETHERO, {Team("heroID")}),
        MOONSTAR_MSG(kCS, MSG_CS_PKSORTSETENEMY, {I32("enemyIndex")}),
        MOONSTAR_MSG(kCS, MSG_CS_PKSORTSETHERO, {Team("heroID")}),
        MOONSTAR_MSG(kCS, MSG_CS_XFZCSETHERO, {Team("heroID")}),
        MOONSTAR_MSG(kCS, MSG_CS_XFZCPRIZE, {}),
        // Mail, tasks, shops, chat and payment.
        MOONSTAR_MSG(kCS, MSG_CS_RECVMAIL, {}),
        MOONSTAR_MSG(kCS, MSG_CS_OPENMAIL, {I32("mailID")}),
        MOONSTAR_MSG(kCS, MSG_CS_CLOSEMAIL, {}),
        MOONSTAR_MSG(kCS, MSG_CS_ACHIEVEPRIZE, {I32("achieveID")}),
        MOONSTAR_MSG(kCS, MSG_CS_TASKPRIZE, {I32("taskID")}),
        MOONSTAR_MSG(kCS, MSG_CS_BUYSHOPGOODS, {I32("shopType"), I32("slot")}),
        MOONSTAR_MSG(kCS, MSG_CS_CALLBAOWU, {I32("drawKind")}),
        MOONSTAR_MSG(kCS, MSG_CS_WORLDCHAT, {Text(512, "message")}),
        MOONSTAR_MSG(kCS, MSG_CS_PAYOVER, {}),
        MOONSTAR_MSG(kCS, MSG_CS_GETGIFT, {Text(32, "giftCode")}),
        MOONSTAR_MSG(kCS, MSG_CS_FACTIONCHAT, {Text(512, "message")}),
        MOONSTAR_MSG(kCS, MSG_CS_FACTIONFULI, {}),
        MOONSTAR_MSG(kCS, MSG_CS_QUICKBATTLE, {}),
        MOONSTAR_MSG(kCS, MSG_CS_QIANDAO, {}),
        MOONSTAR_MSG(kCS, MSG_CS_BUYMONEY, {}),
        MOONSTAR_MSG(kCS, MSG_CS_PKSORTREFRESH, {}),
        MOONSTAR_MSG(kCS, MSG_CS_XFZCREFRESH, {}),
        MOONSTAR_MSG(kCS, MSG_CS_REFRESHSHOP, {I32("shopType")}),
        MOONSTAR_MSG(kCS, MSG_CS_BUYBOSS, {}),
        MOONSTAR_MSG(kCS, MSG_CS_BUYPKSORT, {}),
        MOONSTAR_MSG(kCS, MSG_CS_ENDBATTLE, {I32("battleType")}),
        MOONSTAR_MSG(kCS, MSG_CS_PKSORTTOP, {}),
        // Clans.
        MOONSTAR_MSG(kCS, MSG_CS_MYFACTIONINFO, {}),
        MOONSTAR_MSG(kCS, MSG_CS_FACTIONLIST, {}),
        MOONSTAR_MSG(kCS, MSG_CS_CREATEFACTION, {Text(32, "name"), I32("icon")}),
        MOONSTAR_MSG(kCS, MSG_CS_JOINFACTION, {I32("factionID")}),
        MOONSTAR_MSG(kCS, MSG_CS_SETFACTIONINFO, {I32("icon"), Text(64, "desc")}),
        MOONSTAR_MSG(kCS, MSG_CS_DISMISSFACTION, {}),
        MOONSTAR_MSG(kCS, MSG_CS_SHENQINGLIST, {}),
        MOONSTAR_MSG(kCS, MSG_CS_ANSWERSHENQING, {I32("actorID"), I32("accept")}),
        MOONSTAR_MSG(kCS, MSG_CS_KICKMEMBER, {I32("actorID")}),
        MOONSTAR_MSG(kCS, MSG_CS_FENPEIPRIZE, {I32("actorID"), I32("amount1"), I32("amount2")}),
        MOONSTAR_MSG(kCS, MSG_CS_FACTIONLOG, {}),
        MOONSTAR_MSG(kCS, MSG_CS_TUICHUFACTION, {}),
        MOONSTAR_MSG(kCS, MSG_CS_FACTIONBATRESINFO, {}),
        MOONSTAR_MSG(kCS, MSG_CS_FACTIONBATLOG, {}),
        MOONSTAR_MSG(kCS, MSG_CS_SETFACTIONBATHERO, {Team("team1HeroID"), Team("team2HeroID")}),
        MOONSTAR_MSG(kCS, MSG_CS_GETFACTIONBATENEMY, {}),
        MOONSTAR_MSG(kCS, MSG_CS_SETFACTIONBATENEMY,
                     {I32("selfTeam"), I32("enemyID"), I32("enemyTeamID")}),

        // Login, kicks and notices.
        MOONSTAR_MSG(kSC, MSG_SC_USERLOGINRET, {I32("result"), Text(64, "reason")}),
        MOONSTAR_MSG(kSC, MSG_SC_BEKICKED, {Text(64, "reason")}),
        MOONSTAR_MSG(kSC, MSG_SC_FLOATMSG, {Text(128, "message")}),
        MOONSTAR_MSG(kSC, MSG_SC_SERVERMSG, {Text(128, "notice")}),
        MOONSTAR_MSG(kSC, MSG_SC_USERID, {Text(64, "userID")}),
        MOONSTAR_MSG(kSC, MSG_SC_PARTYMSG, {Text(1024, "chunk")}),
        MOONSTAR_MSG(kSC, MSG_SC_PARTYMSGEND, {}),
        // Account and bag.
        MOONSTAR_MSG(kSC, MSG_SC_ACTORINFO,
                     {I32("actorID"), Text(32, "name"), I32("headID"), I32("level"), I32("money"),
                      I32("diamond"), I32("exp"), I32("nextExp"), I32("honor"), I32("medal"),
                      I32("payValue")}),
        MOONSTAR_MSG(kSC, MSG_SC_PACKAGEINFO, {I32("count"), Each("count", GoodsPair16())}),
        MOONSTAR_MSG(
            kSC, MSG_SC_HEROINFO,
            {I32("count"),
             Each("count",
                  Group("hero", Concat({{I32("heroID"), I32("level"), I32("exp"), I32("nextExp"),
                                         I32("star"), I32("rank"), I32("equipBits"),
                                         Times(6, I32("equipExp")), Times(3, I32("skillLv"))},
                                        Attributes(),
                                        {I32("strength")}})))}),
        MOONSTAR_MSG(kSC, MSG_SC_ACTORNAME, {Text(32, "name")}),
        MOONSTAR_MSG(kSC, MSG_SC_ACTORFACE, {I32("headID")}),
        MOONSTAR_MSG(kSC, MSG_SC_ACTORLEVEL, {I32("level"), I32("nextExp")}),
        MOONSTAR_MSG(kSC, MSG_SC_ACTORMONEY, {I32("money")}),
        MOONSTAR_MSG(kSC, MSG_SC_ACTORDIAMOND, {I32("diamond")}),
        MOONSTAR_MSG(kSC, MSG_SC_ACTOREXP, {I32("exp")}),
        MOONSTAR_MSG(kSC, MSG_SC_ACTORGOODS, {U16("goodsID"), U16("goodsNum")}),
        MOONSTAR_MSG(kSC, MSG_SC_ACTORHONOR, {I32("honor")}),
        MOONSTAR_MSG(kSC, MSG_SC_ACTORMEDAL, {I32("medal")}),
        // Heroes.
        MOONSTAR_MSG(kSC, MSG_SC_HEROLEVEL, {I32("heroID"), I32("level"), I32("nextExp")}),
        MOONSTAR_MSG(kSC, MSG_SC_HEROEXP, {I32("heroID"), I32("exp")}),
        MOONSTAR_MSG(kSC, MSG_SC_HEROSTAR, {I32("heroID"), I32("star")}),
        MOONSTAR_MSG(kSC, MSG_SC_HEROJINJIE, {I32("heroID"), I32("rank")}),
        MOONSTAR_MSG(kSC, MSG_SC_HEROEQUIP,
                     {I32("heroID"), I32("equipBits"), Times(6, I32("equipExp"))}),
        MOONSTAR_MSG(kSC, MSG_SC_HEROSKILL, {I32("heroID"), Times(3, I32("skillLv"))}),
        MOONSTAR_MSG(kSC, MSG_SC_HEROPROP,
                     Concat({{I32("heroID")}, Attributes(), {I32("strength")}})),
        // Idle play.
        MOONSTAR_MSG(kSC, MSG_SC_GUAJIMAP, {I32("mapID")}),
        MOONSTAR_MSG(kSC, MSG_SC_GUAJIHERO, {Team("heroID")}),
        MOONSTAR_MSG(kSC, MSG_SC_GUAJICOUNT,
                     {I32("battlePerHour"), I32("winRate"), I32("dropPerHour")}),
        MOONSTAR_MSG(kSC, MSG_SC_OFFLINEPRIZE,
                     {I32("seconds"), I32("battleNum"), I32("winNum"), I64("money"), I64("exp"),
                      I32("goodsNum")}),
        MOONSTAR_MSG(kSC, MSG_SC_QUICKBATTLERET,
                     {I32("battleNum"), I32("winNum"), I32("money"), I32("exp"), I32("goodsNum")}),
        // Challenges.
        MOONSTAR_MSG(kSC, MSG_SC_PKBOSSHERO, {Team("heroID")}),
        MOONSTAR_MSG(kSC, MSG_SC_PKBOSSPRIZE,
                     {I32("result"), Times(10, I32("goodsID")), Times(10, I32("goodsNum")),
                      I32("haveBox"), I32("openBox")}),
        MOONSTAR_MSG(kSC, MSG_SC_PKSORTHERO, {Team("heroID")}),
        MOONSTAR_MSG(kSC, MSG_SC_PKSORTINFO,
                     {I32("selfRank"), Times(3, I32("rank")), Times(3, Text(32, "name")),
                      Times(3, I32("icon")), Times(3, I32("level")), Times(3, I32("strength")),
                      Times(3, Group("enemy", {Team("heroID")}))}),
        MOONSTAR_MSG(
            kSC, MSG_SC_XFZCINFO,
            {Times(25, I32("selfHeroHp")), I32("stageID"), Text(32, "enemyName"), I32("enemyIcon"),
             I32("enemyLv"), I32("enemyStr"), Times(5, I32("enemyHeroID")),
             Times(5, I32("enemyMaxHp")), Times(5, I32("enemyCurHp")), I32("canGetPrize"),
             I32("moneyPrize"), I32("medalPrize")}),
        MOONSTAR_MSG(kSC, MSG_SC_PKSORTTOP,
                     {Times(20, Text(32, "name")), Times(20, I32("icon")), Times(20, I32("level")),
                      Times(20, I32("strength")), Times(20, Group("player", {Team("heroID")}))}),
        // Battles: every message starts with the battle type.
        MOONSTAR_MSG(kSC, MSG_SC_BATTLEINIT,
                     {I32("battleType"), Times(10, I32("fighterID")), Times(10, I32("maxHP")),
                      Times(10, I32("curHP")), Times(10, I32("power")), I32("round")}),
        MOONSTAR_MSG(kSC, MSG_SC_BATTLESKILL, {I32("battleType"), I32("pos"), I32("skillID")}),
        MOONSTAR_MSG(kSC, MSG_SC_BATTLEHP,
                     {I32("battleType"), I32("target"), I32("change"), I32("hp"), I32("isCrit"),
                      I32("isMiss"), I32("source")}),
        MOONSTAR_MSG(kSC, MSG_SC_BATTLEPOW, {I32("battleType"), I32("pos"), I32("power")}),
        MOONSTAR_MSG(kSC, MSG_SC_BATTLEBUFF,
                     {I32("battleType"), I32("pos"), Times(8, I32("buffID"))}),
        MOONSTAR_MSG(kSC, MSG_SC_BATTLEROUND,
                     {I32("battleType"), When("battleType", 1, 4, I32("round"))}),
        MOONSTAR_MSG(kSC, MSG_SC_BATTLERES, {I32("battleType"), I32("result")}),
        MOONSTAR_MSG(kSC, MSG_SC_BATTLEPRIZE, {I32("battleType"), I32("kind"), I32("value")}),
        MOONSTAR_MSG(kSC, MSG_SC_BATTLEWAIT, {I32("battleType"), I32("seconds")}),
        // Mail.
        MOONSTAR_MSG(kSC, MSG_SC_NEWMAIL, {I32("count")}),
        MOONSTAR_MSG(
            kSC, MSG_SC_MAILTITLE,
            {I32("mailID"), Text(64, "title"), Text(32, "time"), I32("isOpened"), I32("hasPack")}),
        MOONSTAR_MSG(kSC, MSG_SC_MAILCONTENT,
                     {I32("mailID"), Text(64, "title"), Text(1024, "body"), Text(32, "footer"),
                      I32("money"), I32("diamond"), I32("honor"), I32("medal"), I32("bossNum"),
                      I32("reserved"), Times(10, GoodsPair16())}),
        // Achievements, tasks, shops and sign-in.
        MOONSTAR_MSG(kSC, MSG_SC_ACHIEVEDATA, RecordEntry()),
        MOONSTAR_MSG(kSC, MSG_SC_TASKDATA, RecordEntry()),
        MOONSTAR_MSG(kSC, MSG_SC_SHOPDATA,
                     {I32("shopType"), I32("slot"), I32("goodsID"), I32("goodsNum"),
                      I32("priceType"), I32("priceValue"), I32("isDiscount"), I32("isGone")}),
        MOONSTAR_MSG(kSC, MSG_SC_QIANDAO,
                     {I32("month"), Times(31, GoodsPair32()), I32("signNum"), I32("canSign")}),
        MOONSTAR_MSG(kSC, MSG_SC_BAOWUDATA, {I32("needMoney"), I32("goodsID"), I32("goodsNum")}),
        MOONSTAR_MSG(kSC, MSG_SC_ACHIEVEPRIZE, PrizeNotice()),
        MOONSTAR_MSG(kSC, MSG_SC_TASKPRIZE, PrizeNotice()),
        // Chat and payment.
        MOONSTAR_MSG(kSC, MSG_SC_WORLDCHAT, ChatLine()),
        MOONSTAR_MSG(kSC, MSG_SC_PAYINFO,
                     {I32("payValue"), I32("canBuyTicket"), Text(128, "ticketDesc"),
                      I32("isLimitPay1"), I32("isLimitPay2"), I32("isLimitPay3")}),
        MOONSTAR_MSG(kSC, MSG_SC_FACTIONCHAT, ChatLine()),
        // Counters.
        MOONSTAR_MSG(kSC, MSG_SC_BUYQUICKBATTLE, {I32("buyNum")}),
        MOONSTAR_MSG(kSC, MSG_SC_BUYMONEY, {I32("moneyNum"), I32("buyNum"), I32("isCrti")}),
        MOONSTAR_MSG(kSC, MSG_SC_XFZCRESET, {I32("canResetNum")}),
        MOONSTAR_MSG(kSC, MSG_SC_BOSSNUM, {I32("fightBossNum"), I32("buyFightBossNum")}),
        MOONSTAR_MSG(
            kSC, MSG_SC_SHOPNUM,
            {I32("moneyShopReflushNum"), I32("honorShopReflushNum"), I32("medalShopReflushNum")}),
        MOONSTAR_MSG(kSC, MSG_SC_PKSORTNUM, {I32("fightArenaLeftNum")}),
        MOONSTAR_MSG(kSC, MSG_SC_SGZTNUM, {I32("reflushNum"), I32("reflushMaxNum")}),
        MOONSTAR_MSG(kSC, MSG_SC_CANGUAJIMAPID, {I32("mapID")}),
        // Clans: fixed slot arrays travel as parallel arrays, keys first.
        MOONSTAR_MSG(kSC, MSG_SC_MYFACTIONID,
                     {I32("factionID"), Text(32, "name"), I32("canGetFuli")}),
        MOONSTAR_MSG(kSC, MSG_SC_MYFACTIONINFO,
                     {I32("icon"), I32("leaderID"), Text(32, "leaderName"), Text(64, "desc"),
                      I32("diamond"), I32("money"), Times(20, I32("memberID")),
                      Times(20, Text(32, "memberName")), Times(20, I32("memberIcon")),
                      Times(20, I32("memberLevel")), Times(20, I32("memberBattleKill"))}),
        MOONSTAR_MSG(kSC, MSG_SC_FACTIONLIST,
                     {Times(20, I32("id")), Times(20, I32("icon")), Times(20, Text(32, "name")),
                      Times(20, I32("memNum"))}),
        MOONSTAR_MSG(kSC, MSG_SC_SHENQINGLIST,
                     {Times(20, I32("id")), Times(20, Text(32, "name")), Times(20, I32("icon")),
                      Times(20, I32("level"))}),
        MOONSTAR_MSG(kSC, MSG_SC_FACTIONLOG, {Text(32, "first"), Text(128, "second")}),
        MOONSTAR_MSG(kSC, MSG_SC_FACTIONBATRESINFO,
                     {Times(3, Text(32, "clanName")), Times(3, I32("clanIcon")),
                      Times(3, Text(32, "leaderName")), Times(10, I32("killNum")),
                      Times(10, Text(32, "name")), Times(10, U8("icon")), Times(10, U16("level"))}),
        MOONSTAR_MSG(kSC, MSG_SC_FACTIONBATLOG, {Text(32, "first"), Text(256, "second")}),
        MOONSTAR_MSG(kSC, MSG_SC_FACTIONBATSTATUS, {I32("status"), I32("leftTime")}),
        MOONSTAR_MSG(kSC, MSG_SC_FACTIONBATHERO,
                     {Team("team1HeroID"), Team("team1MaxHp"), Team("team1Hp"), Team("team2HeroID"),
                      Team("team2MaxHp"), Team("team2Hp")}),
        MOONSTAR_MSG(kSC, MSG_SC_FACTIONBATENEMY,
                     {I32("selfNum"), I32("enemyNum"), Times(10, I32("id")),
                      Times(10, Text(32, "name")), Times(10, Text(32, "clanName")),
                      Times(10, I32("icon")), Times(10, I32("level")), Times(10, I32("strength")),
                      Times(10, I32("teamID")), Times(10, Group("enemyHero", {Team("heroID")})),
                      Times(10, Group("enemyHeroMaxHp", {Team("maxHp")})),
                      Times(10, Group("enemyHeroCurHp", {Team("curHp")}))}),
    };
    // The positions found here are relative to the message's own field list, so sorting the
    // messages afterwards does not disturb them. Reordering the fields of a message after this
    // point would.
    for (MessageSpec& spec : all)
        ResolveReferences(spec);
    // ToServer is declared before ToClient in the enum, so requests come first. The sort is
    // stable: entries with equal direction and ID would keep their order from the list above.
    std::stable_sort(all.begin(), all.end(), [](const MessageSpec& a, const MessageSpec& b) {
        if (a.direction != b.direction) return a.direction < b.direction;
        return a.id < b.id;
    });
    return all;
}

#undef MOONSTAR_MSG

// Defined by exclusion: a type added to FieldType counts as an integer, and so may serve as a
// count or a condition, unless it is excluded here.
bool IsInteger(FieldType type) {
    return type != FieldType::Text && type != FieldType::Group;
}

// Checks one level of fields and calls itself for groups. earlierIntegers grows as the loop
// advances, so a reference is accepted only if its target stands before the field that uses it; a
// decoder reading front to back then already knows the value. Returns the first problem found, or
// nullopt.
std::optional<std::string> ValidateFields(const MessageSpec& message,
                                          const std::vector<Field>& fields,
                                          std::set<std::string>& earlierIntegers, bool topLevel) {
    std::set<std::string> names;  // fields are set by name, so no two of a level share one
    for (const Field& field : fields) {
        // Prefix of each problem text, such as "MSG_SC_HEROINFO.hero". For a member of a group it
        // holds the message and the member, without the group's name.
        std::string where = message.name + "." + field.name;
        if (!names.insert(field.name).second) return where + ": two fields of that name";
        // wireSize casts the count to an unsigned type, where a negative number would become a
        // huge size. A field that may be absent is expressed with a count field or a condition,
        // not with a repetition of 0.
        if (field.count < 1) return where + ": repetition below 1";
        if (field.type == FieldType::Text && field.width <= 0) return where + ": text width";
        if (field.type == FieldType::Group) {
            if (field.members.empty()) return where + ": empty group";
            // The group starts with an empty set of its own, so its members are never offered as
            // reference targets to the fields that follow the group.
            std::set<std::string> inner;
            if (auto problem = ValidateFields(message, field.members, inner, false)) {
                return problem;
            }
        }
        // Both kinds of reference obey the same rules, and an empty name means that the field does
        // not use that kind.
        for (const std::string* ref : {&field.countField, &field.whenField}) {
            if (ref->empty()) continue;
            // ResolveReferences fills in positions for top-level fields alone, and wireSize relies
            // on each member having a fixed size, so a reference inside a group is refused even
            // when its target exists.
            if (!topLevel) return where + ": a nested field cannot depend on another";
            if (!earlierIntegers.count(*ref)) {
                return where + ": '" + *ref + "' is not an earlier integer field";
            }
        }
        // Only a field that occurs exactly once has one definite value to refer to. In
        // MSG_SC_BATTLEROUND, "battleType" qualifies, while "round" does not because it may be
        // absent.
        bool single = field.count == 1 && field.countField.empty() && field.whenField.empty();
        // Added after the field's own references were checked, so a field cannot refer to itself.
        if (topLevel && single && IsInteger(field.type)) earlierIntegers.insert(field.name);
    }
    return std::nullopt;
}

}  // namespace

// A text field takes its declared width, and a width of 0 or less gives 0 instead of wrapping
// around in the cast. A group gives 0 because its size depends on its members; Field::wireSize
// adds those up.
std::size_t ScalarSize(FieldType type, int width) {
    switch (type) {
        case FieldType::Int32:
            return 4;
        case FieldType::Uint16:
            return 2;
        case FieldType::Uint8:
            return 1;
        case FieldType::Int64:
            return 8;
        case FieldType::Text:
            return width > 0 ? static_cast<std::size_t>(width) : 0;
        case FieldType::Group:
            return 0;
    }
    // Reached only by a value outside the enumerators. The switch has no default case, which lets
    // compilers warn when a new type is not handled.
    return 0;
}

// These words are the type part of the notation that typeText builds. "?" stands for a value
// outside the enumerators.
std::string_view TypeName(FieldType type) {
    switch (type) {
        case FieldType::Int32:
            return "int32";
        case FieldType::Uint16:
            return "uint16";
        case FieldType::Uint8:
            return "uint8";
        case FieldType::Int64:
            return "int64";
        case FieldType::Text:
            return "text";
        case FieldType::Group:
            return "group";
    }
    return "?";
}

// Leaves out the field's own repetition and condition, so a caller has to multiply by the number
// of occurrences. For the "enemy" group of MSG_SC_PKSORTINFO this gives 5 x 4 = 20 bytes, although
// the message holds three of them. Groups inside groups are handled by the recursion.
std::size_t Field::wireSize() const {
    if (type != FieldType::Group) return ScalarSize(type, width);
    std::size_t total = 0;
    for (const Field& member : members) {
        // Members never have a variable count (ValidateCatalogue checks it).
        total += member.wireSize() * static_cast<std::size_t>(member.count);
    }
    return total;
}

// Builds the text from left to right: condition, repetition, type. The field's own name is left
// out, but members are shown with theirs, since they appear nowhere else. The "enemy" field of
// MSG_SC_PKSORTINFO becomes "3*(5*int32 heroID)".
std::string Field::typeText() const {
    std::string text;
    if (!whenField.empty()) {
        text +=
            "[" + whenField + "=" + std::to_string(whenMin) + ".." + std::to_string(whenMax) + "]";
    }
    // A count field takes precedence over the fixed count, and a plain single occurrence gets no
    // prefix at all.
    if (!countField.empty()) {
        text += countField + "*";
    } else if (count != 1) {
        text += std::to_string(count) + "*";
    }
    if (type == FieldType::Group) {
        text += "(";
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) text += ", ";
            text += members[i].typeText() + " " + members[i].name;
        }
        text += ")";
    } else if (type == FieldType::Text) {
        text += "text[" + std::to_string(width) + "]";
    } else {
        text += TypeName(type);
    }
    return text;
}

// The local static is built on the first call, and the language guarantees that this happens once
// even with several threads. Callers may keep references and pointers to the entries, as the
// lookup tables below do.
const std::vector<MessageSpec>& Catalogue() {
    static const std::vector<MessageSpec> catalogue = BuildCatalogue();
    return catalogue;
}

// Spares the users of a message the search by name. It neither reports nor rejects anything: an
// unknown name gives -1, the same as no reference, and a target that stands too late still gets
// its position. ValidateCatalogue is what tells these cases apart. Run it again whenever the field
// list changes.
void ResolveReferences(MessageSpec& message) {
    // Positions are those in the top-level list, where a whole group counts as one entry whatever
    // its members. In MSG_SC_PACKAGEINFO, "count" is at 0, so the goods group gets countIndex 0.
    auto indexOf = [&message](const std::string& name) {
        if (name.empty()) return -1;
        for (std::size_t i = 0; i < message.fields.size(); ++i) {
            if (message.fields[i].name == name) return static_cast<int>(i);
        }
        return -1;
    };
    for (Field& field : message.fields) {
        field.countIndex = indexOf(field.countField);
        field.whenIndex = indexOf(field.whenField);
    }
}

// Returns nullptr for an unused number as well as for one outside 0..511, so an ID taken straight
// from a packet can be passed in. The direction is not checked: a caller that expects a server
// message has to compare spec->direction itself.
const MessageSpec* FindMessage(std::int32_t id) {
    // IDs are small: a direct table, since every received packet is looked up.
    static constexpr std::int32_t kTableSize = kMaxMessageId + 1;
    // Filled on the first call, which also builds the catalogue if nothing has used it yet.
    static const std::vector<const MessageSpec*> byId = [] {
        std::vector<const MessageSpec*> table(kTableSize, nullptr);
        for (const MessageSpec& spec : Catalogue()) {
            // Keeps the write inside the table. A message with an ID beyond the limit would get no
            // slot here, yet would still be found by name.
            if (spec.id >= 0 && spec.id < kTableSize) {
                table[static_cast<std::size_t>(spec.id)] = &spec;
            }
        }
        return table;
    }();
    if (id < 0 || id >= kTableSize) return nullptr;
    return byId[static_cast<std::size_t>(id)];
}

// Needs the exact name of the constant, including case, such as "MSG_CS_EQUIP"; anything else
// gives nullptr.
const MessageSpec* FindMessage(std::string_view name) {
    // std::less<> allows a search with a string_view directly, without making a std::string for
    // each lookup.
    static const std::map<std::string, const MessageSpec*, std::less<>> byName = [] {
        std::map<std::string, const MessageSpec*, std::less<>> index;
        for (const MessageSpec& spec : Catalogue())
            index.emplace(spec.name, &spec);
        return index;
    }();
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

// Text that is a number from start to end is treated as an ID, and everything else as a name. The
// two never mix: a number without a message gives nullptr and is not tried as a name.
const MessageSpec* FindMessageByNameOrId(std::string_view nameOrId) {
    std::int32_t id = 0;
    auto [end, error] = std::from_chars(nameOrId.data(), nameOrId.data() + nameOrId.size(), id);
    // The end check makes "12abc" a name and not the ID 12. A number too large for 32 bits sets
    // the error and falls through to the name search, while "-1" parses and is then refused by the
    // range check of FindMessage. Leading spaces and a plus sign are not accepted by from_chars.
    if (error == std::errc() && end == nameOrId.data() + nameOrId.size() && !nameOrId.empty()) {
        return FindMessage(id);
    }
    return FindMessage(nameOrId);
}

// Takes any span, so a list other than the built-in catalogue can be checked too. It stops at the
// first problem, so after a correction it has to run again to show the next one; nullopt means
// that none was found.
std::optional<std::string> ValidateCatalogue(std::span<const MessageSpec> messages) {
    std::set<std::int32_t> ids;
    std::set<std::string> names;
    for (const MessageSpec& message : messages) {
        // One set serves both directions, so a request and a server message may not share a
        // number. FindMessage has a single slot per ID and would lose one of the two.
        if (!ids.insert(message.id).second) return "duplicate ID " + std::to_string(message.id);
        if (!names.insert(message.name).second) return "duplicate name " + message.name;
        if (message.id < 0 || message.id > kMaxMessageId) return message.name + ": ID out of range";
        // Counts top-level entries, not values: a group or a repeated field is one entry, so
        // MSG_SC_HEROINFO has two however many heroes it carries.
        if (message.fields.size() > kMaxTopLevelFields) return message.name + ": too many fields";
        // Starts empty for each message, since a field can refer only to fields of its own
        // message.
        std::set<std::string> earlierIntegers;
        if (auto problem = ValidateFields(message, message.fields, earlierIntegers, true)) {
            return problem;
        }
    }
    return std::nullopt;
}

}  // namespace protocol
