#pragma once
// The bag, exclusive screen GAMELAYER_PACKAGE: every goods the bag holds as a goods cell with its
// count, six to a row in goods ID order, in a vertical cell grid above the bottom menu. Touching
// a cell opens the goods detail popup for it (no hero, no slot). The grid makes the cells of one
// screen once and binds them to goods as the player scrolls and the bag changes, so a bag of
// hundreds of goods costs a screen of cells.
//
// Node names: root "PackageLayer", its title "title" (tag 1), the grid "goodsGrid" (tag 2); each
// shown cell is a goods cell tagged with its goods ID.

#include <cstddef>
#include <memory>

namespace engine {
class Layer;
namespace ui {
class CellGrid;
}
}  // namespace engine

inline constexpr int PACKAGELAYER_TAG_TITLE = 1;
inline constexpr int PACKAGELAYER_TAG_GRID = 2;
inline constexpr int PACKAGELAYER_COLUMNS = 6;

// Builds the screen on the first call and returns the same screen while it lives. Its
// "OpenLayer4" and "CloseLayer4" observers do nothing.
std::shared_ptr<engine::Layer> CreatePackageLayer();

// Shows the bag anew from g_packageData (after the full bag message).
void ReflushGoodsInfo();
// Applies one bag change: a count above 1 shows the number, 1 shows none, 0 or less takes the
// goods' cell away; a goods without a cell gets one (in goods ID order) when the count is above 0.
void UpdateGoodsInfo(int goodsID, int count);

// The screen's grid (null while the screen does not exist) and the goods of entry index.
engine::ui::CellGrid* GetPackageGrid();
int PackageGoodsAt(std::size_t index);

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitPackageLayerUnit();
