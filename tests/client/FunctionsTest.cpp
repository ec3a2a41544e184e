// The shared cells, star rows, attention badges and the visible-area helper.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/scripts.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

// Sets up the global tables with two goods and starts each test from freshly initialized units.
// The tests build cells or badges through the shared helpers, then find the parts by tag and check
// image names, sizes and visibility.
class FunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        InitMaindefUnit();
        InitScriptsUnit();
        // VisibleRect keeps the area it first read, so without this a test could get the one
        // cached by an earlier test.
        InitVisibleRectUnit();
        // Goods 5: frame 1, icon 5 drawn 60 units wide; goods 6: icon at the cell's own 80.
        g_goodsInfo[5].resID1 = 1;
        // resID1 names the frame image and resID2 the icon, both as goods/<id>.png.
        g_goodsInfo[5].resID2 = 5;
        g_goodsInfo[5].resScale = 60.0;
        g_goodsInfo[6].resID1 = 2;
        g_goodsInfo[6].resID2 = 6;
        g_goodsInfo[6].resScale = 80.0;
        g_goodsInfo[6].rank = 1;
    }
    void TearDown() override {
        engine::Director::instance().reset();
        // The tables are globals that outlive the fixture, so the units are initialized again to
        // keep this test's rows from the next one.
        InitScriptsUnit();
        InitMaindefUnit();
        engine::SetLogToStderr(true);
    }

    // The image names of a star row, bottom to top.
    static std::vector<std::string> Symbols(const engine::Node& container) {
        // Pairs order by height first, so sorting gives the row from bottom to top whatever order
        // the children were added in.
        std::vector<std::pair<float, std::string>> placed;
        for (const auto& child : container.children()) {
            const auto* image = dynamic_cast<const engine::ui::ImageView*>(child.get());
            if (image) placed.emplace_back(image->position().y, image->imageName());
        }
        std::sort(placed.begin(), placed.end());
        std::vector<std::string> names;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            // Symbols stand 20 units apart from 0, so the third must be at 40. This is EXPECT
            // because ASSERT can only be used in functions returning void.
            EXPECT_FLOAT_EQ(placed[i].first, 20.0f * static_cast<float>(i));
            // Any image other than the moon's counts as a star here.
            names.push_back(placed[i].second == "rankMoon.png" ? "moon" : "star");
        }
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(FunctionsTest, GoodsCellShowsFrameIconAndCountAboveOne) {
    struct Case {
        int goodsID;
        int count;
        std::string background;
        std::string icon;
        std::string countText;
        engine::Size iconSize;
    };
    // Goods 0 and IDs without a table row leave frame and icon empty, but the count is still
    // shown. A count of 1 gives no text.
    const Case cases[] = {
        {5, 1, "goods/1.png", "goods/5.png", "", {60, 60}},
        {5, 3, "goods/1.png", "goods/5.png", "3", {60, 60}},
        {0, 4, "", "", "4", {}},
        {2000, 2, "", "", "2", {}},
        {1999, 2, "", "", "2", {}},  // below 2000 but not in the table
    };
    // A cell bound again to each case in turn (as a list's cells are) shows what a new one
    // shows: nothing of the goods before stays.
    const auto reused = CreateSingleGoodsLayout(5, 3);
    for (const Case& c : cases) {
        // Labels a failure with the case: goods 5 with count 3 shows as 503.
        SCOPED_TRACE(c.goodsID * 100 + c.count);
        SetSingleGoodsLayout(*reused, c.goodsID, c.count);
        for (const auto& cell : {CreateSingleGoodsLayout(c.goodsID, c.count), reused}) {
            // The tag holds the goods ID as given, even for an ID that has no row.
            EXPECT_EQ(cell->tag(), c.goodsID);
            EXPECT_EQ(cell->contentSize(), (engine::Size{80, 80}));
            EXPECT_TRUE(cell->isTouchEnabled());
            EXPECT_EQ(cell->backGroundImage(), c.background);
            const auto image = cell->getChildByTag<engine::ui::ImageView>(GOODSCELL_TAG_IMAGE);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->imageName(), c.icon);
            // Cases without an icon leave iconSize at {}, so there is no size to compare.
            if (!c.icon.empty()) {
                EXPECT_EQ(image->contentSize(), c.iconSize);
            }
            const auto count = cell->getChildByTag<engine::ui::Text>(GOODSCELL_TAG_COUNT);
            ASSERT_TRUE(count);
            EXPECT_EQ(count->string(), c.countText);
            EXPECT_EQ(count->fontSize(), 20);
        }
    }
    // An icon at the cell's own size keeps the image's size.
    const auto own = CreateSingleGoodsLayout(6, 1)->getChildByTag<engine::ui::ImageView>(2);
    // With resScale 80 the view takes its renderer's size instead of being set to 80 by 80.
    EXPECT_EQ(own->contentSize(), own->virtualRenderer()->contentSize());
    // Goods 5 first gives the icon a fixed size of 60, which binding goods 6 must undo.
    SetSingleGoodsLayout(*reused, 5, 1);
    SetSingleGoodsLayout(*reused, 6, 1);  // from a drawn size back to the image's own
    const auto again = reused->getChildByTag<engine::ui::ImageView>(2);
    EXPECT_EQ(again->contentSize(), own->contentSize());
}

