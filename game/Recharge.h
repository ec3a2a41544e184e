#pragma once
// The seven recharge offers: their prices, which description a player is shown for each, and
// what the server credits for a payment. The VIP popup quotes the descriptions; the server
// credits by the same rule, so a player always gets what the offer said when it was paid.

#include <array>
#include <optional>

namespace game {

inline constexpr int kRechargeOffers = 7;
// Offer 2 is the monthly ticket: diamonds every day for kTicketDays days.
inline constexpr int kTicketOffer = 2;
inline constexpr int kTicketDays = 30;
inline constexpr int kTicketDailyDiamonds = 100;
// Offers 3, 5 and 7 carry a limited extra, once per player each.
inline constexpr int kLimitedOffers = 3;

// The price of offer 1 to 7 in whole units of money; nothing for any other number.
std::optional<int> RechargePrice(int offer);

// Which limited extra (1 to 3) the offer carries; 0 for offers without one.
int RechargeLimitSlot(int offer);

// What the offer's description says, by the first rule that applies.
enum class RechargeKind {
    First,     // the player has never paid: the first-recharge extra
    Ticket,    // the ticket offer while the server has a ticket text
    Limited,   // the limited extra is still open
    Ordinary,  // the ordinary description
};

struct RechargeState {
    int payValue = 0;                             // total paid so far
    bool hasTicketDesc = false;                   // the server's ticket text is not empty
    std::array<int, kLimitedOffers> limitUsed{};  // isLimitPay1..3: 0 while still open
};

RechargeKind RechargeKindOf(int offer, const RechargeState& state);

// The diamonds credited at once for a payment of the offer whose description was `kind`. The
// ticket's later days are paid out day by day (kTicketDailyDiamonds), not here.
int RechargeDiamonds(int offer, RechargeKind kind);

}  // namespace game
