// Dialog boxes driven through the touch dispatcher: what each button and the dark background do,
// that a box takes every touch beneath it, and the single confirmation / small box rules.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge/RichText.h"
#include "client/VisibleRect.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/InfoBoxSmall.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ScrollView.h"
#include "tests/client/TouchSupport.h"

namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        InitVisibleRectUnit();
        InitConfirmBoxUnit();
        InitInfoBoxSmallUnit();
        InitInfoBoxBigUnit();
        scene = engine::Scene::create();
        // A screen control under the boxes, covering the whole visible area.
        screenButton = engine::ui::Button::create("okBtn1.png");
        screenButton->setAnchorPoint({0, 0});
        screenButton->setContentSize(VisibleRect::getSize());
        screenButton->addClickEventListener([this](engine::ui::Widget&) { ++screenTaps; });
        scene->addChild(screenButton, 0);
        engine::Director::instance().runWithScene(scene);
    }
    void TearDown() override {
        engine::Director::instance().reset();
        InitConfirmBoxUnit();
        InitInfoBoxSmallUnit();
        InitInfoBoxBigUnit();
        engine::SetLogToStderr(true);
    }

    void Show(const std::shared_ptr<engine::Layer>& box) {
        ASSERT_TRUE(box);
        if (box->parent() == nullptr) scene->addChild(box, 100);
    }
    static void TapChild(const std::shared_ptr<engine::Layer>& box, const char* name) {
        const auto node = box->getChildByName(name);
        ASSERT_TRUE(node) << name;
        TapCentre(*node);
    }
    // A point of the dark background outside the box's panel.
    static void TapBackground() { TapAt(VisibleRect::leftBottom() + engine::Vec2{10, 10}); }
    bool Shown(const std::shared_ptr<engine::Layer>& box) const {
        return box && box->parent() == scene.get();
    }

    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<engine::ui::Button> screenButton;
    int screenTaps = 0;
};

TEST_F(DialogTest, BackdropCoversTheVisibleAreaInHalfTransparentBlack) {
    const auto box = CreateInfoBoxSmallLayer("hello");
    Show(box);
    const auto backdrop = box->getChildByName<engine::ui::ImageView>("backdrop");
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->worldBoundingBox(), VisibleRect::getVisibleRect());
    EXPECT_EQ(backdrop->color(), engine::Color3B::black());
    EXPECT_EQ(backdrop->opacity(), 128);
    EXPECT_EQ(backdrop->touchPriority(), engine::kMenuTouchPriority);
}

TEST_F(DialogTest, ConfirmationBoxIsSingleAndOkRunsTheFirstActionOnly) {
    int first = 0, second = 0;
    const auto box = CreateConfirmBoxLayer([&] { ++first; }, "first?");
    Show(box);
    EXPECT_EQ(box->name(), "ConfirmBox");
    EXPECT_EQ(CreateConfirmBoxLayer([&] { ++second; }, "second?"), box);

    // The dark background does nothing, and nothing beneath gets the touch.
    TapBackground();
    EXPECT_TRUE(Shown(box));
    EXPECT_EQ(screenTaps, 0);

    TapChild(box, "ok");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(Shown(box));
    EXPECT_EQ(screenTaps, 0);

    // Closed: the next request builds a new box with its own action; Cancel runs nothing.
    const auto next = CreateConfirmBoxLayer([&] { ++second; }, "again?");
    EXPECT_NE(next, box);
    Show(next);
    TapChild(next, "cancel");
    EXPECT_FALSE(Shown(next));
    EXPECT_EQ(second, 0);
    EXPECT_EQ(first, 1);
}

TEST_F(DialogTest, ConfirmationBoxTakenAwayWithItsSceneIsNotShownAnyMore) {
    const auto box = CreateConfirmBoxLayer([] {}, "question");
    Show(box);
    scene->removeChild(box.get());
    EXPECT_NE(CreateConfirmBoxLayer([] {}, "question"), box);
}

