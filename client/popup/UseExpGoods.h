#pragma once
// The experience goods popup: one hero's type icon, name, portrait with stars, "LV:" level and
// experience bar, and the ten experience goods 898 to 907, three to a row in a scroll view,
// each with its bag count (a goods the bag does not hold is dimmed and takes no touches). A tap
// on a goods uses one; holding it uses more and more per request (client/HoldRepeat.h, a request
// every USEEXPGOODS_REPEAT seconds). The server's bag and hero messages redraw it; it never
// lowers a count itself. Modal: a touch of the backdrop closes it, nothing else does. At most
// one is shown.
//
// Node names: the popup "UseExpGoods", its panel "panel"; in the panel "type", "name",
// "portrait" (stars "stars" in it), "level", "expBar" and the scroll view "goodsList" (tag
// USEEXPGOODS_TAG_LIST), whose content holds the goods cells tagged with their goods IDs.

#include <memory>

namespace engine {
class Layer;
}

inline constexpr int USEEXPGOODS_FIRST_ID = 898;
inline constexpr int USEEXPGOODS_LAST_ID = 907;
inline constexpr int USEEXPGOODS_TAG_LIST = 1;
inline constexpr double USEEXPGOODS_REPEAT = 0.2;

// The popup for the hero; while one is shown, returns that one unchanged.
std::shared_ptr<engine::Layer> CreateUseExpGoodsLayer(int heroID);

// A bag change: redraws the goods' cell when it is one of 898 to 907 and the popup is open.
void OnUseExpGoodsUpdateGoods(int goodsID, int count);
// The hero's level or experience changed: redraws the level and the bar when the popup is open
// for this hero.
void OnUseExpGoodsUpdateHero(int heroID);

// Forgets the popup shown. Creates no widget.
void InitUseExpGoodsUnit();
