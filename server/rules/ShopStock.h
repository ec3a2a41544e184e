#pragma once
// What the reference server sells: the stock table of the three currency shops, the odds table
// of the treasure draws, and the prices and amounts the server sets itself (the gold price of a
// treasure draw, the gold one purchase gives). docs/server.md lists the tables. Only goods that
// the goods table holds are ever offered or drawn.

#include <cstdint>
#include <optional>
#include <random>
#include <span>

#include "game/tables/TableTypes.h"
#include "server/ShopStore.h"

namespace server {

// A run of goods a shop offers: the goods IDs first to last, how many one purchase gives, the
// currency, and the price of the first goods, rising by `priceStep` per goods ID.
struct StockRow {
    int shop;
    int firstGoods;
    int lastGoods;
    int count;
    int priceType;
    int price;
    int priceStep;
};
std::span<const StockRow> ShopStockTable();

// One chance of a treasure draw: its weight among the rows of its kind (0 gold, 1 diamonds),
// the goods IDs first to last (one of them, evenly) and how many are given.
struct TreasureRow {
    int drawKind;
    int weight;
    int firstGoods;
    int lastGoods;
    int count;
};
std::span<const TreasureRow> TreasureOddsTable();

// A slot is offered at a discount with this chance in per cent, at this share of the price.
inline constexpr int kDiscountChance = 20;
inline constexpr int kDiscountPercent = 80;

using ShopRng = std::mt19937_64;

// Six slots of the shop, each a different goods of its stock rows that the goods table holds;
// a slot stays empty when no such goods is left.
ShopAssortment RollAssortment(int shop, const tables::GoodsTable& goods, ShopRng& rng);

struct DrawnGoods {
    int goodsID = 0;
    int count = 0;
};
// A treasure of the draw kind, by the odds table, among the goods the goods table holds;
// nothing when no row of the kind has any.
std::optional<DrawnGoods> DrawTreasure(int drawKind, const tables::GoodsTable& goods, ShopRng& rng);

// Gold for the next treasure draw paid with gold after `made` of them that day: 2000 more for
// each, from 2000 up to 20000.
int TreasureGoldPrice(int made);
// Gold that one gold purchase gives a player of this level.
int GoldPerPurchase(int level);

// The seed of a player's draws and assortments: its actor, the day and what was done that day,
// so that no two rolls of one player share a seed.
std::uint64_t ShopSeed(std::int64_t actorID, std::int64_t day, int salt, int count);

}  // namespace server