TEST_F(FunctionsTest, StarRowsTurnThreeStarsIntoAMoon) {
    auto container = engine::ui::Panel::create({25, 80});
    // 7 stars are two moons (6) and one star; 11 are three moons (9) and two stars. The same
    // container is filled again each time, so old symbols must go first.
    SetStarItem(container.get(), 7);
    EXPECT_EQ(Symbols(*container), (Names{"moon", "moon", "star"}));
    SetStarItem(container.get(), 11);
    EXPECT_EQ(Symbols(*container), (Names{"moon", "moon", "moon", "star", "star"}));
    SetStarItem(container.get(), 0);
    EXPECT_EQ(container->childCount(), 0u);

    // The hero cell's row shows at most four symbols and is updated in place.
    auto row = engine::ui::Panel::create({25, 80});
    // 11 would need five symbols, so the cap of four drops the last star. At 20 units each, four
    // symbols fill the panel's height of 80.
    SetHeroItemStar(row.get(), 11);
    EXPECT_EQ(Symbols(*row), (Names{"moon", "moon", "moon", "star"}));
    const auto firstPlace = row->getChildByTag(1);
    SetHeroItemStar(row.get(), 9);
    EXPECT_EQ(Symbols(*row), (Names{"moon", "moon", "moon"}));
    SetHeroItemStar(row.get(), 2);
    EXPECT_EQ(Symbols(*row), (Names{"star", "star"}));
    // Comparing the pointers shows that the node at place 1 was kept while its image changed from
    // moon to star. Places no longer needed, such as 3, are removed.
    EXPECT_EQ(row->getChildByTag(1), firstPlace);
    EXPECT_FALSE(row->getChildByTag(3));
    SetHeroItemStar(row.get(), 0);
    EXPECT_EQ(row->childCount(), 0u);
}

TEST_F(FunctionsTest, HeroCellPortraitAndGrey) {
    const auto cell = CreateSingleHeroItem();
    EXPECT_EQ(cell->contentSize(), (engine::Size{100, 100}));
    // The head is looked up once and checked after each call below, so the setters must change
    // this node and not replace it.
    const auto head = cell->getChildByTag<engine::ui::ImageView>(HEROCELL_TAG_HEAD);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->imageName(), "");
    SetHeroItemHead(cell.get(), 7);
    EXPECT_EQ(head->imageName(), "head/7.png");
    SetHeroItemHeadGray(cell.get(), 1);
    // The grey state is kept by the renderer inside the image view, so it is read there.
    EXPECT_TRUE(head->virtualRenderer()->isGray());
    SetHeroItemHeadGray(cell.get(), 0);
    EXPECT_FALSE(head->virtualRenderer()->isGray());
}

TEST_F(FunctionsTest, EquipmentCellShowsWornSlotsWithStarsAndCoversEmptyOnes) {
    // Hero 3 at rank 2 goes with key 3002 (3 * 1000 + 2) in the table below, which lists the goods
    // of the six slots. Slots are numbered from 1 in calls and from 0 in these arrays, so slot 1
    // holds goods 6 and slot 2 lacks goods 5.
    g_heroData[3].level = 20;
    g_heroData[3].rank = 2;
    g_heroData[3].hasEquip = {1, 0, 0, 0, 0, 0};
    g_heroData[3].equipExp = {35, 0, 0, 0, 0, 0};
    g_jinjieInfo[3002] = {6, 5, 0, 0, 0, 0};
    g_enchantExpInfo[1] = {10, 20, 40};  // 35 experience: levels 1 and 2 reached

    const auto worn = CreateSingleHeroEquipLayout(3, 1);
    // Anchor (0, 1) is the top left corner, so a caller places the cell by that corner.
    EXPECT_EQ(worn->anchorPoint(), (engine::Vec2{0, 1}));
    // Slot 1 holds goods 6, whose frame is 2 and icon 6.
    EXPECT_EQ(worn->getChildByTag<engine::ui::ImageView>(EQUIPCELL_TAG_FRAME)->imageName(),
              "goods/2.png");
    EXPECT_EQ(worn->getChildByTag<engine::ui::ImageView>(EQUIPCELL_TAG_ICON)->imageName(),
              "goods/6.png");
    EXPECT_FALSE(worn->getChildByTag(EQUIPCELL_TAG_COVER)->isVisible());
    // 35 experience has passed 10 and 20 but not 40, which gives two stars.
    EXPECT_EQ(Symbols(*worn->getChildByTag(EQUIPCELL_TAG_STARS)), (Names{"star", "star"}));

    const auto empty = CreateSingleHeroEquipLayout(3, 2);
    const auto cover = empty->getChildByTag(EQUIPCELL_TAG_COVER);
    // The slot still shows the goods it calls for, greyed and under a cover at opacity 170 of 255.
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->opacity(), 170);
    for (int tag : {EQUIPCELL_TAG_FRAME, EQUIPCELL_TAG_ICON}) {
        EXPECT_TRUE(empty->getChildByTag<engine::ui::ImageView>(tag)->virtualRenderer()->isGray());
    }
    EXPECT_EQ(empty->getChildByTag<engine::ui::ImageView>(EQUIPCELL_TAG_ICON)->imageName(),
              "goods/5.png");

    // A hero without data, or a slot outside 1 to 6, gives the bare cell.
    for (const auto& cell :
         {CreateSingleHeroEquipLayout(99, 1), CreateSingleHeroEquipLayout(3, 7)}) {
        EXPECT_EQ(cell->getChildByTag<engine::ui::ImageView>(EQUIPCELL_TAG_FRAME)->imageName(), "");
        EXPECT_EQ(cell->getChildByTag(EQUIPCELL_TAG_STARS)->childCount(), 0u);
    }
}

