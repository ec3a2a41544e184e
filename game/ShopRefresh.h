#pragma once
// The three currency shops' paid refresh and the treasure shop's diamond draw: the prices the
// screens quote and the server charges, in diamonds.

namespace game {

// Shop numbers, the first value of both shop requests and of every shop slot message.
inline constexpr int kGoldShop = 0;
inline constexpr int kHonorShop = 1;
inline constexpr int kMedalShop = 2;
inline constexpr int kShopCount = 3;
// Slots of one shop's assortment (0 to 5 on the wire, 1 to 6 on screen).
inline constexpr int kShopSlots = 6;

// Price currencies of a shop slot (the index of g_shopTypeName).
inline constexpr int kPriceGold = 0;
inline constexpr int kPriceHonor = 1;
inline constexpr int kPriceMedal = 2;
inline constexpr int kPriceDiamond = 3;

// Diamonds for the next refresh of a shop refreshed `made` times today: 50 for the first three,
// 100 up to the eighth, then 200. There is no upper limit.
int ShopRefreshPrice(int made);

// Diamonds for one treasure draw paid with diamonds.
inline constexpr int kTreasureDiamondPrice = 100;

}  // namespace game
