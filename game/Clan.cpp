/*
 * Builds the list of permitted emblems from the skill table, and checks a single emblem against
 * that same list.
 */
#include "game/Clan.h"

#include <algorithm>

namespace game {

std::vector<int> ClanEmblems(const tables::SkillTable& skills) {
    std::vector<int> emblems;
    if (skills.empty()) return emblems;
    // Starts at the lowest ID and stops at the first gap: with skills 1, 2 and 4, skill 4 is never
    // reached.
    for (int id = skills.begin()->first;; ++id) {
        const auto skill = skills.find(id);
        if (skill == skills.end()) break;
        const int emblem = skill->second.resID;
        if (skill->second.damType &&
            std::find(emblems.begin(), emblems.end(), emblem) == emblems.end()) {
            emblems.push_back(emblem);
        }
    }
    return emblems;
}

bool IsClanEmblem(const tables::SkillTable& skills, int emblem) {
    const std::vector<int> emblems = ClanEmblems(skills);
    return std::find(emblems.begin(), emblems.end(), emblem) != emblems.end();
}

}  // namespace game
