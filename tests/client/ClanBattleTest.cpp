// The clan battle screen (phase, action, countdown, results, own clan's kills, rules), the team
// popup on the team popups' shared code (ten places in two teams) and the target popup (hit
// points, fallen covers, numbers, enemies and attacks), with the clan battle handlers' effects.

#include "client/GameScene/SelClanBattleLayer.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/popup/ClanBattleFight.h"
#include "client/popup/ClanBattleJoin.h"
#include "client/popup/ClanLog.h"
#include "client/popup/HeroSel.h"
#include "engine/render/Sprite.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tests/client/BattleFixture.h"
#include "tests/client/ClanBattleMessages.h"

namespace {

using clanbattle::TeamsOf;

// Places are one array of ten, indices 0 to 4 for team 1 and 5 to 9 for team 2. Adding returns the
// index taken, or nothing if the hero is already placed or no place is free; removing closes the
// gap within one team and reports whether a hero was there.
TEST(ClanTeamEditing, TwoTeamsOfFive) {
    struct Case {
        ClanBattlePlaces places;
        int add;
        std::optional<int> place;
        ClanBattlePlaces after;
    };
    const std::vector<Case> adds{
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 0, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Team 1 full: the hero goes to place 6.
        {{1, 2, 3, 4, 5, 0, 0, 0, 0, 0}, 6, 5, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0}},
        // Team 1 fills again before team 2.
        {{1, 2, 0, 0, 0, 6, 0, 0, 0, 0}, 4, 2, {1, 2, 4, 0, 0, 6, 0, 0, 0, 0}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {{1, 0, 0, 0, 0, 6, 0, 0, 0, 0}, 6, std::nullopt, {1, 0, 0, 0, 0, 6, 0, 0, 0, 0}},
    };
    for (const Case& c : adds) {
        // A copy, because the function edits the array it is given and the case is const.
        ClanBattlePlaces places = c.places;
        EXPECT_EQ(AddHeroToPlaces(places, c.add), c.place) << c.add;
        EXPECT_EQ(places, c.after) << c.add;
    }
    struct Removal {
        ClanBattlePlaces places;
        int place;
        bool removed;
        ClanBattlePlaces after;
    };
    // Removing index 5 from a full array moves 7 to 10 one place forward and leaves a 0 at index
    // 9. Index 4 is the end of team 1, so nothing moves and hero 6 stays at index 5.
    const std::vector<Removal> removals{
        // Place 1 of three: the others move up, team 2 stays.
        {{1, 2, 3, 0, 0, 6, 7, 0, 0, 0}, 0, true, {2, 3, 0, 0, 0, 6, 7, 0, 0, 0}},
        // Within team 2 only: team 1 is not pulled into it.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, true, {1, 2, 3, 4, 5, 7, 8, 9, 10, 0}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4, true, {1, 2, 3, 4, 0, 6, 7, 8, 9, 10}},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, false, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Removal& r : removals) {
        ClanBattlePlaces places = r.places;
        EXPECT_EQ(RemovePlace(places, r.place), r.removed) << r.place;
        EXPECT_EQ(places, r.after) << r.place;
    }
}

// Current hit points of -1 stand for full health and give 100; otherwise the result is current
// over maximum, 200 of 800 being 25. A maximum of 0 outranks the -1 and gives 0.
TEST(ClanTeamEditing, HitPointBars) {
    EXPECT_FLOAT_EQ(HitPointPercent(-1, 800), 100.0f);
    EXPECT_FLOAT_EQ(HitPointPercent(0, 800), 0.0f);
    EXPECT_FLOAT_EQ(HitPointPercent(200, 800), 25.0f);
    EXPECT_FLOAT_EQ(HitPointPercent(-1, 0), 0.0f);  // no maximum: an empty bar
}

// Starts each test on the open clan battle screen with six owned heroes. Tests play the server
// through Status() and Teams(), act with taps and then read nodes by name; the helpers search
// afresh on each call, so they still work after a screen or popup has been replaced.
class ClanBattleTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        // Owned heroes 1 to 6; hero 4 the strongest.
        const std::array<int, 6> strength{300, 200, 500, 900, 100, 400};
        // IDs start at 1 and the array at 0, so hero 4 gets strength[3], 900. The order by
        // strength is 4, 3, 6, 1, 2, 5, which the roster and sum checks below rely on.
        for (int id = 1; id <= 6; ++id) {
            HeroData& hero = g_heroData[id];
            hero.level = 10;
            hero.star = id;
            hero.strength = strength[static_cast<std::size_t>(id - 1)];
        }
        ChangeMainMutexLayer(GAMELAYER_SELCLANBATTLE);
        // Opening the screen already asks for the results; dropping that request leaves the tests
        // with the messages they cause themselves.
        server.ClearSent();
    }

    static std::shared_ptr<engine::Node> Screen() {
        return gameScene->getChildByTag(GAMELAYER_SELCLANBATTLE);
    }
    static std::shared_ptr<engine::Node> Status() {
        return Screen()->getChildByName("statusPanel");
    }
    static std::shared_ptr<engine::ui::Button> Action() {
        return Status()->getChildByName<engine::ui::Button>("action");
    }
    static std::string StatusText(const char* name) {
        return Status()->getChildByName<engine::ui::Text>(name)->string();
    }
    static std::shared_ptr<engine::ui::ListView> List(const char* name) {
        return Screen()->getChildByName<engine::ui::ListView>(name);
    }
    // The same texture as a fresh sprite of that image: the textures are cached by name.
    static bool Shows(const engine::Sprite* sprite, const std::string& image) {
        // The texture is tested before the comparison so that two missing textures do not count as
        // the same image.
        return sprite && sprite->texture() &&
               sprite->texture() == engine::Sprite::create(image)->texture();
    }

    // Plays the phase message; the overload without arguments returns the status panel instead. A
    // waiting phase sent here also takes the first second of the countdown.
    void Status(int phase, int seconds) {
        Receive("MSG_SC_FACTIONBATSTATUS", clanbattle::StatusValues(phase, seconds));
    }
    // Plays the team message, which stores the teams, sets the signed flag and redraws the screen
    // and an open target popup.
    void Teams(const ClanBattleTeams& teams) {
        Receive("MSG_SC_FACTIONBATHERO", clanbattle::HeroValues(teams));
    }
    std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        for (const auto& message : server.TakeSentMessages())
            names.push_back(message.name);
        return names;
    }

    // The first node of that name below root, depth first.
    static std::shared_ptr<engine::Node> FindNamed(const engine::Node& root,
                                                   const std::string& name) {
        for (const auto& child : root.children()) {
            if (child->name() == name) return child;
            if (auto found = FindNamed(*child, name)) return found;
        }
        return nullptr;
    }
    // The last popup of that name, or null if none is open; tests use the null to check that a
    // popup has closed.
    static std::shared_ptr<engine::Node> Popup(const char* name) {
        const auto popups = Popups(name);
        return popups.empty() ? nullptr : popups.back();
    }
    // Needs an open popup: the result of Popup() is used without a check.
    static std::shared_ptr<engine::Node> PanelOf(const char* popup) {
        return Popup(popup)->getChildByName("panel");
    }
    static std::shared_ptr<engine::ui::Panel> Place(const char* popup, int n) {
        return PanelOf(popup)->getChildByName<engine::ui::Panel>("place" + std::to_string(n));
    }
    // Numbers start at 1, so 1 to 5 are team 1 and 6 to 10 are team 2. An empty place is hidden,
    // not removed, which is why visibility is asked.
    static std::vector<int> ShownPlaces(const char* popup) {
        std::vector<int> shown;
        for (int n = 1; n <= CLANBATTLE_PLACES; ++n)
            if (Place(popup, n)->isVisible()) shown.push_back(n);
        return shown;
    }
    // The cells hang below the inner container of the scroll view, not below the list node itself.
    static std::shared_ptr<engine::ui::Panel> RosterCell(int heroID) {
        const auto list =
            PanelOf("ClanBattleJoin")->getChildByName<engine::ui::ScrollView>("heroList");
        return list->innerContainer()->getChildByName<engine::ui::Panel>("hero" +
                                                                         std::to_string(heroID));
    }
    static std::string Strength(const char* popup, int team) {
        return PanelOf(popup)
            ->getChildByName<engine::ui::Text>("strength" + std::to_string(team))
            ->string();
    }
};

