/*
 * Prices a refresh by those already made, so made 3 costs 100.
 */
#include "game/ShopRefresh.h"

namespace game {

int ShopRefreshPrice(int made) {
    if (made < 3) return 50;
    if (made < 8) return 100;
    return 200;
}

}  // namespace game
