// Widget behaviour, driven through the director's touch dispatcher and manual clock.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Display.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextInput.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Runs the engine's widgets without a real screen: each test builds widgets on a fresh scene,
// sends touches straight to the director's dispatcher, moves the clock by hand and then compares
// state and recorded events. The director and the text input are process-wide singletons, so the
// fixture puts them back to a known state around each test. A touch is followed by its id, so the
// begin, moves and end of one gesture must share it. The two tests on SDL events go through a
// display instead, to cover the translation into touches, keys, text and background calls.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already chosen in the environment. The variable has
        // to be set before anything starts SDL video.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Director::instance().reset();
        scene = Scene::create();
        Director::instance().runWithScene(scene);
    }
    void TearDown() override {
        // The focus lives in a singleton, not in the scene, and some tests end with a field still
        // attached, so it is given up here rather than carried into the next test.
        TextInput::instance().closeKeyboard();
        Director::instance().reset();
    }

    TouchDispatcher& touches() { return Director::instance().touchDispatcher(); }
    // No frame runs between press and release, so a tap has no movement and takes no clock time.
    // It shares id 1 with drag, so a drag left unreleased must be ended before the next tap.
    void tap(Vec2 at) {
        touches().touchBegan(1, at);
        touches().touchEnded(1, at);
    }
    // A drag in `steps` moves, one frame apart, so that the release has a speed.
    void drag(Vec2 from, Vec2 to, int steps = 10, bool release = true) {
        // With the default ten steps, a drag from y 150 to y 250 moves 10 units per frame, which
        // is 600 units a second at the release. Fewer steps over the same distance make a faster
        // swipe. With release set to false the finger stays down, and the caller must end touch 1
        // itself.
        touches().touchBegan(1, from);
        for (int i = 1; i <= steps; ++i) {
            Director::instance().step(1.0 / 60);
            // The cast keeps the fraction from being an integer division, which would leave the
            // finger at the start until the last step. At i == steps the fraction is 1, so the
            // last move lands on the target.
            touches().touchMoved(1, from + (to - from) * (static_cast<float>(i) / steps));
        }
        if (release) touches().touchEnded(1, to);
    }
    // An OK button at (100, 100), 140 x 60.
    Button::Ptr addButton(int* clicks) {
        // The button covers x 100 to 240 and y 100 to 160, so (150, 130) is on it. The listener
        // keeps the raw counter pointer, so the counter must outlive every touch that can reach
        // the button.
        auto b = Button::create("okBtn1.png", "okBtn2.png");
        b->setPosition(100, 100);
        b->addClickEventListener([clicks](Widget&) { ++*clicks; });
        scene->addChild(b);
        return b;
    }

    std::shared_ptr<Scene> scene;
};

TEST_F(WidgetTest, ButtonClicksOnlyOnReleaseOverAPressThatNeverLeft) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, Vec2>> steps;  // b(egan), m(oved), e(nded), c(ancelled)
        int clicks;
    };
    const Vec2 in{150, 130}, in2{200, 140}, out{400, 400};
    const std::vector<Case> cases{
        {"tap", {{'b', in}, {'e', in}}, 1},
        {"slide within", {{'b', in}, {'m', in2}, {'e', in2}}, 1},
        {"release outside", {{'b', in}, {'e', out}}, 0},
        {"leave and come back", {{'b', in}, {'m', out}, {'m', in}, {'e', in}}, 0},
        {"began outside, released inside", {{'b', out}, {'m', in}, {'e', in}}, 0},
        {"cancelled", {{'b', in}, {'c', in}}, 0},
    };
    // Each case gets its own button and counter, so a state left by one sequence cannot affect the
    // next.
    for (const Case& c : cases) {
        int clicks = 0;
        auto button = addButton(&clicks);
        for (auto [kind, at] : c.steps) {
            if (kind == 'b') touches().touchBegan(7, at);
            if (kind == 'm') touches().touchMoved(7, at);
            if (kind == 'e') touches().touchEnded(7, at);
            if (kind == 'c') touches().touchCancelled(7, at);
        }
        EXPECT_EQ(clicks, c.clicks) << c.name;
        // Every way of ending the touch, including a cancel or a release elsewhere, has to leave
        // the button unpressed.
        EXPECT_FALSE(button->isHighlighted()) << c.name;
        // Without this the buttons would pile up at the same place and compete for the next case's
        // touch.
        button->removeFromParent();
    }
}