// ---------------------------------------------------------------------------------------------
// The clan battle screen

TEST_F(ClanBattleTest, ThePhaseDecidesTheStatusImageAndTheAction) {
    struct Case {
        int phase;
        bool isSigned;
        const char* status;
        const char* action;  // null: hidden
    };
    // Being signed changes the picture in phases 0 and 2. In phase 1 the image is the same either
    // way and the button stays hidden.
    const std::vector<Case> cases{
        {0, false, "clanBattle/statusJoin1.png", "clanBattle/signUpBtn.png"},
        {0, true, "clanBattle/statusJoin2.png", "clanBattle/changeBtn.png"},
        {1, false, "clanBattle/statusWait.png", nullptr},
        {1, true, "clanBattle/statusWait.png", nullptr},
        {2, false, "clanBattle/statusBattle1.png", nullptr},
        {2, true, "clanBattle/statusBattle2.png", "clanBattle/fightBtn.png"},
        {3, true, "clanBattle/statusRelax.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The teams go first so that the signed flag is already right when the phase is drawn. One
        // hero ID above 0 is enough to count as signed; ten zeros count as not signed.
        Teams(c.isSigned ? TeamsOf({1, 0, 0, 0, 0}, {}) : TeamsOf({}, {}));
        Status(c.phase, 300);
        EXPECT_EQ(g_clanBattleSigned, c.isSigned);
        EXPECT_EQ(Status()->getChildByName<engine::ui::ImageView>("status")->imageName(), c.status);
        EXPECT_EQ(Action()->isVisible(), c.action != nullptr);
        if (c.action) {
            EXPECT_TRUE(Shows(Action()->normalRenderer(), c.action));
        }
    }
    // A phase outside 0 to 3 leaves image and button as they were.
    Status(7, 0);
    EXPECT_EQ(Status()->getChildByName<engine::ui::ImageView>("status")->imageName(),
              "clanBattle/statusRelax.png");
}

// One button serves three purposes: signing up, changing the team and choosing a target. Which one
// applies follows from the phase and the signed flag, and the confirm button of the team popup
// carries the image of the chosen mode.
TEST_F(ClanBattleTest, TheActionIsDecidedWhenTapped) {
    Status(0, 0);
    Tap(Action());
    ASSERT_TRUE(Popup("ClanBattleJoin"));
    EXPECT_TRUE(Shows(
        PanelOf("ClanBattleJoin")->getChildByName<engine::ui::Button>("confirm")->normalRenderer(),
        "clanBattle/signUpBtn.png"));
    // The popup has to go before the next tap: creating it while one is open returns the open one
    // instead of a new one in the other mode.
    Popup("ClanBattleJoin")->removeFromParent();

    Teams(TeamsOf({1, 2, 0, 0, 0}, {}));
    Tap(Action());
    EXPECT_TRUE(Shows(
        PanelOf("ClanBattleJoin")->getChildByName<engine::ui::Button>("confirm")->normalRenderer(),
        "clanBattle/changeBtn.png"));
    Popup("ClanBattleJoin")->removeFromParent();

    // Phase 2 while not signed: no button; the hero message that follows shows the fight button.
    Teams(TeamsOf({}, {}));
    Status(2, 0);
    EXPECT_FALSE(Action()->isVisible());
    Teams(TeamsOf({3, 0, 0, 0, 0}, {}));
    EXPECT_TRUE(Action()->isVisible());
    // Cleared after the button is up, so the list below holds just what opening the target popup
    // sends.
    server.ClearSent();
    Tap(Action());
    EXPECT_TRUE(Popup("ClanBattleFight"));
    EXPECT_EQ(SentNames(), std::vector<std::string>{"MSG_CS_GETFACTIONBATENEMY"});
}

// The first second is taken as soon as the phase message arrives, and the labels show what is left
// after it. 3725 becomes 3724, which is 1 hour and 124 seconds, so 2 minutes; 60 becomes 59 and
// shows 0 minutes.
TEST_F(ClanBattleTest, TheCountdownShowsWholeHoursAndMinutes) {
    struct Case {
        int seconds;
        const char* hours;
        const char* minutes;
        int leftAfterFirstTick;
    };
    const std::vector<Case> cases{
        {125, "0", "2", 124},
        {60, "0", "0", 59},
        {0, "0", "0", 0},
        {3725, "1", "2", 3724},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Status(1, c.seconds);
        EXPECT_EQ(g_clanBattleLeftTime, c.leftAfterFirstTick);
        EXPECT_EQ(StatusText("hours"), c.hours);
        EXPECT_EQ(StatusText("minutes"), c.minutes);
    }
    // 0 stays 0.
    Status(1, 0);
    Advance(3.0);
    EXPECT_EQ(g_clanBattleLeftTime, 0);
    EXPECT_EQ(StatusText("minutes"), "0");
    // Another phase stops the countdown and empties the labels.
    Status(1, 200);
    Status(2, 200);
    Advance(5.0);
    // Phase 2 keeps the 200 seconds as sent: there is no first tick, and five seconds later
    // nothing has been taken off.
    EXPECT_EQ(g_clanBattleLeftTime, 200);
    EXPECT_EQ(StatusText("hours"), "");
    EXPECT_EQ(StatusText("minutes"), "");
}

TEST_F(ClanBattleTest, TheCountdownRunsOnWhileAnotherScreenIsShown) {
    Status(1, 600);  // 599 after the first tick
    ChangeMainMutexLayer(GAMELAYER_MAINUI);
    Advance(120.0);
    ChangeMainMutexLayer(GAMELAYER_SELCLANBATTLE);
    // 599 less 120 is 479, which is 7 whole minutes. Coming back to the screen takes no second
    // off, unlike the team message below, whose redraw restarts the countdown and counts one at
    // once: 478.
    EXPECT_EQ(g_clanBattleLeftTime, 479);
    EXPECT_EQ(StatusText("minutes"), "7");
    // A later redraw starts from the counted-down value.
    Teams(TeamsOf({1, 0, 0, 0, 0}, {}));
    EXPECT_EQ(g_clanBattleLeftTime, 478);
}

TEST_F(ClanBattleTest, ResultsAreAskedOnEachOpeningAndShownOnlyWhileShown) {
    // SetUp() has opened the screen once already, so it is left and opened again to see the
    // request of a new opening.
    ChangeMainMutexLayer(GAMELAYER_MAINUI);
    server.ClearSent();
    ChangeMainMutexLayer(GAMELAYER_SELCLANBATTLE);
    EXPECT_EQ(SentNames(), std::vector<std::string>{"MSG_CS_FACTIONBATRESINFO"});

    const ClanBattleResultClan clan{"Wolves", 3, "Akela"};
    // A player of 0 kills in the second slot: the later values still belong to their slot.
    const std::vector<ClanBattleTopPlayer> players{
        {12, "Mowgli", 4, 33}, {0, "Nobody", 1, 1}, {7, "Bagheera", 5, 60}};
    Receive("MSG_SC_FACTIONBATRESINFO", clanbattle::ResultValues(clan, players));
    const auto result = Screen()->getChildByName("resultPanel");
    EXPECT_EQ(result->getChildByName<engine::ui::Text>("clanName")->string(), "Wolves");
    EXPECT_EQ(result->getChildByName<engine::ui::Text>("leaderName")->string(),
              strClanBattleLeader + "Akela");
    EXPECT_EQ(result->getChildByName<engine::ui::ImageView>("emblem")->imageName(),
              ClanEmblemImage(3));
    const auto& rows = List("topList")->items();
    // Three players were sent, but the one with 0 kills gets no row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->getChildByName<engine::ui::Text>("name")->string(), "Mowgli");
    EXPECT_EQ(rows[0]->getChildByName<engine::LabelAtlas>("kills")->string(), "12");
    EXPECT_EQ(rows[0]->getChildByName<engine::ui::Text>("level")->string(), "33" + strClanActorLv);
    EXPECT_EQ(rows[0]->getChildByName<engine::ui::ImageView>("head")->imageName(), "head/4.png");
    // The packed slots: the second kept entry takes the second slot's values.
    EXPECT_EQ(rows[1]->getChildByName<engine::ui::Text>("name")->string(), "Nobody");
    EXPECT_EQ(rows[1]->getChildByName<engine::LabelAtlas>("kills")->string(), "7");

    // While another screen is shown the results are dropped.
    ChangeMainMutexLayer(GAMELAYER_MAINUI);
    Receive("MSG_SC_FACTIONBATRESINFO",
            clanbattle::ResultValues({"Bears", 1, "Baloo"}, {{1, "Kaa", 1, 1}}));
    // The hidden screen stays in the scene and can still be read; the old clan and both rows show
    // that the message did not touch it.
    EXPECT_EQ(result->getChildByName<engine::ui::Text>("clanName")->string(), "Wolves");
    EXPECT_EQ(List("topList")->items().size(), 2u);
}

TEST_F(ClanBattleTest, TheOwnClanListsOnlyMembersWithKills) {
    ChangeMainMutexLayer(GAMELAYER_MAINUI);  // it follows the members while hidden too
    g_selfFactionData.memberInfo = {
        {11, "Ann", 1, 50, 3}, {12, "Ben", 2, 51, 0}, {13, "Cid", 3, 52, 9}};
    // Changing the member list redraws nothing by itself; this call rebuilds the rows from it.
    ReflushClanBattleClanInfo();
    const auto& rows = List("clanList")->items();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->name(), "member11");
    EXPECT_EQ(rows[1]->name(), "member13");
    EXPECT_EQ(rows[1]->getChildByName<engine::LabelAtlas>("kills")->string(), "9");
    // The second sign stands 4 units after the end of the digits.
    const auto digits = rows[1]->getChildByName("kills");
    const auto unit = rows[1]->getChildByName("killUnit");
    EXPECT_FLOAT_EQ(unit->position().x, digits->position().x + digits->contentSize().width + 4.0f);

    for (ClanMember& member : g_selfFactionData.memberInfo)
        member.battleKill = 0;
    ReflushClanBattleClanInfo();
    // The rows are rebuilt rather than added to, so the two old ones must not remain.
    EXPECT_TRUE(List("clanList")->items().empty());
}

