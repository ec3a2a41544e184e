/*
 * Passes each call on to the shared currency shop code, where game::kMedalShop selects the shop;
 * the functions here add no checks and hold no state of their own.
 */
#include "client/popup/MedalShop.h"

#include "client/GameScene/CurrencyShop.h"
#include "engine/Layer.h"
#include "game/ShopRefresh.h"

std::shared_ptr<engine::Layer> CreateMedalShopLayer() {
    return CreateCurrencyShop(game::kMedalShop);
}

void UpdateMedalShopInfo(int slot, const ShopSlot& record) {
    UpdateCurrencyShopSlot(game::kMedalShop, slot, record);
}

void UpdateMedalShopMedal() {
    UpdateCurrencyShopBalance(game::kMedalShop);
}

void UpdateMedalShopFlushNum() {
    UpdateCurrencyShopFlushNum(game::kMedalShop);
}

void InitMedalShopUnit() {
    ForgetCurrencyShop(game::kMedalShop);
}