TEST_F(WidgetTest, UnavailableButtonsTakeNoTouches) {
    struct Case {
        const char* name;
        // The holder is passed as well because the last case changes the button's parent and
        // leaves the button itself untouched.
        std::function<void(Button&, Node& holder)> make;
    };
    const std::vector<Case> cases{
        {"disabled", [](Button& b, Node&) { b.setEnabled(false); }},
        {"untouchable", [](Button& b, Node&) { b.setTouchEnabled(false); }},
        {"hidden", [](Button& b, Node&) { b.setVisible(false); }},
        {"hidden ancestor", [](Button&, Node& holder) { holder.setVisible(false); }},
    };
    for (const Case& c : cases) {
        int clicks = 0;
        // An extra node between scene and button gives the test an ancestor it can hide without
        // hiding the whole scene.
        auto holder = Node::create();
        scene->addChild(holder);
        auto b = Button::create("okBtn1.png");
        b->setPosition(100, 100);
        b->addClickEventListener([&](Widget&) { ++clicks; });
        holder->addChild(b);
        c.make(*b, *holder);
        tap({150, 130});
        EXPECT_EQ(clicks, 0) << c.name;
        holder->removeFromParent();
    }
}

TEST_F(WidgetTest, DisabledButtonIsDimmedAndPressedButtonShowsItsLook) {
    int clicks = 0;
    auto b = addButton(&clicks);
    b->setPressedActionEnabled(true);
    touches().touchBegan(1, {150, 130});
    EXPECT_TRUE(b->isHighlighted());
    // The renderers are compared by identity: virtualRenderer() is the image in use now, and it
    // differs from the normal one only while the second image stands in for it.
    EXPECT_NE(b->virtualRenderer(), b->normalRenderer());  // the pressed image
    EXPECT_GT(b->virtualRenderer()->scaleX(), 1.0f);       // grows while pressed
    touches().touchEnded(1, {150, 130});
    EXPECT_EQ(b->virtualRenderer(), b->normalRenderer());
    EXPECT_FLOAT_EQ(b->virtualRenderer()->scaleX(), 1.0f);

    b->setEnabled(false);
    // Disabling is shown by tinting the image in use, so enabling has to put the colour back to
    // white.
    EXPECT_EQ(b->virtualRenderer()->color(), Color3B(80, 80, 80));
    b->setEnabled(true);
    EXPECT_EQ(b->virtualRenderer()->color(), Color3B::white());
}

// The screen is redrawn for a touch only when the touch changed how something looks.
TEST_F(WidgetTest, ATouchIsDrawnOnlyWhenItChangesALook) {
    int clicks = 0;
    addButton(&clicks);
    int draws = 0;
    Director::instance().setDrawHook([&](Scene&) { ++draws; });
    // Running that frame now keeps its draw out of the first case's count.
    Director::instance().step(1.0 / 60);  // the first frame of a new hook
    struct Case {
        const char* what;
        char phase;  // b(egan), e(nded)
        Vec2 at;
        int drawn;
    };
    const Case cases[] = {
        {"a touch on nothing", 'b', {500, 500}, 0},
        {"its release", 'e', {500, 500}, 0},
        {"a press on the button", 'b', {150, 130}, 1},
        {"its release", 'e', {150, 130}, 1},
    };
    for (const Case& c : cases) {
        // Two cases share the text "its release", so the order of the failures tells them apart.
        SCOPED_TRACE(c.what);
        const int before = draws;
        if (c.phase == 'b') {
            touches().touchBegan(1, c.at);
        } else {
            touches().touchEnded(1, c.at);
        }
        // Two frames run for one touch: a change must be drawn once, so the second frame has to
        // add nothing. A press therefore counts 1, not 2.
        Director::instance().step(1.0 / 60);
        Director::instance().step(1.0 / 60);
        EXPECT_EQ(draws, before + c.drawn);
    }
    // The cases run in order on one button: the press and release in the last two rows form a
    // single tap, hence one click.
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, ClickCallbackMayRemoveTheButton) {
    auto b = Button::create("okBtn1.png");
    b->setPosition(100, 100);
    b->addClickEventListener([](Widget& w) { w.removeFromParent(); });
    scene->addChild(b);
    Button* raw = b.get();
    // With the test's own pointer gone, the scene is the owner, so the callback's
    // removeFromParent() can drop the last lasting reference while the button's touch is still
    // being handled.
    b.reset();
    tap({150, 130});
    EXPECT_EQ(scene->childCount(), 0u);
    (void)raw;
}