TEST_F(ClanBattleTest, TheTopKillersTakeTwoThirdsOfTheListHeight) {
    const auto top = List("topList");
    const auto own = List("clanList");
    // Each list has a title of 40 units. The two lists and titles share one height, and the top
    // killers with their title take 0.667 of it, rounded down: of 600 that is 400, leaving 360 for
    // the rows.
    const float titles = 2 * 40.0f;
    const float rest = top->contentSize().height + own->contentSize().height + titles;
    EXPECT_FLOAT_EQ(top->contentSize().height + 40.0f, std::floor(rest * 0.667f));
    EXPECT_FLOAT_EQ(own->position().y, VisibleRect::bottom().y + BOTTOMMENU_HEIGHT);
}

TEST_F(ClanBattleTest, TheRulesBoxListsTheEightRulesInGreen) {
    Tap(Screen()->getChildByName("resultPanel")->getChildByName("rules"));
    const auto boxes = Popups("InfoBoxBig");
    ASSERT_EQ(boxes.size(), 1u);
    const auto text = GetInfoBoxBigRichText(std::dynamic_pointer_cast<engine::Layer>(boxes[0]));
    std::vector<RichTextRun> runs;
    // The text can hold elements other than runs, so those are skipped before counting; a rule is
    // one run.
    for (const RichTextElement& element : text->elements())
        if (const auto* run = std::get_if<RichTextRun>(&element)) runs.push_back(*run);
    ASSERT_EQ(runs.size(), 8u);
    EXPECT_EQ(runs[0].text, strClanBattleRule1);
    EXPECT_EQ(runs[7].text, strClanBattleRule8);
    for (const RichTextRun& run : runs) {
        EXPECT_EQ(run.color, (engine::Color3B{100, 255, 100}));
        EXPECT_EQ(run.fontSize, 20);
    }
}

TEST_F(ClanBattleTest, TheLogButtonOpensTheClanBattleLogAndTheClanHomeLeadsHere) {
    Tap(Screen()->getChildByName("resultPanel")->getChildByName("log"));
    ASSERT_EQ(Popups("ClanLog").size(), 1u);
    EXPECT_EQ(SentNames(), std::vector<std::string>{"MSG_CS_FACTIONBATLOG"});
    Receive("MSG_SC_FACTIONBATLOG", {std::string("Round 1"), std::string("Wolves beat Bears")});
    const auto text = GetClanLogRichText();
    ASSERT_TRUE(text);
    EXPECT_EQ(std::get<RichTextRun>(text->elements().back()).text, "Wolves beat Bears");
    Popups("ClanLog").back()->removeFromParent();

    ChangeMainMutexLayer(GAMELAYER_CLAN);
    const auto clanHome = gameScene->getChildByTag(GAMELAYER_CLAN);
    // The button is searched for through the whole tree, so the test does not depend on how the
    // clan screen nests it.
    Tap(FindNamed(*clanHome, "battle"));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELCLANBATTLE);
}

// ---------------------------------------------------------------------------------------------
// The team popup

TEST_F(ClanBattleTest, TheTeamPopupFillsTwoTeamsAndConfirmsAllTenPlaces) {
    AddPopupAboveScreens(CreateClanBattleJoinLayer(CLANBATTLEJOIN_MODE_SIGNUP));
    // No team message yet: all ten places are empty.
    EXPECT_TRUE(ShownPlaces("ClanBattleJoin").empty());
    EXPECT_EQ(Strength("ClanBattleJoin", 1), strStrength + ":0");
    // The roster: strongest first, nobody greyed.
    const auto list = PanelOf("ClanBattleJoin")->getChildByName<engine::ui::ScrollView>("heroList");
    // The children stand in roster order, so the first one is the strongest hero, number 4 with
    // 900.
    EXPECT_EQ(list->innerContainer()->children().front()->name(), "hero4");
    // Taps fill places in order: the first five go to team 1, 900 + 500 + 400 + 300 + 200 = 2300,
    // and hero 5 goes to place 6 with 100.
    for (int id : {4, 3, 6, 1, 2, 5})
        Tap(RosterCell(id));
    EXPECT_EQ(ShownPlaces("ClanBattleJoin"), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Strength("ClanBattleJoin", 1), strStrength + ":2300");
    EXPECT_EQ(Strength("ClanBattleJoin", 2), strStrength + ":100");
    EXPECT_EQ(RosterCell(5)->color(), (engine::Color3B{80, 80, 80}));
    EXPECT_FALSE(RosterCell(5)->isTouchEnabled());
    // A place's bar stays full and carries no cover.
    const auto bar =
        Place("ClanBattleJoin", 1)->getChildByTag<engine::ui::LoadingBar>(HEROSEL_TAG_HPBAR);
    EXPECT_FLOAT_EQ(bar->percent(), 100.0f);
    EXPECT_FALSE(Place("ClanBattleJoin", 1)->getChildByTag(HEROSEL_TAG_DEAD)->isVisible());

    // Taking out place 1 moves team 1 up; team 2 stays; the hero is touchable again.
    Tap(Place("ClanBattleJoin", 1));
    EXPECT_EQ(ShownPlaces("ClanBattleJoin"), (std::vector<int>{1, 2, 3, 4, 6}));
    EXPECT_TRUE(RosterCell(4)->isTouchEnabled());
    // Hero 4 took its 900 along: 2300 - 900 = 1400. Place 5 is now the empty one of team 1.
    EXPECT_EQ(Strength("ClanBattleJoin", 1), strStrength + ":1400");

    server.ClearSent();
    Tap(PanelOf("ClanBattleJoin")->getChildByName("confirm"));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_SETFACTIONBATHERO");
    // Ten values in place order with 0 for an empty place. The zero after hero 2 keeps hero 5 at
    // index 5, in team 2; packing the list would move it to team 1.
    const std::vector<protocol::Value> expected{
        std::int64_t{3}, std::int64_t{6}, std::int64_t{1}, std::int64_t{2}, std::int64_t{0},
        std::int64_t{5}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}};
    EXPECT_EQ(sent[0].values, expected);
    EXPECT_FALSE(Popup("ClanBattleJoin"));
}