TEST_F(FunctionsTest, AttentionBadgeIsAddedOnceRemovedAndAnimated) {
    auto scene = engine::Scene::create();
    auto parent = engine::Node::create();
    scene->addChild(parent);
    // The badge's animation needs a running scene to be moved by the clock.
    engine::Director::instance().runWithScene(scene);

    UpdateRedSign(140, false, parent.get(), {10, 10});  // none to remove
    EXPECT_EQ(parent->childCount(), 0u);
    UpdateRedSign(140, true, parent.get(), {50, 60});
    UpdateRedSign(140, true, parent.get(), {70, 80});  // neither doubled nor moved
    ASSERT_EQ(parent->childCount(), 1u);
    // The badge's tag is 3000 plus the sign's ID, so several signs can share one parent.
    const auto badge = parent->getChildByTag(3140);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->position(), (engine::Vec2{50, 60}));
    // With anchor (1, 1) the given point is the badge's top right corner.
    EXPECT_EQ(badge->anchorPoint(), (engine::Vec2{1, 1}));
    EXPECT_EQ(badge->localZOrder(), REDSIGN_DEPTH);

    // Nine frames of 0.3 s: 1 to 6, then 6 held for 1.2 s; the cycle lasts 2.7 s.
    auto& director = engine::Director::instance();
    // Frame 6 starts after five frames, at 1.5 s. The times checked stay 0.05 s or more from a
    // frame change, so rounding cannot turn the result.
    director.advance(1.55);
    EXPECT_EQ(badge->displayFrameName(), "redSign/6.png");
    director.advance(1.0);  // 2.55 s
    EXPECT_EQ(badge->displayFrameName(), "redSign/6.png");
    director.advance(0.2);  // 2.75 s
    // The cycle ended at 2.7 s, so 2.75 s is 0.05 s into frame 1 again.
    EXPECT_EQ(badge->displayFrameName(), "redSign/1.png");

    UpdateRedSign(141, true, parent.get(), {0, 0});
    // Removing sign 140 must leave sign 141 on the same parent.
    UpdateRedSign(140, false, parent.get(), {0, 0});
    EXPECT_FALSE(parent->getChildByTag(3140));
    EXPECT_TRUE(parent->getChildByTag(3141));
}

TEST_F(FunctionsTest, VisibleRectCachesTheEngineAreaUntilReset) {
    // Origin and size are set before the first VisibleRect call, because that call fills the
    // cache.
    engine::Director::instance().setVisibleOrigin({10, 20});
    engine::Director::instance().setVisibleSize({640, 960});
    EXPECT_EQ(VisibleRect::getVisibleRect(), (engine::Rect{10, 20, 640, 960}));
    EXPECT_EQ(VisibleRect::getSize(), (engine::Size{640, 960}));
    // The area spans x from 10 to 650 and y from 20 to 980, so its centre is (10 + 320, 20 + 480)
    // = (330, 500). The origin is part of each point.
    const std::pair<engine::Vec2, engine::Vec2> points[] = {
        {VisibleRect::left(), {10, 500}},        {VisibleRect::right(), {650, 500}},
        {VisibleRect::top(), {330, 980}},        {VisibleRect::bottom(), {330, 20}},
        {VisibleRect::center(), {330, 500}},     {VisibleRect::leftTop(), {10, 980}},
        {VisibleRect::rightTop(), {650, 980}},   {VisibleRect::leftBottom(), {10, 20}},
        {VisibleRect::rightBottom(), {650, 20}},
    };
    for (const auto& [got, expected] : points)
        EXPECT_EQ(got, expected);

    // A later change of the window is not seen until the unit is reset.
    engine::Director::instance().setVisibleSize({640, 1136});
    EXPECT_EQ(VisibleRect::getSize(), (engine::Size{640, 960}));
    // Resetting the unit drops the cached area, so the next call reads the Director's new height
    // of 1136.
    InitVisibleRectUnit();
    EXPECT_EQ(VisibleRect::getSize(), (engine::Size{640, 1136}));
}

}  // namespace