TEST_F(WidgetTest, TouchPriorityAndFrontMostWidgetWin) {
    int back = 0, front = 0;
    auto lower = addButton(&back);
    auto upper = addButton(&front);  // added later: drawn in front
    tap({150, 130});
    EXPECT_EQ(front, 1);
    EXPECT_EQ(back, 0);
    lower->setTouchPriority(kMenuTouchPriority);  // a popup's priority goes first
    // The same tap now goes to the button behind, and the front count stays at 1: priority is
    // decided before drawing order, and the winner keeps the touch to itself.
    tap({150, 130});
    EXPECT_EQ(back, 1);
    EXPECT_EQ(front, 1);
}

TEST_F(WidgetTest, ClippingPanelHidesTouchesOutsideItsRectangle) {
    // The panel covers x 100 to 200, while the button inside it reaches x 240. The tap at x 220 is
    // on the button but beyond the panel, and the tap at x 150 is within both.
    auto panel = Panel::create({100, 100});
    panel->setPosition(100, 100);
    panel->setClippingEnabled(true);
    scene->addChild(panel);
    int clicks = 0;
    auto b = Button::create("okBtn1.png");  // 140 wide: sticks out on the right
    b->addClickEventListener([&](Widget&) { ++clicks; });
    panel->addChild(b);
    tap({220, 130});  // on the button, outside the panel
    EXPECT_EQ(clicks, 0);
    tap({150, 130});
    EXPECT_EQ(clicks, 1);
}

// A 200 x 300 vertical scroll view at (100, 100) with 1000 units of content.
class WidgetScrollTest : public WidgetTest {
protected:
    void SetUp() override {
        // The base set-up must run first, because it creates the scene that the view is added to.
        WidgetTest::SetUp();
        view = ScrollView::create({200, 300});
        view->setPosition(100, 100);
        // The inner offset runs from 300 - 1000 = -700, where the top shows, to 0, where the
        // bottom shows. The scroll tests below measure against these two ends.
        view->setInnerContainerSize({200, 1000});
        scene->addChild(view);
    }
    ScrollView::Ptr view;
};

TEST_F(WidgetScrollTest, StartsAtTheTopAndScrollsToPlaces) {
    EXPECT_FLOAT_EQ(view->innerPosition().y, -700);  // the top of the content shows
    EXPECT_FLOAT_EQ(view->percentVertical(), 0);
    std::vector<ScrollEventType> events;
    view->addEventListener([&](ScrollView&, ScrollEventType t) {
        // Scrolling events are left out because their number depends on how many frames the
        // animation takes; only arrivals at an edge are compared.
        if (t != ScrollEventType::Scrolling) events.push_back(t);
    });
    view->jumpToBottom();
    EXPECT_FLOAT_EQ(view->innerPosition().y, 0);
    // Half of the 700-unit range from the top: -700 + 350 = -350.
    view->jumpToPercentVertical(50);
    EXPECT_FLOAT_EQ(view->innerPosition().y, -350);
    view->jumpToPercentVertical(250);  // clamped
    EXPECT_FLOAT_EQ(view->innerPosition().y, 0);
    view->scrollToTop(0.5f);  // animated
    // Half of the animation time has passed. The checks only ask for a place strictly between the
    // ends, so they do not depend on the easing curve.
    Director::instance().advance(0.25);
    float midway = view->innerPosition().y;
    EXPECT_LT(midway, 0);
    EXPECT_GT(midway, -700);
    // This brings the total to 0.75 seconds, past the 0.5 the animation was given.
    Director::instance().advance(0.5);
    EXPECT_FLOAT_EQ(view->innerPosition().y, -700);
    EXPECT_FALSE(view->isScrolling());
    // The first bottom event comes from jumpToBottom(), the second from the clamped 250 percent,
    // and the top event from the animation. The jump to 50 percent reaches no edge and adds
    // nothing.
    EXPECT_EQ(events, (std::vector<ScrollEventType>{ScrollEventType::ScrolledToBottom,
                                                    ScrollEventType::ScrolledToBottom,
                                                    ScrollEventType::ScrolledToTop}));
}

