// The idle battle screen: the battle centre, the statistics page, the map list and its touches,
// the tabs, the quick battle price and confirmation, the team button, and battles that play
// while another screen is in front.

#include "engine/ui/CheckBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "tests/client/BattleFixture.h"

namespace {

// Drives the idle battle screen inside the built game scene with server messages, taps and clock
// steps, then reads back label texts, sent messages and globals. Lookups go from the screen to its
// page view, then to page 0 for the seven statistics labels or page 1 for the map list. The tests
// share globals such as g_canIdleMapID with the client, so a test that sets that one directly
// calls OnUpdateIdleMapLevel before it looks at the list. Tests that tap show the screen first,
// because it is built hidden.
class IdleBattleLayerTest : public BattleFixture {
protected:
    static std::shared_ptr<engine::Node> Child(int tag) { return IdleScreen()->getChildByTag(tag); }
    static std::shared_ptr<engine::ui::PageView> Pages() {
        return std::dynamic_pointer_cast<engine::ui::PageView>(Child(IDLEBATTLE_TAG_PAGES));
    }
    static std::string StatsLabel(int n) {
        const auto page = Pages()->pages()[0];
        return page->getChildByTag<engine::ui::Text>(n)->string();
    }
    static std::shared_ptr<engine::ui::ListView> MapList() {
        return Pages()->pages()[1]->getChildByTag<engine::ui::ListView>(IDLEBATTLE_TAG_MAPLIST);
    }
    // Map IDs start at 1 and list items at 0, so map 4 is item 3.
    static std::shared_ptr<engine::Node> MapIcon(int mapID) {
        engine::Node* cell = MapList()->item(static_cast<std::size_t>(mapID - 1));
        return cell ? cell->getChildByTag(IDLEBATTLE_MAPCELL_ICON) : nullptr;
    }
    // The frame is a child of the map's icon and marks the current map. False can mean an unframed
    // cell or no cell at all.
    static bool HasFrame(int mapID) {
        const auto icon = MapIcon(mapID);
        return icon && icon->getChildByTag(IDLEBATTLE_MAPCELL_FRAME);
    }
    void ShowIdleScreen() {
        ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
        Frame();
    }
};

TEST_F(IdleBattleLayerTest, TheScreenIsBuiltWithTheGameSceneAndSetsTheBattleCentre) {
    ASSERT_TRUE(IdleScreen());
    EXPECT_FALSE(IdleScreen()->isVisible());
    // Asking for the screen again must hand back the node already in the scene, not a second one.
    EXPECT_EQ(CreateIdleBattleLayer(), IdleScreen());
    const engine::Size size = VisibleRect::getSize();
    ASSERT_TRUE(IDLEBATTLE_CENTERPOS);
    EXPECT_FLOAT_EQ(IDLEBATTLE_CENTERPOS->x, VisibleRect::center().x);
    // The centre is the middle of the band left between the top 110 and the bottom 45 + 182 + 150.
    // With a height of 960 the band is 960 - 487 = 473 high, which puts the centre 110 + 236.5 =
    // 346.5 below the top.
    EXPECT_FLOAT_EQ(IDLEBATTLE_CENTERPOS->y,
                    VisibleRect::top().y - 110.0f - (size.height - 110 - 45 - 182 - 150) / 2.0f);
    EXPECT_EQ(Child(IDLEBATTLE_TAG_BATTLEBACK)->position(), *IDLEBATTLE_CENTERPOS);
    EXPECT_EQ(Pages()->position(), (VisibleRect::leftBottom() + engine::Vec2{0.0f, 150.0f}));
    EXPECT_FLOAT_EQ(Pages()->contentSize().height, 182.0f);
}

TEST_F(IdleBattleLayerTest, StatisticsPage) {
    // One server report and account state with the texts they must give. storedPerHour is what
    // g_curIdleStats keeps, which differs from the report when that says 0 battles.
    struct Case {
        const char* what;
        IdleStats stats;
        int level, exp, nextExp;
        std::array<std::string, 7> labels;
        int storedPerHour;
    };
    g_curSelMapID = 1;  // 100 experience and 50 gold per won battle
    // Twelve battles at 50% are 6 wins: 6 * 100 = 600 experience and 6 * 50 = 300 gold an hour, at
    // 3600 / 12 = 300 seconds each. From 700 to 2000 is 1300 experience, and 1300 / 600 is shown
    // as 2 hours. Without wins there is no rate to divide by, so the text says 9999.
    const std::vector<Case> cases{
        {"no battles count as one an hour",
         {0, 100, 3},
         5,
         0,
         100,
         {"战斗次数：1/小时", "战斗时长：3600秒/场", "胜　　率：100%", "掉　　落：3件/小时",
          "获得经验：100/小时", "获得金币：50/小时", "团队升到6级需要经验100，约需要1小时"},
         1},
        {"twelve battles, half of them won",
         {12, 50, 8},
         20,
         700,
         2000,
         {"战斗次数：12/小时", "战斗时长：300秒/场", "胜　　率：50%", "掉　　落：8件/小时",
          "获得经验：600/小时", "获得金币：300/小时", "团队升到21级需要经验1300，约需要2小时"},
         12},
        {"no wins: no estimate",
         {7, 0, 0},
         3,
         0,
         50,
         {"战斗次数：7/小时", "战斗时长：514秒/场", "胜　　率：0%", "掉　　落：0件/小时",
          "获得经验：0/小时", "获得金币：0/小时", "团队升到4级需要经验50，约需要9999小时"},
         7},
        {"the highest level",
         {12, 50, 8},
         1000,
         0,
         0,
         {"战斗次数：12/小时", "战斗时长：300秒/场", "胜　　率：50%", "掉　　落：8件/小时",
          "获得经验：600/小时", "获得金币：300/小时", "团队已升到最高等级"},
         12},
    };
    for (const Case& c : cases) {
        // The account fields are set before the message, because its arrival redraws the labels
        // and the seventh reads these fields.
        g_actorData.level = c.level;
        g_actorData.exp = c.exp;
        g_actorData.nextExp = c.nextExp;
        Receive("MSG_SC_GUAJICOUNT",
                Ints({c.stats.battlePerHour, c.stats.winRate, c.stats.dropPerHour}));
        for (int n = 1; n <= 7; ++n)
            EXPECT_EQ(StatsLabel(n), c.labels[static_cast<std::size_t>(n - 1)])
                << c.what << ", label " << n;
        EXPECT_EQ(g_curIdleStats.battlePerHour, c.storedPerHour) << c.what;
    }
}

// One cell for each open map plus a locked one, up to ten cells: 3 open maps give 4, 6 give 7, 20
// give 10.
TEST_F(IdleBattleLayerTest, TheMapListShowsTheOpenMapsAndOneLockedMap) {
    g_canIdleMapID = 3;
    OnUpdateIdleMapLevel();
    ASSERT_EQ(MapList()->items().size(), 4u);
    const auto fourth = MapList()->item(3);
    EXPECT_EQ(fourth->getChildByTag<engine::ui::Text>(IDLEBATTLE_MAPCELL_LEVEL)->string(), "LV:40");
    EXPECT_EQ(fourth->getChildByTag<engine::ui::Text>(IDLEBATTLE_MAPCELL_NAME)->string(), "map4");
    // Kept to compare addresses: a list rebuilt from nothing would put another node here.
    const auto keptFirst = MapList()->item(0);

    // More maps open: cells are appended, the existing ones kept; fewer: removed from the end.
    g_canIdleMapID = 6;
    OnUpdateIdleMapLevel();
    EXPECT_EQ(MapList()->items().size(), 7u);
    EXPECT_EQ(MapList()->item(0), keptFirst);
    g_canIdleMapID = 20;
    OnUpdateIdleMapLevel();
    EXPECT_EQ(MapList()->items().size(), 10u);
    g_canIdleMapID = 1;
    OnUpdateIdleMapLevel();
    EXPECT_EQ(MapList()->items().size(), 2u);
}

TEST_F(IdleBattleLayerTest, TheServersCountersReachTheMapListAndTheQuickBattlePrice) {
    // The message alone must store the number and grow the list to 4 + 1 cells, with no update
    // call from the test.
    Receive("MSG_SC_CANGUAJIMAPID", Ints({4}));
    EXPECT_EQ(g_canIdleMapID, 4);
    EXPECT_EQ(MapList()->items().size(), 5u);

    Receive("MSG_SC_BUYQUICKBATTLE", Ints({5}));
    EXPECT_EQ(g_buyQuickBattle, 5);
    SetActorPayValue(g_actorData, 200);
    ShowIdleScreen();
    Tap(Child(IDLEBATTLE_TAG_QUICKBATTLE));
    const auto boxes = Popups("ConfirmBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->getChildByName<engine::ui::Text>("text")->string(),
              "花费60钻石进行一次快速战斗，立即获得两小时的挂机收益。（VIP2今日还可购买-1次）");
}

TEST_F(IdleBattleLayerTest, TouchingAMapSendsItOnlyWhenItIsOpenAndNotCurrent) {
    g_canIdleMapID = 3;
    OnUpdateIdleMapLevel();
    ShowIdleScreen();
    // The cells lie on the second page, so the page has to finish turning before one can be
    // tapped.
    Tap(Child(IDLEBATTLE_TAG_TABMAP));
    Advance(0.5);
    // Drops what opening the screen may have sent, so the checks below see just what the map taps
    // cause.
    server.ClearSent();

    // Map 4 is the locked cell after the 3 open ones. It reacts to a tap, but with a hint instead
    // of a request.
    Tap(MapIcon(4));
    EXPECT_TRUE(SentNames().empty());
    const auto boxes = Popups("InfoBoxSmall");
    ASSERT_EQ(boxes.size(), 1u);
    // Map 3's level (30) plus 2, and the name of map 3's boss (monster 101).
    const auto text = boxes[0]->getChildByName<engine::ui::Text>("text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "需要团队等级达到32级并击败首领dragon才能进入");
    boxes[0]->removeFromParent();
    InitInfoBoxSmallUnit();

    Tap(MapIcon(1));  // the current map
    EXPECT_TRUE(SentNames().empty());

    Tap(MapIcon(2));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_GUAJISETMAP");
    EXPECT_EQ(sent[0].values, Ints({2}));
    EXPECT_EQ(g_curSelMapID, 1);  // the screen changes only with the server's answer
}

TEST_F(IdleBattleLayerTest, TheCurrentMapFrameFollowsTheServer) {
    // Five open maps give six cells, so map 4 has a cell to frame and map 9 has none.
    g_canIdleMapID = 5;
    OnUpdateIdleMapLevel();
    EXPECT_TRUE(HasFrame(1));
    Receive("MSG_SC_GUAJIMAP", Ints({4}));
    EXPECT_FALSE(HasFrame(1));
    EXPECT_TRUE(HasFrame(4));
    // After the login's first map message the list was scrolled to 4 / 6 of its width.
    EXPECT_NEAR(MapList()->percentHorizontal(), 100.0f * 4 / 6, 0.5f);
    Receive("MSG_SC_GUAJIMAP", Ints({2}));
    EXPECT_FALSE(HasFrame(4));
    EXPECT_TRUE(HasFrame(2));
    // A map without a cell: the frame goes from the old one and appears nowhere.
    Receive("MSG_SC_GUAJIMAP", Ints({9}));
    EXPECT_FALSE(HasFrame(2));
    EXPECT_EQ(g_curSelMapID, 9);
}

TEST_F(IdleBattleLayerTest, TabsAndPagesFollowEachOther) {
    ShowIdleScreen();
    const auto stats =
        std::dynamic_pointer_cast<engine::ui::CheckBox>(Child(IDLEBATTLE_TAG_TABSTATS));
    const auto maps = std::dynamic_pointer_cast<engine::ui::CheckBox>(Child(IDLEBATTLE_TAG_TABMAP));
    // The selected tab takes no touches, so a tap on it cannot clear the selection and leave both
    // tabs off.
    EXPECT_TRUE(stats->isSelected());
    EXPECT_FALSE(stats->isTouchEnabled());
    EXPECT_TRUE(maps->isTouchEnabled());

    Tap(maps);
    Advance(0.5);
    EXPECT_TRUE(maps->isSelected());
    EXPECT_FALSE(maps->isTouchEnabled());
    EXPECT_FALSE(stats->isSelected());
    EXPECT_TRUE(stats->isTouchEnabled());
    EXPECT_EQ(Pages()->currentPageIndex(), 1u);

    // Tapping the selected tab again changes nothing.
    Tap(maps);
    EXPECT_TRUE(maps->isSelected());

    // Swiping the statistics page to the left turns to the map page and selects its tab.
    Tap(stats);
    Advance(0.5);
    // The swipe proves something only when it starts on page 0, so the turn back must be over by
    // now.
    ASSERT_EQ(Pages()->currentPageIndex(), 0u);
    const engine::Vec2 from = Pages()->convertToWorldSpace({500.0f, 90.0f});
    auto& touches = director().touchDispatcher();
    touches.touchBegan(1, from);
    // Ten moves of 40 with a frame after each make a drag of 400 that the page view can follow,
    // and the release comes at the last point reached.
    for (int step = 1; step <= 10; ++step) {
        touches.touchMoved(1, from - engine::Vec2{40.0f * static_cast<float>(step), 0.0f});
        Frame();
    }
    touches.touchEnded(1, from - engine::Vec2{400.0f, 0.0f});
    Advance(0.5);
    // Here the page changes first and the tabs follow, the reverse of the tap above.
    EXPECT_EQ(Pages()->currentPageIndex(), 1u);
    EXPECT_TRUE(maps->isSelected());
    EXPECT_FALSE(maps->isTouchEnabled());
    EXPECT_FALSE(stats->isSelected());
}

TEST_F(IdleBattleLayerTest, QuickBattleAsksWithThePriceAndSendsOnConfirmation) {
    SetActorPayValue(g_actorData, 200);  // VIP 2: 4 quick battles a day
    g_buyQuickBattle = 6;
    ShowIdleScreen();
    Tap(Child(IDLEBATTLE_TAG_QUICKBATTLE));
    const auto boxes = Popups("ConfirmBox");
    ASSERT_EQ(boxes.size(), 1u);
    const auto text = boxes[0]->getChildByName<engine::ui::Text>("text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(),
              "花费60钻石进行一次快速战斗，立即获得两小时的挂机收益。（VIP2今日还可购买-2次）");
    // The request costs diamonds, so showing the question must not send it; only ok does.
    EXPECT_TRUE(SentNames().empty());
    Tap(boxes[0]->getChildByName("ok"));
    EXPECT_EQ(SentNames(), std::vector<std::string>{"MSG_CS_QUICKBATTLE"});
}

TEST_F(IdleBattleLayerTest, TheTeamButtonOpensTheTeamPopupAndSavingSendsTheTeam) {
    for (int id : {1, 2, 3}) {
        g_heroData[id].level = 10;
        g_heroData[id].strength = 100 * id;
    }
    g_curSelHero = {2, 0, 0, 0, 0};
    ShowIdleScreen();
    Tap(Child(IDLEBATTLE_TAG_TEAM));
    const auto popups = Popups("HeroSel");
    ASSERT_EQ(popups.size(), 1u);
    const auto panel = popups[0]->getChildByName("panel");
    const auto list = panel->getChildByName<engine::ui::ScrollView>("heroList");
    // Hero 3 takes the first free place after hero 2. Saving sends all five places in order, with
    // 0 for the empty ones.
    Tap(list->innerContainer()->getChildByName("hero3"));
    Tap(panel->getChildByName("save"));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_GUAJISETHERO");
    EXPECT_EQ(sent[0].values, Ints({2, 3, 0, 0, 0}));
    EXPECT_EQ(g_curSelHero, (Team{2, 0, 0, 0, 0}));  // until the server answers
    EXPECT_TRUE(Popups("HeroSel").empty());
}

TEST_F(IdleBattleLayerTest, BattlesPlayOnTheIdleScreenWhileAnotherScreenIsShown) {
    // With the main screen in front, the checks below show that a battle neither needs the idle
    // screen to be visible nor brings it forward.
    ASSERT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MAINUI);
    ReceiveBattleStart(FourFighters());
    Receive("MSG_SC_BATTLERES", Ints({0, 1}));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MAINUI);
    EXPECT_NE(BattleLayer()->getChildByTag(BattleViewTag(BATTLEVIEW_TAG_HEAD, 3)), nullptr);
    // The battle's text belongs to the idle screen's own flow text. In the shared one it would
    // float over the screen in front.
    EXPECT_EQ(GetIdleBattleFlowText()->liveItems().size(), 1u);
    EXPECT_TRUE(gameFlowText->liveItems().empty());
}

