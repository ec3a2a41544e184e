#include "game/Clan.h"

#include <gtest/gtest.h>

namespace {

tables::SkillInfo Skill(int resID, std::optional<int> damType) {
    tables::SkillInfo skill;
    skill.resID = resID;
    skill.damType = damType;
    return skill;
}

TEST(Clan, SkillsWithADamageTypeUpToTheFirstGap) {
    tables::SkillTable skills;
    skills[3] = Skill(30, 1);
    skills[4] = Skill(40, std::nullopt);  // a shield: no damage type
    skills[5] = Skill(50, 2);
    skills[6] = Skill(30, 1);  // the same icon again is one emblem
    skills[8] = Skill(80, 1);  // after the gap at 7: not offered
    EXPECT_EQ(game::ClanEmblems(skills), (std::vector<int>{30, 50}));
    EXPECT_TRUE(game::IsClanEmblem(skills, 50));
    for (int refused : {40, 80, 0, -30})
        EXPECT_FALSE(game::IsClanEmblem(skills, refused)) << refused;
    EXPECT_TRUE(game::ClanEmblems({}).empty());
}

}  // namespace
