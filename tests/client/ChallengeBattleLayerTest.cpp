// The four challenge battle screens: coming to the front at a battle start, the round line and
// its warning, the leave buttons, the result reactions and the boss prize box.

#include "client/GameScene/BattleStage.h"
#include "client/GameScene/ChallengeBattleLayer.h"
#include "engine/ui/Text.h"
#include "tests/client/BattleFixture.h"

namespace {

// Drives the boss, arena, battlefield and clan battle screens with server messages and taps, then
// reads back the front screen, the panel lines, the fight flags and the messages sent. What is in
// front when a message arrives decides much of the outcome: a start, a result or a prize received
// behind another screen updates the state without changing the view. For this reason the tests set
// the front screen with ChangeMainMutexLayer before they send the message under test.
class ChallengeBattleLayerTest : public BattleFixture {
protected:
    static std::shared_ptr<engine::Node> ScreenOf(int id) { return gameScene->getChildByTag(id); }
    // A plain screen in place of a mode's own screen that is not part of the game yet.
    void AddStandIn(int id) {
        // A screen that already exists is kept, so a second call for the same id adds no duplicate
        // under that tag.
        if (ScreenOf(id)) return;
        auto standIn = engine::Layer::create();
        standIn->setVisible(false);
        gameScene->addChild(standIn, GAMESCENE_DEPTH_SCREEN, id);
    }
    static std::string PanelLine(int screenID, int line) {
        const auto panel = ScreenOf(screenID)->getChildByTag(CHALLENGEBATTLE_TAG_PANEL);
        const auto text = panel ? panel->getChildByTag<engine::ui::Text>(line) : nullptr;
        return text ? text->string() : "<none>";
    }
    // The message has a fixed layout of 23 values: the result, ten goods ids, ten counts and the
    // two box values. Shorter lists are filled up with zeros, so {7} and {2} become 7 with nine
    // zeros, then 2 with nine zeros. A list of more than ten would shift the values behind it.
    void ReceivePrize(int result, std::initializer_list<std::int64_t> goodsIDs,
                      std::initializer_list<std::int64_t> counts, int haveBox, int openBox) {
        std::vector<protocol::Value> values{std::int64_t{result}};
        for (auto list : {goodsIDs, counts}) {
            for (std::int64_t v : list)
                values.emplace_back(v);
            for (std::size_t i = list.size(); i < 10; ++i)
                values.emplace_back(std::int64_t{0});
        }
        values.emplace_back(std::int64_t{haveBox});
        values.emplace_back(std::int64_t{openBox});
        Receive("MSG_SC_PKBOSSPRIZE", values);
    }
    static constexpr engine::Color3B kRed{255, 50, 50};
    static constexpr engine::Color3B kLightGreen{127, 255, 127};
};

struct ModeCase {
    int type;
    int screenID;
    int modeScreenID;
    // Null for the clan battle, which has no flag to check; the test must look before it reads
    // through the pointer.
    bool* flag;
    const char* startLog;
};

const std::vector<ModeCase> kModeCases{
    {BATTLE_TYPE_BOSS, GAMELAYER_BOSSBATTLE, GAMELAYER_SELBOSS, &g_isFightingBoss,
     "OnRecvBossBattleInitData"},
    {BATTLE_TYPE_ARENA, GAMELAYER_ARENABATTLE, GAMELAYER_SELARENA, &g_isFightingArena,
     "OnRecvArenaBattleInitData"},
    {BATTLE_TYPE_BATTLEFIELD, GAMELAYER_BATTLEFIELDBATTLE, GAMELAYER_SELBATTLEFIELD,
     &g_isFightingBattleField, "OnRecvBattleFieldBattleInitData"},
    {BATTLE_TYPE_CLAN, GAMELAYER_CLANBATTLE, GAMELAYER_SELCLANBATTLE, nullptr,
     "OnRecvClanBattleInitData"},
};

TEST_F(ChallengeBattleLayerTest, ABattleStartComesToTheFrontOnlyFromTheModesOwnScreen) {
    for (const ModeCase& mode : kModeCases) {
        SCOPED_TRACE(mode.startLog);
        ASSERT_TRUE(ScreenOf(mode.screenID));
        AddStandIn(mode.modeScreenID);

        // Started while another screen is shown: it plays hidden.
        ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
        // Cleared for each mode, so that a line logged for the previous one cannot satisfy the
        // checks below.
        log.clear();
        ReceiveBattleStart(FourFighters(), mode.type);
        EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_IDLEBATTLE);
        EXPECT_TRUE(Logged(mode.startLog));
        EXPECT_FALSE(Logged("no screen"));
        if (mode.flag) {
            EXPECT_TRUE(*mode.flag);
        }
        EXPECT_EQ((*FindBattleStage(mode.type)->record())[1].id, 100);
        // The stage hangs under its own battle screen even while that screen is hidden, so the
        // battle can be shown later without a new start.
        EXPECT_EQ(FindBattleStage(mode.type)->layer()->parent(), ScreenOf(mode.screenID).get());

        ChangeMainMutexLayer(mode.modeScreenID);
        // The same start again, now with the mode's own screen in front; that is the one
        // difference from the start above, and it brings the battle screen forward.
        ReceiveBattleStart(FourFighters(), mode.type);
        EXPECT_EQ(GetCurMainMutexLayerID(), mode.screenID);
    }
    // The idle battle area saw none of it.
    EXPECT_TRUE(GetIdleBattleRecord()->empty() || (*GetIdleBattleRecord())[0].id == 0);
}

