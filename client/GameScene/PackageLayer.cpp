/*
 * Shows the bag through a grid that asks for its cells by index: counts holds the numbers shown,
 * order turns an index into a goods ID, and both must name the same goods. A change goes into
 * counts first; then either order and the grid's entry count are rebuilt, or the one cell
 * concerned is bound again. The screen is reached through a weak pointer, so once its owners drop
 * it updates only log and queries return null or 0.
 */
#include "client/GameScene/PackageLayer.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/GoodsDetail.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/ui/CellGrid.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"

namespace {

constexpr float kTitleHeight = 110.0f;
constexpr float kCellSide = 80.0f;
constexpr float kCellGap = 20.0f;
constexpr float kGridTopGap = 20.0f;

class PackageLayer : public engine::Layer {
public:
    std::shared_ptr<engine::ui::CellGrid> grid;
    // A copy of g_packageData taken by ReflushGoodsInfo; UpdateGoodsInfo changes this copy and not
    // the global.
    std::map<int, int> counts;  // goods ID -> count shown
    std::vector<int> order;     // the goods of the entries, by goods ID
};

std::weak_ptr<PackageLayer> s_packageLayer;

std::shared_ptr<PackageLayer> Screen() {
    return s_packageLayer.lock();
}

void ShowDetail(int goodsID) {
    AddPopupAboveScreens(CreateGoodsDetailLayer(goodsID, 0, 0));
}

std::shared_ptr<engine::Node> MakeCell() {
    auto cell = CreateSingleGoodsLayout(0, 0);
    // The handler is stored in the cell itself, so it captures a plain reference; a shared pointer
    // would make the cell own itself and never be freed.
    engine::ui::Panel& panel = *cell;
    // The cell's tag is the goods it shows now.
    cell->addClickEventListener([&panel](engine::ui::Widget&) { ShowDetail(panel.tag()); });
    return cell;
}

// The cast holds because the grid's cells come from MakeCell, which makes panels. An index past
// the entries leaves the cell as it was.
void BindCell(engine::Node& cell, std::size_t index) {
    const auto screen = Screen();
    if (!screen || index >= screen->order.size()) return;
    const int goodsID = screen->order[index];
    SetSingleGoodsLayout(static_cast<engine::ui::Panel&>(cell), goodsID, screen->counts[goodsID]);
}

// The entries follow the counts: one per goods, in goods ID order (the map's own).
void Reorder(PackageLayer& screen) {
    screen.order.clear();
    screen.order.reserve(screen.counts.size());
    for (const auto& entry : screen.counts)
        screen.order.push_back(entry.first);
    // order is complete before the grid gets the new count, so a bind made during setCount already
    // finds the new entries.
    screen.grid->setCount(screen.order.size());
}

std::shared_ptr<PackageLayer> BuildScreen() {
    auto screen = engine::Node::make<PackageLayer>();
    screen->setName("PackageLayer");
    const engine::Vec2 origin = VisibleRect::leftBottom();
    const engine::Size visible = VisibleRect::getSize();

    auto title = engine::ui::ImageView::create("packageLayer/titleBar.png");
    title->setName("title");
    title->setAnchorPoint({0.5f, 1.0f});
    title->setPosition(VisibleRect::top());
    screen->addChild(title, 1, PACKAGELAYER_TAG_TITLE);

    // Six cells of 80 and the five gaps of 20 between them give 580.
    const float gridWidth =
        PACKAGELAYER_COLUMNS * kCellSide + (PACKAGELAYER_COLUMNS - 1) * kCellGap;
    const float gridHeight =
        visible.height - static_cast<float>(BOTTOMMENU_HEIGHT) - kTitleHeight - kGridTopGap;
    auto grid = engine::ui::CellGrid::create(
        {gridWidth, gridHeight},
        {PACKAGELAYER_COLUMNS, {kCellSide, kCellSide}, {kCellGap, kCellGap}}, MakeCell, BindCell);
    grid->setName("goodsGrid");
    grid->setPosition(origin + engine::Vec2{(visible.width - gridWidth) / 2,
                                            static_cast<float>(BOTTOMMENU_HEIGHT)});
    screen->addChild(grid, 0, PACKAGELAYER_TAG_GRID);
    screen->grid = grid;

    ObserveScreenSwitch(*screen, GAMELAYER_PACKAGE);
    return screen;
}

std::shared_ptr<PackageLayer> ScreenOrLog() {
    auto screen = Screen();
    if (!screen) engine::Log("ReflushGoodsInfo, layer=nil");
    return screen;
}

}  // namespace

std::shared_ptr<engine::Layer> CreatePackageLayer() {
    if (auto screen = Screen()) return screen;
    auto screen = BuildScreen();
    // Must be set before ReflushGoodsInfo, which finds the screen through it and would otherwise
    // only log, leaving the grid empty.
    s_packageLayer = screen;
    ReflushGoodsInfo();
    return screen;
}

void ReflushGoodsInfo() {
    const auto screen = ScreenOrLog();
    if (!screen) return;
    screen->counts = g_packageData;
    Reorder(*screen);
}

// Only a goods that comes or goes shifts the indexes and needs Reorder; a new count for a goods
// already shown touches one cell at most.
void UpdateGoodsInfo(int goodsID, int count) {
    const auto screen = ScreenOrLog();
    if (!screen) return;
    const auto shown = screen->counts.find(goodsID);
    if (shown == screen->counts.end()) {
        if (count <= 0) return;
        screen->counts[goodsID] = count;
        return Reorder(*screen);
    }
    if (count <= 0) {
        screen->counts.erase(shown);
        return Reorder(*screen);
    }
    shown->second = count;
    // order is sorted, being filled from the map, and holds goodsID here, so lower_bound gives its
    // exact index: in 3, 7, 12 goods 7 is at 1. When cellAt gives null there is nothing to redraw,
    // and the count waits in counts for the next bind.
    const auto at = std::lower_bound(screen->order.begin(), screen->order.end(), goodsID);
    const auto index = static_cast<std::size_t>(at - screen->order.begin());
    if (engine::Node* cell = screen->grid->cellAt(index)) BindCell(*cell, index);
}

engine::ui::CellGrid* GetPackageGrid() {
    const auto screen = Screen();
    return screen ? screen->grid.get() : nullptr;
}

int PackageGoodsAt(std::size_t index) {
    const auto screen = Screen();
    return screen && index < screen->order.size() ? screen->order[index] : 0;
}

void InitPackageLayerUnit() {
    s_packageLayer.reset();
}
