// The attention badge rules the handlers run: equipment tips and their delayed check, the team
// badges, and the newbie badges appearing and going.

#include "client/GameScene/SelBossLayer.h"
#include "engine/ui/ImageView.h"
#include "tests/client/HeroLayerFixture.h"

namespace {

// Plays server messages into the game scene and checks which attention badges and equipment plus
// signs show afterwards. Each test sends messages, lets the clock run where a check is delayed,
// then reads both the global state the handlers write and the widgets in the scene tree. The
// helpers find those widgets anew by tag for each check. Order matters throughout, since a later
// message is judged against the heroes, bag, teams and level left by the earlier ones.
class AttentionBadgesTest : public HeroLayerFixture {
protected:
    // Only the name, level and experience vary. Zero experience brings on the newcomer notice, so
    // tests about other badges pass a non-zero value.
    void ReceiveActor(const std::string& name, int level, int exp) {
        Receive("MSG_SC_ACTORINFO",
                {std::int64_t{1}, name, std::int64_t{1}, std::int64_t{level}, std::int64_t{0},
                 std::int64_t{0}, std::int64_t{exp}, std::int64_t{100}, std::int64_t{0},
                 std::int64_t{0}, std::int64_t{0}});
    }
    // The raw pointer is good only while the scene tree holds the node, so use it at once and
    // don't keep it across messages.
    static engine::Node* IdleWidget(int tag) {
        return gameScene->getChildByTag(GAMELAYER_IDLEBATTLE)->getChildByTag(tag).get();
    }
    static engine::Node* BossTeamButton() {
        return gameScene->getChildByTag(GAMELAYER_SELBOSS)
            ->getChildByTag(SELBOSS_TAG_TEAM)
            ->getChildByTag(SELBOSS_TEAM_BUTTON)
            .get();
    }
    static engine::Node* MainName() {
        return gameScene->getChildByTag(GAMELAYER_MAINUI)
            ->getChildByTag(MAINUI_TAG_TOPBAR)
            ->getChildByTag(MAINUI_TOP_NAME)
            .get();
    }
    // Slots count from 1. An empty image name means no plus is expected, and a missing equipment
    // icon satisfies that too; with a name given, both the icon and a plus with that exact image
    // must exist.
    static bool HasPlus(int heroID, int slot, const std::string& image) {
        const auto icon = Cell(heroID)->getChildByTag(HEROCELL_TAG_EQUIP + slot);
        const auto plus =
            icon ? icon->getChildByTag<engine::ui::ImageView>(HEROEQUIP_TAG_PLUS) : nullptr;
        if (image.empty()) return plus == nullptr;
        return plus && plus->imageName() == image;
    }
};

TEST_F(AttentionBadgesTest, EquipmentTipsOfEverySlot) {
    // Hero 1 at level 10 wears slot 5. 601 is held but needs level 20; 602 is held; 603 is
    // combined from 1 held 701 and 1 made of 3 x 702; 604 would need 6 x 704 and has 5.
    ReceiveBag({{601, 1}, {602, 1}, {701, 1}, {702, 3}, {703, 0}, {704, 5}});
    // The fifth value is the worn mask, with slot n at bit n - 1, so 1 << 4 is slot 5.
    ReceiveHeroes({{1, 10, 1, 1, 1 << 4, 100}});
    Advance(0.25);
    // Checked first because operator[] would insert an all-zero entry for an absent hero.
    ASSERT_TRUE(g_heroEquipTipStatus.contains(1));
    // Index is slot - 1. Held but too high gives 2, wearable 1, combinable 3, worn 0, and nothing
    // obtainable 5, as for 604 with 5 of the 6 pieces.
    EXPECT_EQ(g_heroEquipTipStatus[1], (std::array<int, 6>{2, 1, 3, 5, 0, 5}));
    EXPECT_TRUE(HasBadge(Cell(1), MSG_SC_HEROEQUIP));
    EXPECT_TRUE(HasBadge(MenuButton(GAMELAYER_HERO), MSG_SC_HEROEQUIP));
    EXPECT_TRUE(HasPlus(1, 1, "sign/cannotEquipPlus.png"));
    EXPECT_TRUE(HasPlus(1, 2, "sign/canEquipPlus.png"));
    EXPECT_TRUE(HasPlus(1, 3, "sign/canEquipPlus.png"));
    EXPECT_TRUE(HasPlus(1, 4, ""));
    EXPECT_TRUE(HasPlus(1, 5, ""));

    // Wearing 602 and losing a 702 leaves only the too-high piece: the badges go.
    Receive("MSG_SC_HEROEQUIP", Ints({1, (1 << 4) | (1 << 1), 0, 0, 0, 0, 0, 0}));
    // With two 702 left the three needed for one 703 are gone, so slot 3 falls from 3 to 5. Slot 1
    // keeps status 2, which lights no badge by itself.
    ReceiveGoods(702, 2);
    Advance(0.25);
    EXPECT_EQ(g_heroEquipTipStatus[1], (std::array<int, 6>{2, 0, 5, 5, 0, 5}));
    EXPECT_FALSE(HasBadge(Cell(1), MSG_SC_HEROEQUIP));
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_HERO), MSG_SC_HEROEQUIP));
    EXPECT_TRUE(HasPlus(1, 2, ""));
}

TEST_F(AttentionBadgesTest, ABurstOfBagMessagesGivesOneCheckAfterTheLast) {
    ReceiveHeroes({{1, 10, 1, 1, 0, 100}});
    Advance(0.25);
    // Drops the result of the check that the hero message set off, so that any later entry comes
    // from the burst.
    g_heroEquipTipStatus.clear();
    // The ten steps last about a second, well past the 0.25 s that is enough for a single check,
    // so a map still empty afterwards shows that each message put the check off again.
    for (int i = 1; i <= 10; ++i) {
        ReceiveGoods(602, i);
        Advance(0.1 - GameSceneFixture::kFrame);
    }
    EXPECT_TRUE(g_heroEquipTipStatus.empty());  // still waiting for the burst to end
    Advance(0.15);
    EXPECT_EQ(g_heroEquipTipStatus[1][1], 1);
    g_heroEquipTipStatus.clear();
    Advance(1.0);
    EXPECT_TRUE(g_heroEquipTipStatus.empty());  // no second check was pending
}

TEST_F(AttentionBadgesTest, TeamBadgesFollowFreeSlotsAndOwnedHeroes) {
    ReceiveHeroes({{1, 5}, {2, 5}, {3, 5}});
    // Two slots are free, but all three owned heroes are already in the team, so there is nobody
    // to add.
    Receive("MSG_SC_GUAJIHERO", Ints({1, 2, 3, 0, 0}));
    Receive("MSG_SC_PKBOSSHERO", Ints({3, 0, 2, 0, 1}));
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_GUAJIHERO));
    EXPECT_FALSE(HasBadge(BossTeamButton(), MSG_SC_PKBOSSHERO));

    Receive("MSG_SC_HEROLEVEL", Ints({4, 2, 100}));  // not a new hero: no rule runs
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_GUAJIHERO));
    // The message before left hero 4 at level 2; level 0 makes it unowned again, so the next one
    // counts as a gain.
    g_heroData[4].level = 0;
    Receive("MSG_SC_HEROLEVEL", Ints({4, 1, 100}));  // a fourth hero is gained
    EXPECT_TRUE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_GUAJIHERO));
    EXPECT_TRUE(HasBadge(IdleWidget(IDLEBATTLE_TAG_TEAM), MSG_SC_GUAJIHERO));
    EXPECT_TRUE(HasBadge(BossTeamButton(), MSG_SC_PKBOSSHERO));

    // The fifth slot stays free, yet the badges go because no owned hero is left outside the
    // teams.
    Receive("MSG_SC_GUAJIHERO", Ints({1, 2, 3, 4, 0}));
    Receive("MSG_SC_PKBOSSHERO", Ints({1, 2, 3, 4, 0}));
    EXPECT_FALSE(HasBadge(BossTeamButton(), MSG_SC_PKBOSSHERO));
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_GUAJIHERO));
    EXPECT_FALSE(HasBadge(IdleWidget(IDLEBATTLE_TAG_TEAM), MSG_SC_GUAJIHERO));
}