TEST_F(WidgetScrollTest, DragMovesTheContentWithinItsEdgesAndCoasts) {
    drag({200, 150}, {200, 250}, 10, false);  // finger up 100: content follows
    // The whole 100 units count, -700 + 100 = -600, with nothing held back for the drag threshold.
    // The finger is still down, so no coasting is mixed in.
    EXPECT_NEAR(view->innerPosition().y, -600, 0.01);
    touches().touchEnded(1, {200, 250});
    Director::instance().advance(0.1);
    float coasting = view->innerPosition().y;
    EXPECT_GT(coasting, -600);  // still moving after the release
    Director::instance().advance(3);
    EXPECT_FALSE(view->isScrolling());
    EXPECT_LE(view->innerPosition().y, 0);
    // The drag covers 240 units, less than the 600 between the first drag's end and the edge; the
    // coasting after the two releases has to supply the rest.
    drag({200, 150}, {200, 390}, 10);  // far beyond the bottom edge: held at the edge
    Director::instance().advance(3);
    EXPECT_FLOAT_EQ(view->innerPosition().y, 0);
    drag({200, 390}, {200, 110}, 3);
    Director::instance().advance(5);
    // The swipe back is 280 units in three frames. It need not reach the top, so the check is only
    // that the content does not pass it.
    EXPECT_GE(view->innerPosition().y, -700);
}

TEST_F(WidgetScrollTest, DraggingFromAButtonScrollsAndCancelsItsClick) {
    int clicks = 0;
    auto b = Button::create("okBtn1.png");
    b->setPosition(20, 800);  // in view at the top: screen y 100 + (800 - 700) = 200
    b->addClickEventListener([&](Widget&) { ++clicks; });
    view->innerContainer()->addChild(b);
    // The content follows the finger, so the button moves up 40 units too and is still under the
    // finger at the release. The missing click is therefore due to the drag, not to a release
    // outside.
    drag({150, 220}, {150, 260}, 4);
    EXPECT_EQ(clicks, 0);
    // The expected place is -700 + 40 = -660; the tolerance is wide because the finger has already
    // been released.
    EXPECT_NEAR(view->innerPosition().y, -660, 5);
    // The coasting is run out before the jump, so the button is back at screen y 200 and at rest
    // for the tap.
    Director::instance().advance(3);
    view->jumpToTop();
    // A small jitter below the drag threshold is still a tap.
    float y = 100 + 800 - 700 + 20;
    // Here y is 220, and the 4-unit move stays on the button and short of a drag, so the click
    // must survive.
    touches().touchBegan(2, {150, y});
    touches().touchMoved(2, {150, y + 4});
    touches().touchEnded(2, {150, y + 4});
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, ListViewStacksItemsFromTheTopWithTheGap) {
    auto list = ListView::create({300, 400});
    list->setItemsMargin(20);
    scene->addChild(list);
    std::vector<Panel::Ptr> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(Panel::create({100, 100}));
        list->pushBackCustomItem(items.back());
    }
    // 5 x 100 + 4 x 20 = 580 units of content in a 400-unit view.
    EXPECT_FLOAT_EQ(list->innerContainerSize().height, 580);
    // Positions count up from the bottom of the content: the first item sits at 580 - 100 = 480,
    // the second at 480 - 20 - 100 = 360.
    EXPECT_FLOAT_EQ(items[0]->position().y, 480);
    EXPECT_FLOAT_EQ(items[1]->position().y, 360);
    // (300 - 100) / 2 = 100. Start and End give 0 and 300 - 100 = 200, and changing the gravity
    // moves the existing items at once.
    EXPECT_FLOAT_EQ(items[0]->position().x, 100);  // centred across
    list->setGravity(ListGravity::Start);
    EXPECT_FLOAT_EQ(items[0]->position().x, 0);
    list->setGravity(ListGravity::End);
    EXPECT_FLOAT_EQ(items[0]->position().x, 200);
    list->setGravity(ListGravity::Center);
    // 400 - 580 = -180, the offset at which the top of the content meets the top of the view.
    EXPECT_FLOAT_EQ(list->innerPosition().y, -180);  // first item visible at the top
    list->removeItem(0);
    EXPECT_EQ(list->items().size(), 4u);
    // The vector still owns the panel, so its cleared parent can be read after the removal.
    EXPECT_EQ(items[0]->parent(), nullptr);
    EXPECT_FLOAT_EQ(list->innerContainerSize().height, 460);
    // The content is now 4 x 100 + 3 x 20 = 460, and this item comes first at 460 - 100 = 360. It
    // keeps its old number because the content shrank by the same 120 units.
    EXPECT_FLOAT_EQ(items[1]->position().y, 360);
    auto anchored = Panel::create({50, 50});
    anchored->setAnchorPoint({0.5f, 0.5f});
    list->insertCustomItem(anchored, 0);
    EXPECT_EQ(list->indexOf(anchored.get()), 0u);
    // A centred anchor means the position is no longer the lower left corner, so the box is
    // checked instead. The layout has to allow for the anchor for the top edge to meet the top of
    // the content.
    EXPECT_FLOAT_EQ(anchored->boundingBox().maxY(), list->innerContainerSize().height);
    list->removeAllItems();
    EXPECT_FLOAT_EQ(list->innerContainerSize().height, 400);  // never smaller than the view

    auto row = ListView::create({300, 100}, ScrollDirection::Horizontal);
    row->setItemsMargin(10);
    auto a = Panel::create({50, 40}), b = Panel::create({50, 40});
    row->pushBackCustomItem(a);
    row->pushBackCustomItem(b);
    EXPECT_FLOAT_EQ(a->position().x, 0);
    // A row runs from the left: 50 wide plus the gap of 10 gives 60. Across, the items are centred
    // at (100 - 40) / 2 = 30.
    EXPECT_FLOAT_EQ(b->position().x, 60);
    EXPECT_FLOAT_EQ(a->position().y, 30);
}

