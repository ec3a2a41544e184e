#pragma once
// The medal shop popup, opened from the battlefield screen: the medal balance, six goods slots, the
// refresh button and a close button, on a dimmed backdrop that closes it when touched. It is
// the medal member of the currency shops (client/GameScene/CurrencyShop.h, which names its
// widgets): built anew on each opening from the state, one at a time, and redrawn by the
// messages that arrive while it is open.

#include <memory>

#include "client/maindef.h"

namespace engine {
class Layer;
}

// Builds the popup filled from the state; while one is shown, returns that one.
std::shared_ptr<engine::Layer> CreateMedalShopLayer();

// Redraws slot 1 to 6 of the open popup from record; nothing while none is open.
void UpdateMedalShopInfo(int slot, const ShopSlot& record);
// Shows medal of g_actorData in the open popup.
void UpdateMedalShopMedal();
// Shows the refreshes made today, g_medalShopReflushNum, in the open popup.
void UpdateMedalShopFlushNum();

// Forgets the popup shown. Creates no widget.
void InitMedalShopUnit();
