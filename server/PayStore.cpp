/*
 * Signs and checks payment receipts, credits paid orders to an account, and keeps the orders and
 * each player's recharge state in SQLite. An order stays pending until settleOrder closes it.
 * PayOrderGenuine tests an order and CreditPayOrder applies it without testing it again, so the
 * test has to come first. CreditPayOrder and PayTicketDay change just the Actor and PayState
 * passed in; saving them is left to the caller.
 */
#include "server/PayStore.h"

#include <sodium.h>

#include <stdexcept>

#include "server/rules/Rules.h"

namespace server {
namespace {

const std::string kTicketLeft = "月卡剩余%d天";

// The exact text under the signature. Signing and checking both reach it through Mac, so changing
// a field, the order or the separator makes receipts signed earlier fail.
std::string ReceiptText(const PayOrder& order) {
    return "MSP1|" + order.orderID + "|" + std::to_string(order.actorID) + "|" +
           std::to_string(order.offer) + "|" + std::to_string(order.amount);
}

std::array<unsigned char, crypto_auth_hmacsha256_BYTES> Mac(const PayKey& key,
                                                            const PayOrder& order) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    const std::string text = ReceiptText(order);
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()),
                                  text.size());
    crypto_auth_hmacsha256_final(&state, mac.data());
    // The state is derived from the key, so it is wiped rather than left on the stack.
    sodium_memzero(&state, sizeof state);
    return mac;
}

}  // namespace

