// The team selection popups: team editing, the team popup's touches, save and cancel, the
// battlefield variant's hit points and fallen heroes, and the single hero popup.

#include "client/popup/BattleFieldHeroSel.h"
#include "client/popup/HeroSel.h"
#include "client/popup/SingleHeroSel.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "tests/client/BattleFixture.h"

namespace {

// Team editing is checked without a scene. A team is five hero IDs filled from the front, with 0
// for an empty slot.
TEST(TeamEditing, AddAndRemove) {
    // The slot is the zero-based index that was filled: adding 4 to {1, 2, 0, 0, 0} gives 2. No
    // value means the hero was refused and the team must stay as it was.
    struct Case {
        Team team;
        int add;
        std::optional<int> slot;
        Team after;
    };
    const std::vector<Case> adds{
        {{0, 0, 0, 0, 0}, 4, 0, {4, 0, 0, 0, 0}},
        {{1, 2, 0, 0, 0}, 4, 2, {1, 2, 4, 0, 0}},
        {{1, 2, 3, 4, 5}, 6, std::nullopt, {1, 2, 3, 4, 5}},  // full
        {{1, 2, 0, 0, 0}, 2, std::nullopt, {1, 2, 0, 0, 0}},  // already in it
    };
    for (const Case& c : adds) {
        // The functions edit the team in place, so each case works on a copy.
        Team team = c.team;
        EXPECT_EQ(AddHeroToTeam(team, c.add), c.slot) << c.add;
        EXPECT_EQ(team, c.after) << c.add;
    }
    // Removal closes the gap to keep the heroes at the front: taking index 1 out of {1, 2, 3, 4,
    // 0} gives {1, 3, 4, 0, 0}. The slot is zero-based here, while the popup's nodes are named
    // from slot1.
    struct Removal {
        Team team;
        int slot;
        bool removed;
        Team after;
    };
    const std::vector<Removal> removals{
        {{1, 2, 3, 4, 0}, 1, true, {1, 3, 4, 0, 0}},  // slot 2 of a team of four
        {{1, 2, 3, 4, 5}, 4, true, {1, 2, 3, 4, 0}},
        {{1, 2, 0, 0, 0}, 3, false, {1, 2, 0, 0, 0}},  // an empty slot
        {{1, 0, 0, 0, 0}, 0, true, {0, 0, 0, 0, 0}},
    };
    for (const Removal& r : removals) {
        Team team = r.team;
        EXPECT_EQ(RemoveTeamSlot(team, r.slot), r.removed) << r.slot;
        EXPECT_EQ(team, r.after) << r.slot;
    }
}

// Sets up a small set of heroes, opens a team popup over the scene and drives it by touches. Teams
// handed to the save callback collect in saved, so a test can tell a save from a refusal or a
// cancel. Hero and battlefield data are changed before Open, so that the popup starts from them.
class HeroSelTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        // Owned heroes 1 to 6, hero 4 the strongest; hero 6 is not owned.
        const std::array<int, 6> strength{300, 200, 500, 900, 100, 0};
        // The strengths put the heroes in the order 4, 3, 1, 2, 5, which differs from the ID
        // order. A maximum of 1000 hit points makes percentages easy to read: 250 left is 25
        // percent.
        for (int id = 1; id <= 5; ++id) {
            HeroData& hero = g_heroData[id];
            hero.level = 10;
            hero.star = id;
            hero.strength = strength[static_cast<std::size_t>(id - 1)];
            hero.prop[PropIndex(enPROP_HP_Max)] = 1000;
        }
        // Level 0 means not owned, so hero 6 has an entry in the data and still gets no cell.
        g_heroData[6].level = 0;
    }

    std::shared_ptr<engine::Layer> Open(const Team& team, bool battleField = false) {
        auto popup = battleField ? CreateBattleFieldHeroSelLayer(Saver(), team)
                                 : CreateHeroSelLayer(Saver(), team);
        AddPopupAboveScreens(popup);
        // Holding the popup here keeps it alive after it closes, so Shown can still ask for its
        // parent.
        popup_ = popup;
        return popup;
    }
    TeamCallback Saver() {
        return [this](const Team& team) { saved.push_back(team); };
    }
    std::shared_ptr<engine::Node> Panel() const { return popup_->getChildByName("panel"); }
    // Counts from 1, so Slot(1) shows index 0 of the team.
    std::shared_ptr<engine::ui::Panel> Slot(int n) const {
        return Panel()->getChildByName<engine::ui::Panel>("slot" + std::to_string(n));
    }
    // Gives null for a hero without a cell, which tests use to check that a hero is not listed.
    std::shared_ptr<engine::ui::Panel> Cell(int heroID) const {
        const auto list = Panel()->getChildByName<engine::ui::ScrollView>("heroList");
        return list->innerContainer()->getChildByName<engine::ui::Panel>("hero" +
                                                                         std::to_string(heroID));
    }
    bool Shown() const { return popup_->parent() != nullptr; }

    std::shared_ptr<engine::Layer> popup_;
    std::vector<Team> saved;
};