TEST_F(ClanBattleTest, TheTeamPopupStartsFromTheServersTeamsAndClosesWithoutSending) {
    Teams(TeamsOf({2, 5, 0, 0, 0}, {6, 0, 0, 0, 0}));
    const auto popup = CreateClanBattleJoinLayer(CLANBATTLEJOIN_MODE_CHANGE);
    AddPopupAboveScreens(popup);
    // While a popup is open a second request returns the same one, even for the other mode.
    EXPECT_EQ(CreateClanBattleJoinLayer(CLANBATTLEJOIN_MODE_SIGNUP), popup);
    EXPECT_EQ(ShownPlaces("ClanBattleJoin"), (std::vector<int>{1, 2, 6}));
    // Ten full places: a roster tap changes nothing.
    for (int id : {1, 3, 4})
        Tap(RosterCell(id));
    // Heroes 2, 5 and 6 came from the server; 1, 3 and 4 take the three free places of team 1,
    // which makes six.
    EXPECT_EQ(ShownPlaces("ClanBattleJoin").size(), 6u);
    // Tapping an empty place does nothing; the backdrop closes without sending.
    Tap(Place("ClanBattleJoin", 7));
    server.ClearSent();
    TapAt(VisibleRect::leftBottom() + engine::Vec2{5.0f, 5.0f});  // the backdrop, off the panel
    EXPECT_FALSE(Popup("ClanBattleJoin"));
    // The three added heroes are not reported to the server, since sending is left to the confirm
    // button.
    EXPECT_TRUE(server.TakeSentMessages().empty());
}

