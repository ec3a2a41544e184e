// The handlers of idle play, the challenge data and the battle messages: routing by battle type,
// round numbers, the report boxes and the challenge records.

#include <variant>

#include "bridge/RichText.h"
#include "client/GameScene/BattleStage.h"
#include "protocol/Catalogue.h"
#include "protocol/MessageIds.h"
#include "protocol/PacketWriter.h"
#include "tests/client/BattleFixture.h"

namespace {

// Feeds server messages to the client and checks what they leave behind: global state, the idle
// battle area, popups and log lines. Battle messages carry a type that picks the stage they play
// on, and type 0 is the idle battle, so the tests compare both the addressed stage and the idle
// one. Idle play, report and challenge messages fill globals that screens read later. The
// challenge tests give neighbouring fields different numbers, so a handler that reads columns in
// the wrong order is caught.
class BattleMessagesTest : public BattleFixture {
protected:
};

// A running idle battle is set up first, so that a wrongly routed message would have something to
// change.
TEST_F(BattleMessagesTest, ABattleTypeOutsideZeroToFourIsLoggedAndTheRestDropped) {
    ReceiveBattleStart(FourFighters());
    // Pairs a message with the log line expected for it. Some handlers log their own name and
    // others the message name, so the text can't be derived from the first column.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"MSG_SC_BATTLEINIT", "OnRecvBattleInit, type=7"},
        {"MSG_SC_BATTLESKILL", "OnRecvBattleSkill, type=7"},
        {"MSG_SC_BATTLEHP", "OnRecvBattleHp, type=7"},
        {"MSG_SC_BATTLEPOW", "OnRecvBattlePow, type=7"},
        {"MSG_SC_BATTLEBUFF", "MSG_SC_BATTLEBUFF, type=7"},
        {"MSG_SC_BATTLEROUND", "MSG_SC_BATTLEROUND, type=7"},
        {"MSG_SC_BATTLERES", "MSG_SC_BATTLERES, type=7"},
        {"MSG_SC_BATTLEPRIZE", "MSG_SC_BATTLEPRIZE, type=7"},
        {"MSG_SC_BATTLEWAIT", "MSG_SC_BATTLEWAIT, type=7"},
    };
    for (const auto& [name, line] : cases) {
        // Type 7, then what would be a valid idle message body.
        protocol::PacketWriter payload;
        // The frame is built by hand: message ID, then the type, then the body.
        payload.writeInt32(protocol::FindMessage(name)->id);
        payload.writeInt32(7);
        for (int field : {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0})
            payload.writeInt32(field);
        // Cleared per case, so a line logged for an earlier message can't satisfy this one.
        log.clear();
        server.QueueFrame(payload.bytes());
        Frame();
        EXPECT_TRUE(Logged(line)) << name;
    }
    // A direct hit shows after one second and its number stays for two, so a hit let through by
    // mistake would be visible at this moment.
    Advance(2.0);
    EXPECT_TRUE(Named("hitNumber").empty());
    EXPECT_EQ(BattleLayer()->getChildByTag(BATTLEVIEW_TAG_WAIT), nullptr);
    EXPECT_TRUE(GetIdleBattleFlowText()->liveItems().empty());
    // The portrait from the first start is still there, so the rejected start did not clear the
    // battle either.
    EXPECT_NE(BattleLayer()->getChildByTag(BattleViewTag(BATTLEVIEW_TAG_HEAD, 0)), nullptr);
}