TEST_F(ChallengeBattleLayerTest, TheBossButtonOpensTheRunningBossBattle) {
    // With the idle battle in front the start does not change the screen, so the boss battle can
    // come to the front only through the tap below.
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    ReceiveBattleStart(FourFighters(), BATTLE_TYPE_BOSS);
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_IDLEBATTLE);
    ChangeMainMutexLayer(GAMELAYER_MAINUI);
    Frame();
    const auto main = gameScene->getChildByTag(GAMELAYER_MAINUI);
    Tap(main->getChildByTag(MAINUI_TAG_CENTER)->getChildByTag(MAINUI_BTN_BOSS));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_BOSSBATTLE);
}

TEST_F(ChallengeBattleLayerTest, RoundLineAndTheBossWarning) {
    struct Case {
        int round;
        const char* warning;
    };
    // The rounds lie on both sides of each limit: no warning up to 10, the first text from 11 to
    // 20, the second from 21.
    for (const Case& c :
         {Case{10, ""}, Case{11, "已超过10回合，首领开始狂暴！"},
          Case{20, "已超过10回合，首领开始狂暴！"}, Case{21, "已超过20回合，首领即将逃走！"}}) {
        SCOPED_TRACE(c.round);
        Receive("MSG_SC_BATTLEROUND", Ints({BATTLE_TYPE_BOSS, c.round}));
        EXPECT_EQ(PanelLine(GAMELAYER_BOSSBATTLE, CHALLENGEBATTLE_LINE_ROUND),
                  "回合：" + std::to_string(c.round));
        EXPECT_EQ(PanelLine(GAMELAYER_BOSSBATTLE, CHALLENGEBATTLE_LINE_WARNING), c.warning);
    }
    EXPECT_EQ(PanelLine(GAMELAYER_BOSSBATTLE, CHALLENGEBATTLE_LINE_DESC1), strBossFightDesc1);
    EXPECT_EQ(PanelLine(GAMELAYER_BOSSBATTLE, CHALLENGEBATTLE_LINE_DESC2), strBossFightDesc2);

    // The other modes show the round line alone.
    Receive("MSG_SC_BATTLEROUND", Ints({BATTLE_TYPE_ARENA, 25}));
    Receive("MSG_SC_BATTLEROUND", Ints({BATTLE_TYPE_CLAN, 3}));
    EXPECT_EQ(PanelLine(GAMELAYER_ARENABATTLE, CHALLENGEBATTLE_LINE_ROUND), "回合：25");
    EXPECT_EQ(PanelLine(GAMELAYER_CLANBATTLE, CHALLENGEBATTLE_LINE_ROUND), "回合：3");
    // Round 25 would bring the second warning in a boss battle, so the arena's missing line shows
    // that the warning belongs to the boss screen.
    for (int id : {GAMELAYER_ARENABATTLE, GAMELAYER_BATTLEFIELDBATTLE, GAMELAYER_CLANBATTLE})
        EXPECT_EQ(PanelLine(id, CHALLENGEBATTLE_LINE_WARNING), "<none>") << id;
}

