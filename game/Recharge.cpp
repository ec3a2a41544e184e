/*
 * Keeps the offers in one table and derives prices, descriptions and credits from it.
 * RechargeKindOf chooses the kind from the player's state, and RechargeDiamonds turns that kind
 * into an amount. The state must be the one before the payment is added, since a non-zero payValue
 * rules out the first-payment extra.
 */
#include "game/Recharge.h"

#include <cstddef>

namespace game {
namespace {

struct Offer {
    int price;
    int diamonds;    // credited for the price (for the ticket: its first day)
    int bonus;       // the ordinary extra
    int firstExtra;  // the extra of a player's first payment
    int limitSlot;   // 1..3, or 0
    int limitExtra;  // the limited extra while it is open
};

constexpr std::array<Offer, kRechargeOffers> kOffers{{
    {10, 100, 0, 100, 0, 0},
    {30, kTicketDailyDiamonds, 0, 300, 0, 0},
    {50, 500, 0, 500, 1, 250},
    {100, 1000, 50, 1000, 0, 0},
    {200, 2000, 150, 2000, 2, 1000},
    {500, 5000, 500, 5000, 0, 0},
    {1000, 10000, 1200, 10000, 3, 5000},
}};

const Offer* Find(int offer) {
    if (offer < 1 || offer > kRechargeOffers) return nullptr;
    return &kOffers[static_cast<std::size_t>(offer - 1)];
}

}  // namespace

std::optional<int> RechargePrice(int offer) {
    const Offer* o = Find(offer);
    return o ? std::optional<int>(o->price) : std::nullopt;
}

int RechargeLimitSlot(int offer) {
    const Offer* o = Find(offer);
    return o ? o->limitSlot : 0;
}

RechargeKind RechargeKindOf(int offer, const RechargeState& state) {
    // Tested first, so a first payment takes this extra even on the ticket or a limited offer, and
    // the limited extra is not what gets credited.
    if (state.payValue == 0) return RechargeKind::First;
    if (offer == kTicketOffer && state.hasTicketDesc) return RechargeKind::Ticket;
    const int slot = RechargeLimitSlot(offer);
    // The slot test must come first: slot 0 would index before the start of limitUsed.
    if (slot > 0 && state.limitUsed[static_cast<std::size_t>(slot - 1)] == 0)
        return RechargeKind::Limited;
    return RechargeKind::Ordinary;
}

int RechargeDiamonds(int offer, RechargeKind kind) {
    const Offer* o = Find(offer);
    if (!o) return 0;
    switch (kind) {
        case RechargeKind::First:
            return o->diamonds + o->firstExtra;
        case RechargeKind::Limited:
            return o->diamonds + o->limitExtra;
        case RechargeKind::Ticket:
        case RechargeKind::Ordinary:
            break;
    }
    // The extras replace the ordinary bonus instead of adding to it: offer 5 gives 2150 here, 3000
    // as Limited and 4000 as First.
    return o->diamonds + o->bonus;
}

}  // namespace game
