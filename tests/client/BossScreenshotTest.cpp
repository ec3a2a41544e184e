// The boss selection screen, the boss popup and the boss battle screen drawn headless by the
// software renderer; the frames are saved as selboss.png, fightboss.png and bossbattle.png in
// the build directory. Each test checks that what it shows is drawn where it is placed.

#include "client/GameScene/BattleStage.h"
#include "client/GameScene/ChallengeBattleLayer.h"
#include "client/GameScene/SelBossLayer.h"
#include "engine/ui/ScrollView.h"
#include "tests/client/BattleScreenshotFixture.h"

namespace {

// Checks that the boss screens reach the picture by comparing two rendered frames at the places
// where their nodes lie. Server messages fill the screens, Draw renders a frame, and
// AreaDifference compares the surroundings of one point; a value above 10 counts as drawn. The
// frame is saved before the comparisons, so the image is there to look at when one of them fails.
class BossScreenshotTest : public BattleScreenshotFixture {
protected:
    void FillTables() override {
        BattleScreenshotFixture::FillTables();
        g_goodsInfo[8].name = "Shield";
        g_monsterInfo[101].resID = 31;
        g_bossInfo[2].mainPrize = {7, 8};
        g_heroData[1].level = g_heroData[2].level = g_heroData[3].level = 5;
        g_heroData[1].star = 4;
    }
    static std::shared_ptr<engine::Node> SelBoss() {
        return gameScene->getChildByTag(GAMELAYER_SELBOSS);
    }
    // The anchor terms cancel, so the point is half the size in the node's own space whatever the
    // anchor: a width of 80 with anchor 0.25 gives 20 + 20 = 40.
    static engine::Vec2 WorldCentre(const engine::Node& node) {
        const engine::Size size = node.contentSize();
        const engine::Vec2 anchor = node.anchorPoint();
        return node.convertToWorldSpace({size.width * (0.5f - anchor.x) + size.width * anchor.x,
                                         size.height * (0.5f - anchor.y) + size.height * anchor.y});
    }
    void PrepareSelection() {
        Receive("MSG_SC_CANGUAJIMAPID", Ints({7}));
        Receive("MSG_SC_PKBOSSHERO", Ints({1, 2, 3, 0, 0}));
        Receive("MSG_SC_BOSSNUM", Ints({4, 1}));
    }
};

TEST_F(BossScreenshotTest, SelectionScreen) {
    ChangeMainMutexLayer(GAMELAYER_SELBOSS);
    // Drawn before the messages arrive, so the differences below come from what they add to the
    // screen.
    const Surface before = Draw();
    ASSERT_TRUE(before);
    PrepareSelection();
    const Surface frame = Draw();
    ASSERT_TRUE(frame);
    Save(frame, "selboss.png");

    const auto list = SelBoss()->getChildByTag<engine::ui::ScrollView>(SELBOSS_TAG_LIST);
    for (int boss : {1, 5, 7}) {
        const auto head =
            list->innerContainer()->getChildByTag(boss)->getChildByTag(SELBOSS_CELL_HEAD);
        EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*head)), 10.0) << boss;
    }
    const auto slot1 = SelBoss()->getChildByTag(SELBOSS_TAG_TEAM)->getChildByTag(1);
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*slot1)), 10.0);
}

TEST_F(BossScreenshotTest, BossPopup) {
    PrepareSelection();
    ChangeMainMutexLayer(GAMELAYER_SELBOSS);
    // The selection is filled before this reference frame, unlike in the test above, so the change
    // at the centre comes from the popup and not from the list.
    const Surface before = Draw();
    const auto list = SelBoss()->getChildByTag<engine::ui::ScrollView>(SELBOSS_TAG_LIST);
    Tap(list->innerContainer()->getChildByTag(3));
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "fightboss.png");
    ASSERT_EQ(Popups("FightBoss").size(), 1u);
    EXPECT_GT(AreaDifference(*before, *frame, VisibleRect::center()), 10.0);
}

TEST_F(BossScreenshotTest, BossBattleScreen) {
    ChangeMainMutexLayer(GAMELAYER_SELBOSS);
    BattleStart start;
    // Positions 6 to 9 stay empty with id 0; the loop gives hit points and power to the six filled
    // ones.
    start.ids = {1, 100, 2, 101, 3, 100, 0, 0, 0, 0};
    for (std::size_t pos = 0; pos < 6; ++pos) {
        start.maxHP[pos] = 2000;
        start.curHP[pos] = 1500;
        start.power[pos] = 40;
    }
    start.round = 12;
    ReceiveBattleStart(start, BATTLE_TYPE_BOSS);
    ASSERT_EQ(GetCurMainMutexLayerID(), GAMELAYER_BOSSBATTLE);
    Receive("MSG_SC_BATTLESKILL", Ints({BATTLE_TYPE_BOSS, 0, 5}));
    // The numbers agree with the start record: 1500 - 420 leaves 1080 hit points.
    ReceiveHp(1, -420, 1080, 1, 0, 0, BATTLE_TYPE_BOSS);
    Advance(0.75);
    const Surface frame = Draw();
    ASSERT_TRUE(frame);
    Save(frame, "bossbattle.png");

    const auto layer = FindBattleStage(BATTLE_TYPE_BOSS)->layer();
    // The idle battle screen serves as the reference here, since no frame was drawn before the
    // battle began.
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    const Surface idle = Draw();
    ASSERT_TRUE(idle);
    for (int pos = 0; pos < 6; ++pos)
        EXPECT_GT(AreaDifference(*idle, *frame, BattlePortraitPos(pos)), 10.0) << pos;
}

}  // namespace
