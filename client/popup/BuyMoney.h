#pragma once
// The gold purchase popup, opened by the plus beside the gold on the main screen: what one
// purchase costs and gives, the buy button (MSG_CS_BUYMONEY at once), the purchases left today
// at the player's VIP level, the VIP level, and the outcome of the last purchase made while it
// is open. A dimmed backdrop and a close button close it. The buy button is greyed and ignores
// taps when no purchase is left; the server checks balance and limit all the same.
//
// Node names: the popup "BuyMoney"; on its panel "panel": "title", "icon", "close", "offer",
// "buy", "left", "vip", "result".

#include <memory>

namespace engine {
class Layer;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

// Builds the popup (and fills it, as UpdateBuyMoneyLayerData(0) does); while one is shown,
// returns that one.
std::shared_ptr<engine::Layer> CreateBuyMoneyLayer();

// Redraws the open popup from g_buyMoney and the VIP level; justBought (1) also shows what the
// purchase just made cost and gave. Nothing while no popup is open.
void UpdateBuyMoneyLayerData(int justBought);

// Forgets the popup shown. Creates no widget.
void InitBuyMoneyUnit();
