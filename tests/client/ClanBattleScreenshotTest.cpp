// The clan battle screen in the sign-up phase with a result and in the waiting phase with its
// countdown, the team popup and the target popup, drawn headless by the software renderer; the
// frames are saved as selclanbattle_signup.png, selclanbattle_wait.png, clanbattlejoin.png and
// clanbattlefight.png in the build directory. Each test checks that what it shows is drawn.

#include "client/GameScene/SelClanBattleLayer.h"
#include "client/popup/ClanBattleFight.h"
#include "client/popup/ClanBattleJoin.h"
#include "engine/ui/ListView.h"
#include "tests/client/BattleScreenshotFixture.h"
#include "tests/client/ClanBattleMessages.h"

namespace {

// The phase tests take their reference frame before any message, while the popup tests take it
// after the team message, so that the measured change comes from the popup and not from the screen
// behind it.
class ClanBattleScreenshotTest : public BattleScreenshotFixture {
protected:
    void FillTables() override {
        BattleScreenshotFixture::FillTables();
        for (int id = 1; id <= 6; ++id) {
            HeroData& hero = g_heroData[id];
            hero.level = 20;
            hero.star = id;
            hero.strength = 1000 + 100 * id;
        }
        // The last number of a member is the kill count. Ben has 0, so the own clan's list shows
        // Ann and Cid.
        g_selfFactionData.memberInfo = {
            {11, "Ann", 1, 50, 3}, {12, "Ben", 2, 51, 0}, {13, "Cid", 3, 52, 12}};
    }
    static engine::Vec2 WorldCentre(const engine::Node& node) {
        const engine::Size size = node.contentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }
    // Looked up by tag on each call; the tests open the screen first, because the result is
    // dereferenced without a check.
    static std::shared_ptr<engine::Node> Screen() {
        return gameScene->getChildByTag(GAMELAYER_SELCLANBATTLE);
    }
};

TEST_F(ClanBattleScreenshotTest, SignUpPhaseWithTheLastResult) {
    ChangeMainMutexLayer(GAMELAYER_SELCLANBATTLE);
    const Surface before = Draw();
    Receive("MSG_SC_FACTIONBATSTATUS", clanbattle::StatusValues(0, 0));
    Receive("MSG_SC_FACTIONBATRESINFO",
            clanbattle::ResultValues(
                {"Wolves", 3, "Akela"},
                {{120, "Mowgli", 4, 33}, {45, "Bagheera", 5, 60}, {7, "Baloo", 6, 18}}));
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "selclanbattle_signup.png");
    const auto top = Screen()->getChildByName<engine::ui::ListView>("topList");
    // Three players with kills make three rows. The check has to stop the test, because the first
    // row is read right after it.
    ASSERT_EQ(top->items().size(), 3u);
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*top->items()[0])), 5.0);
    const auto emblem = Screen()->getChildByName("resultPanel")->getChildByName("emblem");
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*emblem)), 5.0);
}

TEST_F(ClanBattleScreenshotTest, WaitingPhaseWithItsCountdown) {
    ChangeMainMutexLayer(GAMELAYER_SELCLANBATTLE);
    const Surface before = Draw();
    // Places left out of the braces are zero, thus empty.
    Receive("MSG_SC_FACTIONBATHERO", clanbattle::HeroValues(clanbattle::TeamsOf({1, 2}, {3})));
    // 3 h 25 min 30 s is 12330 seconds. The countdown takes its first second at once, and the 30
    // spare seconds keep the minutes at 25 after that.
    Receive("MSG_SC_FACTIONBATSTATUS", clanbattle::StatusValues(1, 3 * 3600 + 25 * 60 + 30));
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "selclanbattle_wait.png");
    const auto minutes = Screen()->getChildByName("statusPanel")->getChildByName("minutes");
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*minutes)), 5.0);
}

TEST_F(ClanBattleScreenshotTest, TeamPopup) {
    ChangeMainMutexLayer(GAMELAYER_SELCLANBATTLE);
    Receive("MSG_SC_FACTIONBATHERO",
            clanbattle::HeroValues(clanbattle::TeamsOf({6, 4, 2, 0, 0}, {5, 0, 0, 0, 0})));
    const Surface before = Draw();
    AddPopupAboveScreens(CreateClanBattleJoinLayer(CLANBATTLEJOIN_MODE_CHANGE));
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "clanbattlejoin.png");
    // Place 6 is the first place of team 2 and holds hero 5, so this also checks that the second
    // team is drawn.
    const auto place =
        Popups("ClanBattleJoin").back()->getChildByName("panel")->getChildByName("place6");
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*place)), 5.0);
}

TEST_F(ClanBattleScreenshotTest, TargetPopup) {
    ChangeMainMutexLayer(GAMELAYER_SELCLANBATTLE);
    ClanBattleTeams teams = clanbattle::TeamsOf({6, 4, 2, 0, 0}, {5, 3, 0, 0, 0});
    // Hit points are current values of 1000: hero 4 has fallen, hero 2 is at 40 percent and hero 3
    // of team 2 at 70. The other filled places keep -1, which means full.
    teams.team1[1].hp = 0;
    teams.team1[2].hp = 400;
    teams.team2[1].hp = 700;
    Receive("MSG_SC_FACTIONBATHERO", clanbattle::HeroValues(teams));
    Receive("MSG_SC_FACTIONBATSTATUS", clanbattle::StatusValues(2, 600));
    const Surface before = Draw();
    // The popup has to be open before the enemy message arrives, since a list received without it
    // is dropped.
    AddPopupAboveScreens(CreateClanBattleFightLayer());
    ClanBattleEnemyList list;
    list.selfNum = 8;
    list.enemyNum = 120;
    ClanBattleEnemy first{501, "Shere Khan", "Tigers", 7, 40, 5600, 0, {}};
    // A hero is ID, maximum and current hit points: full, 30 percent, fallen, then two empty
    // places with ID 0.
    first.hero = {{{1, 1000, -1}, {2, 1000, 300}, {3, 1000, 0}, {0, 0, 0}, {0, 0, 0}}};
    ClanBattleEnemy second{502, "Tabaqui", "Jackals", 8, 30, 3100, 1, {}};
    second.hero = {{{4, 800, -1}, {5, 800, 800}, {6, 800, 100}, {1, 800, -1}, {2, 800, 20}}};
    list.enemyList = {first, second};
    Receive("MSG_SC_FACTIONBATENEMY", clanbattle::EnemyValues(list));
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "clanbattlefight.png");
    const auto panel = Popups("ClanBattleFight").back()->getChildByName("panel");
    const auto enemies = panel->getChildByName<engine::ui::ListView>("enemyList");
    ASSERT_EQ(enemies->items().size(), 2u);
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*enemies->items()[0])), 5.0);
}

}  // namespace
