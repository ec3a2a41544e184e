/*
 * Prices a gold purchase by the count before it and reads the daily limit from the VIP table.
 */
#include "game/BuyMoney.h"

#include <algorithm>

#include "game/Vip.h"

namespace game {

int BuyMoneyPrice(int bought) {
    if (bought < 10) return 10;
    if (bought < 30) return 20;
    return 40;
}

int BuyMoneyPricePaid(int boughtAfter) {
    // A count of 10 afterwards was quoted at 9, so it cost 10, not 20.
    return BuyMoneyPrice(std::max(0, boughtAfter - 1));
}

int BuyMoneyLimit(const tables::VIPTable& vip, int vipLevel) {
    return std::max(0, VipInfoOf(vip, vipLevel).buyMoneyNum);
}

}  // namespace game
