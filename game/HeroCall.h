#pragma once
// Soul goods per star and what calling a hero costs, as the roster shows it and the server
// charges it.

#include <array>
#include <optional>

#include "game/tables/TableTypes.h"

namespace game {

// Soul goods per star: row s (1..9) at index s - 1.
struct StarUpRequire {
    int forThisStar;  // soul goods to go from s - 1 to s stars
    int total;        // soul goods to reach s stars from none
};
inline constexpr std::array<StarUpRequire, 9> kHeroStarUpRequire{{{10, 10},
                                                                  {20, 30},
                                                                  {50, 80},
                                                                  {100, 180},
                                                                  {150, 330},
                                                                  {200, 530},
                                                                  {300, 830},
                                                                  {400, 1230},
                                                                  {500, 1730}}};

// Row s of kHeroStarUpRequire; absent outside 1..9 (a hero with 9 stars has no next row).
std::optional<StarUpRequire> StarUpRequireOf(int star);

// Soul goods a hero not yet owned needs to be called: the total of its base star's row; absent
// when the base star has no row.
std::optional<int> SoulsToCall(const tables::HeroInfo& hero);

}  // namespace game
