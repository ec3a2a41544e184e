/*
 * Loads and saves one player's shop state, split over a shop_state row with the day and counters
 * and a shop_slots row for each slot. Both directions go through four statements that live as long
 * as the store and are reset before each use. The SQL texts and the column and parameter numbers
 * in load() and save() must change together, since values are matched by position alone.
 */
#include "server/ShopStore.h"

namespace server {

// Result columns count from 0 and parameters from 1, so day is column 0 when loaded but parameter
// 2 when saved, after the actor ID.
struct ShopStore::Statements {
    explicit Statements(sqlite3* db)
        : loadState(db,
                    "SELECT day, refresh_gold, refresh_honor, refresh_medal, gold_draws, "
                    "diamond_draws, money_bought FROM shop_state WHERE actor_id = ?1"),
          loadSlots(db,
                    "SELECT shop, slot, goods_id, goods_num, price_type, price_value, "
                    "is_discount, is_gone FROM shop_slots WHERE actor_id = ?1"),
          saveState(db,
                    "INSERT OR REPLACE INTO shop_state (actor_id, day, refresh_gold, "
                    "refresh_honor, refresh_medal, gold_draws, diamond_draws, money_bought) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
          saveSlot(db,
                   "INSERT OR REPLACE INTO shop_slots (actor_id, shop, slot, goods_id, "
                   "goods_num, price_type, price_value, is_discount, is_gone) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)") {}
    Statement loadState;
    Statement loadSlots;
    Statement saveState;
    Statement saveSlot;
};

ShopStore::ShopStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

// Defined here because unique_ptr needs the complete Statements type to delete it.
ShopStore::~ShopStore() = default;

// Gives nullopt when the player has no shop_state row, without looking at the slots.
std::optional<ShopState> ShopStore::load(std::int64_t actorID) {
    auto& q = sql_->loadState;
    q.reset().bind(1, actorID);
    if (!q.step()) return std::nullopt;
    ShopState state;
    state.day = q.columnInt(0);
    // Shops 0, 1 and 2 take columns 1, 2 and 3: gold, honor, medal. The fixed columns after them
    // start at 4, so a change of kShopCount needs new columns and new numbers here and in save().
    for (int shop = 0; shop < game::kShopCount; ++shop)
        state.refreshes[static_cast<std::size_t>(shop)] = static_cast<int>(q.columnInt(1 + shop));
    state.goldDraws = static_cast<int>(q.columnInt(4));
    state.diamondDraws = static_cast<int>(q.columnInt(5));
    state.moneyBought = static_cast<int>(q.columnInt(6));
    // Ends the read, so the statement does not stay open on its row while the slots are loaded.
    q.reset();

    auto& slots = sql_->loadSlots;
    slots.reset().bind(1, actorID);
    while (slots.step()) {
        const std::int64_t shop = slots.columnInt(0);
        const std::int64_t slot = slots.columnInt(1);
        // The stored numbers become array indexes, so they are checked while still 64 bits wide; a
        // row outside the arrays is skipped. A slot without a row keeps the values of a fresh
        // ShopState.
        if (shop < 0 || shop >= game::kShopCount || slot < 0 || slot >= game::kShopSlots) continue;
        ShopSlotState& s =
            state.shops[static_cast<std::size_t>(shop)][static_cast<std::size_t>(slot)];
        s.goodsID = static_cast<int>(slots.columnInt(2));
        s.goodsNum = static_cast<int>(slots.columnInt(3));
        s.priceType = static_cast<int>(slots.columnInt(4));
        s.priceValue = static_cast<int>(slots.columnInt(5));
        s.isDiscount = static_cast<int>(slots.columnInt(6));
        s.isGone = static_cast<int>(slots.columnInt(7));
    }
    slots.reset();
    return state;
}

// Writes the whole state, not just what changed. It opens no transaction of its own, so the state
// row and the slots are stored as one unit only when the caller has one open.
void ShopStore::save(std::int64_t actorID, const ShopState& state) {
    auto& s = sql_->saveState;
    s.reset().bind(1, actorID).bind(2, state.day);
    // Fills parameters 3 to 5, and the draws and purchases follow from 6.
    for (int shop = 0; shop < game::kShopCount; ++shop)
        s.bind(3 + shop, state.refreshes[static_cast<std::size_t>(shop)]);
    s.bind(6, state.goldDraws).bind(7, state.diamondDraws).bind(8, state.moneyBought).run();

    auto& slot = sql_->saveSlot;
    for (int shop = 0; shop < game::kShopCount; ++shop) {
        // Slots that are gone are written too, so is_gone comes back on the next load.
        for (int index = 0; index < game::kShopSlots; ++index) {
            const ShopSlotState& v =
                state.shops[static_cast<std::size_t>(shop)][static_cast<std::size_t>(index)];
            // One statement serves all slots; SQLite takes new bindings only after a reset, and
            // all nine are set anew so that nothing carries over from the slot before.
            slot.reset()
                .bind(1, actorID)
                .bind(2, shop)
                .bind(3, index)
                .bind(4, v.goodsID)
                .bind(5, v.goodsNum)
                .bind(6, v.priceType)
                .bind(7, v.priceValue)
                .bind(8, v.isDiscount)
                .bind(9, v.isGone)
                .run();
        }
    }
}

}  // namespace server