TEST_F(DialogTest, SmallBoxIsSingleAndClosesOnItsButtonOrTheBackground) {
    const auto box = CreateInfoBoxSmallLayer("one");
    Show(box);
    EXPECT_EQ(CreateInfoBoxSmallLayer("two"), box);

    // A touch on the box's panel keeps it open.
    TapChild(box, "panel");
    EXPECT_TRUE(Shown(box));
    TapBackground();
    EXPECT_FALSE(Shown(box));
    EXPECT_EQ(screenTaps, 0);

    const auto again = CreateInfoBoxSmallLayer("three");
    EXPECT_NE(again, box);
    Show(again);
    TapChild(again, "ok");
    EXPECT_FALSE(Shown(again));
    EXPECT_EQ(screenTaps, 0);
}

int g_bossCloses = 0;
void BossPrizeClosed() {
    ++g_bossCloses;
}
void OtherClose() {}

TEST_F(DialogTest, BigBoxesShareOneCloseAction) {
    g_bossCloses = 0;
    engine::LogCapture log;
    const auto boss = CreateInfoBoxBigLayer("prize", BossPrizeClosed);
    Show(boss);
    EXPECT_EQ(CreateInfoBoxBigLayer("other", OtherClose), nullptr);
    EXPECT_TRUE(log.contains("CreateInfoBoxBigLayer, callback unfit"));
    // The same action again is fine, and any number of boxes may be open.
    const auto same = CreateInfoBoxBigLayer("prize 2", BossPrizeClosed);
    ASSERT_TRUE(same);
    EXPECT_NE(same, boss);

    TapBackground();  // only OK closes a big box
    EXPECT_TRUE(Shown(boss));

    TapChild(boss, "ok");
    EXPECT_EQ(g_bossCloses, 1);
    EXPECT_FALSE(Shown(boss));
    EXPECT_EQ(screenTaps, 0);
}

TEST_F(DialogTest, BigBoxWithoutActionMakesTheBossBoxCloseWithoutIts) {
    g_bossCloses = 0;
    const auto boss = CreateInfoBoxBigLayer("prize", BossPrizeClosed);
    Show(boss);
    const auto notice = CreateInfoBoxBigLayer("notice");
    Show(notice);
    TapChild(notice, "ok");
    EXPECT_FALSE(Shown(notice));
    TapChild(boss, "ok");
    EXPECT_FALSE(Shown(boss));
    EXPECT_EQ(g_bossCloses, 0);
}

TEST_F(DialogTest, BigBoxFitsItsScrollContentToTheRichText) {
    const auto box = CreateInfoBoxBigLayer("notice");
    auto* scroll = dynamic_cast<engine::ui::ScrollView*>(box->getChildByTag(1).get());
    ASSERT_NE(scroll, nullptr);
    const auto richText = GetInfoBoxBigRichText(box);
    ASSERT_TRUE(richText);
    EXPECT_EQ(richText->tag(), 1);
    EXPECT_EQ(richText->contentSize(), (engine::Size{464, 653}));
    EXPECT_EQ(scroll->contentSize(), (engine::Size{500, 665}));

    // Empty: still a 653-high text area in content 665 high.
    ReflushInfoBoxLayer(box);
    EXPECT_EQ(scroll->innerContainerSize(), (engine::Size{500, 665}));
    EXPECT_FLOAT_EQ(richText->position().y, 653);

    // Long: the content grows to the text's height plus 12, the text's top at that height.
    richText->setMetrics(
        RichTextMetrics{[](std::string_view, int) { return 10.0f; }, [](int) { return 100.0f; }});
    for (int i = 0; i < 10; ++i) {
        RichTextAddText(richText, 0, {255, 255, 255}, 255, "line", 24);
        RichTextAddText(richText);
    }
    ReflushInfoBoxLayer(box);
    EXPECT_EQ(scroll->innerContainerSize(), (engine::Size{500, 1012}));
    EXPECT_FLOAT_EQ(richText->position().y, 1000);
    EXPECT_FLOAT_EQ(scroll->percentVertical(), 0);  // shown from the top
}

}  // namespace
