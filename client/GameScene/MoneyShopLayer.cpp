/*
 * Binds the gold shop's functions to the shared currency shop code by passing game::kGoldShop with
 * each call; no screen pointer or other state is kept here.
 */
#include "client/GameScene/MoneyShopLayer.h"

#include "client/GameScene/CurrencyShop.h"
#include "engine/Layer.h"
#include "game/ShopRefresh.h"

std::shared_ptr<engine::Layer> CreateMoneyShopLayer() {
    return CreateCurrencyShop(game::kGoldShop);
}

void UpdateMoneyShopInfo(int slot, const ShopSlot& record) {
    UpdateCurrencyShopSlot(game::kGoldShop, slot, record);
}

void UpdateMoneyShopMoney() {
    UpdateCurrencyShopBalance(game::kGoldShop);
}

void UpdateMoneyShopFlushNum() {
    UpdateCurrencyShopFlushNum(game::kGoldShop);
}

void InitMoneyShopLayerUnit() {
    ForgetCurrencyShop(game::kGoldShop);
}
