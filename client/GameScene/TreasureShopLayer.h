#pragma once
// The treasure shop, exclusive screen GAMELAYER_TREASURESHOP. It is built with the game scene and
// follows its messages, but no control switches to it. At the top the gold and diamond
// balances; in the middle the prize area with the goods last drawn, its name and its attributes
// (or its description); below, the gold draw (the server's price) and the diamond draw (100),
// each sending MSG_CS_CALLBAOWU at once, and the count of today's draws. Each opening empties the
// prize area.
//
// Tags (and node names) on the screen's panel "panel" (a child of the root
// "TreasureShopLayer"): 1 "balance" (entries tagged with their price type 0 and 3, as in the
// currency shops), 2 "prize" (the goods cell "goods" while one is shown, the name 2 "name", the
// attributes 3 "props"), 3 "goldDraw" and 4 "diamondDraw" (the sign 1 "sign", the price digits
// 2 "price", the text 3 "desc", the button 4 "draw"), 5 "count".

#include <memory>

namespace engine {
class Layer;
}

inline constexpr int TREASURE_TAG_BALANCE = 1;
inline constexpr int TREASURE_TAG_PRIZE = 2;
inline constexpr int TREASURE_TAG_GOLDDRAW = 3;
inline constexpr int TREASURE_TAG_DIAMONDDRAW = 4;
inline constexpr int TREASURE_TAG_COUNT = 5;
inline constexpr int TREASURE_PRIZE_NAME = 2;
inline constexpr int TREASURE_PRIZE_PROPS = 3;
inline constexpr int TREASURE_DRAW_SIGN = 1;
inline constexpr int TREASURE_DRAW_PRICE = 2;
inline constexpr int TREASURE_DRAW_DESC = 3;
inline constexpr int TREASURE_DRAW_BUTTON = 4;

// Builds the screen on the first call and returns the same screen while it lives.
std::shared_ptr<engine::Layer> CreateTreasureShopLayer();

// Redraws the gold draw price, the count and the prize area from the state.
void UpdateTreasureShopInfo();
// Shows gold and diamonds of g_actorData.
void UpdateTreasureShopMoney();

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitTreasureShopLayerUnit();
