#pragma once
// What both sides know of clans: the level at which they open, how many members one holds, and
// the emblems a clan may bear (the icons of the skills that have a damage type, taken from the
// skill table's first entry on while the IDs run without a gap). The icon chooser offers
// exactly these emblems and the server accepts nothing else.

#include <vector>

#include "game/tables/TableTypes.h"

namespace game {

inline constexpr int kClanOpenLevel = 50;
inline constexpr int kClanMemberLimit = 20;

// The emblem numbers (skill `resID`s) in skill order; a number borne by several skills once.
std::vector<int> ClanEmblems(const tables::SkillTable& skills);

bool IsClanEmblem(const tables::SkillTable& skills, int emblem);

}  // namespace game
