// Floating text on the manual clock: spacing of messages shown close together, their rise, fade
// and life span.

#include <gtest/gtest.h>

#include <memory>

#include "client/GameScene/FlowTextView.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/text/Label.h"

namespace {

// Shows messages through a FlowTextView on a node in a running scene, moves the Director's clock
// by hand and reads back the view's live items, which are indexed oldest first.
class FlowTextTest : public ::testing::Test {
protected:
    static constexpr engine::Vec2 kBase{320, 284};

    void SetUp() override {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        scene = engine::Scene::create();
        parent = engine::Node::create();
        scene->addChild(parent, 101);
        // The scene runs before any test advances time, because the messages move and expire on
        // the Director's clock.
        engine::Director::instance().runWithScene(scene);
        view = std::make_unique<FlowTextView>(parent, kBase);
    }
    void TearDown() override {
        // The view goes first, while the parent and scene it was built on still exist.
        view.reset();
        engine::Director::instance().reset();
        engine::SetLogToStderr(true);
    }
    static void Advance(double seconds) { engine::Director::instance().advance(seconds); }
    float HeightAboveBase(std::size_t i) const { return view->livePositions()[i].y - kBase.y; }
    // The label is the first child of a live item. The reference cast throws std::bad_cast for
    // another node type, and the result must not be used once the message has expired.
    engine::Label& LabelOf(std::size_t i) const {
        return dynamic_cast<engine::Label&>(*view->liveItems()[i]->children().front());
    }

    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<engine::Node> parent;
    std::unique_ptr<FlowTextView> view;
};

TEST_F(FlowTextTest, MessageIsAGreenLabelAtTheBaseThatRisesFadesAndGoesAfterThreeSeconds) {
    view->FlowText("gold +100");
    ASSERT_EQ(view->liveItems().size(), 1u);
    engine::Label& label = LabelOf(0);
    EXPECT_EQ(label.string(), "gold +100");
    EXPECT_EQ(label.fontSize(), 28);
    EXPECT_EQ(label.color(), (engine::Color3B{50, 255, 50}));
    EXPECT_EQ(label.anchorPoint(), (engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(view->livePositions()[0], kBase);

    Advance(1.5);
    // The rise is 100 units a second, so 1.5 s gives 150.
    EXPECT_NEAR(HeightAboveBase(0), 150, 1e-3);
    // Opacity falls from 255 to 50 over 3 s. Halfway, the integer division gives 255 - 102 = 153,
    // and the tolerance covers rounding.
    EXPECT_NEAR(label.opacity(), 255 - (255 - 50) / 2, 1);

    Advance(1.5 - 1e-6);
    ASSERT_EQ(view->liveItems().size(), 1u);  // still there just before 3 s
    // Crosses the 3 s mark, from one microsecond before it to one after.
    Advance(2e-6);
    EXPECT_TRUE(view->liveItems().empty());
    EXPECT_EQ(parent->childCount(), 0u);
}

TEST_F(FlowTextTest, EachMessageStandsOnAPlateThatCoversItsTextAndFadesWithIt) {
    view->FlowText("battle won", {240, 240, 0});
    view->FlowText("battle lost", {50, 50, 240});
    for (std::size_t i = 0; i < 2; ++i) {
        engine::Label& label = LabelOf(i);
        const auto plate = label.getChildByName("FlowTextPlate");
        ASSERT_TRUE(plate) << i;
        EXPECT_LT(plate->localZOrder(), 0) << "drawn behind the text";
        EXPECT_EQ(plate->color(), FlowTextPlateColor(label.color()));
        const engine::Size text = label.textSize();
        // The drawn size is the content size times the scale, so both factors count in covering
        // the text.
        EXPECT_GE(plate->contentSize().width * plate->scaleX(), text.width) << i;
        EXPECT_GE(plate->contentSize().height * plate->scaleY(), text.height) << i;
        // The plate is the label's child, so its position is in the label's own space, where half
        // the content size is the centre.
        EXPECT_EQ(plate->position(),
                  (engine::Vec2{label.contentSize().width / 2, label.contentSize().height / 2}));
    }
    EXPECT_NE(LabelOf(0).getChildByName("FlowTextPlate")->color(),
              LabelOf(1).getChildByName("FlowTextPlate")->color())
        << "a light and a dark text colour stand on different plates";

    Advance(1.5);
    const auto plate = LabelOf(0).getChildByName("FlowTextPlate");
    // The displayed opacity includes what the plate takes over from its parents, so it can follow
    // the label's fade.
    EXPECT_NEAR(plate->displayedOpacity(), LabelOf(0).opacity(), 1);
}

TEST_F(FlowTextTest, ThreeMessagesWithinATenthOfASecondStandThirtyUnitsApart) {
    view->FlowText("one");
    Advance(0.05);
    view->FlowText("two", {255, 0, 0});
    Advance(0.05);
    view->FlowText("three");
    ASSERT_EQ(view->liveItems().size(), 3u);
    EXPECT_EQ(LabelOf(1).color(), (engine::Color3B{255, 0, 0}));
    EXPECT_FLOAT_EQ(HeightAboveBase(2), 0);
    // "two" had risen 5 units when "three" came and was pushed the other 25. "one" went from 5 to
    // 30, rose to 35 and was pushed to 60.
    EXPECT_NEAR(HeightAboveBase(1), 30, 1e-3);
    EXPECT_NEAR(HeightAboveBase(0) - HeightAboveBase(1), 30, 1e-3);

    // The pushes add to the rise: all keep their spacing as they rise together.
    Advance(1.0);
    EXPECT_NEAR(HeightAboveBase(1) - HeightAboveBase(2), 30, 1e-3);
    EXPECT_NEAR(HeightAboveBase(2), 100, 1e-3);

    // Each lives exactly 3 s from its own start.
    Advance(1.9);  // t = 3.0: the first is gone
    EXPECT_EQ(view->liveItems().size(), 2u);
    // Now t = 3.1. "two" started at 0.05 and "three" at 0.1, so both have ended.
    Advance(0.1);
    EXPECT_TRUE(view->liveItems().empty());
}

TEST_F(FlowTextTest, MessageHalfASecondLaterIsShownAtTheBaseWithoutPushing) {
    view->FlowText("one");
    Advance(0.5);
    view->FlowText("two");
    // After 0.5 s the first message is 50 units up, already beyond the 30 unit spacing, so no push
    // is needed.
    EXPECT_NEAR(HeightAboveBase(0), 50, 1e-3);
    EXPECT_FLOAT_EQ(HeightAboveBase(1), 0);
}

TEST_F(FlowTextTest, NewBasePointAndGoneParent) {
    view->SetBasePos({100, 100});
    view->FlowText("here");
    EXPECT_EQ(view->livePositions()[0], (engine::Vec2{100, 100}));

    // Messages taken away with the parent's children no longer push new ones.
    parent->removeAllChildren();
    view->SetBasePos(kBase);
    view->FlowText("alone");
    // A count of one shows that "here" left the live list along with its node.
    ASSERT_EQ(view->liveItems().size(), 1u);
    EXPECT_EQ(view->livePositions()[0], kBase);

    // Once the parent is gone the view shows nothing.
    scene->removeAllChildren();
    // The scene's child list and this pointer both have to let go before the parent can be
    // destroyed.
    parent.reset();
    view->FlowText("nowhere");
    // The count was one before the call, so "nowhere" added no entry.
    EXPECT_EQ(view->liveItems().size(), 1u);
}

}  // namespace