TEST_F(HeroSelTest, OwnedHeroesStandStrongestFirstFiveToARow) {
    Open({0, 0, 0, 0, 0});
    EXPECT_EQ(OwnedHeroesByStrength(), (std::vector<int>{4, 3, 1, 2, 5}));
    EXPECT_EQ(Cell(6), nullptr);
    EXPECT_FLOAT_EQ(Cell(3)->position().x - Cell(4)->position().x, HEROSEL_LIST_STEP_X);
    // Hero 5 is the weakest and so fifth in the list; sharing the y of the first cell proves that
    // a row holds five.
    EXPECT_FLOAT_EQ(Cell(4)->position().y, Cell(5)->position().y);
    EXPECT_EQ(Cell(4)->getChildByTag(HEROSEL_TAG_STARS)->childCount(),
              2u);  // 4 stars: a moon, a star
}

TEST_F(HeroSelTest, TouchingHeroesAndSlotsEditsTheWorkingTeam) {
    Open({3, 1, 0, 0, 0});
    EXPECT_TRUE(Slot(1)->isVisible());
    EXPECT_FALSE(Slot(3)->isVisible());
    // Heroes already in the team stay in the list, but darkened and closed to touches.
    EXPECT_EQ(Cell(3)->color(), (engine::Color3B{80, 80, 80}));
    EXPECT_FALSE(Cell(3)->isTouchEnabled());
    EXPECT_TRUE(Cell(4)->isTouchEnabled());

    Tap(Cell(4));
    // The slot fills at once, while the flying head is still on its way; the head is a child of
    // the popup, not of the panel.
    EXPECT_TRUE(Slot(3)->isVisible());
    EXPECT_FALSE(Cell(4)->isTouchEnabled());
    const auto flying = popup_->getChildByName("flyingHead");
    ASSERT_TRUE(flying);
    Advance(0.31);
    EXPECT_EQ(popup_->getChildByName("flyingHead"), nullptr);

    // Removing slot 1 moves the others forward; the hero is touchable again.
    Tap(Slot(1));
    // The working team went from {3, 1, 4} to {1, 4}, so hero 3 is free again and the third slot
    // is empty.
    EXPECT_TRUE(Cell(3)->isTouchEnabled());
    EXPECT_FALSE(Slot(3)->isVisible());
    Advance(0.31);

    Tap(Panel()->getChildByName("save"));
    EXPECT_EQ(saved, (std::vector<Team>{{1, 4, 0, 0, 0}}));
    EXPECT_FALSE(Shown());
}