TEST_F(IdleBattleLayerTest, OpeningTheScreenRemovesTheIdleNewbieBadge) {
    const auto button = gameMenuLayer->getChildByTag(GAMELAYER_IDLEBATTLE);
    UpdateRedSign(128, true, button.get(), {});
    g_isIdleNewbie = 1;
    // Makes sure the badge was there, so that its absence at the end is the work of opening the
    // screen.
    ASSERT_NE(button->getChildByTag(REDSIGN_BASETAG + 128), nullptr);
    ShowIdleScreen();
    EXPECT_EQ(g_isIdleNewbie, 0);
    EXPECT_EQ(button->getChildByTag(REDSIGN_BASETAG + 128), nullptr);
}

}  // namespace

namespace {

TEST_F(IdleBattleLayerTest, LevelAndExperienceMessagesRedrawTheNextLevelEstimate) {
    g_curSelMapID = 1;
    Receive("MSG_SC_GUAJICOUNT", Ints({12, 50, 0}));  // 600 experience an hour
    // This message brings the level and the experience it takes to leave it, the next one the
    // experience gained: 2000 - 800 = 1200 are missing, and 1200 / 600 = 2 hours.
    Receive("MSG_SC_ACTORLEVEL", Ints({20, 2000}));
    Receive("MSG_SC_ACTOREXP", Ints({800}));
    EXPECT_EQ(StatsLabel(7), "团队升到21级需要经验1200，约需要2小时");
    Receive("MSG_SC_ACTORLEVEL", Ints({1000, 0}));
    EXPECT_EQ(StatsLabel(7), "团队已升到最高等级");
    // The whole account record redraws it too.
    Receive("MSG_SC_ACTORINFO", {7001, "星月", 3, 30, 0, 0, 1000, 4000, 0, 0, 0});
    // 4000 - 1000 = 3000 are missing, and 3000 / 600 = 5 hours. The hourly rate still comes from
    // the count message at the start.
    EXPECT_EQ(StatsLabel(7), "团队升到31级需要经验3000，约需要5小时");
}

}  // namespace
