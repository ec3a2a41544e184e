#pragma once
// The goods detail popup: one goods described, opened from the bag (hero 0, slot 0) or from an
// equipment slot 1 to 6 of a hero (the slot's goods at the hero's rank; hero-slot mode). It shows
// the goods cell and name; in hero-slot mode for a slot not worn, how many the bag holds; the
// properties (attribute name, ": ", base value, and for a worn slot "+" and the slot's enchant
// bonus) or else the description; where the goods is found; the level it needs (red when the
// hero's level is below); and one button:
//   - "combinePath": hero-slot mode, slot not worn, none held, the goods has a recipe; opens the
//     goods combine popup above this one, which stays open;
//   - "equip": hero-slot mode, slot not worn, some held, the hero's level reaches needLv; sends
//     MSG_CS_EQUIP for the slot and closes;
//   - "ok" otherwise; closes.
// A touch on the backdrop closes it too. At most one is open.
//
// Node names: the popup "GoodsDetail"; "goods", "name", "have" (hero-slot mode, slot not worn),
// "props" (rich text), "source", "needLv" (goods with a level need), and the button, named by its
// kind.

#include <memory>

namespace engine {
class Layer;
}

// Opens the popup; while one is open, returns it unchanged.
std::shared_ptr<engine::Layer> CreateGoodsDetailLayer(int goodsID, int heroID, int slot);

// A bag count changed: an open popup for an unworn slot whose goods the bag now holds shows the
// new count, and its button becomes equip (level reached) or OK. While the bag holds none,
// nothing changes.
void OnGoodsDetailUpdateGoods();

// Forgets the popup (it is not removed from its scene).
void InitGoodsDetailUnit();
