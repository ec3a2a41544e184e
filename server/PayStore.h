#pragma once
// Recharge orders and each player's recharge state, kept in the player database.
//
// The store stand-in's payment route writes an order once it is paid, with a receipt: the
// base64url of HMAC-SHA256(pay key, "MSP1|<order>|<actor>|<offer>|<amount>"). The game rule
// credits an order only when its receipt checks with the pay key and it was not credited
// before, and marks it credited in the same transaction.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/Recharge.h"
#include "server/AccountCode.h"
#include "server/Messages.h"
#include "server/Player.h"
#include "server/Sqlite.h"

namespace server {

// The pay key has the size and file form of the account secret.
using PayKey = AccountKey;

struct PayOrder {
    std::string orderID;
    std::int64_t actorID = 0;
    int offer = 0;
    int amount = 0;  // hundredths of the money unit, as the store charged it
    std::string note;
    std::string receipt;
};

std::string SignPayOrder(const PayKey& key, const PayOrder& order);
// The receipt is compared in constant time.
bool PayReceiptValid(const PayKey& key, const PayOrder& order);
// 16 random lowercase hex characters.
std::string NewPayOrderID();

// What a player's recharges left behind beyond the total paid.
struct PayState {
    std::int64_t ticketEndDay = 0;   // first game day the ticket no longer covers
    std::int64_t ticketPaidDay = 0;  // last game day whose ticket diamonds were paid
    std::array<int, game::kLimitedOffers> limitUsed{};
};

// The game day of a game time (days of 86400 seconds).
std::int64_t PayDayOf(std::int64_t seconds);
// The ticket runs from the day it was bought up to (not including) ticketEndDay.
bool TicketActive(const PayState& state, std::int64_t today);
// What MSG_SC_PAYINFO tells: the ticket may be bought once it ran out; while it runs its text
// says how many days are left.
PayInfo PayInfoOf(const Actor& actor, const PayState& state, std::int64_t today);
// An order is credited only as the store wrote it: signed with the pay key, for this player, at
// the offer's own price.
bool PayOrderGenuine(const PayKey& key, const PayOrder& order, std::int64_t actorID);
// Credits a genuine order by the description the player was shown (game/Recharge): diamonds,
// the total paid, a limited extra used, the ticket's days (a ticket bought while one runs
// lengthens it; its first day is paid with it).
void CreditPayOrder(const PayOrder& order, Actor& actor, PayState& state, std::int64_t today);
// The ticket's diamonds of today, at most once a day while it runs; true when paid.
bool PayTicketDay(Actor& actor, PayState& state, std::int64_t today);

class PayStore {
public:
    explicit PayStore(Database& db);
    ~PayStore();

    // All inside the caller's transaction.
    void addOrder(const PayOrder& order, std::int64_t now);
    // The orders of the player not credited yet, oldest first.
    std::vector<PayOrder> pendingOrders(std::int64_t actorID);
    // Marks it credited (or refused, for a receipt that does not check); false when it was
    // already settled.
    bool settleOrder(std::string_view orderID, bool credited, std::int64_t now);
    PayState loadState(std::int64_t actorID);
    void saveState(std::int64_t actorID, const PayState& state);

private:
    struct Statements;
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