TEST_F(HeroSelTest, ASixthHeroCannotJoinAFullTeam) {
    // A level above 0 makes hero 6 owned, and strength 50 puts it last in the list.
    g_heroData[6].level = 10;
    g_heroData[6].strength = 50;
    Open({1, 2, 3, 4, 5});
    ASSERT_TRUE(Cell(6));
    // A full team does not disable the remaining cells. The tap itself is refused, so no head
    // flies and the cell stays touchable.
    EXPECT_TRUE(Cell(6)->isTouchEnabled());
    Tap(Cell(6));
    EXPECT_TRUE(Cell(6)->isTouchEnabled());
    EXPECT_EQ(popup_->getChildByName("flyingHead"), nullptr);
    Tap(Panel()->getChildByName("save"));
    EXPECT_EQ(saved, (std::vector<Team>{{1, 2, 3, 4, 5}}));
}

TEST_F(HeroSelTest, SavingAnEmptyTeamIsRefusedAndCancelKeepsTheOpenersTeam) {
    const Team given{2, 0, 0, 0, 0};
    Open(given);
    // Hero 2 was the only member, so the working team is now empty.
    Tap(Slot(1));
    Tap(Panel()->getChildByName("save"));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(Shown());
    // The refusal leaves the popup open and shows a single flow text.
    ASSERT_EQ(gameFlowText->liveItems().size(), 1u);

    Tap(Cell(1));
    Tap(Panel()->getChildByName("cancel"));
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(Shown());
    // The edits went to the popup's own working team, so the opener's team still holds hero 2.
    EXPECT_EQ(given, (Team{2, 0, 0, 0, 0}));
}

TEST_F(HeroSelTest, TheBackdropDoesNothing) {
    Open({2, 0, 0, 0, 0});
    auto& touches = director().touchDispatcher();
    // A point just inside the screen corner, away from the panel. The touch goes straight to the
    // dispatcher because no particular node is the target.
    const engine::Vec2 corner = VisibleRect::leftBottom() + engine::Vec2{5.0f, 5.0f};
    touches.touchBegan(1, corner);
    touches.touchEnded(1, corner);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(saved.empty());
}

TEST_F(HeroSelTest, WithoutOwnedHeroesOnlyTheGivenTeamCanBeSaved) {
    for (auto& [id, hero] : g_heroData)
        hero.level = 0;
    Open({0, 0, 0, 0, 0});
    const auto list = Panel()->getChildByName<engine::ui::ScrollView>("heroList");
    EXPECT_EQ(list->innerContainer()->childCount(), 0u);
    // With nobody to pick, the team stays empty and saving is refused, but cancel still closes the
    // popup.
    Tap(Panel()->getChildByName("save"));
    EXPECT_TRUE(saved.empty());
    Tap(Panel()->getChildByName("cancel"));
    EXPECT_FALSE(Shown());
}

TEST_F(HeroSelTest, BattleFieldHitPoints) {
    BattleFieldData data;
    // The list is indexed by hero ID minus 1. -1 stands for full hit points, 0 for fallen, and a
    // positive value is the hit points left, measured against the maximum of 1000.
    data.selfHeroList.fill(-1);
    data.selfHeroList[1] = 0;    // hero 2 fallen
    data.selfHeroList[2] = 250;  // hero 3 at a quarter
    g_battleFieldData = data;
    const std::vector<std::pair<int, float>> cases{{1, 100.0f}, {2, 0.0f}, {3, 25.0f}};
    for (const auto& [heroID, percent] : cases)
        EXPECT_FLOAT_EQ(BattleFieldHeroHpPercent(heroID), percent) << heroID;
    g_battleFieldData.reset();
    // Without battlefield data a hero counts as unhurt, even hero 2, which read 0 percent just
    // before.
    EXPECT_FLOAT_EQ(BattleFieldHeroHpPercent(2), 100.0f);
}