std::string SignPayOrder(const PayKey& key, const PayOrder& order) {
    const auto mac = Mac(key, order);
    char encoded[sodium_base64_ENCODED_LEN(crypto_auth_hmacsha256_BYTES,
                                           sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(encoded, sizeof encoded, mac.data(), mac.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return encoded;
}

bool PayReceiptValid(const PayKey& key, const PayOrder& order) {
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> given{};
    std::size_t length = 0;
    const char* end = nullptr;
    const std::string& text = order.receipt;
    // Since end is passed, decoding stops at the first character outside the alphabet without an
    // error; the end test refuses such trailing text, and the length test refuses a MAC that is
    // too short.
    if (sodium_base642bin(given.data(), given.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        length != given.size() || end != text.data() + text.size()) {
        return false;
    }
    const auto expected = Mac(key, order);
    // Takes the same time wherever the bytes differ, so timing does not tell how much of a receipt
    // matched.
    return sodium_memcmp(given.data(), expected.data(), given.size()) == 0;
}

std::string NewPayOrderID() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::int64_t PayDayOf(std::int64_t seconds) {
    return seconds / kSecondsPerDay;
}

// The end day itself is not covered: with ticketEndDay 130, day 129 is the last active one.
bool TicketActive(const PayState& state, std::int64_t today) {
    return today < state.ticketEndDay;
}

PayInfo PayInfoOf(const Actor& actor, const PayState& state, std::int64_t today) {
    PayInfo info;
    info.payValue = actor.payValue;
    info.canBuyTicket = TicketActive(state, today) ? 0 : 1;
    if (TicketActive(state, today)) {
        std::string text = kTicketLeft;
        // End day 130 on day 100 shows 30, and an active ticket shows at least 1. kTicketLeft must
        // keep its %d, or find gives npos and replace throws.
        text.replace(text.find("%d"), 2, std::to_string(state.ticketEndDay - today));
        info.ticketDesc = text;
    }
    info.limitUsed = state.limitUsed;
    return info;
}

// The amount is in hundredths of the price, so an offer priced 30 needs 3000. An offer without a
// price fails first, and the MAC is computed last, after the cheap tests.
bool PayOrderGenuine(const PayKey& key, const PayOrder& order, std::int64_t actorID) {
    const std::optional<int> price = game::RechargePrice(order.offer);
    return price && order.actorID == actorID && order.amount == *price * 100 &&
           PayReceiptValid(key, order);
}

void CreditPayOrder(const PayOrder& order, Actor& actor, PayState& state, std::int64_t today) {
    // The state before this payment decides the kind of recharge, so it is copied before payValue,
    // limitUsed or the ticket change.
    game::RechargeState before;
    before.payValue = actor.payValue;
    before.hasTicketDesc = TicketActive(state, today);
    before.limitUsed = state.limitUsed;
    const game::RechargeKind kind = game::RechargeKindOf(order.offer, before);
    actor.diamond = AddCapped(actor.diamond, game::RechargeDiamonds(order.offer, kind));
    actor.payValue = AddCapped(actor.payValue, game::RechargePrice(order.offer).value_or(0));
    if (kind == game::RechargeKind::Limited) {
        state.limitUsed[static_cast<std::size_t>(game::RechargeLimitSlot(order.offer) - 1)] = 1;
    }
    if (order.offer == game::kTicketOffer) {
        // Buying again while the ticket is active extends it: with end day 130 on day 100,
        // kTicketDays is added to 130, not to 100.
        state.ticketEndDay =
            (TicketActive(state, today) ? state.ticketEndDay : today) + game::kTicketDays;
        // Counts today as paid, so PayTicketDay gives nothing more until the next day.
        state.ticketPaidDay = today;
    }
}

// Pays at most once a day and does not make up missed days: last paid on 100 and called on 103, it
// pays one day's diamonds and records 103. True means actor and state changed and need saving.
bool PayTicketDay(Actor& actor, PayState& state, std::int64_t today) {
    if (!TicketActive(state, today) || state.ticketPaidDay >= today) return false;
    actor.diamond = AddCapped(actor.diamond, game::kTicketDailyDiamonds);
    state.ticketPaidDay = today;
    return true;
}

struct PayStore::Statements {
    explicit Statements(sqlite3* db)
        : add(db,
              "INSERT INTO pay_orders (order_id, actor_id, offer, amount, note, receipt, "
              "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          pending(db,
                  "SELECT order_id, actor_id, offer, amount, note, receipt FROM pay_orders "
                  "WHERE actor_id = ?1 AND settled_at IS NULL ORDER BY created_at, rowid"),
          settle(db,
                 "UPDATE pay_orders SET settled_at = ?2, credited = ?3 "
                 "WHERE order_id = ?1 AND settled_at IS NULL"),
          loadState(db,
                    "SELECT ticket_end_day, ticket_paid_day, limit1, limit2, limit3 "
                    "FROM pay_state WHERE actor_id = ?1"),
          saveState(db,
                    "INSERT OR REPLACE INTO pay_state (actor_id, ticket_end_day, "
                    "ticket_paid_day, limit1, limit2, limit3) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          changes(db, "SELECT changes()") {}
    Statement add;
    Statement pending;
    Statement settle;
    Statement loadState;
    Statement saveState;
    Statement changes;
};

PayStore::PayStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

PayStore::~PayStore() = default;

void PayStore::addOrder(const PayOrder& order, std::int64_t now) {
    sql_->add.reset()
        .bind(1, order.orderID)
        .bind(2, order.actorID)
        .bind(3, order.offer)
        .bind(4, order.amount)
        .bind(5, order.note)
        .bind(6, order.receipt)
        .bind(7, now)
        .run();
}

std::vector<PayOrder> PayStore::pendingOrders(std::int64_t actorID) {
    return sql_->pending.reset().bind(1, actorID).rows([](const Statement& q) {
        PayOrder order;
        order.orderID = q.columnText(0);
        order.actorID = q.columnInt(1);
        order.offer = static_cast<int>(q.columnInt(2));
        order.amount = static_cast<int>(q.columnInt(3));
        order.note = q.columnText(4);
        order.receipt = q.columnText(5);
        return order;
    });
}

// The update matches just while settled_at is null, so settling an order again changes no row and
// gives false. changes() reports the latest write on the connection, so no other write may come
// between the two statements.
bool PayStore::settleOrder(std::string_view orderID, bool credited, std::int64_t now) {
    sql_->settle.reset().bind(1, orderID).bind(2, now).bind(3, credited ? 1 : 0).run();
    return sql_->changes.reset().row(FirstInt) == 1;
}

PayState PayStore::loadState(std::int64_t actorID) {
    return sql_->loadState.reset()
        .bind(1, actorID)
        .row([](const Statement& q) {
            PayState state;
            state.ticketEndDay = q.columnInt(0);
            state.ticketPaidDay = q.columnInt(1);
            for (int i = 0; i < game::kLimitedOffers; ++i)
                state.limitUsed[static_cast<std::size_t>(i)] = static_cast<int>(q.columnInt(2 + i));
            return state;
        })
        .value_or(PayState{});
}

// Replaces the whole row, so state must also carry the values that did not change. Limit slots 0
// to 2 go to parameters 4 to 6.
void PayStore::saveState(std::int64_t actorID, const PayState& state) {
    auto& s = sql_->saveState;
    s.reset().bind(1, actorID).bind(2, state.ticketEndDay).bind(3, state.ticketPaidDay);
    for (int i = 0; i < game::kLimitedOffers; ++i)
        s.bind(4 + i, state.limitUsed[static_cast<std::size_t>(i)]);
    s.run();
}

}  // namespace server
