#pragma once
// The honour shop popup, opened from the arena screen: the honour balance, six goods slots, the
// refresh button and a close button, on a dimmed backdrop that closes it when touched. It is
// the honour member of the currency shops (client/GameScene/CurrencyShop.h, which names its
// widgets): built anew on each opening from the state, one at a time, and redrawn by the
// messages that arrive while it is open.

#include <memory>

#include "client/maindef.h"

namespace engine {
class Layer;
}

// Builds the popup filled from the state; while one is shown, returns that one.
std::shared_ptr<engine::Layer> CreateHonorShopLayer();

// Redraws slot 1 to 6 of the open popup from record; nothing while none is open.
void UpdateHonorShopInfo(int slot, const ShopSlot& record);
// Shows honor of g_actorData in the open popup.
void UpdateHonorShopHonor();
// Shows the refreshes made today, g_honorShopReflushNum, in the open popup.
void UpdateHonorShopFlushNum();

// Forgets the popup shown. Creates no widget.
void InitHonorShopUnit();
