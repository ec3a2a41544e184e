#pragma once
// The gold shop, exclusive screen GAMELAYER_MONEYSHOP, reached from the main screen's shop
// button: the gold and diamond balances, six goods slots and the refresh button. It is the gold
// member of the currency shops (client/GameScene/CurrencyShop.h, which names its widgets); it is
// built once with the game scene and filled only by the messages as they arrive, shown or not.

#include <memory>

#include "client/maindef.h"

namespace engine {
class Layer;
}

// Builds the screen on the first call and returns the same screen while it lives.
std::shared_ptr<engine::Layer> CreateMoneyShopLayer();

// Redraws slot 1 to 6 from record.
void UpdateMoneyShopInfo(int slot, const ShopSlot& record);
// Shows gold and diamonds of g_actorData.
void UpdateMoneyShopMoney();
// Shows the refreshes made today, g_moneyShopReflushNum.
void UpdateMoneyShopFlushNum();

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitMoneyShopLayerUnit();
