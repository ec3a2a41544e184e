// The boss selection screen and the boss popup: the boss list following the open maps, the
// popup's prizes and first-kill tip, the fight request, buying challenges, the team row and the
// prize that waits for the screen.

#include "client/GameScene/BattleStage.h"
#include "client/GameScene/ChallengeBattleLayer.h"
#include "client/GameScene/SelBossLayer.h"
#include "client/popup/FightBoss.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tests/client/BattleFixture.h"

namespace {

// The screen is found by its tag in gameScene, so it can be read and fed with messages before it
// is brought to the front. Tests that tap it call Show first.
class SelBossLayerTest : public BattleFixture {
protected:
    static std::shared_ptr<engine::Node> Screen() {
        return gameScene->getChildByTag(GAMELAYER_SELBOSS);
    }
    static std::shared_ptr<engine::ui::ScrollView> List() {
        return Screen()->getChildByTag<engine::ui::ScrollView>(SELBOSS_TAG_LIST);
    }
    static std::vector<int> BossCells() {
        std::vector<int> indexes;
        for (const auto& cell : List()->innerContainer()->children())
            indexes.push_back(cell->tag());
        // Sorting makes the comparison independent of the order in which the cells were added to
        // the container.
        std::ranges::sort(indexes);
        return indexes;
    }
    void OpenMaps(int highest) { Receive("MSG_SC_CANGUAJIMAPID", Ints({highest})); }
    std::vector<protocol::Message> Sent() { return server.TakeSentMessages(); }
    void Show() {
        ChangeMainMutexLayer(GAMELAYER_SELBOSS);
        Frame();
    }
};

TEST_F(SelBossLayerTest, TheBossListShowsExactlyTheOpenMapsBosses) {
    struct Case {
        int open;
        std::vector<int> cells;
    };
    // The cases run on one live list and go up as well as down, so cells must be removed as well
    // as added: from 4 open maps to 2, cells 3 and 4 have to go. Twelve open maps still give ten
    // cells.
    for (const Case& c :
         {Case{0, {}}, Case{3, {1, 2, 3}}, Case{4, {1, 2, 3, 4}}, Case{2, {1, 2}},
          Case{7, {1, 2, 3, 4, 5, 6, 7}}, Case{12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}) {
        SCOPED_TRACE(c.open);
        OpenMaps(c.open);
        EXPECT_EQ(BossCells(), c.cells);
    }
    // Five to a row, 120 apart from 30, rows 160 apart from the top.
    OpenMaps(7);
    const auto inner = List()->innerContainer();
    const float top = List()->innerContainerSize().height;
    EXPECT_GE(top, List()->contentSize().height);
    // Cell n stands at x = 30 + 120 * ((n - 1) % 5). Cell 5 gives 30 + 480 = 510 in the first row,
    // and cell 7 gives 30 + 120 = 150 one row lower, at top - 160.
    EXPECT_EQ(inner->getChildByTag(1)->position(), (engine::Vec2{30.0f, top}));
    EXPECT_EQ(inner->getChildByTag(5)->position(), (engine::Vec2{510.0f, top}));
    EXPECT_EQ(inner->getChildByTag(7)->position(), (engine::Vec2{150.0f, top - 160.0f}));
    // Boss 2 is monster 100 (the fixture's bosses alternate 101, 100).
    const auto cell = inner->getChildByTag(2);
    EXPECT_EQ(cell->getChildByTag<engine::ui::Text>(SELBOSS_CELL_NAME)->string(), "slime");
    EXPECT_EQ(cell->getChildByTag<engine::ui::Text>(SELBOSS_CELL_LEVEL)->string(), "LV:1");
}

TEST_F(SelBossLayerTest, TheNewestBossCarriesTheFirstKillTipAndFightAsksForItsMap) {
    g_goodsInfo[8].name = "Shield";
    // Records count from 0 and bosses from 1, so this is the prize list of boss 2 and the next
    // line that of boss 3.
    g_bossInfo[1].mainPrize = {7, 8};
    g_bossInfo[2].mainPrize = {8};
    OpenMaps(3);
    // With 3 maps open, boss 3 is the newest and gets the tip. Boss 2 lies behind it and shows
    // only its prizes, each name followed by a comma and a blank.
    EXPECT_EQ(FightBossText(2), "Sword, Shield, ");
    EXPECT_EQ(FightBossText(3), "Shield, " + strFirstBeatBossTip);

    Show();
    Tap(List()->innerContainer()->getChildByTag(3));
    Frame();
    const auto popups = Popups("FightBoss");
    ASSERT_EQ(popups.size(), 1u);
    // The second call returns the popup that is already open and leaves it as it was: the fight
    // below still asks for map 3, not for the 2 passed here.
    EXPECT_EQ(CreateFightBossLayer(2, 2), popups[0]) << "one boss popup at a time";
    // Drops what earlier steps sent, so the count below covers the tap alone.
    Sent();
    Tap(popups[0]->getChildByName("fight"));
    Frame();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_PKBOSSSETMAP");
    EXPECT_EQ(sent[0].values, Ints({3}));
    EXPECT_TRUE(Popups("FightBoss").empty());

    // The server's battle start brings the boss battle screen to the front.
    ReceiveBattleStart(FourFighters(), BATTLE_TYPE_BOSS);
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_BOSSBATTLE);
}

TEST_F(SelBossLayerTest, BuyingAChallengeQuotesThePriceStepAndTheVipAllowance) {
    g_VIPInfo[0].buyFightBossNum = 10;
    struct Case {
        int bought;
        const char* text;
    };
    // The allowance left is 10 minus the challenges bought, so 3 bought leave 7 and 8 leave 2. The
    // price depends on the bought count as well: 30 at 0, 60 at 3 and 120 at 8.
    for (const Case& c : {Case{0, "花费30钻石购买一次挑战机会？(VIP0今日还可购买10次)"},
                          Case{3, "花费60钻石购买一次挑战机会？(VIP0今日还可购买7次)"},
                          Case{8, "花费120钻石购买一次挑战机会？(VIP0今日还可购买2次)"}}) {
        // The first value is the number of challenges left, which the count label shows as 4
        // below; the second is the number bought today.
        Receive("MSG_SC_BOSSNUM", Ints({4, c.bought}));
        EXPECT_EQ(BuyBossChallengeText(), c.text);
    }
    EXPECT_EQ(Screen()->getChildByTag<engine::ui::Text>(SELBOSS_TAG_COUNT)->string(),
              strCanBeatBossNum + "4");

    Show();
    Tap(Screen()->getChildByTag(SELBOSS_TAG_BUY));
    Frame();
    const auto boxes = Popups("ConfirmBox");
    ASSERT_EQ(boxes.size(), 1u);
    // Emptied with the box already open, so the single message found afterwards comes from the ok
    // button.
    Sent();
    Tap(boxes[0]->getChildByName("ok"));
    Frame();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_BUYBOSS");
}

TEST_F(SelBossLayerTest, TheTeamRowFollowsTheServersTeam) {
    const auto row = Screen()->getChildByTag(SELBOSS_TAG_TEAM);
    // One value per team slot, with 0 for an empty one. Two heroes therefore leave slots 1 and 2
    // visible and hide 3 to 5.
    Receive("MSG_SC_PKBOSSHERO", Ints({2, 1, 0, 0, 0}));
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(row->getChildByTag(slot)->isVisible(), slot <= 2) << slot;

    Show();
    Tap(row->getChildByTag(SELBOSS_TEAM_BUTTON));
    Frame();
    EXPECT_EQ(Popups("HeroSel").size(), 1u);
}

TEST_F(SelBossLayerTest, APrizeThatWaitedIsShownOnceWhenTheScreenOpens) {
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    // The message needs 23 values, this one and the 22 added by the loop. Zeros are enough,
    // because only the box's appearance is checked, not its text.
    std::vector<protocol::Value> prize{std::int64_t{0}};
    for (int i = 0; i < 22; ++i)
        prize.emplace_back(std::int64_t{0});
    Receive("MSG_SC_PKBOSSPRIZE", prize);
    // The prize came in while another screen was in front, so it has to be kept and not shown yet.
    EXPECT_TRUE(Popups("InfoBoxBig").empty());

    Show();
    EXPECT_EQ(Popups("InfoBoxBig").size(), 1u);
    // Showing the prize clears the stored one. The first box is not closed in this test, so a
    // count that is still 1 after the second Show means that no other box was added.
    EXPECT_FALSE(g_curBossPrize);
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    Show();
    EXPECT_EQ(Popups("InfoBoxBig").size(), 1u);
}

}  // namespace