TEST_F(ChallengeBattleLayerTest, LeaveButtonsEndTheirBattleType) {
    struct Case {
        int screenID;
        // Empty where the screen must have no leave button, as in the arena and the clan battle.
        std::optional<int> endsType;
    };
    for (const Case& c :
         {Case{GAMELAYER_BOSSBATTLE, BATTLE_TYPE_BOSS}, Case{GAMELAYER_ARENABATTLE, std::nullopt},
          Case{GAMELAYER_BATTLEFIELDBATTLE, BATTLE_TYPE_BATTLEFIELD},
          Case{GAMELAYER_CLANBATTLE, std::nullopt}}) {
        SCOPED_TRACE(c.screenID);
        const auto leave = ScreenOf(c.screenID)->getChildByTag(CHALLENGEBATTLE_TAG_LEAVE);
        ASSERT_EQ(leave != nullptr, c.endsType.has_value());
        if (!leave) continue;
        ChangeMainMutexLayer(c.screenID);
        Frame();
        // Drops what opening the screen may have sent, so the one message counted below is the
        // tap's.
        server.ClearSent();
        Tap(leave);
        Frame();
        const auto sent = server.TakeSentMessages();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, "MSG_CS_ENDBATTLE");
        EXPECT_EQ(sent[0].values, Ints({*c.endsType}));
    }
}

TEST_F(ChallengeBattleLayerTest, ResultReactions) {
    for (int id : {GAMELAYER_SELCLANBATTLE, GAMELAYER_SELARENA})
        AddStandIn(id);
    // An arena result behind another screen clears the flag and opens nothing.
    ReceiveBattleStart(FourFighters(), BATTLE_TYPE_ARENA);
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    Receive("MSG_SC_BATTLERES", Ints({BATTLE_TYPE_ARENA, 1}));
    EXPECT_FALSE(g_isFightingArena);
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_IDLEBATTLE);

    // A boss result leaves the fight running until its prize arrives.
    ReceiveBattleStart(FourFighters(), BATTLE_TYPE_BOSS);
    // The result alone must not clear the flag; the prize message does that, as the prize tests
    // below check.
    Receive("MSG_SC_BATTLERES", Ints({BATTLE_TYPE_BOSS, 1}));
    EXPECT_TRUE(g_isFightingBoss);

    // A clan battle result returns to the clan battle screen only while the playback is shown.
    ReceiveBattleStart(FourFighters(), BATTLE_TYPE_CLAN);
    // Both clan results carry the same values. The first arrives while the idle battle is in front
    // and changes nothing, the second while the clan battle is in front.
    Receive("MSG_SC_BATTLERES", Ints({BATTLE_TYPE_CLAN, 0}));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_IDLEBATTLE);
    ChangeMainMutexLayer(GAMELAYER_CLANBATTLE);
    Receive("MSG_SC_BATTLERES", Ints({BATTLE_TYPE_CLAN, 0}));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELCLANBATTLE);
}

TEST_F(ChallengeBattleLayerTest, AWonPrizeListsGoodsUpToTheFirstGapWithTheBonus) {
    g_goodsInfo[8].name = "Shield";
    g_VIPInfo[3].isDoubleBossItem = 1;
    // A pay value of 300 makes the player VIP 3, the level whose double goods were switched on
    // above.
    SetActorPayValue(g_actorData, 300);
    g_curBossRound = 7;
    ChangeMainMutexLayer(GAMELAYER_BOSSBATTLE);
    ReceivePrize(1, {7, 8, 0, 7}, {2, 5, 0, 9}, 2, 1);  // the goods after the gap are not shown
    const auto lines = LastBoxLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              (Line{{"恭喜！你在第", kWhite}, {"7", kGreen}, {"回合击败了首领！", kWhite}}));
    // The bonus adds up both sources: 100% for the VIP's double goods and 200% for the opened
    // silver box make 300%.
    EXPECT_EQ(lines[1], (Line{{"Swordx2", kGreen}, {"(+300%)", kRed}}));
    EXPECT_EQ(lines[2], (Line{{"Shieldx5", kGreen}, {"(+300%)", kRed}}));
    EXPECT_EQ(lines[3], (Line{{"您是VIP3，获得双倍物品", kRed}}));
    EXPECT_EQ(lines[4], (Line{{"你发现了一个白银宝箱，开启宝箱后物品奖励提升200%", kGreen}}));
    // The battle screen was in front, so the prize was shown on arrival and nothing is kept for
    // later.
    EXPECT_FALSE(g_curBossPrize);
    EXPECT_FALSE(g_isFightingBoss);
}