TEST_F(AttentionBadgesTest, AFullTeamNeverShowsTheBadge) {
    Team full{1, 2, 3, 4, 5};
    for (int owned = 0; owned <= 7; ++owned) {
        g_heroData.clear();
        for (int id = 1; id <= owned; ++id)
            g_heroData[id].level = 1;
        // Even with seven owned, where heroes 6 and 7 are spare, a team without a zero slot has no
        // room.
        EXPECT_FALSE(TeamHasRoomForOwnedHero(full)) << owned;
        // Heroes 1 and 2 fill the team, so the first spare one appears at three owned.
        EXPECT_EQ(TeamHasRoomForOwnedHero(Team{1, 2, 0, 0, 0}), owned > 2) << owned;
    }
}

TEST_F(AttentionBadgesTest, IdleNewbieNoticeUntilTheIdleScreenOpens) {
    ReceiveActor("", 1, 0);
    EXPECT_EQ(Popups("InfoBoxBig").size(), 1u);
    EXPECT_EQ(g_isIdleNewbie, 1);
    EXPECT_TRUE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_USERLOGINRET));
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    Frame();
    EXPECT_EQ(g_isIdleNewbie, 0);
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_USERLOGINRET));

    // A player with experience is no newcomer.
    ReceiveActor("", 1, 5);
    // The first box is still open, so a count of 1 means that no second one was added.
    EXPECT_EQ(Popups("InfoBoxBig").size(), 1u);
}

TEST_F(AttentionBadgesTest, MapBadgesOnMapOneAboveLevelFive) {
    ReceiveActor("名字", 3, 5);
    Receive("MSG_SC_ACTORLEVEL", Ints({5, 100}));
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_GUAJIMAP));
    Receive("MSG_SC_ACTORLEVEL", Ints({6, 100}));
    EXPECT_TRUE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_GUAJIMAP));
    EXPECT_TRUE(HasBadge(IdleWidget(IDLEBATTLE_TAG_TABMAP), MSG_SC_GUAJIMAP));
    Receive("MSG_SC_GUAJIMAP", Ints({2}));
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_GUAJIMAP));
    EXPECT_FALSE(HasBadge(IdleWidget(IDLEBATTLE_TAG_TABMAP), MSG_SC_GUAJIMAP));
    // Level 7 would qualify on map 1; the badge stays away because the player has moved to map 2.
    Receive("MSG_SC_ACTORLEVEL", Ints({7, 100}));
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_IDLEBATTLE), MSG_SC_GUAJIMAP));
    EXPECT_EQ(g_isMapNewbie, 0);
}

TEST_F(AttentionBadgesTest, NameBadgeFromLevelFiftyUntilANameArrives) {
    // One level below the threshold with an empty name, so that level 50 alone brings the badge.
    ReceiveActor("", 49, 5);
    EXPECT_FALSE(HasBadge(MainName(), MSG_SC_ACTORNAME));
    Receive("MSG_SC_ACTORLEVEL", Ints({50, 100}));
    EXPECT_TRUE(HasBadge(MainName(), MSG_SC_ACTORNAME));
    EXPECT_EQ(g_isNameNewbie, 1);
    Receive("MSG_SC_ACTORNAME", {std::string("星辰")});
    EXPECT_FALSE(HasBadge(MainName(), MSG_SC_ACTORNAME));
    EXPECT_EQ(g_isNameNewbie, 0);
}

}  // namespace
