#pragma once
// The goods source popup: where a goods is found. The goods cell (no count), its name, its
// sourceDesc and an OK button that closes it, as does a touch on the backdrop. At most one is
// open. Node names: the popup "GoodsSource", its goods cell "goods", "name", "source", "ok".

#include <memory>

namespace engine {
class Layer;
}

// Opens the popup for the goods; while one is open, returns it unchanged.
std::shared_ptr<engine::Layer> CreateGoodsSourceLayer(int goodsID);

// Forgets the popup (it is not removed from its scene).
void InitGoodsSourceUnit();
