// The cell grid: cells made for one screen and bound again as the list scrolls or changes, and
// drawn piece by piece across cells so that a screen of cells takes a few submissions.
#include "engine/ui/CellGrid.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

SDL_Surface* Plain(Uint8 red) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, red, 0, 0, 255));
    return s;
}

// A grid of 300 entries, 5 to a row, in a view of 400 x 400 (five rows of 80 show at once).
// A cell is a panel with two pictures of its own texture, as a frame and an icon are; each
// cell remembers the entry it shows in its tag.
class CellGridTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        frame = Texture::fromSurface(Plain(100), "frame");
        icon = Texture::fromSurface(Plain(200), "icon");
        grid = CellGrid::create(
            {400, 400}, {5, {80, 80}, {0, 0}},
            [this] {
                auto cell = Panel::create({80, 80});
                for (auto* texture : {frame.get(), icon.get()}) {
                    auto picture = Sprite::create();
                    picture->setSpriteFrame(
                        SpriteFrame{texture->shared_from_this(), Rect(0, 0, 8, 8)});
                    picture->setAnchorPoint({0, 0});
                    cell->addChild(picture);
                }
                return cell;
            },
            [this](Node& cell, std::size_t index) {
                cell.setTag(static_cast<int>(index));
                ++binds;
            });
        grid->setPosition(100, 100);
        scene->addChild(grid);
    }
    std::set<int> shownTags() const {
        std::set<int> tags;
        for (const auto& cell : grid->innerContainer()->children()[0]->children())
            if (cell->isVisible()) tags.insert(cell->tag());
        return tags;
    }

    std::shared_ptr<Scene> scene;
    std::shared_ptr<Texture> frame, icon;
    CellGrid::Ptr grid;
    int binds = 0;
};

}  // namespace

TEST_F(CellGridTest, CellsOfOneScreenAreMadeOnceAndBoundAgainAsTheListScrolls) {
    grid->setCount(300);
    EXPECT_EQ(grid->innerContainerSize(), Size(400, 60 * 80));
    EXPECT_EQ(grid->cellsMade(), 25u);  // the five rows in view
    EXPECT_EQ(shownTags().size(), 25u);
    EXPECT_EQ(*shownTags().begin(), 0);
    ASSERT_NE(grid->cellAt(6), nullptr);
    EXPECT_EQ(grid->cellAt(6)->position(), Vec2(80, 60 * 80 - 160));  // row 1, column 1

    grid->setInnerPosition(grid->innerPosition() + Vec2(0, 40));  // six rows, two cut
    EXPECT_EQ(grid->cellsMade(), 30u);
    EXPECT_EQ(grid->cellAt(0)->tag(), 0);
    EXPECT_EQ(grid->cellAt(29)->tag(), 29);
    grid->jumpToBottom();
    EXPECT_EQ(grid->cellsMade(), 30u);
    EXPECT_EQ(grid->cellAt(0), nullptr);
    ASSERT_NE(grid->cellAt(299), nullptr);
    EXPECT_EQ(grid->cellAt(299)->tag(), 299);
    EXPECT_EQ(*shownTags().rbegin(), 299);

    grid->jumpToPercentVertical(50);
    grid->jumpToTop();
    EXPECT_EQ(grid->cellsMade(), 30u);
    EXPECT_EQ(grid->cellAt(0)->tag(), 0);
}

TEST_F(CellGridTest, ChangedDataBindsTheShownCellsAgainWithoutMakingNewOnes) {
    grid->setCount(300);
    const int before = binds;
    grid->reloadData();
    EXPECT_EQ(binds, before + 25);
    grid->setCount(7);  // fewer entries than a screen: the rest of the cells wait as spares
    EXPECT_EQ(shownTags(), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    grid->setCount(0);
    EXPECT_TRUE(shownTags().empty());
    grid->setCount(300);
    EXPECT_EQ(grid->cellsMade(), 25u);
    EXPECT_EQ(shownTags().size(), 25u);
}

TEST_F(CellGridTest, AScreenOfCellsIsDrawnPieceByPieceInAFewSubmissions) {
    grid->setCount(300);
    grid->setInnerPosition(grid->innerPosition() + Vec2(0, 40));
    auto renderer = Renderer::create({BackendKind::None, 640, 1136});
    renderer->beginFrame();
    scene->visit(*renderer, AffineTransform::identity());
    renderer->endFrame();
    // Six rows of five cells overlap the view (two cut by the clip): every frame, then every
    // icon.
    EXPECT_EQ(renderer->stats().quads, 2 * 30);
    EXPECT_EQ(renderer->stats().submissions, 2);
}

TEST_F(CellGridTest, ATapReachesTheCellOfTheEntryShownThere) {
    std::vector<int> tapped;
    grid = CellGrid::create(
        {400, 400}, {5, {80, 80}, {0, 0}},
        [&] {
            auto button = Button::create("okBtn1.png");
            button->addClickEventListener(
                [&tapped](Widget& sender) { tapped.push_back(sender.tag()); });
            return button;
        },
        [](Node& cell, std::size_t index) { cell.setTag(static_cast<int>(index)); });
    grid->setPosition(0, 0);
    scene->addChild(grid);
    grid->setCount(100);
    grid->jumpToBottom();  // rows 15 to 19 in view
    auto& touches = Director::instance().touchDispatcher();
    touches.touchBegan(1, {40, 360});  // top-left cell in view: entry 75
    touches.touchEnded(1, {40, 360});
    EXPECT_EQ(tapped, (std::vector<int>{75}));
}
