#pragma once
// The VIP popup: the player's VIP level and the progress to the next, the seven recharge offers
// (paid through the store's payment service, TarvoSdkPay) and, on the other panel, what every
// VIP level needs and grants, paged level by level. It leads to the gift code popup. On a dark
// backdrop that closes it; at most one is shown, rebuilt from the current state on each opening.
//
// Node names: the popup "VIPDesc", its "panel"; in the panel "vipLevel", "progress",
// "progressText", "toggle", "cdkey", "close", the offers panel "offers" (a scroll view whose rows
// "offer1" to "offer7" hold "title", "price" and "desc") and the levels panel "levels" (with
// "viewLevel", "prev", "prevNum", "next", "nextNum" and the rich text "desc").

#include <memory>
#include <string>

namespace engine {
class Layer;
}

// The popup; while one is shown, returns that one.
std::shared_ptr<engine::Layer> CreateVIPDescLayer();
// Redraws the viewed level and the seven offers' descriptions; nothing while the popup is not
// shown. The payment state handler calls it.
void FlushVipDescLayer();
// The store reported a paid order: tells the game server, whether or not the popup is shown.
void OnPaySuccess();

// The description offer k (1 to 7) shows for the current payment state.
std::string PayOfferDesc(int offer);
// The order note of offer k: the selected server's index, the actor ID and k, joined by '_'.
std::string PayOrderNote(int offer);

// Forgets the popup shown and hands OnPaySuccess to the store's payment service. Creates no
// widget.
void InitVIPDescUnit();
