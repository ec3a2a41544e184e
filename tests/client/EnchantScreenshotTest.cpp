// The enchant screen and the experience goods popup drawn headless by the software renderer; the
// frames are saved as enchant.png and useexpgoods.png in the build directory, to be looked at.
// Each test checks that what it shows is drawn where it is placed.

#include "client/GameScene/EnchantLayer.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/popup/UseExpGoods.h"
#include "engine/Layer.h"
#include "tests/client/EnchantFixture.h"
#include "tests/client/OffscreenFrame.h"

namespace {

// Frames are compared before and after an action, around the centre of the node that should have
// appeared, so no reference picture is needed.
class EnchantScreenshotTest : public EnchantFixture {
protected:
    // The display is created before the game scene, so that the scene is built and drawn with it.
    void BeforeGameScene() override {
        display = CreateOffscreenDisplay();
        ASSERT_NE(display, nullptr);
    }
    // The scene goes first, while the display it was drawn on still exists.
    void TearDown() override {
        EnchantFixture::TearDown();
        display.reset();
    }
    // Runs a frame before reading, so the pixels show the changes made just before the call.
    Surface Draw() {
        Frame();
        return ReadRgbaFrame(*display);
    }
    // The anchor terms cancel out, leaving half the size: width 100 with anchor 0.25 gives 25 + 25
    // = 50.
    static engine::Vec2 WorldCentre(const engine::Node& node) {
        const engine::Size size = node.contentSize();
        const engine::Vec2 anchor = node.anchorPoint();
        return node.convertToWorldSpace({size.width * anchor.x + size.width * (0.5f - anchor.x),
                                         size.height * anchor.y + size.height * (0.5f - anchor.y)});
    }
    double Changed(const Surface& before, const Surface& after, const engine::Node& node) {
        return FrameAreaDifference(*display, *before, *after, WorldCentre(node));
    }

    std::unique_ptr<engine::Display> display;
};

TEST_F(EnchantScreenshotTest, EnchantScreenWithChosenMaterials) {
    ReceiveHeroes(140);
    ReceiveBag({{908, 12}, {909, 3}, {920, 1}, {921, 40}});
    ChangeMainMutexLayer(GAMELAYER_ENCHANTSHOP);
    // Taken with the screen open but no hero chosen, so the portrait, slot and property text
    // appear only in the second frame.
    const Surface empty = Draw();
    ASSERT_TRUE(empty);
    OnEnchantHeroChosen(1);
    const auto screen = gameScene->getChildByTag(GAMELAYER_ENCHANTSHOP);
    const auto hero = screen->getChildByName("hero");
    Tap(hero->getChildByTag(ENCHANT_TAG_SLOT + 1));
    const auto materials = screen->getChildByTag(ENCHANT_TAG_MATERIALS);
    // The cells sit in the scroll view's first child. Three of 908 and one of 909 add 50 to the
    // 140 experience: 190, so level 1 with 90 of 200.
    for (int i = 0; i < 3; ++i)
        Tap(materials->children().front()->getChildByTag(908));
    Tap(materials->children().front()->getChildByTag(909));
    const Surface frame = Draw();
    ASSERT_TRUE(frame);
    SaveFrame(frame, "enchant.png");

    EXPECT_GT(Changed(empty, frame, *hero->getChildByName("portrait")), 10.0);
    EXPECT_GT(Changed(empty, frame, *hero->getChildByTag(ENCHANT_TAG_SLOT + 1)), 10.0);
    EXPECT_GT(Changed(empty, frame, *screen->getChildByName("prop1")), 5.0);
}

TEST_F(EnchantScreenshotTest, ExperienceGoodsPopup) {
    ReceiveHeroes();
    ReceiveBag({{898, 200}, {899, 1}, {901, 12}, {907, 3}});
    // The baseline has to be drawn before the popup is added, as the checks measure what the popup
    // changes.
    const Surface before = Draw();
    ASSERT_TRUE(before);
    const auto popup = CreateUseExpGoodsLayer(1);
    AddPopupAboveScreens(popup);
    const Surface frame = Draw();
    ASSERT_TRUE(frame);
    SaveFrame(frame, "useexpgoods.png");

    const auto panel = popup->getChildByName("panel");
    EXPECT_GT(Changed(before, frame, *panel->getChildByName("portrait")), 10.0);
    EXPECT_GT(Changed(before, frame, *panel->getChildByName("expBar")), 10.0);
}

}  // namespace