TEST_F(ClanBattleTest, AFullRosterTapChangesNothing) {
    // Copies of hero 1 make IDs 7 to 11 owned. Ten heroes fill both teams, and 11 is left in the
    // roster for the tap.
    g_heroData[7] = g_heroData[1];
    for (int id = 8; id <= 11; ++id)
        g_heroData[id] = g_heroData[1];
    Teams(TeamsOf({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}));
    AddPopupAboveScreens(CreateClanBattleJoinLayer(CLANBATTLEJOIN_MODE_CHANGE));
    Tap(RosterCell(11));
    EXPECT_EQ(ShownPlaces("ClanBattleJoin").size(), 10u);
    EXPECT_TRUE(RosterCell(11)->isTouchEnabled());
    server.ClearSent();
    Tap(PanelOf("ClanBattleJoin")->getChildByName("confirm"));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // Index 9 still holds hero 10, so hero 11 did not replace the last hero of team 2.
    EXPECT_EQ(sent[0].values.back(), protocol::Value{std::int64_t{10}});
}

// ---------------------------------------------------------------------------------------------
// The target popup

TEST_F(ClanBattleTest, TheTargetPopupShowsHitPointsAndFallenHeroes) {
    ClanBattleTeams teams = TeamsOf({1, 2, 3, 0, 0}, {4, 0, 0, 0, 0});
    teams.team1[1].hp = 0;    // fallen
    teams.team1[2].hp = 250;  // of 1000
    Teams(teams);
    server.ClearSent();
    AddPopupAboveScreens(CreateClanBattleFightLayer());
    EXPECT_EQ(SentNames(), std::vector<std::string>{"MSG_CS_GETFACTIONBATENEMY"});
    EXPECT_EQ(ShownPlaces("ClanBattleFight"), (std::vector<int>{1, 2, 3, 6}));
    // Both lambdas look the place up on each call, so the same checks can be repeated after the
    // redraw further down.
    const auto bar = [](int n) {
        return Place("ClanBattleFight", n)
            ->getChildByTag<engine::ui::LoadingBar>(HEROSEL_TAG_HPBAR)
            ->percent();
    };
    const auto covered = [](int n) {
        return Place("ClanBattleFight", n)->getChildByTag(HEROSEL_TAG_DEAD)->isVisible();
    };
    EXPECT_FLOAT_EQ(bar(1), 100.0f);  // hp -1: full
    EXPECT_FALSE(covered(1));
    EXPECT_FLOAT_EQ(bar(2), 0.0f);
    EXPECT_TRUE(covered(2));
    EXPECT_FLOAT_EQ(bar(3), 25.0f);
    // Strength ignores hit points: 300 + 200 + 500 = 1000 still counts the fallen hero 2.
    EXPECT_EQ(Strength("ClanBattleFight", 1), strStrength + ":1000");
    EXPECT_EQ(Strength("ClanBattleFight", 2), strStrength + ":900");

    // A hero message redraws the open popup.
    teams.team1[0].hp = 0;
    Teams(teams);
    EXPECT_TRUE(covered(1));
}

