// Every message the server sends, built by its encoder from distinct values and read back by
// field name from the bytes it would put on the wire: a value written into another field's place
// changes the line.

#include "server/Messages.h"

#include <gtest/gtest.h>

#include <functional>

#include "protocol/Codec.h"
#include "server/BattleSim.h"
#include "server/rules/Progression.h"

namespace {

using server::MessageBuilder;

// The message as the client would decode it, every value named: "NAME field=value ...".
std::string Decoded(const MessageBuilder& message) {
    // Encoding and decoding failures come back as ordinary text instead of stopping the test. A
    // broken encoder therefore shows up in EXPECT_EQ as "cannot encode: ..." beside the expected
    // line, and neither result is dereferenced before it has been checked.
    auto frame = message.frame();
    if (!frame) return "cannot encode: " + frame.error;
    auto decoded = protocol::DecodeFrame(*frame.value);
    if (!decoded) return "cannot decode: " + decoded.error;
    return protocol::FormatNamed(*decoded.value);
}

// The money is above the 32-bit range on purpose. The offline prize is expected to carry
// 5000000001 whole, while the quick battle result, built from the same gains, is expected to stop
// at 2147483647.
server::IdleGains SomeGains() {
    server::IdleGains gains;
    gains.battles = 7;
    gains.wins = 4;  // not every battle won, so battles and wins differ
    gains.money = 5'000'000'001;
    gains.exp = 123;
    gains.goodsCount = 9;
    return gains;
}

// The table below holds builders that capture these locals by reference, so the locals must keep
// their values until the loop at the end has run. Within one object the numbers differ from each
// other, because two equal values could trade fields unnoticed.
TEST(ServerMessages, EveryEncoderWritesEachValueInItsOwnField) {
    server::Actor actor;
    actor.actorID = 70001;
    actor.name = "Ann";
    actor.headID = 11;
    actor.level = 12;
    actor.exp = 13;
    actor.money = 14;
    actor.diamond = 15;
    actor.honor = 16;
    actor.medal = 17;
    actor.payValue = 18;
    server::Player player;
    // 70000 does not fit the 16-bit goodsNum, so the expected line has 65535: a count that is too
    // large is held at the maximum. Wrapping round would give 4464 instead.
    player.bag = {{901, 4}, {902, 70000}};
    server::IdleStats stats;
    stats.battlesPerHour = 120;
    stats.winRate = 75;
    stats.dropsPerHour = 9;
    // Taken from the rule itself rather than written as a number, so a change to the experience
    // curve leaves this test alone. What is tested is the place of the value, not its size.
    const std::string nextExp12 = std::to_string(server::ActorNextExp(12));
    server::Hero hero;
    hero.heroID = 6;
    hero.level = 12;
    hero.star = 3;
    hero.rank = 5;
    hero.skillLv = {21, 22, 23};

    // The same task feeds the entry messages and the daily prize message. Its rewards are listed
    // with the higher goods number first, so an encoder that sorted them would fail.
    const server::TaskRow task{
        4, "T", "D", server::TaskEvent::BattleWon, 10, {{{898, 5}, {311, 2}}}};

    // The message is kept as a function and built only when the loop reaches its row. The other
    // half is the complete decoded line, so an extra, absent or moved field fails as surely as a
    // wrong value.
    struct Case {
        std::function<MessageBuilder()> build;
        std::string decoded;
    };
    // Booleans and enums are expected as the numbers on the wire, such as result=2 for Fled. Where
    // a value can exceed its field, a row pins the limit: an offline time of 2^40 seconds is
    // expected as 2147483647. Text values are shown in quotes, hence the raw string literals;
    // adjacent literals join into one line, so the space at the end of a piece matters.
    const Case cases[] = {
        {[] { return server::LoginResultMessage(true, ""); },
         R"(MSG_SC_USERLOGINRET result=1 reason="")"},
        {[] { return server::LoginResultMessage(false, "old client"); },
         R"(MSG_SC_USERLOGINRET result=0 reason="old client")"},
        {[] { return server::UserIDMessage("dev-7"); }, R"(MSG_SC_USERID userID="dev-7")"},
        {[] { return server::ServerNoticeMessage("closed"); },
         R"(MSG_SC_SERVERMSG notice="closed")"},
        {[] { return server::KickedMessage("elsewhere"); },
         R"(MSG_SC_BEKICKED reason="elsewhere")"},
        {[] { return server::FloatMessage("busy"); }, R"(MSG_SC_FLOATMSG message="busy")"},
        {[&] { return server::ActorInfoMessage(actor); },
         R"(MSG_SC_ACTORINFO actorID=70001 name="Ann" headID=11 level=12 money=14 diamond=15 )"
         "exp=13 nextExp=" +
             nextExp12 + " honor=16 medal=17 payValue=18"},
        {[&] { return server::PackageInfoMessage(player); },
         "MSG_SC_PACKAGEINFO count=2 goods[0].goodsID=901 goods[0].goodsNum=4 "
         "goods[1].goodsID=902 goods[1].goodsNum=65535"},
        {[] { return server::PackageInfoMessage(server::Player{}); }, "MSG_SC_PACKAGEINFO count=0"},
        {[] { return server::ActorNameMessage("Bo"); }, R"(MSG_SC_ACTORNAME name="Bo")"},
        {[] { return server::ActorFaceMessage(21); }, "MSG_SC_ACTORFACE headID=21"},
        {[] { return server::ActorLevelMessage(12); },
         "MSG_SC_ACTORLEVEL level=12 nextExp=" + nextExp12},
        {[] { return server::ActorMoneyMessage(31); }, "MSG_SC_ACTORMONEY money=31"},
        {[] { return server::ActorDiamondMessage(32); }, "MSG_SC_ACTORDIAMOND diamond=32"},
        {[] { return server::ActorExpMessage(33); }, "MSG_SC_ACTOREXP exp=33"},
        {[] { return server::ActorGoodsMessage(903, 6); },
         "MSG_SC_ACTORGOODS goodsID=903 goodsNum=6"},
        {[&] { return server::HeroLevelMessage(hero); },
         "MSG_SC_HEROLEVEL heroID=6 level=12 nextExp=" + std::to_string(server::HeroNextExp(12))},
        {[&] { return server::HeroStarMessage(hero); }, "MSG_SC_HEROSTAR heroID=6 star=3"},
        {[&] { return server::HeroRankMessage(hero); }, "MSG_SC_HEROJINJIE heroID=6 rank=5"},
        {[&] { return server::HeroSkillMessage(hero); },
         "MSG_SC_HEROSKILL heroID=6 skillLv[0]=21 skillLv[1]=22 skillLv[2]=23"},
        {[&] {
             // Works on a copy, because the shared hero is captured by reference and other rows
             // use it too. The bits 100101 are 32 + 4 + 1, which gives equipBits=37, and the six
             // experience values must follow in order.
             server::Hero dressed = hero;
             dressed.equipBits = 0b100101;
             dressed.equipExp = {41, 42, 43, 44, 45, 46};
             return server::HeroEquipMessage(dressed);
         },
         "MSG_SC_HEROEQUIP heroID=6 equipBits=37 equipExp[0]=41 equipExp[1]=42 equipExp[2]=43 "
         "equipExp[3]=44 equipExp[4]=45 equipExp[5]=46"},
        {[&] {
             // Again a copy, so that the experience set here stays out of the shared hero.
             server::Hero fed = hero;
             fed.exp = 77;
             return server::HeroExpMessage(fed);
         },
         "MSG_SC_HEROEXP heroID=6 exp=77"},
        {[] { return server::OpenIdleMapMessage(4); }, "MSG_SC_CANGUAJIMAPID mapID=4"},
        {[] { return server::IdleMapMessage(3); }, "MSG_SC_GUAJIMAP mapID=3"},
        {[] {
             // The zero in the middle must stay where it is. Closing the gap would move heroes 4
             // and 5 one place forward.
             return server::IdleTeamMessage({1, 2, 0, 4, 5});
         },
         "MSG_SC_GUAJIHERO heroID[0]=1 heroID[1]=2 heroID[2]=0 heroID[3]=4 heroID[4]=5"},
        {[] { return server::QuickBattlesBoughtMessage(6); }, "MSG_SC_BUYQUICKBATTLE buyNum=6"},
        {[&] { return server::IdleStatsMessage(stats); },
         "MSG_SC_GUAJICOUNT battlePerHour=120 winRate=75 dropPerHour=9"},
        {[] { return server::OfflinePrizeMessage(3725, SomeGains()); },
         "MSG_SC_OFFLINEPRIZE seconds=3725 battleNum=7 winNum=4 money=5000000001 exp=123 "
         "goodsNum=9"},
        {[] { return server::OfflinePrizeMessage(std::int64_t{1} << 40, SomeGains()); },
         "MSG_SC_OFFLINEPRIZE seconds=2147483647 battleNum=7 winNum=4 money=5000000001 exp=123 "
         "goodsNum=9"},
        {[] { return server::QuickBattleResultMessage(SomeGains()); },
         "MSG_SC_QUICKBATTLERET battleNum=7 winNum=4 money=2147483647 exp=123 goodsNum=9"},
        {[] { return server::BattleResultMessage(3, server::BattleOutcome::Fled); },
         "MSG_SC_BATTLERES battleType=3 result=2"},
        {[] { return server::BattlePrizeMessage(2, server::kPrizeGoods, 501); },
         "MSG_SC_BATTLEPRIZE battleType=2 kind=2 value=501"},
        {[] { return server::BattleWaitMessage(1, 5); },
         "MSG_SC_BATTLEWAIT battleType=1 seconds=5"},
        {[] { return server::BattleRoundMessage(1, 12); },
         "MSG_SC_BATTLEROUND battleType=1 round=12"},
        {[] {
             // Two gaps and heroes out of numeric order: the team must be sent by place, neither
             // packed together nor sorted.
             return server::BossTeamMessage({3, 0, 1, 0, 2});
         },
         "MSG_SC_PKBOSSHERO heroID[0]=3 heroID[1]=0 heroID[2]=1 heroID[3]=0 heroID[4]=2"},
        {[] {
             // The two counters are set by name and differ, so swapping what is left with what was
             // bought changes the line.
             server::BossState state;
             state.left = 4;
             state.bought = 7;
             return server::BossChallengesMessage(state);
         },
         "MSG_SC_BOSSNUM fightBossNum=4 buyFightBossNum=7"},
        {[] {
             // Two goods are spread over ten places, with all the goods numbers first and all the
             // counts after them; the eight places left over are zero in both columns. The box
             // level travels as haveBox=2 and the opened flag as openBox=1. The row after this one
             // sends a default prize, which must come out as zeros throughout.
             server::BossPrize prize;
             prize.goods = {{601, 2}, {908, 3}};
             prize.boxLevel = 2;
             prize.boxOpened = true;
             return server::BossPrizeMessage(server::BattleOutcome::Won, prize);
         },
         "MSG_SC_PKBOSSPRIZE result=1 goodsID[0]=601 goodsID[1]=908 goodsID[2]=0 goodsID[3]=0 "
         "goodsID[4]=0 goodsID[5]=0 goodsID[6]=0 goodsID[7]=0 goodsID[8]=0 goodsID[9]=0 "
         "goodsNum[0]=2 goodsNum[1]=3 goodsNum[2]=0 goodsNum[3]=0 goodsNum[4]=0 goodsNum[5]=0 "
         "goodsNum[6]=0 goodsNum[7]=0 goodsNum[8]=0 goodsNum[9]=0 haveBox=2 openBox=1"},
        {[] { return server::BossPrizeMessage(server::BattleOutcome::Fled, {}); },
         "MSG_SC_PKBOSSPRIZE result=2 goodsID[0]=0 goodsID[1]=0 goodsID[2]=0 goodsID[3]=0 "
         "goodsID[4]=0 goodsID[5]=0 goodsID[6]=0 goodsID[7]=0 goodsID[8]=0 goodsID[9]=0 "
         "goodsNum[0]=0 goodsNum[1]=0 goodsNum[2]=0 goodsNum[3]=0 goodsNum[4]=0 goodsNum[5]=0 "
         "goodsNum[6]=0 goodsNum[7]=0 goodsNum[8]=0 goodsNum[9]=0 haveBox=0 openBox=0"},
        {[&] {
             // The task kind chooses the message name: Daily gives MSG_SC_TASKDATA and Achievement
             // gives MSG_SC_ACHIEVEDATA, with the same fields behind both. The progress pair fills
             // proc and canGet, and an empty one is sent as proc="" and canGet=0.
             return server::TaskEntryMessage(server::TaskKind::Daily, task, {"3/10", true});
         },
         R"(MSG_SC_TASKDATA id=4 title="T" desc="D" proc="3/10" canGet=1 )"
         "goods[0].goodsID=898 goods[0].goodsNum=5 goods[1].goodsID=311 goods[1].goodsNum=2"},
        {[&] { return server::TaskEntryMessage(server::TaskKind::Achievement, task, {}); },
         R"(MSG_SC_ACHIEVEDATA id=4 title="T" desc="D" proc="" canGet=0 )"
         "goods[0].goodsID=898 goods[0].goodsNum=5 goods[1].goodsID=311 goods[1].goodsNum=2"},
        {[&] { return server::TaskPrizeMessage(server::TaskKind::Daily, "T", task.rewards, true); },
         R"(MSG_SC_TASKPRIZE title="T" goods[0].goodsID=898 goods[0].goodsNum=5 )"
         "goods[1].goodsID=311 goods[1].goodsNum=2 isDouble=1"},
        {[&] { return server::TaskPrizeMessage(server::TaskKind::Achievement, "A", {}, false); },
         R"(MSG_SC_ACHIEVEPRIZE title="A" goods[0].goodsID=0 goods[0].goodsNum=0 )"
         "goods[1].goodsID=0 goods[1].goodsNum=0 isDouble=0"},
        {[] {
             // Five consecutive numbers make any exchange of the pay fields visible, and the
             // Chinese description has to come back byte for byte.
             return server::PayInfoMessage({41, 42, "月卡剩余3天", {43, 44, 45}});
         },
         R"(MSG_SC_PAYINFO payValue=41 canBuyTicket=42 ticketDesc="月卡剩余3天" isLimitPay1=43 )"
         "isLimitPay2=44 isLimitPay3=45"},
        // The economy.
        {[] { return server::ActorHonorMessage(34); }, "MSG_SC_ACTORHONOR honor=34"},
        {[] { return server::ActorMedalMessage(35); }, "MSG_SC_ACTORMEDAL medal=35"},
        {[] {
             // The braces fill the slot by position, so this row also depends on the order in
             // which the slot type declares its members. The discount flag is 1 and the gone flag
             // 0 to tell the two apart.
             return server::ShopSlotMessage(2, 5, {303, 4, 3, 77, 1, 0});
         },
         "MSG_SC_SHOPDATA shopType=2 slot=5 goodsID=303 goodsNum=4 priceType=3 priceValue=77 "
         "isDiscount=1 isGone=0"},
        {[] {
             // Also filled by position: 7, 8 and 9 must reach the money, honor and medal shops in
             // that order.
             return server::ShopRefreshesMessage({7, 8, 9});
         },
         "MSG_SC_SHOPNUM moneyShopReflushNum=7 honorShopReflushNum=8 medalShopReflushNum=9"},
        {[] { return server::TreasureMessage(4000, 1001, 2); },
         "MSG_SC_BAOWUDATA needMoney=4000 goodsID=1001 goodsNum=2"},
        {[] { return server::TreasureDrawsMessage(1, 6); },
         "MSG_SC_SGZTNUM reflushNum=1 reflushMaxNum=6"},
        {[] { return server::BuyMoneyMessage(10500, 3, 1); },
         "MSG_SC_BUYMONEY moneyNum=10500 buyNum=3 isCrti=1"},
        {[] { return server::BattleFieldResetsMessage(2); }, "MSG_SC_XFZCRESET canResetNum=2"},
        {[] { return server::ArenaFightsMessage(10); }, "MSG_SC_PKSORTNUM fightArenaLeftNum=10"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each row that fails. The
    // rows need no label of their own, since the decoded line starts with the message name.
    for (const Case& c : cases)
        EXPECT_EQ(Decoded(c.build()), c.decoded);
}

// The stars and the rank of a hero travel in their own fields, after the experience; the
// attributes and the strength are the hero's computed ones.
TEST(ServerMessages, HeroListKeepsEveryHeroValueInPlace) {
    // The growth values are set only for hero 3, and the same data object goes both to the encoder
    // and to the calculation of the expected numbers. The two have to agree on it for the
    // comparison to mean anything.
    server::GameData data;
    data.heroes[3].strGrow = 2.5;
    data.heroes[3].intGrow = 1.5;
    data.heroes[3].agiGrow = 3.5;
    server::Hero hero;
    hero.heroID = 3;
    hero.level = 12;
    hero.exp = 340;
    hero.star = 3;
    hero.rank = 5;
    hero.equipBits = 0b100101;
    hero.equipExp = {11, 12, 13, 14, 15, 16};
    hero.skillLv = {21, 22, 23};
    server::Player player;
    // The second hero has nothing but its number set and otherwise keeps its defaults, which is
    // why level=1 is expected for it further down.
    player.heroes[3] = hero;
    player.heroes[7].heroID = 7;

    // The expected attributes come from the same calculation the rules provide. A mistake in the
    // formula would pass here; a value sent in the wrong place would not.
    const server::HeroStats stats = server::ComputeHeroStats(hero, data);
    std::string props;
    // The prefix names the list entry, as FormatNamed writes it. The separate prop0 field,
    // expected to be 0, stands in front of this array and is not its first element.
    for (std::size_t i = 0; i < stats.prop.size(); ++i)
        props += " hero[0].prop[" + std::to_string(i) + "]=" + std::to_string(stats.prop[i]);
    const std::string first =
        "hero[0].heroID=3 hero[0].level=12 hero[0].exp=340 hero[0].nextExp=" +
        std::to_string(server::HeroNextExp(12)) +
        " hero[0].star=3 hero[0].rank=5 hero[0].equipBits=37 hero[0].equipExp[0]=11 "
        "hero[0].equipExp[1]=12 hero[0].equipExp[2]=13 hero[0].equipExp[3]=14 "
        "hero[0].equipExp[4]=15 hero[0].equipExp[5]=16 hero[0].skillLv[0]=21 "
        "hero[0].skillLv[1]=22 hero[0].skillLv[2]=23 hero[0].prop0=0" +
        props + " hero[0].strength=" + std::to_string(stats.strength);

    // Only the first hero is compared in full. The line is cut where the second begins; if there
    // were no second hero, find would return npos, substr would keep the whole line, and the
    // count=2 in the expected text would still fail.
    const std::string decoded = Decoded(server::HeroInfoMessage(player, data));
    EXPECT_EQ(decoded.substr(0, decoded.find(" hero[1].")), "MSG_SC_HEROINFO count=2 " + first);
    // The space after level=1 is part of the search, so a level such as 12 would not match.
    EXPECT_NE(decoded.find(" hero[1].heroID=7 hero[1].level=1 "), std::string::npos) << decoded;

    // One hero's attributes, as a called hero's are sent, are the same numbers.
    std::string ownProps;
    // Built again because the fields of the single-hero message carry no "hero[0]." prefix. The
    // numbers are those computed above.
    for (std::size_t i = 0; i < stats.prop.size(); ++i)
        ownProps += " prop[" + std::to_string(i) + "]=" + std::to_string(stats.prop[i]);
    EXPECT_EQ(Decoded(server::HeroPropMessage(hero, data)),
              "MSG_SC_HEROPROP heroID=3 prop0=0" + ownProps +
                  " strength=" + std::to_string(stats.strength));
}

// A hit's flags as the battle stream sends them: a critical hit that did not miss and a miss
// that was not critical read differently.
TEST(ServerMessages, BattleEventsKeepTheirFieldsApart) {
    // One action holds events of four kinds. Each has to become its own message, with the battle
    // type passed in from outside repeated in every one of them.
    server::BattleAction action;
    // The first hit has a negative change and is critical, the second changes nothing and is a
    // miss. Their last members, 2 and 1, must arrive as source. The buff list has gaps at places
    // 1, 3 and 5, which have to remain zeros.
    action.events = {
        server::SkillEvent{2, 41},
        server::HpEvent{3, -40, 60, true, false, 2},
        server::HpEvent{4, 0, 90, false, true, 1},
        server::PowEvent{5, 70},
        server::BuffEvent{6, {1, 0, 3, 0, 5, 0, 7, 8}},
    };
    std::vector<std::string> decoded;
    for (const MessageBuilder& message : server::BattleActionMessages(2, action))
        decoded.push_back(Decoded(message));
    // Comparing the whole list checks the number and the order of the messages as well as their
    // text: five events in, five messages out, in the order in which they were added.
    EXPECT_EQ(decoded, (std::vector<std::string>{
                           "MSG_SC_BATTLESKILL battleType=2 pos=2 skillID=41",
                           "MSG_SC_BATTLEHP battleType=2 target=3 change=-40 hp=60 isCrit=1 "
                           "isMiss=0 source=2",
                           "MSG_SC_BATTLEHP battleType=2 target=4 change=0 hp=90 isCrit=0 "
                           "isMiss=1 source=1",
                           "MSG_SC_BATTLEPOW battleType=2 pos=5 power=70",
                           "MSG_SC_BATTLEBUFF battleType=2 pos=6 buffID[0]=1 buffID[1]=0 "
                           "buffID[2]=3 buffID[3]=0 buffID[4]=5 buffID[5]=0 buffID[6]=7 "
                           "buffID[7]=8",
                       }));
}

// A month of 30 days sends its 30 prizes and an empty 31st day, after the month number.
TEST(ServerMessages, SignInCalendarSendsTheDaysOfTheMonth) {
    // The arguments are the month, its number of days, the days already signed and whether signing
    // is possible now. They reappear as month=11, signNum=4 and canSign=1; the 30 is not sent
    // itself but decides how many places are filled.
    const std::string decoded = Decoded(server::SignInMessage(11, 30, 4, true));
    // With a start position of 0, rfind can match only at the very beginning, so this tests how
    // the line starts.
    EXPECT_EQ(decoded.rfind("MSG_SC_QIANDAO month=11 goods[0].goodsID=", 0), 0u) << decoded;
    // Places count from zero, so day 30 is index 29. The prize is read from the reward table, and
    // a changed prize needs no change here.
    const auto& day30 = server::SignInRewards()[29];
    EXPECT_NE(decoded.find("goods[29].goodsID=" + std::to_string(day30.goodsID) +
                           " goods[29].goodsNum=" + std::to_string(day30.count)),
              std::string::npos)
        << decoded;
    // The search text runs from the empty 31st place straight into signNum, which also shows that
    // no 32nd place is sent.
    EXPECT_NE(decoded.find("goods[30].goodsID=0 goods[30].goodsNum=0 signNum=4 canSign=1"),
              std::string::npos)
        << decoded;
}

// The arena's cards (and the battlefield's enemy) go out as parallel columns: each opponent's
// values stay in its own column and the places after the last card go out blank.
TEST(ServerMessages, ArenaCardsKeepTheirColumnsApart) {
    // The two cards differ in name, icon, level, strength and heroes. Hero 2 is in both teams but
    // in different places, so the teams still cannot be mistaken for each other.
    server::ArenaCard first{"Ann", 11, 40, 900, {1, 2, 0, 0, 0}, {}};
    server::ArenaCard second{"Bob", 12, 41, 800, {2, 0, 0, 0, 0}, {}};
    EXPECT_EQ(Decoded(server::ArenaTeamMessage({3, 0, 1, 0, 2})),
              "MSG_SC_PKSORTHERO heroID[0]=3 heroID[1]=0 heroID[2]=1 heroID[3]=0 heroID[4]=2");

    // Each card comes with its rank. The ranks 47 and 49 are not neighbours, so a rank counted up
    // from the first one would be noticed.
    const std::string info = Decoded(server::ArenaInfoMessage(51, {{47, &first}, {49, &second}}));
    // The line is long, so only telling pieces of it are looked for. A piece such as "rank[2]=0 "
    // ends with a space to pin the whole value, and the third place must be blank in each column
    // checked here.
    for (const char* part :
         {"MSG_SC_PKSORTINFO selfRank=51 rank[0]=47 rank[1]=49 rank[2]=0 ",
          R"(name[0]="Ann" name[1]="Bob" name[2]="" icon[0]=11 icon[1]=12 icon[2]=0 )",
          "level[0]=40 level[1]=41 level[2]=0 strength[0]=900 strength[1]=800 strength[2]=0 ",
          "enemy[0].heroID[0]=1 enemy[0].heroID[1]=2 enemy[0].heroID[2]=0",
          "enemy[1].heroID[0]=2 enemy[1].heroID[1]=0", "enemy[2].heroID[0]=0"}) {
        EXPECT_NE(info.find(part), std::string::npos) << part << " in " << info;
    }
    server::BattleFieldView run;
    // Three different kinds of value go into the array: -1, 0 and a positive number. The encoder
    // must keep 0 and -1 apart, and so needs a signed field.
    run.heroHP.fill(-1);
    run.heroHP[0] = 0;
    // Index 24 is the last of the 25 places, so a list cut short or shifted by one loses this 37.
    run.heroHP[24] = 37;
    run.stage = 4;
    run.enemy = first;
    // The maximum and the current hit points differ for both heroes in use, 500 against 0 and 400
    // against 380, so swapping the two arrays shows at either place.
    run.enemyMaxHP = {500, 400, 0, 0, 0};
    run.enemyHP = {0, 380, 0, 0, 0};
    run.prizeWaiting = true;
    // The first number is the money and the second the medals; prizeWaiting above travels apart
    // from them as canGetPrize.
    run.prize = {1300, 16};
    EXPECT_EQ(Decoded(server::BattleFieldInfoMessage(run)),
              "MSG_SC_XFZCINFO selfHeroHp[0]=0 selfHeroHp[1]=-1 selfHeroHp[2]=-1 selfHeroHp[3]=-1 "
              "selfHeroHp[4]=-1 selfHeroHp[5]=-1 selfHeroHp[6]=-1 selfHeroHp[7]=-1 "
              "selfHeroHp[8]=-1 selfHeroHp[9]=-1 selfHeroHp[10]=-1 selfHeroHp[11]=-1 "
              "selfHeroHp[12]=-1 selfHeroHp[13]=-1 selfHeroHp[14]=-1 selfHeroHp[15]=-1 "
              "selfHeroHp[16]=-1 selfHeroHp[17]=-1 selfHeroHp[18]=-1 selfHeroHp[19]=-1 "
              "selfHeroHp[20]=-1 selfHeroHp[21]=-1 selfHeroHp[22]=-1 selfHeroHp[23]=-1 "
              R"(selfHeroHp[24]=37 stageID=4 enemyName="Ann" enemyIcon=11 enemyLv=40 )"
              "enemyStr=900 enemyHeroID[0]=1 enemyHeroID[1]=2 enemyHeroID[2]=0 enemyHeroID[3]=0 "
              "enemyHeroID[4]=0 enemyMaxHp[0]=500 enemyMaxHp[1]=400 enemyMaxHp[2]=0 "
              "enemyMaxHp[3]=0 enemyMaxHp[4]=0 enemyCurHp[0]=0 enemyCurHp[1]=380 "
              "enemyCurHp[2]=0 enemyCurHp[3]=0 enemyCurHp[4]=0 canGetPrize=1 moneyPrize=1300 "
              "medalPrize=16");

    // Passed in with the second card first. The list must keep the order it is given, so Bob has
    // to come out at place 0 in every column.
    const std::string top = Decoded(server::ArenaTopMessage({&second, &first}));
    // "level[19]=0 strength[0]=800" covers the seam between two columns: the levels end after 20
    // places and the strengths start directly behind them.
    for (const char* part :
         {R"(MSG_SC_PKSORTTOP name[0]="Bob" name[1]="Ann" name[2]="")",
          "icon[0]=12 icon[1]=11 icon[2]=0", "level[19]=0 strength[0]=800",
          "player[0].heroID[0]=2 player[0].heroID[1]=0",
          "player[1].heroID[0]=1 player[1].heroID[1]=2", "player[19].heroID[4]=0"}) {
        EXPECT_NE(top.find(part), std::string::npos) << part << " in " << top;
    }
}

}  // namespace

// Mail and chat: a taken mail shows no attachments; the goods places after the last are empty.
TEST(ServerMessages, MailAndChatKeepTheirFieldsApart) {
    // The pack is filled by position: 1, 2, 3 and 4 must come out as money, diamond, honor and
    // medal, followed by two kinds of goods. The square brackets in the body have to pass through
    // unchanged.
    server::Mail mail;
    mail.mailID = 41;
    mail.content = {"Gift", "[n]body", "team", {1, 2, 3, 4, 0, {{501, 6}, {601, 7}}}};
    mail.opened = true;
    // A mail has ten places for goods. The first two are written out in the expectations below;
    // this tail covers places 2 to 9 and serves both the full and the taken mail.
    std::string emptyPlaces;
    for (int place = 2; place < 10; ++place)
        emptyPlaces += " goods[" + std::to_string(place) + "].goodsID=0 goods[" +
                       std::to_string(place) + "].goodsNum=0";
    EXPECT_EQ(Decoded(server::MailTitleMessage(mail, "2026-01-02 03:04")),
              R"(MSG_SC_MAILTITLE mailID=41 title="Gift" time="2026-01-02 03:04" isOpened=1 )"
              "hasPack=1");
    EXPECT_EQ(Decoded(server::MailContentMessage(mail)),
              R"(MSG_SC_MAILCONTENT mailID=41 title="Gift" body="[n]body" footer="team" )"
              "money=1 diamond=2 honor=3 medal=4 bossNum=0 reserved=0 goods[0].goodsID=501 "
              "goods[0].goodsNum=6 goods[1].goodsID=601 goods[1].goodsNum=7" +
                  emptyPlaces);
    // Only the flag changes and the pack keeps its contents, so it is the encoder that must blank
    // the four amounts and both goods. Title, body and footer are still expected.
    mail.taken = true;
    EXPECT_EQ(Decoded(server::MailContentMessage(mail)),
              R"(MSG_SC_MAILCONTENT mailID=41 title="Gift" body="[n]body" footer="team" )"
              "money=0 diamond=0 honor=0 medal=0 bossNum=0 reserved=0 goods[0].goodsID=0 "
              "goods[0].goodsNum=0 goods[1].goodsID=0 goods[1].goodsNum=0" +
                  emptyPlaces);
    EXPECT_EQ(Decoded(server::NewMailMessage(3)), "MSG_SC_NEWMAIL count=3");
    const server::ChatLine line{70001, "Ann", 11, 12, "hi [b]"};
    // The channel decides the message name and nothing else: the same line goes out as
    // MSG_SC_WORLDCHAT or MSG_SC_FACTIONCHAT with equal fields.
    EXPECT_EQ(Decoded(server::ChatMessage(server::ChatChannel::World, line)),
              R"(MSG_SC_WORLDCHAT actorID=70001 name="Ann" icon=11 level=12 message="hi [b]")");
    EXPECT_EQ(Decoded(server::ChatMessage(server::ChatChannel::Clan, line)),
              R"(MSG_SC_FACTIONCHAT actorID=70001 name="Ann" icon=11 level=12 message="hi [b]")");
}

namespace {

// " field[0]=a field[1]=b ..." over the 20 places of a clan list, `blank` after the used ones.
std::string Places(const std::string& field, const std::vector<std::string>& used,
                   const std::string& blank = "0") {
    // Each entry starts with a space, so the result can be appended directly to a message name or
    // to another column. Values are inserted as they are, and text must therefore arrive with its
    // quotes, including a blank of two quotes. For example, Places("memNum", {"2"}) gives "
    // memNum[0]=2 memNum[1]=0" and so on up to memNum[19]=0. Used values beyond the twentieth
    // would be left out.
    std::string text;
    for (std::size_t i = 0; i < 20; ++i)
        text += " " + field + "[" + std::to_string(i) + "]=" + (i < used.size() ? used[i] : blank);
    return text;
}

// Clans: the used places first, in order, each column lined up with its key; the rest blank.
TEST(ServerMessages, ClanListsLineUpTheirColumns) {
    // The clan knows its leader only by number, 70002. The leaderName="Bob" expected below
    // therefore has to be found among the people handed to the encoder.
    const server::Clan clan{31, "Annals", 7, 70002, "desc", 300, 4000};
    // The higher actor number comes first, so a list sorted by number would not match the expected
    // columns.
    const std::vector<server::ClanPerson> people = {{70002, "Bob", 12, 60}, {70001, "Ann", 11, 50}};
    EXPECT_EQ(Decoded(server::ClanIDMessage(31, "Annals", true)),
              R"(MSG_SC_MYFACTIONID factionID=31 name="Annals" canGetFuli=1)");
    EXPECT_EQ(Decoded(server::ClanLogMessage({"12-25 20:00", "Ann 创建了公会"})),
              R"(MSG_SC_FACTIONLOG first="12-25 20:00" second="Ann 创建了公会")");
    // The kills 5 and 6 are a separate list that runs parallel to the people: 5 belongs to Bob and
    // 6 to Ann. Whoever reorders one list must reorder the other in the same way.
    EXPECT_EQ(Decoded(server::ClanInfoMessage(clan, people, {5, 6})),
              R"(MSG_SC_MYFACTIONINFO icon=7 leaderID=70002 leaderName="Bob" desc="desc" )"
              "diamond=300 money=4000" +
                  Places("memberID", {"70002", "70001"}) +
                  Places("memberName", {"\"Bob\"", "\"Ann\""}, "\"\"") +
                  Places("memberIcon", {"12", "11"}) + Places("memberLevel", {"60", "50"}) +
                  Places("memberBattleKill", {"5", "6"}));
    // The member count of 2 is given beside the clan, not counted from any list of people.
    EXPECT_EQ(Decoded(server::ClanListMessage({{clan, 2}})),
              "MSG_SC_FACTIONLIST" + Places("id", {"31"}) + Places("icon", {"7"}) +
                  Places("name", {"\"Annals\""}, "\"\"") + Places("memNum", {"2"}));
    EXPECT_EQ(Decoded(server::ClanRequestsMessage(people)),
              "MSG_SC_SHENQINGLIST" + Places("id", {"70002", "70001"}) +
                  Places("name", {"\"Bob\"", "\"Ann\""}, "\"\"") + Places("icon", {"12", "11"}) +
                  Places("level", {"60", "50"}));
}

}  // namespace

// The clan battle: the two teams, the enemy teams in slots with the unused ones empty, and the
// result whose portraits and levels travel as a byte and a word.
TEST(ServerMessages, ClanBattleMessagesKeepTheirFieldsApart) {
    EXPECT_EQ(Decoded(server::ClanBattleStatusMessage(server::ClanBattlePhase::Waiting, 125)),
              "MSG_SC_FACTIONBATSTATUS status=1 leftTime=125");
    // In the first team -1 and 0 stand side by side in the hit points and must not be merged into
    // one value.
    server::ClanBattleTeamView first;
    first.heroID = {3, 4, 0, 0, 0};
    first.maxHP = {300, 400, 0, 0, 0};
    first.hp = {-1, 0, 0, 0, 0};
    // Its only hero stands in the last place, so packing the team together or starting the second
    // team one place off would be seen at once.
    server::ClanBattleTeamView second;
    second.heroID = {0, 0, 0, 0, 5};
    second.maxHP = {0, 0, 0, 0, 500};
    second.hp = {0, 0, 0, 0, 77};
    EXPECT_EQ(Decoded(server::ClanBattleHeroMessage({first, second})),
              "MSG_SC_FACTIONBATHERO team1HeroID[0]=3 team1HeroID[1]=4 team1HeroID[2]=0 "
              "team1HeroID[3]=0 team1HeroID[4]=0 team1MaxHp[0]=300 team1MaxHp[1]=400 "
              "team1MaxHp[2]=0 team1MaxHp[3]=0 team1MaxHp[4]=0 team1Hp[0]=-1 team1Hp[1]=0 "
              "team1Hp[2]=0 team1Hp[3]=0 team1Hp[4]=0 team2HeroID[0]=0 team2HeroID[1]=0 "
              "team2HeroID[2]=0 team2HeroID[3]=0 team2HeroID[4]=5 team2MaxHp[0]=0 "
              "team2MaxHp[1]=0 team2MaxHp[2]=0 team2MaxHp[3]=0 team2MaxHp[4]=500 "
              "team2Hp[0]=0 team2Hp[1]=0 team2Hp[2]=0 team2Hp[3]=0 team2Hp[4]=77");

    // Set only now, because the message checked above has no strength field, whereas the enemy
    // list does.
    first.strength = 900;
    // The counts 6 and 3 are passed in on their own, and enemyNum=3 is expected although a single
    // team is listed. The encoder must not replace it with the length of the list. There are ten
    // slots, so slot 9 is the last blank one.
    const std::string enemies =
        Decoded(server::ClanBattleEnemyMessage(6, 3, {{70001, "Ann", "Moon", 11, 12, 1, first}}));
    for (const char* part :
         {"MSG_SC_FACTIONBATENEMY selfNum=6 enemyNum=3 id[0]=70001 id[1]=0",
          R"(name[0]="Ann" name[1]="")", R"(clanName[0]="Moon" clanName[1]="")",
          "icon[0]=11 icon[1]=0", "level[0]=12 level[1]=0", "strength[0]=900 strength[1]=0",
          "teamID[0]=1 teamID[1]=0", "enemyHero[0].heroID[0]=3 enemyHero[0].heroID[1]=4",
          "enemyHero[9].heroID[4]=0", "enemyHeroMaxHp[0].maxHp[1]=400",
          "enemyHeroCurHp[0].curHp[0]=-1 enemyHeroCurHp[0].curHp[1]=0",
          "enemyHeroCurHp[9].curHp[4]=0"}) {
        EXPECT_NE(enemies.find(part), std::string::npos) << part << " in " << enemies;
    }

    // Only two clans and two fighters are filled in. The third place of each has to come out as an
    // empty name and zeros.
    server::ClanBattleResultView result;
    result.clans[0] = {"Moon", 3, "Ann"};
    result.clans[1] = {"Star", 4, "Bob"};
    // Ann's level of 300 shows that a level is wider than a byte. Cy exceeds both limits: portrait
    // 400 is expected as 255 and level 70000 as 65535, where cutting off the upper bits would give
    // 144 and 4464.
    result.top = {{5, "Ann", 11, 300}, {2, "Cy", 400, 70000}};
    const std::string shown = Decoded(server::ClanBattleResultMessage(result));
    for (const char* part :
         {R"(MSG_SC_FACTIONBATRESINFO clanName[0]="Moon" clanName[1]="Star" clanName[2]="")",
          "clanIcon[0]=3 clanIcon[1]=4 clanIcon[2]=0",
          R"(leaderName[0]="Ann" leaderName[1]="Bob" leaderName[2]="")",
          "killNum[0]=5 killNum[1]=2 killNum[2]=0", R"(name[0]="Ann" name[1]="Cy" name[2]="")",
          "icon[0]=11 icon[1]=255 icon[2]=0", "level[0]=300 level[1]=65535 level[2]=0"}) {
        EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
    }
    EXPECT_EQ(Decoded(server::ClanBattleLogMessage("20:31", "Ann won")),
              R"(MSG_SC_FACTIONBATLOG first="20:31" second="Ann won")");
}