TEST_F(WidgetTest, PageViewTurnsOnASwipeAndReportsThePage) {
    auto pages = PageView::create({400, 300});
    scene->addChild(pages);
    for (int i = 0; i < 3; ++i)
        pages->addPage(Panel::create());
    std::vector<std::size_t> reported;
    pages->addPageChangedListener([&](PageView&, std::size_t p) { reported.push_back(p); });
    // The 150 units are less than half of the 400-unit page, yet at 15 units a frame the swipe
    // still turns it.
    drag({300, 150}, {150, 150}, 10);  // a long swipe to the left
    Director::instance().advance(1);
    EXPECT_EQ(pages->currentPageIndex(), 1u);
    EXPECT_FLOAT_EQ(pages->innerPosition().x, -400);
    // Thirty units in thirty frames is 60 units a second, too little in both distance and speed to
    // turn the page.
    drag({200, 150}, {170, 150}, 30);  // short and slow: settles back
    Director::instance().advance(1);
    EXPECT_EQ(pages->currentPageIndex(), 1u);
    EXPECT_FLOAT_EQ(pages->innerPosition().x, -400);
    pages->scrollToPage(7);  // clamped to the last page
    Director::instance().advance(1);
    EXPECT_EQ(pages->currentPageIndex(), 2u);
    EXPECT_FLOAT_EQ(pages->innerPosition().x, -800);
    drag({100, 150}, {300, 150}, 5);  // swipe right: back one page
    Director::instance().advance(1);
    EXPECT_EQ(pages->currentPageIndex(), 1u);
    // One entry for each change of page: the swipe, the clamped scroll to page 2 and the swipe
    // back. The drag that settled back reports nothing.
    EXPECT_EQ(reported, (std::vector<std::size_t>{1, 2, 1}));
    // The pages were created without a size, so this one comes from the page view.
    EXPECT_EQ(pages->pages()[2]->contentSize(), Size(400, 300));
}

// A vertical list on a page of a page view: each takes the drags of its own direction.
TEST_F(WidgetTest, NestedScrollViewsShareATouchUntilOneDrags) {
    auto pages = PageView::create({400, 300});
    scene->addChild(pages);
    auto first = Panel::create();
    pages->addPage(first);
    pages->addPage(Panel::create());
    auto list = ListView::create({400, 300});
    first->addChild(list);
    int clicks = 0;
    std::vector<Button::Ptr> buttons;
    // Eight buttons of 60 units need at least 480, more than the 300-unit list shows, so the list
    // has room to scroll.
    for (int i = 0; i < 8; ++i) {
        auto b = Button::create("okBtn1.png");
        b->addClickEventListener([&](Widget&) { ++clicks; });
        list->pushBackCustomItem(b);
        buttons.push_back(b);
    }
    const float listTop = list->innerPosition().y;
    // The first button's centre on screen.
    Vec2 onButton = buttons[0]->convertToWorldSpace({70, 30});

    drag(onButton, onButton + Vec2{0, 80}, 8);  // vertical: the list scrolls, the page stays
    Director::instance().advance(2);
    EXPECT_GT(list->innerPosition().y, listTop);
    EXPECT_EQ(pages->currentPageIndex(), 0u);
    EXPECT_FLOAT_EQ(pages->innerPosition().x, 0);
    EXPECT_EQ(clicks, 0);

    // This brings the first button back under onButton, so the sideways drag starts on the same
    // button as the vertical one did.
    list->jumpToTop();
    drag(onButton, onButton - Vec2{200, 0}, 8);  // horizontal: the page turns, the list stays
    Director::instance().advance(1);
    EXPECT_EQ(pages->currentPageIndex(), 1u);
    EXPECT_FLOAT_EQ(list->innerPosition().y, listTop);
    EXPECT_EQ(clicks, 0);
    // When a scroll view takes the touch over, the button must lose its pressed look as well as
    // its click.
    EXPECT_FALSE(buttons[0]->isHighlighted());

    // The page changes without any frame being run, so the button is already on screen for the tap
    // that follows.
    pages->setCurrentPageIndex(0);
    tap(onButton);  // and a tap is still a tap
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, CheckBoxTogglesOnClickAndQuietlyOnSetSelected) {
    auto box = CheckBox::create("okBtn1.png", "rankStar.png");
    box->setPosition(100, 100);
    scene->addChild(box);
    std::vector<CheckBoxEventType> events;
    box->addEventListener([&](CheckBox&, CheckBoxEventType t) { events.push_back(t); });
    tap({150, 130});
    EXPECT_TRUE(box->isSelected());
    tap({150, 130});
    EXPECT_FALSE(box->isSelected());
    // The box starts selected here, so a wrong toggle on the outside release would show. Setting
    // it from code sends no event, which is why the list below holds only the two taps.
    box->setSelected(true);
    touches().touchBegan(1, {150, 130});
    touches().touchEnded(1, {500, 500});  // released elsewhere: no toggle
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(events, (std::vector<CheckBoxEventType>{CheckBoxEventType::Selected,
                                                      CheckBoxEventType::Unselected}));
}