TEST_F(HeroSelTest, AFallenHeroCannotJoinButStaysInTheGivenTeamUntilRemoved) {
    BattleFieldData data;
    data.selfHeroList.fill(-1);
    data.selfHeroList[1] = 0;    // hero 2
    data.selfHeroList[4] = 0;    // hero 5
    data.selfHeroList[2] = 500;  // hero 3
    g_battleFieldData = data;
    Open({2, 3, 0, 0, 0}, true);

    // Slots and list cells carry the same tags, so these two helpers serve both.
    const auto deadOf = [](const std::shared_ptr<engine::Node>& cell) {
        return cell->getChildByTag(HEROSEL_TAG_DEAD)->isVisible();
    };
    const auto barOf = [](const std::shared_ptr<engine::Node>& cell) {
        return cell->getChildByTag<engine::ui::LoadingBar>(HEROSEL_TAG_HPBAR)->percent();
    };
    EXPECT_TRUE(deadOf(Slot(1)));
    EXPECT_EQ(Slot(1)->getChildByTag(HEROSEL_TAG_HEAD)->color(), (engine::Color3B{80, 80, 80}));
    EXPECT_FALSE(deadOf(Slot(2)));
    // Hero 3 has 500 of 1000 hit points left.
    EXPECT_FLOAT_EQ(barOf(Slot(2)), 50.0f);
    EXPECT_TRUE(deadOf(Cell(5)));
    EXPECT_FALSE(Cell(5)->isTouchEnabled());
    EXPECT_FLOAT_EQ(barOf(Cell(5)), 0.0f);
    EXPECT_TRUE(Cell(1)->isTouchEnabled());

    // Hero 5 is fallen, so this tap must change nothing; the saved team below, without hero 5,
    // confirms it.
    Tap(Cell(5));
    Tap(Slot(1));  // hero 2 leaves; hero 3 moves up and its dead mark stays hidden
    EXPECT_FALSE(deadOf(Slot(1)));
    // Slot nodes stay in place while heroes move through them, so the dark colour left by hero 2
    // must be cleared when hero 3 moves in.
    EXPECT_EQ(Slot(1)->getChildByTag(HEROSEL_TAG_HEAD)->color(), engine::Color3B::white());
    EXPECT_FALSE(Cell(2)->isTouchEnabled());  // fallen, so not back in the list's choices
    Tap(Panel()->getChildByName("save"));
    EXPECT_EQ(saved, (std::vector<Team>{{3, 0, 0, 0, 0}}));
}

TEST_F(HeroSelTest, TheSingleHeroPopupHandsOverTheTouchedHero) {
    // Both callbacks write to this list by reference, so it is declared before the popups.
    std::vector<int> chosen;
    auto popup = CreateSingleHeroSelLayer([&](int heroID) { chosen.push_back(heroID); });
    AddPopupAboveScreens(popup);
    const auto panel = popup->getChildByName("panel");
    const auto strongest = panel->getChildByName("hero4");
    const auto second = panel->getChildByName("hero3");
    ASSERT_TRUE(strongest && second);
    // Heroes 4 and 3 are the two strongest, so they stand one step apart.
    EXPECT_FLOAT_EQ(second->position().x - strongest->position().x, SINGLEHEROSEL_STEP);
    EXPECT_EQ(panel->getChildByName("hero6"), nullptr);
    Tap(second);
    EXPECT_EQ(chosen, std::vector<int>{3});
    // Choosing a hero closes the popup at once, with no separate save.
    EXPECT_EQ(popup->parent(), nullptr);

    auto again = CreateSingleHeroSelLayer([&](int heroID) { chosen.push_back(heroID); });
    AddPopupAboveScreens(again);
    auto& touches = director().touchDispatcher();
    const engine::Vec2 corner = VisibleRect::leftBottom() + engine::Vec2{5.0f, 5.0f};
    touches.touchBegan(1, corner);
    touches.touchEnded(1, corner);
    // Unlike in the team popup, a touch outside the panel closes this one. The callback is not
    // run, so the list still holds only the earlier choice.
    EXPECT_EQ(again->parent(), nullptr);
    EXPECT_EQ(chosen, std::vector<int>{3});
}

}  // namespace