TEST_F(BattleMessagesTest, RoundNumbersReachTheRoundCountersOfTheChallengeModes) {
    // Type 0 reads the round number after the battle record and drops it.
    BattleStart start = FourFighters();
    start.round = 9;
    ReceiveBattleStart(start, 0);
    EXPECT_EQ(g_curBossRound, 0);
    // For type 0 the round message is sent with the type alone, without a round number.
    Receive("MSG_SC_BATTLEROUND", Ints({0}));
    EXPECT_EQ(g_curBossRound, 0);
    EXPECT_EQ(g_curArenaRound, 0);

    // A start of type 2 does keep its round number: 4 goes to the arena counter.
    start.round = 4;
    ReceiveBattleStart(start, 2);
    EXPECT_EQ(g_curArenaRound, 4);
    // Types 1, 3 and 4 get 11, 12 and 13, so a number landing in another mode's counter fails the
    // checks below.
    Receive("MSG_SC_BATTLEROUND", Ints({1, 11}));
    Receive("MSG_SC_BATTLEROUND", Ints({3, 12}));
    Receive("MSG_SC_BATTLEROUND", Ints({4, 13}));
    EXPECT_EQ(g_curBossRound, 11);
    EXPECT_EQ(g_curBattleFieldRound, 12);
    EXPECT_EQ(g_curClanRound, 13);

    // A challenge battle does not touch the idle battle area.
    EXPECT_EQ((*GetIdleBattleRecord())[1].id, 100);
    // A result of type 2 must not float its text over the idle battle.
    Receive("MSG_SC_BATTLERES", Ints({2, 1}));
    EXPECT_TRUE(GetIdleBattleFlowText()->liveItems().empty());
    EXPECT_FALSE(Logged("no screen"));
}

// A screen of a challenge mode adds the stage of its type; its messages then play there, with the
// screen's own reactions, and the idle battle area stays as it was.
TEST_F(BattleMessagesTest, ABattleOfTypeTPlaysOnTheStageRegisteredForT) {
    ReceiveBattleStart(FourFighters());
    auto screen = engine::Layer::create();
    gameScene->addChild(screen, GAMESCENE_DEPTH_SCREEN, GAMELAYER_ARENABATTLE);
    std::vector<std::string> reactions;
    // The stage gets three reactions: start, round and result. They append to one list, so their
    // order can be checked too. The 3 is the tag under which the stage's layer hangs on the
    // screen.
    auto stage = AddBattleStage(
        *screen, BATTLE_TYPE_ARENA, 3,
        {[&] { reactions.push_back("start"); },
         [&] { reactions.push_back("round" + std::to_string(g_curArenaRound)); },
         [&](int result) { reactions.push_back("result" + std::to_string(result)); }});
    ASSERT_EQ(FindBattleStage(BATTLE_TYPE_ARENA), stage);
    EXPECT_EQ(screen->getChildByTag(3), stage->layer());

    BattleStart start;
    // ID 5 at position 0 differs from the idle battle's ID 1 there, which makes the two records
    // easy to tell apart.
    start.ids = {5, 101, 0, 0, 0, 0, 0, 0, 0, 0};
    start.maxHP[1] = start.curHP[1] = 1000;
    start.round = 4;
    ReceiveBattleStart(start, BATTLE_TYPE_ARENA);
    EXPECT_EQ((*stage->record())[0].id, 5);
    EXPECT_EQ(g_curArenaRound, 4);
    ReceiveHp(1, -300, 700, 0, 0, -1, BATTLE_TYPE_ARENA);
    // A source of -1 means no projectile, so the hit lands after the fixed delay. The extra 0.1 s
    // steps safely past it.
    Advance(BATTLE_DIRECT_HIT_DELAY + 0.1);
    EXPECT_EQ((*stage->record())[1].curHP, 700);
    Receive("MSG_SC_BATTLEROUND", Ints({BATTLE_TYPE_ARENA, 11}));
    Receive("MSG_SC_BATTLERES", Ints({BATTLE_TYPE_ARENA, 1}));
    // The round reaction reads the counter itself, so "round4" and "round11" also prove that the
    // counter is set before the reaction runs. The start message causes two reactions, "start" and
    // then "round4".
    EXPECT_EQ(reactions, (std::vector<std::string>{"start", "round4", "round11", "result1"}));
    EXPECT_FALSE(stage->flowText().liveItems().empty());
    EXPECT_FALSE(Logged("no screen"));

    // The idle battle is untouched.
    EXPECT_EQ((*GetIdleBattleRecord())[0].id, 1);
    // The arena hit took position 1 from 1000 to 700; the same position of the idle battle keeps
    // 1000.
    EXPECT_EQ((*GetIdleBattleRecord())[1].curHP, 1000);
    EXPECT_TRUE(GetIdleBattleFlowText()->liveItems().empty());

    // A stage whose screen is gone receives nothing.
    gameScene->removeChild(screen.get());
    // The test's own pointers have to go as well, since they would otherwise keep the screen and
    // stage alive after removal from the scene.
    screen.reset();
    stage.reset();
    log.clear();
    Receive("MSG_SC_BATTLERES", Ints({BATTLE_TYPE_ARENA, 0}));
    EXPECT_TRUE(Logged("no screen: OnRecvArenaBattleResData"));
    // Still the four reactions from before: the late result reached no callback.
    EXPECT_EQ(reactions.size(), 4u);
}