TEST_F(WidgetTest, SliderFollowsTheDragAndReports) {
    auto slider = Slider::create("mainlayer/ExpBar.png", "mainlayer/ExpBar.png", "rankStar.png");
    slider->setPosition(100, 100);  // 240 wide
    scene->addChild(slider);
    std::vector<float> reported;
    slider->addEventListener([&](Slider&, float p) { reported.push_back(p); });
    touches().touchBegan(1, {160, 110});
    // The press alone sets the value, before any move: (160 - 100) / 240 = 25 percent.
    EXPECT_FLOAT_EQ(slider->percent(), 25);
    touches().touchMoved(1, {500, 110});  // beyond the end: clamped
    touches().touchEnded(1, {500, 110});
    EXPECT_FLOAT_EQ(slider->percent(), 100);
    // The release repeats the position of the last move, so it adds no third report.
    EXPECT_EQ(reported, (std::vector<float>{25, 100}));
    slider->setPercent(-5);
    EXPECT_FLOAT_EQ(slider->percent(), 0);
}

TEST_F(WidgetTest, ProgressBarClampsItsPercent) {
    auto bar = LoadingBar::create("mainlayer/ExpBar.png");
    EXPECT_FLOAT_EQ(bar->percent(), 0);
    bar->setPercent(140);
    EXPECT_FLOAT_EQ(bar->percent(), 100);
    bar->setPercent(-1);
    EXPECT_FLOAT_EQ(bar->percent(), 0);
    // The size is that of the image and does not shrink with the percentage, which is 0 at this
    // point.
    EXPECT_EQ(bar->contentSize(), Size(240, 20));
}

TEST_F(WidgetTest, TextFieldTakesTheKeyboardOnTapAndLimitsCharacters) {
    auto field = TextField::create("name here", 24, {300, 40});
    field->setPosition(100, 100);
    field->setMaxLength(4);
    scene->addChild(field);
    std::vector<TextFieldEventType> events;
    field->addEventListener([&](TextField&, TextFieldEventType t) { events.push_back(t); });
    auto& input = TextInput::instance();
    // The listener is already in place, so the event list below also shows that this text caused
    // no Insert.
    input.insertText("lost");  // nobody has the focus yet
    EXPECT_EQ(field->string(), "");
    tap({150, 120});
    EXPECT_TRUE(field->isAttached());
    EXPECT_TRUE(input.isKeyboardShown());
    // Four characters of Chinese are twelve bytes: the limit counts characters.
    input.insertText("\xE6\x9C\x88\xE6\x98\x9F");              // 月星
    // Two characters are already in and the limit is 4, so the text is cut to what fits instead of
    // being refused as a whole.
    input.insertText("\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89");  // 一二三: only 一二 fit
    EXPECT_EQ(field->string(), "\xE6\x9C\x88\xE6\x98\x9F\xE4\xB8\x80\xE4\xBA\x8C");
    input.deleteBackward();  // a whole character goes
    EXPECT_EQ(field->string(), "\xE6\x9C\x88\xE6\x98\x9F\xE4\xB8\x80");
    input.submit();
    EXPECT_FALSE(input.isKeyboardShown());
    // Insert is reported once for each insertText() call, not for each character, and submitting
    // the text ends with a Detach.
    EXPECT_EQ(events, (std::vector<TextFieldEventType>{
                          TextFieldEventType::Attach, TextFieldEventType::Insert,
                          TextFieldEventType::Insert, TextFieldEventType::Delete,
                          TextFieldEventType::Detach}));
    // The limit applies to text set from code as well as to typed text.
    field->setString("abcdefgh");
    EXPECT_EQ(field->string(), "abcd");
    // A field that leaves the stage gives the keyboard up.
    field->attachWithIME();
    // The test still holds the field, so it is leaving the stage, not being destroyed, that must
    // release the keyboard.
    field->removeFromParent();
    EXPECT_FALSE(input.isKeyboardShown());
}

