// Handlers of the currency shops, the treasure shop and the gold purchase: a shop slot (235),
// the treasure draw (237), the gold purchase state (251), the shops' refresh counts (254) and
// the treasure draw count (256).

#include <array>
#include <optional>

#include "bridge/Net.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/MoneyShopLayer.h"
#include "client/GameScene/TreasureShopLayer.h"
#include "client/maindef.h"
#include "client/popup/BuyMoney.h"
#include "client/popup/HonorShop.h"
#include "client/popup/MedalShop.h"
#include "game/ShopRefresh.h"
#include "protocol/MessageIds.h"

namespace {

// The slot records and slot update of each shop number.
struct ShopSlotTarget {
    ShopSlots* slots;
    void (*update)(int slot, const ShopSlot& record);
};
const std::array<ShopSlotTarget, game::kShopCount> kShopSlotTargets{{
    {&g_moneyShopData, UpdateMoneyShopInfo},
    {&g_honorShopData, UpdateHonorShopInfo},
    {&g_medalShopData, UpdateMedalShopInfo},
}};

void OnRecvShopData() {
    const int shop = GetRecvLong();
    const int wireSlot = GetRecvLong();
    ShopSlot record;
    record.goodsID = GetRecvLong();
    record.goodsNum = GetRecvLong();
    record.priceType = GetRecvLong();
    record.priceValue = GetRecvLong();
    record.isDiscount = GetRecvLong();
    record.isGone = GetRecvLong();
    // Other shop numbers and slots outside 0 to 5 are ignored.
    if (shop < 0 || shop >= game::kShopCount) return;
    if (wireSlot < 0 || wireSlot >= game::kShopSlots) return;
    const int slot = wireSlot + 1;
    const ShopSlotTarget& target = kShopSlotTargets[static_cast<std::size_t>(shop)];
    (*target.slots)[SlotIndex(slot)] = record;
    target.update(slot, record);
}

void OnRecvShopNum() {
    g_moneyShopReflushNum = GetRecvLong();
    UpdateMoneyShopFlushNum();
    g_honorShopReflushNum = GetRecvLong();
    UpdateHonorShopFlushNum();
    g_medalShopReflushNum = GetRecvLong();
    UpdateMedalShopFlushNum();
}

void OnRecvBaowuData() {
    g_treasureShopData.needMoney = GetRecvLong();
    g_treasureShopData.goodsID = GetRecvLong();
    g_treasureShopData.goodsNum = GetRecvLong();
    UpdateTreasureShopInfo();
}

void OnRecvSgztNum() {
    g_treasureReflushNum = GetRecvLong();
    g_treasureReflushMaxNum = GetRecvLong();
    UpdateTreasureShopInfo();
}

void OnRecvBuyMoney() {
    const std::optional<int> before = g_buyMoney.buyNum;
    g_buyMoney.moneyNum = GetRecvLong();
    g_buyMoney.buyNum = GetRecvLong();
    g_buyMoney.isCrti = GetRecvLong();
    // A purchase was just made when the count grew by exactly one over a count already known
    // (the first message after login never is one).
    const bool justBought =
        before && static_cast<long long>(*g_buyMoney.buyNum) == static_cast<long long>(*before) + 1;
    UpdateBuyMoneyLayerData(justBought ? 1 : 0);
}

}  // namespace

void RegisterShopMsgHandlers(MsgHandlerTable& table) {
    table[MSG_SC_SHOPDATA] = OnRecvShopData;
    table[MSG_SC_BAOWUDATA] = OnRecvBaowuData;
    table[MSG_SC_BUYMONEY] = OnRecvBuyMoney;
    table[MSG_SC_SHOPNUM] = OnRecvShopNum;
    table[MSG_SC_SGZTNUM] = OnRecvSgztNum;
}