TEST_F(BattleMessagesTest, IdleMessagesUpdateTheStateAndTheScreen) {
    Receive("MSG_SC_GUAJIHERO", Ints({3, 1, 0, 0, 0}));
    EXPECT_EQ(g_curSelHero, (Team{3, 1, 0, 0, 0}));

    // The values arrive as battles per hour, win rate and drops per hour.
    Receive("MSG_SC_GUAJICOUNT", Ints({12, 50, 7}));
    EXPECT_EQ(g_curIdleStats.battlePerHour, 12);
    EXPECT_EQ(g_curIdleStats.winRate, 50);
    EXPECT_EQ(g_curIdleStats.dropPerHour, 7);

    // Maps up to 4 are opened and the screen is refreshed before the server selects map 3, which
    // lies within that range.
    g_canIdleMapID = 4;
    OnUpdateIdleMapLevel();
    Receive("MSG_SC_GUAJIMAP", Ints({3}));
    EXPECT_EQ(g_curSelMapID, 3);
}

TEST_F(BattleMessagesTest, TheOfflineReportSplitsTheTimeAndShowsSixLinesWithoutVip) {
    SetActorPayValue(g_actorData, 0);
    const std::int64_t money = 5'000'000'000;  // beyond 32 bits
    // Order of the values: seconds offline, battles, wins, money, experience, items.
    Receive("MSG_SC_OFFLINEPRIZE",
            {std::int64_t{86400 + 3600 + 60 + 59}, std::int64_t{40}, std::int64_t{30}, money,
             std::int64_t{6'000'000'000}, std::int64_t{12}});
    const auto boxes = Popups("InfoBoxBig");
    ASSERT_EQ(boxes.size(), 1u);
    const auto lines = LastBoxLines();
    ASSERT_EQ(lines.size(), 6u);
    // 86400 + 3600 + 60 + 59 = 90119 seconds gives 1 day, 1 hour and 1 minute; the last 59 seconds
    // are dropped, not rounded up.
    EXPECT_EQ(lines[0], (Line{{"您离线了", kWhite}, {"1天1小时1分", kGreen}}));
    EXPECT_EQ(lines[1], (Line{{"共离线战斗", kWhite}, {"40", kGreen}, {"场", kWhite}}));
    EXPECT_EQ(lines[2], (Line{{"战胜", kWhite}, {"30", kGreen}, {"场", kWhite}}));
    EXPECT_EQ(lines[3], (Line{{"获得金钱", kWhite}, {"5000000000", kGreen}}));
    EXPECT_EQ(lines[4], (Line{{"获得经验", kWhite}, {"6000000000", kGreen}}));
    EXPECT_EQ(lines[5], (Line{{"获得物品", kWhite}, {"12", kGreen}, {"个", kWhite}}));
    // Without VIP no line may carry a bonus mark such as "(+20%)".
    for (const Line& line : lines)
        EXPECT_EQ(Joined(line).find("(+"), std::string::npos);
}

TEST_F(BattleMessagesTest, VipBonusesAddTwoLinesToEitherReport) {
    g_VIPInfo[3].extraMoneyPercent = 20;
    g_VIPInfo[3].isDoubleIdleItem = 1;
    SetActorPayValue(g_actorData, 300);
    // The rank follows from the pay value. The test stops here if it isn't 3, because the bonus
    // values were set on that entry.
    ASSERT_EQ(g_actorData.vipRank, 3);
    Receive("MSG_SC_OFFLINEPRIZE", Ints({7200, 1, 1, 10, 10, 1}));
    // The six usual lines plus one for money and one for items.
    EXPECT_EQ(LastBoxLines().size(), 8u);

    // The quick battle report has no time value: battles, wins, money, experience, items. That
    // makes five lines, and the two VIP lines bring it to seven.
    Receive("MSG_SC_QUICKBATTLERET", Ints({24, 20, 9000, 4000, 6}));
    const auto lines = LastBoxLines();
    ASSERT_EQ(lines.size(), 7u);  // no offline time
    EXPECT_EQ(lines[0], (Line{{"共快速战斗", kWhite}, {"24", kGreen}, {"场", kWhite}}));
    // The amount is shown as received; the mark only states the bonus, and 20% is not added to
    // 9000 again.
    EXPECT_EQ(lines[2], (Line{{"获得金钱", kWhite}, {"9000", kGreen}, {"(+20%)", kGreen}}));
    EXPECT_EQ(lines[4],
              (Line{{"获得物品", kWhite}, {"6", kGreen}, {"(+100%)", kGreen}, {"个", kWhite}}));
    EXPECT_EQ(lines[5], (Line{{"您是VIP3，额外获得20%金钱", kWhite}}));
    EXPECT_EQ(lines[6], (Line{{"您是VIP3，获得双倍物品", kWhite}}));
}

TEST_F(BattleMessagesTest, ChallengeRecordsAreKeptForTheirScreens) {
    std::vector<protocol::Value> prize{std::int64_t{1}};
    // Ten goods IDs come first and their ten counts after them. Both 0 and -1 mean an empty place,
    // whose count (4 or 9 here) must be ignored.
    for (std::int64_t id : {11, 0, 13, 0, 0, 0, 0, 0, 0, -1})
        prize.emplace_back(id);
    for (std::int64_t n : {3, 4, 5, 9, 9, 9, 9, 9, 9, 9})
        prize.emplace_back(n);
    prize.emplace_back(std::int64_t{2});
    prize.emplace_back(std::int64_t{1});
    Receive("MSG_SC_PKBOSSPRIZE", prize);
    ASSERT_TRUE(g_curBossPrize);
    EXPECT_EQ(g_curBossPrize->result, 1);
    // Each goods keeps its own place: place 3 stays place 3 after an empty place 2.
    std::array<std::optional<GoodsCount>, 10> places{};
    places[0] = GoodsCount{11, 3};
    places[2] = GoodsCount{13, 5};
    EXPECT_EQ(g_curBossPrize->goods, places);
    EXPECT_EQ(g_curBossPrize->haveBox, 2);
    EXPECT_EQ(g_curBossPrize->openBox, 1);

    Receive("MSG_SC_PKBOSSHERO", Ints({1, 2, 0, 0, 0}));
    Receive("MSG_SC_PKSORTHERO", Ints({2, 0, 0, 0, 0}));
    EXPECT_EQ(g_curBossHero, (Team{1, 2, 0, 0, 0}));
    EXPECT_EQ(g_curArenaHero, (Team{2, 0, 0, 0, 0}));

    // Own rank, then three opponents column by column: ranks, names, three columns of numbers, and
    // finally five heroes for each.
    std::vector<protocol::Value> arena{
        std::int64_t{57}, std::int64_t{10}, std::int64_t{20}, std::int64_t{30}, "a", "b", "c"};
    // Values 0 to 8 fill three columns of three. The icon of opponent 1 is therefore 1, and the
    // strength of opponent 2, in the last column, is 6 + 2 = 8.
    for (int field = 0; field < 9; ++field)
        arena.emplace_back(std::int64_t{field});
    for (int hero = 0; hero < 15; ++hero)
        arena.emplace_back(std::int64_t{hero + 1});
    Receive("MSG_SC_PKSORTINFO", arena);
    ASSERT_TRUE(g_arenaData);
    EXPECT_EQ(g_arenaData->selfRank, 57);
    EXPECT_EQ(g_arenaData->enemyInfo[2].rank, 30);
    EXPECT_EQ(g_arenaData->enemyInfo[1].name, "b");
    EXPECT_EQ(g_arenaData->enemyInfo[1].icon, 1);
    EXPECT_EQ(g_arenaData->enemyInfo[2].strength, 8);
    // Opponent 2 starts after 2 x 5 heroes, so its team is 11 to 15.
    EXPECT_EQ(g_arenaData->enemyInfo[2].heroList, (Team{11, 12, 13, 14, 15}));

    std::vector<protocol::Value> field;
    // Only the second of the 25 values is 0 and the rest are -1, so a list read one place off
    // would show.
    for (int hero = 1; hero <= 25; ++hero)
        field.emplace_back(std::int64_t{hero == 2 ? 0 : -1});
    for (protocol::Value v : std::vector<protocol::Value>{std::int64_t{4}, "boss", std::int64_t{5},
                                                          std::int64_t{60}, std::int64_t{7000}})
        field.push_back(v);
    // Five IDs (100 to 104), five maximum hit points (105 to 109) and five current ones (110 to
    // 114), not grouped by hero.
    for (int i = 0; i < 15; ++i)
        field.emplace_back(std::int64_t{100 + i});
    for (std::int64_t v : {1, 300, 20})
        field.emplace_back(v);
    Receive("MSG_SC_XFZCINFO", field);
    ASSERT_TRUE(g_battleFieldData);
    EXPECT_EQ(g_battleFieldData->selfHeroList[1], 0);
    EXPECT_EQ(g_battleFieldData->stageID, 4);
    EXPECT_EQ(g_battleFieldData->enemyName, "boss");
    EXPECT_EQ(g_battleFieldData->enemyIcon, 5);
    EXPECT_EQ(g_battleFieldData->enemyLv, 60);
    EXPECT_EQ(g_battleFieldData->enemyStr, 7000);
    EXPECT_EQ(g_battleFieldData->enemyHero[4].heroID, 104);
    EXPECT_EQ(g_battleFieldData->enemyHero[0].maxHp, 105);
    EXPECT_EQ(g_battleFieldData->enemyHero[4].hp, 114);
    EXPECT_EQ(g_battleFieldData->canGetPrize, 1);
    EXPECT_EQ(g_battleFieldData->moneyPrize, 300);
    EXPECT_EQ(g_battleFieldData->medalPrize, 20);

    // The arena ranking: every column of every entry holds values of its own.
    std::vector<protocol::Value> top;
    for (int i = 0; i < 20; ++i)
        top.emplace_back("player" + std::to_string(i));
    for (int column : {100, 200, 300}) {
        for (int i = 0; i < 20; ++i)
            top.emplace_back(std::int64_t{column + i});
    }
    // Five heroes per entry, one entry after another: entry 3 owns 1015 to 1019 and entry 19 ends
    // at 1099.
    for (int i = 0; i < 100; ++i)
        top.emplace_back(std::int64_t{1000 + i});
    Receive("MSG_SC_PKSORTTOP", top);
    // Stops the test on a wrong size, because the loop below indexes all 20 entries.
    ASSERT_EQ(g_arenaSortlistData.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const ArenaTopEntry& entry = g_arenaSortlistData[static_cast<std::size_t>(i)];
        EXPECT_EQ(entry.name, "player" + std::to_string(i));
        EXPECT_EQ(entry.icon, 100 + i);
        EXPECT_EQ(entry.level, 200 + i);
        EXPECT_EQ(entry.strength, 300 + i);
        EXPECT_EQ(entry.hero,
                  (Team{1000 + 5 * i, 1001 + 5 * i, 1002 + 5 * i, 1003 + 5 * i, 1004 + 5 * i}));
    }
}

}  // namespace