TEST_F(WidgetTest, EditBoxIsOneLineAndItsPriorityBeatsAPopup) {
    // A popup backdrop that swallows every touch at the menu priority.
    auto box = EditBox::create({300, 50}, "login/serverBase.png");
    box->setPosition(100, 100);
    scene->addChild(box);
    struct Backdrop : Layer {
        bool onTouchBegan(const Touch&) override { return true; }
    };
    // The backdrop claims every touch and swallows it, so a widget with a later priority never
    // sees one.
    auto backdrop = Node::make<Backdrop>();
    backdrop->setTouchPriority(kMenuTouchPriority);
    backdrop->setSwallowsTouches(true);
    backdrop->setTouchEnabled(true);
    scene->addChild(backdrop, 10);
    tap({150, 120});
    EXPECT_FALSE(box->isAttached());
    // Lower numbers are asked first, so one less than the menu priority puts the box ahead of the
    // backdrop, although the backdrop is drawn in front.
    box->setTouchPriority(kMenuTouchPriority - 1);
    tap({150, 120});
    EXPECT_TRUE(box->isAttached());
    TextInput::instance().insertText("a\nb");
    // Only the line break is dropped; the text on both sides of it is kept.
    EXPECT_EQ(box->string(), "ab");
}

TEST_F(WidgetTest, PlaceholderShowsOnlyWhileEmpty) {
    auto field = TextField::create("type here", 20);
    // No fixed size is given, so the field is as large as the text it shows, and the width reveals
    // whether that is the placeholder.
    Size withPlaceholder = field->contentSize();
    EXPECT_GT(withPlaceholder.width, 0);
    field->setString("x");
    EXPECT_LT(field->contentSize().width, withPlaceholder.width);
    field->setString("");
    EXPECT_EQ(field->contentSize(), withPlaceholder);
}

TEST_F(WidgetTest, ImagesAndTextSizeThemselves) {
    auto image = ImageView::create("okBtn1.png");
    EXPECT_EQ(image->contentSize(), Size(140, 60));
    image->setContentSize({280, 30});  // stretched
    // The stretch is done by scaling the 140 x 60 image: 280 / 140 = 2 across and 30 / 60 = 0.5
    // up.
    EXPECT_FLOAT_EQ(image->virtualRenderer()->scaleX(), 2);
    EXPECT_FLOAT_EQ(image->virtualRenderer()->scaleY(), 0.5f);
    image->virtualRenderer()->setGray(true);
    EXPECT_TRUE(image->virtualRenderer()->isGray());
    auto text = Text::create("hello", 24);
    EXPECT_GT(text->contentSize().width, 0);
    text->setTextAreaSize({300, 100});
    // Once an area is set it replaces the measured size of the text.
    EXPECT_EQ(text->contentSize(), Size(300, 100));
    EXPECT_FALSE(text->isTouchEnabled());  // plain widgets let touches through
}

// The display turns SDL events into touches in design units, keys and keyboard text.
TEST_F(WidgetTest, DisplayFeedsTouchesKeysAndTextFromSdlEvents) {
    auto display = Display::create({BackendKind::Offscreen, 320, 568});  // half scale
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Director::instance().visibleSize(), Size(640, 1136));
    int clicks = 0;
    auto button = addButton(&clicks);
    auto field = TextField::create("", 20, {200, 40});
    field->setPosition(300, 300);
    scene->addChild(field);
    struct Keys : Layer {
        int back = 0, menu = 0;
        // The comma counts the key first and then returns true for handled.
        bool onKeyBack() override { return ++back, true; }
        bool onKeyMenu() override { return ++menu, true; }
    };
    auto keys = Node::make<Keys>();
    scene->addChild(keys);
    keys->setKeypadEnabled(true);

    auto mouse = [&](Uint32 type, Vec2 design, Uint32 which = 0) {
        // Design units become window pixels here, so the display has to convert them back; at half
        // scale, x 150 is sent as pixel 75.
        Vec2 px = display->renderer().designToWindow(design);
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        // SDL mouse positions are whole pixels. Dropping the fraction costs less than one pixel,
        // or two design units, so the points used lie well inside their widgets.
        e.button.x = static_cast<int>(px.x);
        e.button.y = static_cast<int>(px.y);
        display->handleEvent(e);
    };
    mouse(SDL_MOUSEBUTTONDOWN, {150, 130});
    mouse(SDL_MOUSEBUTTONUP, {150, 130});
    EXPECT_EQ(clicks, 1);
    // Mouse events that a touch screen makes up are ignored: the finger events count.
    mouse(SDL_MOUSEBUTTONDOWN, {150, 130}, SDL_TOUCH_MOUSEID);
    mouse(SDL_MOUSEBUTTONUP, {150, 130}, SDL_TOUCH_MOUSEID);
    EXPECT_EQ(clicks, 1);
    auto finger = [&](Uint32 type, Vec2 design) {
        Vec2 px = display->renderer().designToWindow(design);
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 3;
        // SDL gives finger positions as fractions of the window, unlike the mouse, so pixels are
        // divided by the window size: 75 / 320 is about 0.234.
        e.tfinger.x = px.x / 320.0f;
        e.tfinger.y = px.y / 568.0f;
        display->handleEvent(e);
    };
    finger(SDL_FINGERDOWN, {150, 130});
    finger(SDL_FINGERUP, {150, 130});
    EXPECT_EQ(clicks, 2);

    mouse(SDL_MOUSEBUTTONDOWN, {350, 320});
    mouse(SDL_MOUSEBUTTONUP, {350, 320});
    // The typing below makes sense only with the focus on the field, so the test stops here
    // without it.
    ASSERT_TRUE(field->isAttached());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "hi");
    display->handleEvent(text);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    display->handleEvent(key);
    EXPECT_EQ(field->string(), "h");
    // Only the key code changes; the rest of the event is reused. Return submits the text, which
    // detaches the field.
    key.key.keysym.sym = SDLK_RETURN;
    display->handleEvent(key);
    EXPECT_FALSE(field->isAttached());
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK, SDLK_MENU}) {
        key.key.keysym.sym = k;
        display->handleEvent(key);
    }
    // Escape and SDLK_AC_BACK both count as the back key, hence 2, while SDLK_MENU counts once.
    EXPECT_EQ(keys->back, 2);
    EXPECT_EQ(keys->menu, 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    display->handleEvent(quit);
    // The quit event was handed over directly, so the display has to remember it until the next
    // pumpEvents() reports the end.
    EXPECT_FALSE(display->pumpEvents());
    (void)button;
}

// A desktop reports no app events: minimising the window is the background and restoring it
// the return, each reported once even when a phone's app events announce the same change.
TEST_F(WidgetTest, MinimisingTheWindowIsTheBackgroundAndRestoringItTheReturn) {
    auto display = Display::create({BackendKind::Offscreen, 320, 568});
    ASSERT_NE(display, nullptr);
    std::vector<std::string> calls;
    display->onEnterBackground = [&] { calls.push_back("background"); };
    display->onEnterForeground = [&] { calls.push_back("foreground"); };
    // A window event carries its kind in a second field, while an app event is its own type, hence
    // the two helpers.
    auto window = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        display->handleEvent(e);
    };
    auto app = [&](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        display->handleEvent(e);
    };
    window(SDL_WINDOWEVENT_RESTORED);  // not in the background: nothing to return from
    // Minimising reports the background, so the app event after it is silent; restoring reports
    // the return, and the second app event is silent too. The app pair that follows then works
    // alone. Seven events give four calls.
    window(SDL_WINDOWEVENT_MINIMIZED);
    app(SDL_APP_WILLENTERBACKGROUND);
    window(SDL_WINDOWEVENT_RESTORED);
    app(SDL_APP_DIDENTERFOREGROUND);
    app(SDL_APP_WILLENTERBACKGROUND);
    app(SDL_APP_DIDENTERFOREGROUND);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"background", "foreground", "background", "foreground"}));
}

}  // namespace
