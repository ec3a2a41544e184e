#pragma once
// The body of the three currency shops: the gold shop screen (GameScene/MoneyShopLayer) and the
// honour and medal shop popups (popup/HonorShop, popup/MedalShop). The three differ only in the
// points of their row in the table of members (CurrencyShop.cpp): shop number, form, slot
// records, refresh count and the balances shown. Each offers six slots that the server fills;
// tapping a slot that holds goods and is not sold out asks to confirm the purchase
// (MSG_CS_BUYSHOPGOODS); the refresh button asks to confirm a refresh at the price of the
// refreshes made today (MSG_CS_REFRESHSHOP). The server decides; the client compares nothing.
//
// Tags (and node names) on the shop root: 1 "balance" (one entry per currency shown, tagged
// with its price type, holding the sign 1 "sign" and the digits 2 "digits"), 2 "slots" (slot
// panels tagged 1 to 6 "slot<k>", each holding the name 1 "name", the goods cell "goods" (tagged,
// as every goods cell, with its goods ID), the discount mark 3 "discount", the currency sign 4
// "priceSign", the price digits 5 "price" and the sold-out cover 6 "soldOut"), 3 "flushNum", 4
// "refresh", 5 "close" (popups only), 6 "title". A popup's widgets lie on its panel "panel", a
// child of the root.

#include <memory>
#include <span>
#include <string>

#include "client/maindef.h"

namespace engine {
class Layer;
class Node;
}  // namespace engine

inline constexpr int SHOP_TAG_BALANCE = 1;
inline constexpr int SHOP_TAG_SLOTS = 2;
inline constexpr int SHOP_TAG_FLUSHNUM = 3;
inline constexpr int SHOP_TAG_REFRESH = 4;
inline constexpr int SHOP_TAG_CLOSE = 5;
inline constexpr int SHOP_TAG_TITLE = 6;
inline constexpr int SHOP_BALANCE_SIGN = 1;
inline constexpr int SHOP_BALANCE_DIGITS = 2;
inline constexpr int SHOP_SLOT_NAME = 1;
inline constexpr int SHOP_SLOT_DISCOUNT = 3;
inline constexpr int SHOP_SLOT_PRICESIGN = 4;
inline constexpr int SHOP_SLOT_PRICE = 5;
inline constexpr int SHOP_SLOT_SOLDOUT = 6;

// The gold shop (shop 0) is built once and returned while it lives; the honour (1) and medal (2)
// shops are built anew on each opening, filled from the state, and while one is shown that one
// is returned. Null for another shop number.
std::shared_ptr<engine::Layer> CreateCurrencyShop(int shop);

// The node holding a shop's widgets (the root of the gold shop, the panel of a popup); null
// while the shop is not built.
std::shared_ptr<engine::Node> CurrencyShopContent(int shop);

// Redraws slot 1 to 6 of the shop from record; nothing while the shop is not built or for
// another slot number.
void UpdateCurrencyShopSlot(int shop, int slot, const ShopSlot& record);
// Shows the shop's balances from g_actorData; nothing while the shop is not built.
void UpdateCurrencyShopBalance(int shop);
// Shows strTodayReflushNum, ": " and the shop's refresh count; nothing while not built.
void UpdateCurrencyShopFlushNum(int shop);

// The question of the purchase box for a slot record, and of the refresh box for a shop.
std::string ShopBuyConfirmText(const ShopSlot& record);
std::string ShopRefreshConfirmText(int shop);

// A balance entry for a price type: its currency sign 1 "sign" and digits 2 "digits" (the
// treasure shop shows its balances the same way), and the balance of a price type in
// g_actorData.
std::shared_ptr<engine::Node> MakeCurrencyBalance(int priceType);
// The sign image of a price type, "shop/<g_shopTypeName>Sign.png"; empty for an unknown type.
std::string CurrencySignImage(int priceType);
int CurrencyBalance(int priceType);
void ShowCurrencyBalance(engine::Node& entry, int priceType);
// The balance band of a shop: node "balance" holding the entry of each price type (tagged with
// it; a negative type leaves no entry), 260 apart from x = 40 at height bandY.
std::shared_ptr<engine::Node> MakeCurrencyBalances(std::span<const int> priceTypes, float bandY);
// Shows the band's balances from g_actorData.
void ShowCurrencyBalances(engine::Node& band, std::span<const int> priceTypes);

// Forgets the shop (it is not removed from its scene). Creates no widget.
void ForgetCurrencyShop(int shop);
