// The clan home screen and its popups drawn headless by the software renderer; the frames are
// saved in the build directory (clanhome_leader.png, clanhome_member.png, clanmanage.png,
// clanset.png, clanprize.png, clanlog.png). Each test checks that what it shows is drawn where it
// stands.

#include "client/GameScene/ClanLayer.h"
#include "client/popup/ClanLog.h"
#include "client/popup/ClanManage.h"
#include "client/popup/ClanPrize.h"
#include "client/popup/ClanSet.h"
#include "engine/Layer.h"
#include "engine/ui/ListView.h"
#include "protocol/MessageIds.h"
#include "tests/client/BattleScreenshotFixture.h"
#include "tests/client/ClanHomeMessages.h"

namespace {

using clanhome::Member;

// Every test here compares two frames of the same scene, one drawn before something opens and one
// after, and wants a difference above 10 around a point where the new thing should stand. The ids
// of the player and the clan are set before the game scene is built, and ShowClan then brings in
// the clan through a server message. The manage, settings and prize tests call ShowClan before
// Shoot, so the clan home is already in their first frame and the popup has to make the
// difference.
constexpr int kSelf = 100001;

class ClanHomeScreenshotTest : public BattleScreenshotFixture {
protected:
    void BeforeGameScene() override {
        BattleScreenshotFixture::BeforeGameScene();
        g_actorData.actorID = kSelf;
        g_selfFactionID = 1024;
    }

    // The clan home with five members, led by leaderID.
    void ShowClan(int leaderID) {
        g_selfFactionData.name = "星辰公会";
        // The switch comes before the message because details that arrive while the screen is
        // hidden are stored but not drawn.
        ChangeMainMutexLayer(GAMELAYER_CLAN);
        Receive("MSG_SC_MYFACTIONINFO",
                clanhome::FactionInfoValues(leaderID, {{kSelf, "月光", 3, 120},
                                                       {100002, "风之子", 5, 96},
                                                       {100003, "<b>Bob</b>", 8, 75},
                                                       {100004, "雨夜", 2, 61},
                                                       {100005, "Star", 4, 50}}));
    }

    // The middle is taken in the node's own space, half its width and height, and then converted,
    // so it holds however deep the node is nested.
    static engine::Vec2 WorldCentre(const engine::Node& node) {
        const engine::Size size = node.contentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }

    // The clan home drawn over the main screen; the four buttons and the first member row show.
    void ShootClanHome(int leaderID, const char* file) {
        // Drawn before ShowClan, so the main screen is what the clan home is compared with.
        const Surface before = Draw();
        ShowClan(leaderID);
        const Surface frame = Draw();
        ASSERT_TRUE(before && frame);
        // Saved ahead of the comparisons, so the picture is there to look at when one of them
        // fails.
        Save(frame, file);
        const auto screen = gameScene->getChildByTag(GAMELAYER_CLAN);
        const auto upper = screen->getChildByTag(CLANLAYER_TAG_UPPER);
        for (const char* button : {"battle", "welfare", "log", "manage"})
            EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*upper->getChildByName(button))),
                      10.0)
                << button;
        const auto list = screen->getChildByTag(CLANLAYER_TAG_LOWER)
                              ->getChildByTag<engine::ui::ListView>(CLANLOWER_TAG_LIST);
        // The row check below calls front(), which needs at least one row.
        ASSERT_FALSE(list->items().empty());
        EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*list->items().front())), 10.0);
    }

    // Draws the scene before and after open() and saves the second frame.
    void Shoot(const std::function<void()>& open, const char* file) {
        const Surface before = Draw();
        open();
        // One second also covers the log popup, which resizes its content half a second after the
        // last entry.
        Advance(1.0);
        const Surface frame = Draw();
        ASSERT_TRUE(before && frame);
        Save(frame, file);
        EXPECT_GT(AreaDifference(*before, *frame, VisibleRect::center()), 10.0) << file;
    }
};

TEST_F(ClanHomeScreenshotTest, ClanLog) {
    Shoot(
        [this] {
            // The popup has to be open before the entries come, since entries without one are
            // dropped.
            AddPopupAboveScreens(CreateClanLogLayer(strClanLog, MSG_CS_FACTIONLOG));
            Receive("MSG_SC_FACTIONLOG",
                    {std::string("12-25 10:00"), std::string("月光创建了公会")});
            Receive("MSG_SC_FACTIONLOG",
                    {std::string("12-25 10:05"), std::string("风之子加入了公会")});
            // Looks like markup in both strings and is long, so the frame shows literal tags and a
            // long entry.
            Receive("MSG_SC_FACTIONLOG",
                    {std::string("[c255+0+0]12-25"),
                     std::string(
                         "会长向风之子分配了 100 钻石和 5000 金币，名字里的标记 [n] 照原样显示")});
        },
        "clanlog.png");
}

TEST_F(ClanHomeScreenshotTest, ClanHomeOfTheLeader) {
    ShootClanHome(kSelf, "clanhome_leader.png");
}

TEST_F(ClanHomeScreenshotTest, ClanHomeOfAMember) {
    // Another member leads, so the player sees the screen as an ordinary member.
    ShootClanHome(100002, "clanhome_member.png");
}

TEST_F(ClanHomeScreenshotTest, ClanManage) {
    ShowClan(kSelf);
    Shoot(
        [this] {
            // Opened first, as the popup does not show a request list that came before it.
            AddPopupAboveScreens(CreateClanManageLayer());
            Receive("MSG_SC_SHENQINGLIST",
                    clanhome::RequestListValues({{100010, "夜行者", 6, 88},
                                                 {100011, "Lily", 7, 52},
                                                 {100012, "<i>x</i>", 9, 50}}));
        },
        "clanmanage.png");
}

TEST_F(ClanHomeScreenshotTest, ClanSet) {
    ShowClan(kSelf);
    Shoot([] { AddPopupAboveScreens(CreateClanSetLayer()); }, "clanset.png");
}

TEST_F(ClanHomeScreenshotTest, ClanPrize) {
    ShowClan(kSelf);
    // The receiver is the second member ShowClan sends.
    Shoot([] { AddPopupAboveScreens(CreateClanPrizeLayer(100002, "风之子")); }, "clanprize.png");
}

}  // namespace
