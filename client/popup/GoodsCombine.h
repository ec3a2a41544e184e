#pragma once
// The goods combine popup: walks a goods' recipe tree one level at a time. It keeps the combine
// path (first the goods sought, last the goods shown) and, beside it, the count of each path
// goods that the previous one's recipe needs for one piece (the first: 1). For the goods shown it
// draws the path row (a goods cell per path entry, arrows between them), the goods' name, cell and
// gold price (red while the player's money is below it), the recipe picture, one cell per material
// with "held/needed" (red while short) and the combine button, enabled exactly when every
// material is held. Touching a material with a recipe goes one level down; one without opens the
// goods source popup. Touching a path cell goes back to it. The combine button sends
// MSG_CS_COMGOODS for the goods shown; the bag changes that follow step the popup back up once
// the shown goods is held in the count the path needs, and close it once the goods sought is.
// A touch on the backdrop closes it. At most one is open.
//
// Node names: the popup "GoodsCombine"; inside "content": the path row "path" (cells tagged with
// their path position from 1), "name", "goods", "price", "recipe", the materials row
// "materials" (cells tagged with their recipe position from 1, each with its text "count"), and
// the button "combine".

#include <memory>
#include <vector>

namespace engine {
class Layer;
}

// Opens the popup on a goods that has a recipe; while one is open, returns it unchanged.
std::shared_ptr<engine::Layer> CreateGoodsCombineLayer(int goodsID);

// A bag count changed (see above).
void OnGoodsCombineUpdateGoods();

// The open popup's combine path and counts (empty while none is open).
const std::vector<int>& GoodsCombinePath();
const std::vector<int>& GoodsCombineCounts();

// Forgets the popup (it is not removed from its scene).
void InitGoodsCombineUnit();