TEST_F(ClanBattleTest, TheTargetPopupListsEnemiesAndAttacksFromTheKeptRecord) {
    Teams(TeamsOf({1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}));
    // Opened before the message, because the enemy list goes to the open popup and is not kept for
    // a later one.
    AddPopupAboveScreens(CreateClanBattleFightLayer());
    ClanBattleEnemyList list;
    list.selfNum = 99;
    list.enemyNum = 100;
    ClanBattleEnemy first{501, "Shere Khan", "Tigers", 7, 40, 5000, 2, {}};
    // Heroes stand at slots 1 and 3 with a gap between them, to show that slots are not packed:
    // hero 5 with 400 of 1000 has to appear in slot 3 at 40 percent.
    first.hero = {{{3, 1000, -1}, {0, 0, 0}, {5, 1000, 400}, {0, 0, 0}, {0, 0, 0}}};
    ClanBattleEnemy second{502, "Tabaqui", "Jackals", 8, 30, 3000, 1, {}};
    second.hero[0] = {6, 800, 0};
    list.enemyList = {first, second};
    Receive("MSG_SC_FACTIONBATENEMY", clanbattle::EnemyValues(list));

    const auto panel = PanelOf("ClanBattleFight");
    const auto self = panel->getChildByName<engine::LabelAtlas>("selfNum");
    const auto enemy = panel->getChildByName<engine::LabelAtlas>("enemyNum");
    EXPECT_EQ(self->string(), "99");
    EXPECT_EQ(enemy->string(), "100");
    EXPECT_FLOAT_EQ(self->scale(), 1.0f);
    EXPECT_FLOAT_EQ(enemy->scale(), 0.7f);  // 100 is drawn smaller than 99

    const auto enemies = panel->getChildByName<engine::ui::ListView>("enemyList");
    EXPECT_FLOAT_EQ(enemies->itemsMargin(), 22.0f);
    ASSERT_EQ(enemies->items().size(), 2u);
    const auto row = enemies->items()[0];
    EXPECT_EQ(row->name(), "enemy1");
    const auto clan = row->getChildByName<engine::ui::Text>("clanName");
    EXPECT_EQ(clan->string(), "[Tigers]");
    EXPECT_EQ(clan->textColor(), (engine::Color3B{100, 255, 100}));
    const auto hero = [&](int n) { return row->getChildByName("hero" + std::to_string(n)); };
    EXPECT_TRUE(hero(1)->getChildByName("head")->isVisible());
    EXPECT_FLOAT_EQ(hero(1)->getChildByName<engine::ui::LoadingBar>("bar")->percent(), 100.0f);
    EXPECT_FLOAT_EQ(hero(3)->getChildByName<engine::ui::LoadingBar>("bar")->percent(), 40.0f);
    EXPECT_FLOAT_EQ(hero(1)->getChildByName("head")->scale(), 0.6f);
    // A hero ID 0 shows neither portrait nor bar.
    EXPECT_FALSE(hero(2)->getChildByName("head")->isVisible());
    EXPECT_FALSE(hero(2)->getChildByName("bar")->isVisible());

    server.ClearSent();
    Tap(enemies->items()[1]->getChildByName("attack2"));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_SETFACTIONBATENEMY");
    // The message names the enemy by ID 502, which the popup has to remember from the enemy
    // message until a row is tapped.
    EXPECT_EQ(sent[0].values,
              (std::vector<protocol::Value>{std::int64_t{1}, std::int64_t{502}, std::int64_t{1}}));
    EXPECT_FALSE(Popup("ClanBattleFight"));
}

TEST_F(ClanBattleTest, MessagesForAClosedTargetPopupOnlyChangeTheStoredTeams) {
    ClanBattleEnemyList list;
    list.enemyList = {ClanBattleEnemy{501, "a", "b", 1, 1, 1, 1, {}}};
    Receive("MSG_SC_FACTIONBATENEMY", clanbattle::EnemyValues(list));
    Teams(TeamsOf({0, 0, 0, 0, 0}, {}));
    EXPECT_FALSE(g_clanBattleSigned);
    // The record exists although its places are all 0, so whether a team is signed follows from
    // the IDs and not from the record being there.
    ASSERT_TRUE(g_clanBattleData.selfHero);
    // All ten IDs 0 in the sign-up phase: sign-up is offered again.
    Status(0, 0);
    EXPECT_TRUE(Shows(Action()->normalRenderer(), "clanBattle/signUpBtn.png"));
    // The target popup opened later starts without the dropped enemies.
    AddPopupAboveScreens(CreateClanBattleFightLayer());
    // Opening asks the server anew, and until it answers the list is empty.
    EXPECT_TRUE(PanelOf("ClanBattleFight")
                    ->getChildByName<engine::ui::ListView>("enemyList")
                    ->items()
                    .empty());
}

}  // namespace
