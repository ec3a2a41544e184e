/*
 * Reads the cost table by star count; calling a hero costs the cumulative total of its base star's
 * row, so base star 3 gives 80.
 */
#include "game/HeroCall.h"

namespace game {

std::optional<StarUpRequire> StarUpRequireOf(int star) {
    if (star < 1 || star > static_cast<int>(kHeroStarUpRequire.size())) return std::nullopt;
    return kHeroStarUpRequire[static_cast<std::size_t>(star - 1)];
}

std::optional<int> SoulsToCall(const tables::HeroInfo& hero) {
    const auto row = StarUpRequireOf(hero.baseStar);
    if (!row) return std::nullopt;
    return row->total;
}

}  // namespace game
