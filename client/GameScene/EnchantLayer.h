#pragma once
// The enchant screen, exclusive screen GAMELAYER_ENCHANTSHOP. The player picks a hero (the
// single hero popup), one of its worn equipment slots and enchant materials from the bag; the
// screen previews the enchant level, the property values and the gold cost that the pending
// experience gives, and sends one enchant request. The server's bag changes and hero equipment
// message redraw it. Its hero, slot and chosen materials stay while other screens are shown.
//
// Materials are listed in g_enchantGoodsInfo.goodsList order, four to a row, one cell per
// material the bag holds; a cell shows "chosen/held" (or the held count alone) and, while some
// are chosen, a minus button. A tap adds one; a hold adds more and more (client/HoldRepeat.h,
// an addition every ENCHANT_REPEAT seconds). No addition is made once the pending experience
// reaches the slot's highest enchant level, beyond the held count, or for a material kind
// beyond the kFumoMaterialSlots that one request carries.
//
// Node names: root "EnchantLayer"; "heroBtn", "type", "name", "portrait" (stars "stars"),
// the equipment cells "slot1".."slot6" (tags ENCHANT_TAG_SLOT + slot), "goodsName", the
// property lines "prop1".."prop10", "curLevel", "nextLevel", "expBar" with its text "expText",
// "cost", "enchantBtn", the scroll view "materials" (tag ENCHANT_TAG_MATERIALS) whose content
// holds the material cells tagged with their goods IDs, each with its count text (tag
// GOODSCELL_TAG_COUNT) and its minus button "minus" (tag ENCHANT_CELL_TAG_MINUS).

#include <map>
#include <memory>

namespace engine {
class Layer;
}

inline constexpr int ENCHANT_TAG_SLOT = 10;  // + slot 1..6
inline constexpr int ENCHANT_TAG_MATERIALS = 20;
inline constexpr int ENCHANT_CELL_TAG_MINUS = 5;
inline constexpr int ENCHANT_PROP_LINES = 10;
inline constexpr double ENCHANT_REPEAT = 0.1;

// Builds the screen on the first call (hidden, by the game scene) and returns it afterwards. Its
// "OpenLayer108" and "CloseLayer108" observers do nothing.
std::shared_ptr<engine::Layer> CreateEnchantLayer();

// Rebuilds the materials list from the bag (the full bag message).
void InitEnchantGoodsView();
// One bag change: a material's cell is made, redrawn or removed; other goods are ignored.
void OnEnchantUpdateGoods(int goodsID, int count);
// The hero equipment message (of any hero): redraws the shown hero, keeping its slot while it is
// worn, and empties the chosen materials. Does nothing before a hero is picked.
void OnEnchantUpdateHeroEquip();

// What the screen has chosen, for its tests.
struct EnchantSelection {
    int heroID = 0;
    int slot = 0;  // 1..6, 0 for none
    std::map<int, int> materials;
    long long pendingExp = 0;
};
EnchantSelection GetEnchantSelection();
// The hero selection popup's choice.
void OnEnchantHeroChosen(int heroID);

// Forgets the screen and its selection. Creates no widget.
void InitEnchantLayerUnit();
