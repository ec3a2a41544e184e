/*
 * Passes each call on to the shared currency shop code with game::kHonorShop as the selector,
 * keeping no state here, so a change made there reaches this shop too.
 */
#include "client/popup/HonorShop.h"

#include "client/GameScene/CurrencyShop.h"
#include "engine/Layer.h"
#include "game/ShopRefresh.h"

std::shared_ptr<engine::Layer> CreateHonorShopLayer() {
    return CreateCurrencyShop(game::kHonorShop);
}

void UpdateHonorShopInfo(int slot, const ShopSlot& record) {
    UpdateCurrencyShopSlot(game::kHonorShop, slot, record);
}

void UpdateHonorShopHonor() {
    UpdateCurrencyShopBalance(game::kHonorShop);
}

void UpdateHonorShopFlushNum() {
    UpdateCurrencyShopFlushNum(game::kHonorShop);
}

void InitHonorShopUnit() {
    ForgetCurrencyShop(game::kHonorShop);
}
