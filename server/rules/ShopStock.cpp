#include "server/rules/ShopStock.h"

#include <algorithm>
#include <array>
#include <vector>

namespace server {
namespace {

using game::kGoldShop;
using game::kHonorShop;
using game::kMedalShop;
using game::kPriceDiamond;
using game::kPriceGold;
using game::kPriceHonor;
using game::kPriceMedal;

constexpr std::array kStock{
    // The gold shop: materials, experience, enchant stones and forge stones for gold; essences
    // and treasure boxes for diamonds.
    StockRow{kGoldShop, 300, 305, 5, kPriceGold, 1000, 200},
    StockRow{kGoldShop, 898, 903, 2, kPriceGold, 2000, 1000},
    StockRow{kGoldShop, 908, 912, 3, kPriceGold, 3000, 1000},
    StockRow{kGoldShop, 311, 316, 1, kPriceGold, 5000, 2500},
    StockRow{kGoldShop, 330, 332, 2, kPriceDiamond, 20, 0},
    StockRow{kGoldShop, 1500, 1502, 1, kPriceDiamond, 30, 30},
    // The honour shop: hero souls and the better experience and enchant goods.
    StockRow{kHonorShop, 1, 25, 5, kPriceHonor, 200, 20},
    StockRow{kHonorShop, 904, 907, 1, kPriceHonor, 500, 150},
    StockRow{kHonorShop, 913, 917, 1, kPriceHonor, 600, 150},
    // The medal shop: hero souls by the ten, high forge stones and treasure boxes.
    StockRow{kMedalShop, 1, 25, 10, kPriceMedal, 300, 30},
    StockRow{kMedalShop, 317, 321, 1, kPriceMedal, 400, 100},
    StockRow{kMedalShop, 1500, 1502, 1, kPriceMedal, 500, 250},
};

constexpr int kGoldDraw = 0;
constexpr int kDiamondDraw = 1;

constexpr std::array kTreasureOdds{
    // Paid with gold: mostly everyday goods, now and then a first-rank equipment or a box.
    TreasureRow{kGoldDraw, 40, 898, 901, 2},
    TreasureRow{kGoldDraw, 30, 300, 305, 3},
    TreasureRow{kGoldDraw, 18, 908, 911, 2},
    TreasureRow{kGoldDraw, 8, 1021, 1038, 1},
    TreasureRow{kGoldDraw, 4, 1500, 1500, 1},
    // Paid with diamonds: souls, better stones and experience, equipment of any rank, boxes.
    TreasureRow{kDiamondDraw, 30, 1, 25, 5},
    TreasureRow{kDiamondDraw, 20, 912, 917, 2},
    TreasureRow{kDiamondDraw, 20, 902, 907, 2},
    TreasureRow{kDiamondDraw, 20, 1001, 1238, 1},
    TreasureRow{kDiamondDraw, 10, 1501, 1502, 1},
};

constexpr int kTreasureGoldStep = 2000;
constexpr int kTreasureGoldMax = 20000;
constexpr int kGoldPerPurchaseBase = 10000;
constexpr int kGoldPerPurchaseLevel = 500;

// The goods of a run that the goods table holds.
std::vector<int> HeldGoods(int first, int last, const tables::GoodsTable& goods) {
    std::vector<int> ids;
    for (auto it = goods.lower_bound(first); it != goods.end() && it->first <= last; ++it)
        ids.push_back(it->first);
    return ids;
}

int Pick(std::size_t size, ShopRng& rng) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, size - 1)(rng));
}

}  // namespace

std::span<const StockRow> ShopStockTable() {
    return kStock;
}

std::span<const TreasureRow> TreasureOddsTable() {
    return kTreasureOdds;
}

ShopAssortment RollAssortment(int shop, const tables::GoodsTable& goods, ShopRng& rng) {
    // Every goods on offer with its row; each slot takes one, each goods at most once.
    struct Offer {
        const StockRow* row;
        int goodsID;
    };
    std::vector<std::vector<Offer>> byRow;
    for (const StockRow& row : kStock) {
        if (row.shop != shop) continue;
        std::vector<Offer> offers;
        for (const int goodsID : HeldGoods(row.firstGoods, row.lastGoods, goods))
            offers.push_back({&row, goodsID});
        if (!offers.empty()) byRow.push_back(std::move(offers));
    }
    ShopAssortment slots{};
    for (ShopSlotState& slot : slots) {
        if (byRow.empty()) break;
        // A row first, so that a long run (the souls) does not crowd out the short ones.
        const int rowIndex = Pick(byRow.size(), rng);
        std::vector<Offer>& offers = byRow[static_cast<std::size_t>(rowIndex)];
        const int offerIndex = Pick(offers.size(), rng);
        const Offer offer = offers[static_cast<std::size_t>(offerIndex)];
        offers.erase(offers.begin() + offerIndex);
        if (offers.empty()) byRow.erase(byRow.begin() + rowIndex);

        const StockRow& row = *offer.row;
        slot.goodsID = offer.goodsID;
        slot.goodsNum = row.count;
        slot.priceType = row.priceType;
        slot.priceValue = row.price + row.priceStep * (offer.goodsID - row.firstGoods);
        if (std::uniform_int_distribution<int>(1, 100)(rng) <= kDiscountChance) {
            slot.isDiscount = 1;
            slot.priceValue = std::max(1, slot.priceValue * kDiscountPercent / 100);
        }
    }
    return slots;
}

std::optional<DrawnGoods> DrawTreasure(int drawKind, const tables::GoodsTable& goods,
                                       ShopRng& rng) {
    struct Chance {
        const TreasureRow* row;
        std::vector<int> goodsIDs;
    };
    std::vector<Chance> chances;
    int totalWeight = 0;
    for (const TreasureRow& row : kTreasureOdds) {
        if (row.drawKind != drawKind || row.weight <= 0) continue;
        std::vector<int> ids = HeldGoods(row.firstGoods, row.lastGoods, goods);
        if (ids.empty()) continue;
        totalWeight += row.weight;
        chances.push_back({&row, std::move(ids)});
    }
    if (chances.empty()) return std::nullopt;
    int roll = std::uniform_int_distribution<int>(0, totalWeight - 1)(rng);
    for (const Chance& chance : chances) {
        if (roll >= chance.row->weight) {
            roll -= chance.row->weight;
            continue;
        }
        const int goodsID =
            chance.goodsIDs[static_cast<std::size_t>(Pick(chance.goodsIDs.size(), rng))];
        return DrawnGoods{goodsID, chance.row->count};
    }
    return std::nullopt;
}

int TreasureGoldPrice(int made) {
    const std::int64_t price = std::int64_t{kTreasureGoldStep} * (std::int64_t{made} + 1);
    return static_cast<int>(std::clamp<std::int64_t>(price, kTreasureGoldStep, kTreasureGoldMax));
}

int GoldPerPurchase(int level) {
    return kGoldPerPurchaseBase + kGoldPerPurchaseLevel * std::max(1, level);
}

std::uint64_t ShopSeed(std::int64_t actorID, std::int64_t day, int salt, int count) {
    std::seed_seq seq{static_cast<std::uint32_t>(actorID),
                      static_cast<std::uint32_t>(actorID >> 32), static_cast<std::uint32_t>(day),
                      static_cast<std::uint32_t>(salt), static_cast<std::uint32_t>(count)};
    std::array<std::uint32_t, 2> out{};
    seq.generate(out.begin(), out.end());
    return (std::uint64_t{out[0]} << 32) | out[1];
}

}  // namespace server
