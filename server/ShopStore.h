#pragma once
// The economy state of each player: the three currency shops' assortments and refreshes, the
// treasure draws and the gold purchases of the current game day, kept in the shop_state and
// shop_slots tables of the player database.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "game/ShopRefresh.h"
#include "server/Sqlite.h"

namespace server {

// One slot of an assortment; goodsID 0 is an empty slot.
struct ShopSlotState {
    int goodsID = 0;
    int goodsNum = 0;
    int priceType = 0;
    int priceValue = 0;
    int isDiscount = 0;
    int isGone = 0;
    bool operator==(const ShopSlotState&) const = default;
};
using ShopAssortment = std::array<ShopSlotState, game::kShopSlots>;

struct ShopState {
    std::int64_t day = -1;  // game day (seconds / 86400) the assortments and counts belong to
    std::array<ShopAssortment, game::kShopCount> shops{};
    std::array<int, game::kShopCount> refreshes{};  // paid refreshes of each shop that day
    int goldDraws = 0;                              // treasure draws paid with gold that day
    int diamondDraws = 0;                           // treasure draws paid with diamonds that day
    int moneyBought = 0;                            // gold purchases that day
    bool operator==(const ShopState&) const = default;
};

class ShopStore {
public:
    explicit ShopStore(Database& db);
    ~ShopStore();

    std::optional<ShopState> load(std::int64_t actorID);
    // Inside the caller's transaction.
    void save(std::int64_t actorID, const ShopState& state);

private:
    struct Statements;
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
