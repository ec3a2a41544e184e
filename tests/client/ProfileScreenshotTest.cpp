// The profile, rename, portrait, gift code and VIP popups and the store's payment sheet drawn
// headless by the software renderer; the frames are saved in the build directory (profile.png,
// rename.png, changehead.png, cdkey.png, vipoffers.png, viplevels.png, paysheet.png). Each test
// checks that the popup is drawn where it stands.

#include "bridge/TarvoSdk.h"
#include "bridge/TarvoSheet.h"
#include "client/popup/ActorChangeHead.h"
#include "client/popup/ActorInfo.h"
#include "client/popup/ActorRename.h"
#include "client/popup/UseCdkey.h"
#include "client/popup/VIPDesc.h"
#include "engine/Layer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"
#include "tests/client/BattleScreenshotFixture.h"

namespace {

// Draws the real game scene twice, without and with a popup, and requires the middle of the
// picture to change. Each test hands Shoot a function that opens one popup and brings it into the
// state worth seeing, and Shoot does the login, both drawings, the saving and the comparison. The
// saved pictures are there to be looked at; the automatic check is just the difference at the
// center.
class ProfileScreenshotTest : public BattleScreenshotFixture {
protected:
    // Adds VIP data to the battle tables. Needs grow with the square of the level (100 at level 1,
    // 400 at level 2), so the 250 paid in LogIn means level 1, with the bar halfway: (250 - 100) /
    // (400 - 100). The two flags switch on at levels 3 and 5.
    void FillTables() override {
        BattleScreenshotFixture::FillTables();
        for (int level = 0; level <= 11; ++level) {
            auto& vip = g_VIPInfo[level];
            vip.needPayValue = level * level * 100;
            vip.buyFastBattleNum = 5 + level * 5;
            vip.buyMoneyNum = 5 + level * 3;
            vip.resetBattleFieldNum = level / 2;
            vip.extraMoneyPercent = level * 5;
            vip.isDoubleIdleItem = level >= 3 ? 1 : 0;
            vip.isDoubleTask = level >= 5 ? 1 : 0;
        }
    }
    void TearDown() override {
        ResetTarvoSdk();
        BattleScreenshotFixture::TearDown();
    }
    // Both messages carry the same 250 paid, which keeps the rank and the offers in step. Six
    // owned heroes give the portrait popup a full row of four and a second one with two.
    void LogIn() {
        Receive("MSG_SC_ACTORINFO",
                {std::int64_t{52}, std::string("月光"), std::int64_t{11}, std::int64_t{66},
                 std::int64_t{1000}, std::int64_t{2000}, std::int64_t{0}, std::int64_t{10},
                 std::int64_t{0}, std::int64_t{0}, std::int64_t{250}});
        Receive("MSG_SC_PAYINFO", {std::int64_t{250}, std::int64_t{1}, std::string(),
                                   std::int64_t{0}, std::int64_t{1}, std::int64_t{0}});
        for (int id = 1; id <= 6; ++id)
            g_heroData[id].level = 10;
    }
    // Draws the scene before and after the popup is added and saves the second frame.
    void Shoot(const std::function<void()>& open, const char* file) {
        // The login comes before the first drawing, so that its changes to the main screen are in
        // both frames and do not count as a difference.
        LogIn();
        const Surface before = Draw();
        open();
        const Surface frame = Draw();
        // Both frames are needed from here on: they are dereferenced in the comparison below.
        ASSERT_TRUE(before && frame);
        Save(frame, file);
        EXPECT_GT(AreaDifference(*before, *frame, VisibleRect::center()), 10.0) << file;
    }
};

TEST_F(ProfileScreenshotTest, Profile) {
    Shoot([] { AddPopupAboveScreens(CreateActorInfoLayer()); }, "profile.png");
}

TEST_F(ProfileScreenshotTest, Rename) {
    Shoot(
        [] {
            // The profile is added first so that the rename popup is drawn on top of it.
            AddPopupAboveScreens(CreateActorInfoLayer());
            AddPopupAboveScreens(CreateActorRenameLayer());
        },
        "rename.png");
}

TEST_F(ProfileScreenshotTest, ChangeHead) {
    Shoot([] { AddPopupAboveScreens(CreateActorChangeHeadLayer()); }, "changehead.png");
}

TEST_F(ProfileScreenshotTest, GiftCode) {
    Shoot(
        [] {
            auto popup = CreateUseCdkeyLayer();
            AddPopupAboveScreens(popup);
            // The text goes in before the second drawing, so the picture shows a filled field.
            popup->getChildByName("panel")
                ->getChildByTag<engine::ui::TextField>(USECDKEY_TAG_FIELD)
                ->setString("WELCOME2026");
        },
        "cdkey.png");
}

TEST_F(ProfileScreenshotTest, VipOffers) {
    Shoot([] { AddPopupAboveScreens(CreateVIPDescLayer()); }, "vipoffers.png");
}

TEST_F(ProfileScreenshotTest, VipLevels) {
    Shoot(
        [this] {
            auto popup = CreateVIPDescLayer();
            AddPopupAboveScreens(popup);
            // Runs a frame with the new popup in the scene before tapping its controls.
            Frame();
            Tap(popup->getChildByName("panel")->getChildByName("toggle"));
            // The panel starts at the player's own level 1, so one step puts level 2 in the
            // picture.
            Tap(popup->getChildByName("panel")->getChildByName("levels")->getChildByName("next"));
        },
        "viplevels.png");
}

TEST_F(ProfileScreenshotTest, PaymentSheet) {
    Shoot(
        [this] {
            auto popup = CreateVIPDescLayer();
            AddPopupAboveScreens(popup);
            Frame();
            auto offers =
                popup->getChildByName("panel")->getChildByName<engine::ui::ScrollView>("offers");
            Tap(offers->innerContainer()->getChildByName("offer3"));
            // A failed assertion leaves just this function; Shoot still goes on to draw and save
            // the frame.
            ASSERT_TRUE(IsTarvoSheetShown());
        },
        "paysheet.png");
}

}  // namespace
