/*
 * Sends short text replies and changes bag counts and amounts without leaving their ranges; goods
 * held zero times have no bag entry.
 */
#include <algorithm>
#include <limits>

#include "server/rules/Progression.h"
#include "server/rules/Rules.h"

namespace server {

void SendFloat(Session& session, const std::string& text) {
    session.send(FloatMessage(text));
}

void SendBusy(Session& session) {
    SendFloat(session, "服务器繁忙，请稍后再试");
}

int HeldGoods(const Player& player, int goodsID) {
    const auto held = player.bag.find(goodsID);
    return held != player.bag.end() ? held->second : 0;
}

int AddGoods(Player& player, int goodsID, int count) {
    int& held = player.bag[goodsID];
    // Added in 64 bits, since 2147483647 + 1 would overflow an int before the clamp could act.
    held =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{held} + count, 0, kMaxGoodsCount));
    // Copied first: `held` refers into the entry that may be erased next.
    int result = held;
    if (held == 0) player.bag.erase(goodsID);
    return result;
}

void SetHeldGoods(Player& player, int goodsID, int count) {
    if (count > 0) {
        player.bag[goodsID] = count;
    } else {
        player.bag.erase(goodsID);
    }
}

int AddCapped(int value, int amount) {
    return static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{value} + amount, 0, std::numeric_limits<int>::max()));
}

}  // namespace server
