// The arena screen, the arena ranking popup and the battlefield screen drawn headless by the
// software renderer; the frames are saved as selarena.png, arenasortlist.png and
// selbattlefield.png in the build directory. Each test checks that what it shows is drawn.

#include "client/GameScene/SelArenaLayer.h"
#include "client/GameScene/SelBattleFieldLayer.h"
#include "tests/client/BattleScreenshotFixture.h"
#include "tests/client/ChallengeModeMessages.h"

namespace {

// Each test draws the bare screen as a reference frame, feeds it messages or stored values, draws
// a second frame and compares the two around a point of the new content. The reference has to be
// drawn before the data arrives, or the compared areas would be alike.
class ChallengeModeScreenshotTest : public BattleScreenshotFixture {
protected:
    // The base tables come first so that these heroes overwrite them. Strength follows the ID,
    // from 1100 for hero 1 to 1600 for hero 6, and all six have 1000 maximum hit points.
    void FillTables() override {
        BattleScreenshotFixture::FillTables();
        for (int id = 1; id <= 6; ++id) {
            HeroData& hero = g_heroData[id];
            hero.level = 20;
            hero.star = id;
            hero.strength = 1000 + 100 * id;
            hero.prop[PropIndex(enPROP_HP_Max)] = 1000;
        }
    }
    // Half the content size is a point in the node's own space, so the conversion gives its centre
    // on the screen wherever its parents stand.
    static engine::Vec2 WorldCentre(const engine::Node& node) {
        const engine::Size size = node.contentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }
};

TEST_F(ChallengeModeScreenshotTest, ArenaScreen) {
    ChangeMainMutexLayer(GAMELAYER_SELARENA);
    const Surface before = Draw();
    Receive("MSG_SC_PKSORTHERO", Ints({1, 2, 3, 0, 0}));
    Receive("MSG_SC_PKSORTINFO", ArenaInfoValues(128));
    g_fightArenaLeftNum = 4;
    UpdateFightArenaNum();
    const Surface frame = Draw();
    // Stops here if a frame is null, since both are dereferenced below.
    ASSERT_TRUE(before && frame);
    Save(frame, "selarena.png");
    const auto arena = gameScene->getChildByTag(GAMELAYER_SELARENA);
    for (int card = 0; card < 3; ++card) {
        const auto head =
            arena->getChildByTag(SELARENA_TAG_ENEMY1 + card)->getChildByTag(SELARENA_CARD_HEAD);
        EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*head)), 10.0) << card;
    }
}

TEST_F(ChallengeModeScreenshotTest, ArenaRanking) {
    ChangeMainMutexLayer(GAMELAYER_SELARENA);
    const Surface before = Draw();
    Receive("MSG_SC_PKSORTTOP", ArenaTopValues());
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "arenasortlist.png");
    ASSERT_EQ(Popups("ArenaSortlist").size(), 1u);
    EXPECT_GT(AreaDifference(*before, *frame, VisibleRect::center()), 10.0);
}

TEST_F(ChallengeModeScreenshotTest, BattlefieldScreen) {
    ChangeMainMutexLayer(GAMELAYER_SELBATTLEFIELD);
    const Surface before = Draw();
    g_curBattleFieldHero = {1, 2, 3, 4, 0};
    FieldRecord r = Fresh();
    r.stage = 4;
    // Index 1 is hero 2, fallen, and index 2 is hero 3 with 400 of its 1000 hit points, so the
    // team is not drawn in one uniform state.
    r.selfHp[1] = 0;
    r.selfHp[2] = 400;
    r.enemyIDs = {5, 6, 1, 0, 0};
    r.enemyMax = {1000, 1000, 1000, 0, 0};
    r.enemyCur = {1000, 300, 0, 0, 0};
    Receive("MSG_SC_XFZCINFO", FieldValues(r));
    g_battleFieldCanResetNum = 1;
    OnUpdateBattleFieldCanResetNum();
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "selbattlefield.png");
    const auto field = gameScene->getChildByTag(GAMELAYER_SELBATTLEFIELD);
    const auto place = field->getChildByTag(SELBATTLEFIELD_TAG_TEAM)->getChildByTag(2);
    EXPECT_GT(AreaDifference(*before, *frame, place->convertToWorldSpace({0, 0})), 10.0);
}

}  // namespace