TEST_F(ChallengeBattleLayerTest, WonPrizeBonusCases) {
    struct Case {
        const char* what;
        int vipDouble, haveBox, openBox;
        std::string goodsLineTail;  // after the count
        // Without a bonus or a box the goods line is itself the last line, so the first case
        // expects the same text in both places.
        std::string lastLine;
    };
    const std::vector<Case> cases{
        {"no bonus", 0, 0, 0, "", "Swordx2"},
        {"a box left closed", 0, 1, 0, "", "你发现了一个青铜宝箱，可惜没有能力打开它"},
        {"VIP alone", 1, 0, 0, "(+100%)", "您是VIP0，获得双倍物品"},
    };
    ChangeMainMutexLayer(GAMELAYER_BOSSBATTLE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_VIPInfo[0].isDoubleBossItem = c.vipDouble;
        ReceivePrize(1, {7}, {2}, c.haveBox, c.openBox);
        const auto lines = LastBoxLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(Joined(lines[1]), "Swordx2" + c.goodsLineTail);
        EXPECT_EQ(Joined(lines.back()), c.lastLine);
        // Removed by hand, so that the next case does not find this box still open.
        Popups("InfoBoxBig").back()->removeFromParent();
    }
}

TEST_F(ChallengeBattleLayerTest, ALostOrTimedOutFightShowsTheHelpLines) {
    ChangeMainMutexLayer(GAMELAYER_BOSSBATTLE);
    for (const auto& [result, first] :
         {std::pair{0, "很遗憾，你的队伍被首领击败了。"}, std::pair{2, "战斗超时，首领逃走了。"}}) {
        SCOPED_TRACE(result);
        ReceivePrize(result, {7}, {2}, 0, 0);
        const auto lines = LastBoxLines();
        // One line for the outcome, a blank one, the heading and four pieces of advice. The goods
        // sent with the message are not listed, since the fight was not won.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0], (Line{{first, kWhite}}));
        EXPECT_EQ(Joined(lines[1]), " ");
        EXPECT_EQ(lines[2], (Line{{"变强的方法：", kWhite}}));
        for (std::size_t i = 3; i < 7; ++i)
            EXPECT_EQ(lines[i][0].second, kLightGreen) << i;
        Popups("InfoBoxBig").back()->removeFromParent();
    }
}

TEST_F(ChallengeBattleLayerTest, APrizeBehindAnotherScreenWaitsAndClosingTheBoxReturns) {
    AddStandIn(GAMELAYER_SELBOSS);
    ReceiveBattleStart(FourFighters(), BATTLE_TYPE_BOSS);
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    ReceivePrize(1, {7}, {2}, 0, 0);
    // The flag falls as soon as the prize arrives, even though the box has to wait; only the prize
    // itself is kept.
    EXPECT_FALSE(g_isFightingBoss);
    EXPECT_TRUE(g_curBossPrize);
    EXPECT_TRUE(Popups("InfoBoxBig").empty());

    ChangeMainMutexLayer(GAMELAYER_BOSSBATTLE);
    ShowBossPrize();
    EXPECT_FALSE(g_curBossPrize);
    const auto boxes = Popups("InfoBoxBig");
    ASSERT_EQ(boxes.size(), 1u);
    // Opening the box used up g_curBossPrize, so this second call finds nothing to show.
    ShowBossPrize();  // shown once
    EXPECT_EQ(Popups("InfoBoxBig").size(), 1u);
    Frame();
    Tap(boxes[0]->getChildByName("ok"));
    Frame();
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELBOSS);
}

}  // namespace
