// The arena and battlefield screens: what they draw from the server's records, the requests
// their controls send (and refuse to send), the ranking popup and the result popups shown on
// their battle screens.

#include "client/GameScene/BattleStage.h"
#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/SelArenaLayer.h"
#include "client/GameScene/SelBattleFieldLayer.h"
#include "client/popup/ArenaPrize.h"
#include "client/popup/ArenaSortlist.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/CellGrid.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tests/client/BattleFixture.h"
#include "tests/client/ChallengeModeMessages.h"

namespace {

// Feeds the arena and battlefield screens with server records, taps their controls and checks the
// nodes, popups and messages that follow. The usual path is a Receive call that fills a screen,
// Show to bring it forward, a tap, a Frame, and then a look at the popups or at Sent. Sent hands
// out the waiting messages and removes them, so each check sees what came since the last one.
// Several tests change global values such as the challenges left between two taps to compare a
// refused action with an accepted one.
class ChallengeModeScreensTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        // A fatal failure in the base SetUp ends only that function, so this one has to stop by
        // itself before it touches the tables.
        if (HasFatalFailure()) return;
        for (int id = 1; id <= 6; ++id) {
            HeroData& hero = g_heroData[id];
            hero.level = 1;
            // Strengths are multiples of 100, so a team's sum can be worked out from its ids, and
            // the maximum of 1000 set below turns 250 hit points into a quarter.
            hero.strength = 100 * id;
            hero.star = id;
            hero.prop[PropIndex(enPROP_HP_Max)] = 1000;
        }
    }

    static std::shared_ptr<engine::Node> Arena() {
        return gameScene->getChildByTag(GAMELAYER_SELARENA);
    }
    static std::shared_ptr<engine::Node> Field() {
        return gameScene->getChildByTag(GAMELAYER_SELBATTLEFIELD);
    }
    std::vector<protocol::Message> Sent() { return server.TakeSentMessages(); }
    // Discards whatever opening the screen sent, so that a later Sent returns only what the
    // controls caused. A test that skips this may count the wrong messages.
    void Show(int screen) {
        ChangeMainMutexLayer(screen);
        Frame();
        Sent();
    }
    // The text is the first child of each flowing item. The cast is to a reference, so an item
    // built in another way throws instead of giving an empty string.
    static std::vector<std::string> FlowTexts() {
        std::vector<std::string> texts;
        for (const auto& item : gameFlowText->liveItems())
            texts.push_back(dynamic_cast<engine::Label&>(*item->children().front()).string());
        return texts;
    }
    // A null node and a node of another type both give "<no text>", so a wrong lookup fails the
    // comparison with a readable value instead of crashing.
    static std::string TextOf(const std::shared_ptr<engine::Node>& node) {
        const auto text = std::dynamic_pointer_cast<engine::ui::Text>(node);
        return text ? text->string() : "<no text>";
    }
    static std::string DigitsOf(const std::shared_ptr<engine::Node>& node) {
        const auto digits = std::dynamic_pointer_cast<engine::LabelAtlas>(node);
        return digits ? digits->string() : "<no digits>";
    }

    void ReceiveArenaInfo(int selfRank) { Receive("MSG_SC_PKSORTINFO", ArenaInfoValues(selfRank)); }
    void ReceiveField(const FieldRecord& r) { Receive("MSG_SC_XFZCINFO", FieldValues(r)); }
    static std::shared_ptr<engine::Node> TeamPlace(int place) {
        return Field()->getChildByTag(SELBATTLEFIELD_TAG_TEAM)->getChildByTag(place);
    }
    // Places count from 1 while the tags start at SELBATTLEFIELD_ENEMY_PLACE1, hence the - 1:
    // place 3 has the tag two above it.
    static std::shared_ptr<engine::Node> EnemyPlace(int place) {
        return Field()
            ->getChildByTag(SELBATTLEFIELD_TAG_ENEMY)
            ->getChildByTag(SELBATTLEFIELD_ENEMY_PLACE1 + place - 1);
    }
    static float BarOf(const std::shared_ptr<engine::Node>& place) {
        return place->getChildByTag<engine::ui::LoadingBar>(SELBATTLEFIELD_PLACE_BAR)->percent();
    }
    static bool MaskOf(const std::shared_ptr<engine::Node>& place) {
        return place->getChildByTag(SELBATTLEFIELD_PLACE_MASK)->isVisible();
    }
};

// --- arena --------------------------------------------------------------------------------------

TEST_F(ChallengeModeScreensTest, ArenaRankShowsTheNumberUpTo10000AndTheNoRankImageAbove) {
    // 10000 is the last rank shown as a number. The two nodes must swap, so both are checked for
    // every rank.
    for (const auto& [rank, ranked] : {std::pair{1, true}, {10000, true}, {10001, false}}) {
        SCOPED_TRACE(rank);
        ReceiveArenaInfo(rank);
        EXPECT_EQ(Arena()->getChildByTag(SELARENA_TAG_RANK)->isVisible(), ranked);
        EXPECT_EQ(Arena()->getChildByTag(SELARENA_TAG_NORANK)->isVisible(), !ranked);
        if (ranked) {
            EXPECT_EQ(DigitsOf(Arena()->getChildByTag(SELARENA_TAG_RANK)), std::to_string(rank));
        }
    }
    // The card at offset 1 is the second opponent, whose values are each start value plus one:
    // rank 5 + 1, level 40 + 1, strength 900 + 1.
    const auto card = Arena()->getChildByTag(SELARENA_TAG_ENEMY1 + 1);
    EXPECT_EQ(TextOf(card->getChildByTag(SELARENA_CARD_NAME)), "B");
    EXPECT_EQ(TextOf(card->getChildByTag(SELARENA_CARD_RANK)), "6");
    EXPECT_EQ(TextOf(card->getChildByTag(SELARENA_CARD_LEVEL)), "LV:41");
    EXPECT_EQ(TextOf(card->getChildByTag(SELARENA_CARD_STRENGTH)), strStrength + ":901");
    // The record holds heroes 1, 0, 3, 0, 0. The empty second place stays a gap; hero 3 does not
    // move up into it.
    const auto heroes = card->getChildByTag(SELARENA_CARD_HEROES);
    for (int place = 1; place <= 5; ++place)
        EXPECT_EQ(heroes->getChildByTag(place)->isVisible(), place == 1 || place == 3) << place;
}

TEST_F(ChallengeModeScreensTest, ArenaTeamOfThreeShowsThreePortraitsAndTheirSummedStrength) {
    Receive("MSG_SC_PKSORTHERO", Ints({2, 5, 1, 0, 0}));
    const auto row = Arena()->getChildByTag(SELARENA_TAG_TEAM);
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(row->getChildByTag(slot)->isVisible(), slot <= 3) << slot;
    // Heroes 2, 5 and 1 have strengths 200, 500 and 100, which add up to 800.
    EXPECT_EQ(DigitsOf(row->getChildByTag(SELARENA_TEAM_STRENGTH)), "800");

    Show(GAMELAYER_SELARENA);
    Tap(row->getChildByTag(SELARENA_TEAM_BUTTON));
    Frame();
    EXPECT_EQ(Popups("HeroSel").size(), 1u);
}

TEST_F(ChallengeModeScreensTest, ArenaFightsNeedChallengesLeftButBuyingIsAlwaysOffered) {
    ReceiveArenaInfo(50);
    Show(GAMELAYER_SELARENA);
    // Looks the button up again for each tap, so the test does not hold on to a node between the
    // two fights.
    const auto fight = [] {
        return Arena()->getChildByTag(SELARENA_TAG_ENEMY1 + 2)->getChildByTag(SELARENA_CARD_FIGHT);
    };
    g_fightArenaLeftNum = 0;
    Tap(fight());
    Frame();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(FlowTexts().back(), strCannotFightArena);

    // The number of challenges is still 0 here, which must not block buying. The request goes out
    // after the confirm box is accepted.
    Tap(Arena()->getChildByTag(SELARENA_TAG_BUY));
    Frame();
    const auto boxes = Popups("ConfirmBox");
    ASSERT_EQ(boxes.size(), 1u);
    Tap(boxes[0]->getChildByName("ok"));
    Frame();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_BUYPKSORT");

    g_fightArenaLeftNum = 3;
    Tap(fight());
    Frame();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_PKSORTSETENEMY");
    // The message names the opponent by its offset from 0, so the third card sends 2.
    EXPECT_EQ(sent[0].values, Ints({2}));

    Tap(Arena()->getChildByTag(SELARENA_TAG_REFRESH));
    Frame();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_PKSORTREFRESH");
}

TEST_F(ChallengeModeScreensTest, TheRankingOpensFromLevel300AndListsTheTop20) {
    Show(GAMELAYER_SELARENA);
    const auto button = Arena()->getChildByTag(SELARENA_TAG_RANKLIST);
    // 299 and 300 are the two sides of the limit: below it the tap gives a hint and sends nothing,
    // at it the request goes out.
    g_actorData.level = 299;
    Tap(button);
    Frame();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(FlowTexts().back(), strArenaRankListLevelTip);
    g_actorData.level = 300;
    Tap(button);
    Frame();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_PKSORTTOP");

    // The tap only sends the request; the entries come with this reply, and the popup is looked
    // for after it.
    Receive("MSG_SC_PKSORTTOP", ArenaTopValues());
    const auto popups = Popups("ArenaSortlist");
    ASSERT_EQ(popups.size(), 1u);
    // A second call returns the popup that is already open instead of stacking another one on top.
    EXPECT_EQ(CreateArenaSortlistLayer(), popups[0]) << "one ranking popup at a time";
    const auto list = popups[0]->getChildByName<engine::ui::CellGrid>("list");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 20u);
    const engine::Node* first = list->cellAt(0);
    ASSERT_NE(first, nullptr);
    // The cells of the ranking use the same tags as the opponents' cards, so a change to those
    // tags affects both.
    EXPECT_EQ(TextOf(first->getChildByTag(SELARENA_CARD_NAME)), "p1");
    EXPECT_EQ(TextOf(first->getChildByTag(SELARENA_CARD_RANK)), "1");

    // Closed by its backdrop; from the arena battle screen it returns to the arena screen.
    ChangeMainMutexLayer(GAMELAYER_ARENABATTLE);
    Tap(popups[0]->getChildByName("backdrop"));
    Frame();
    EXPECT_TRUE(Popups("ArenaSortlist").empty());
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELARENA);
}

TEST_F(ChallengeModeScreensTest, ArenaResultPopupSaysWonOnlyForResult1AndLeadsBackToTheArena) {
    // Results 2 and 0 give the same text: whatever is not 1 counts as lost here.
    for (const auto& [result, text] :
         {std::pair{1, strBattleWin}, {2, strBattleLose}, {0, strBattleLose}}) {
        SCOPED_TRACE(result);
        // The battle must start from the arena screen to come to the front. This is repeated for
        // each result, and the popup's button leads back here at the end of each round.
        Show(GAMELAYER_SELARENA);
        ReceiveBattleStart(FourFighters(), BATTLE_TYPE_ARENA);
        ASSERT_EQ(GetCurMainMutexLayerID(), GAMELAYER_ARENABATTLE);
        Receive("MSG_SC_BATTLERES", Ints({BATTLE_TYPE_ARENA, result}));
        const auto popups = Popups("ArenaPrize");
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(TextOf(popups[0]->getChildByName("text")), text);
        // Unlike the ranking popup, this one has to stay open when the backdrop is tapped; only
        // its button closes it.
        Tap(popups[0]->getChildByName("backdrop"));
        Frame();
        EXPECT_EQ(Popups("ArenaPrize").size(), 1u) << "the backdrop does not close it";
        Tap(popups[0]->getChildByName("ok"));
        Frame();
        EXPECT_TRUE(Popups("ArenaPrize").empty());
        EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELARENA);
    }
}

// --- battlefield --------------------------------------------------------------------------------

TEST_F(ChallengeModeScreensTest, ABattlefieldRunClearedShows15TheClearedTextAndNoAction) {
    FieldRecord r = Fresh();
    // Stage 16 stands for a run with all 15 stages won, so the number shown is held at 15.
    r.stage = 16;
    ReceiveField(r);
    EXPECT_EQ(DigitsOf(Field()->getChildByTag(SELBATTLEFIELD_TAG_STAGE)), "15");
    EXPECT_TRUE(Field()->getChildByTag(SELBATTLEFIELD_TAG_CLEAR)->isVisible());
    const auto action = Field()->getChildByTag(SELBATTLEFIELD_TAG_ACTION);
    EXPECT_FALSE(action->isVisible());
    Show(GAMELAYER_SELBATTLEFIELD);
    // The touch goes to the spot where the hidden button lies, to prove that it does not react
    // while it is invisible.
    TapAt(action->convertToWorldSpace(
        {action->contentSize().width / 2, action->contentSize().height / 2}));
    Frame();
    EXPECT_TRUE(Sent().empty());

    // The last stage shows the same 15 as a cleared run, so the text and the button are what tell
    // the two apart.
    r.stage = 15;
    ReceiveField(r);
    EXPECT_EQ(DigitsOf(Field()->getChildByTag(SELBATTLEFIELD_TAG_STAGE)), "15");
    EXPECT_FALSE(Field()->getChildByTag(SELBATTLEFIELD_TAG_CLEAR)->isVisible());
    EXPECT_TRUE(action->isVisible());
}

TEST_F(ChallengeModeScreensTest, BattlefieldPlacesShowHitPointsKeptAndTheDead) {
    // Set before the record arrives, because the team's places take their heroes from here. The
    // hit points are stored by hero id - 1, so hero 2 is at index 1.
    g_curBattleFieldHero = {1, 2, 3, 0, 0};
    FieldRecord r = Fresh();
    r.selfHp[1] = 0;    // hero 2 dead
    r.selfHp[2] = 250;  // hero 3 at a quarter
    r.enemyIDs = {1, 2, 3, 0, 0};
    r.enemyMax = {1000, 0, 800, 0, 0};
    r.enemyCur = {500, 0, 800, 0, 0};
    ReceiveField(r);
    // Hero 1 keeps the -1 from Fresh, which means unhurt and gives a full bar.
    EXPECT_FLOAT_EQ(BarOf(TeamPlace(1)), 100.0f);
    EXPECT_FALSE(MaskOf(TeamPlace(1)));
    EXPECT_FLOAT_EQ(BarOf(TeamPlace(2)), 0.0f);
    EXPECT_TRUE(MaskOf(TeamPlace(2)));
    // 250 of the hero's maximum of 1000 is 25 percent.
    EXPECT_FLOAT_EQ(BarOf(TeamPlace(3)), 25.0f);
    EXPECT_FALSE(TeamPlace(4)->isVisible());

    EXPECT_FLOAT_EQ(BarOf(EnemyPlace(1)), 50.0f);
    EXPECT_FALSE(MaskOf(EnemyPlace(1)));
    // The second enemy has 0 of 0 hit points. With the maximum taken as 1 the bar is 0 / 1, which
    // avoids a division by zero, and the place is masked as dead.
    EXPECT_FLOAT_EQ(BarOf(EnemyPlace(2)), 0.0f) << "a maximum of 0 counts as 1";
    EXPECT_TRUE(MaskOf(EnemyPlace(2)));
    EXPECT_FLOAT_EQ(BarOf(EnemyPlace(3)), 100.0f);
    EXPECT_FALSE(EnemyPlace(4)->isVisible());

    const auto enemy = Field()->getChildByTag(SELBATTLEFIELD_TAG_ENEMY);
    EXPECT_EQ(TextOf(enemy->getChildByTag(SELBATTLEFIELD_ENEMY_NAME)), "foe");
    EXPECT_EQ(TextOf(enemy->getChildByTag(SELBATTLEFIELD_ENEMY_LEVEL)), strTeamLevel + ":33");
    EXPECT_EQ(TextOf(enemy->getChildByTag(SELBATTLEFIELD_ENEMY_STRENGTH)), strStrength + ":4444");
}

TEST_F(ChallengeModeScreensTest, TheMedalPrizeShowsOnlyAbove0AndTheMoneyAlways) {
    const auto prize = [] { return Field()->getChildByTag(SELBATTLEFIELD_TAG_PRIZE); };
    // Zero and negative amounts hide both the sign and the number, while the money from the
    // record's default of 300 stays visible in all three cases.
    for (const auto& [medal, shown] : {std::pair{5, true}, {0, false}, {-1, false}}) {
        SCOPED_TRACE(medal);
        FieldRecord r = Fresh();
        r.medal = medal;
        ReceiveField(r);
        EXPECT_EQ(DigitsOf(prize()->getChildByTag(SELBATTLEFIELD_PRIZE_MONEY)), "300");
        EXPECT_EQ(prize()->getChildByTag(SELBATTLEFIELD_PRIZE_MEDALSIGN)->isVisible(), shown);
        EXPECT_EQ(prize()->getChildByTag(SELBATTLEFIELD_PRIZE_MEDAL)->isVisible(), shown);
    }
}

TEST_F(ChallengeModeScreensTest, TheChosenTeamShowsAtOnceAndIsWhatTheNextFightSends) {
    ReceiveField(Fresh());
    Show(GAMELAYER_SELBATTLEFIELD);
    const auto team = Field()->getChildByTag(SELBATTLEFIELD_TAG_TEAM);
    Tap(team->getChildByTag(SELBATTLEFIELD_TEAM_BUTTON));
    Frame();
    const auto popups = Popups("HeroSel");
    ASSERT_EQ(popups.size(), 1u);
    const auto panel = popups[0]->getChildByName("panel");
    const auto list = panel->getChildByName<engine::ui::ScrollView>("heroList");
    // The order of the taps decides the places: hero 6 is chosen first and takes place 1, hero 5
    // takes place 2, and the rest stay 0.
    for (int heroID : {6, 5})
        Tap(list->innerContainer()->getChildByName("hero" + std::to_string(heroID)));
    Tap(panel->getChildByName("save"));
    Frame();
    // Saving writes the team to this global and updates the places at once. The server learns of
    // it with the next fight request, which carries these five ids.
    EXPECT_EQ(g_curBattleFieldHero, (Team{6, 5, 0, 0, 0}));
    EXPECT_TRUE(TeamPlace(1)->isVisible());
    EXPECT_TRUE(TeamPlace(2)->isVisible());
    EXPECT_FALSE(TeamPlace(3)->isVisible());
    EXPECT_TRUE(Sent().empty()) << "choosing a team sends nothing";

    Tap(Field()->getChildByTag(SELBATTLEFIELD_TAG_ACTION));
    Frame();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_XFZCSETHERO");
    EXPECT_EQ(sent[0].values, Ints({6, 5, 0, 0, 0}));

    FieldRecord waiting = Fresh();
    // The same button now asks for the waiting prize instead of starting a fight, so the record
    // and not the button decides which message is sent.
    waiting.canGetPrize = 1;
    ReceiveField(waiting);
    Tap(Field()->getChildByTag(SELBATTLEFIELD_TAG_ACTION));
    Frame();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_XFZCPRIZE");
}

TEST_F(ChallengeModeScreensTest, WithoutResetsTheResetButtonIsDimmedAndAsksNothing) {
    Show(GAMELAYER_SELBATTLEFIELD);
    const auto reset = Field()->getChildByTag<engine::ui::Button>(SELBATTLEFIELD_TAG_RESET);
    g_battleFieldCanResetNum = 0;
    // Setting the number does not redraw anything by itself; this call updates the line and the
    // button.
    OnUpdateBattleFieldCanResetNum();
    EXPECT_EQ(TextOf(Field()->getChildByTag(SELBATTLEFIELD_TAG_RESETLINE)),
              strBattleFieldCanResetNum + "0");
    EXPECT_FALSE(reset->isEnabled());
    // Only the visible images are checked, since a button may also keep hidden ones for its other
    // states.
    for (const auto& image : reset->children()) {
        if (image->isVisible()) {
            EXPECT_EQ(image->color(), (engine::Color3B{80, 80, 80}));
        }
    }
    // A tap on the disabled button must not even open the confirm box, so no reset can be
    // requested from here.
    Tap(reset);
    Frame();
    EXPECT_TRUE(Popups("ConfirmBox").empty());

    g_battleFieldCanResetNum = 2;
    OnUpdateBattleFieldCanResetNum();
    EXPECT_TRUE(reset->isEnabled());
    Tap(reset);
    Frame();
    const auto boxes = Popups("ConfirmBox");
    ASSERT_EQ(boxes.size(), 1u);
    Tap(boxes[0]->getChildByName("ok"));
    Frame();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_XFZCREFRESH");
}

TEST_F(ChallengeModeScreensTest, TheRulesBoxListsTheRulesInTheirColours) {
    Show(GAMELAYER_SELBATTLEFIELD);
    Tap(Field()->getChildByTag(SELBATTLEFIELD_TAG_RULES));
    Frame();
    const auto boxes = Popups("InfoBoxBig");
    ASSERT_EQ(boxes.size(), 1u);
    const auto text = GetInfoBoxBigRichText(std::dynamic_pointer_cast<engine::Layer>(boxes.back()));
    // Collects only the text runs and skips other kinds of elements, so the indexes below count
    // runs. Four of the ten are compared in full, the others only by their number.
    std::vector<std::tuple<std::string, engine::Color3B, int>> runs;
    for (const RichTextElement& element : text->elements())
        if (const auto* run = std::get_if<RichTextRun>(&element))
            runs.emplace_back(run->text, run->color, run->fontSize);
    ASSERT_EQ(runs.size(), 10u);
    const engine::Color3B green{100, 255, 100};
    EXPECT_EQ(runs[0], std::make_tuple(strBattleFieldRule1, green, 20));
    EXPECT_EQ(runs[1], std::make_tuple(std::string(" "), engine::Color3B::white(), 16));
    EXPECT_EQ(runs[2], std::make_tuple(strBattleFieldRule2, engine::Color3B::white(), 24));
    EXPECT_EQ(runs[9], std::make_tuple(strBattleFieldRule8, green, 20));
}

TEST_F(ChallengeModeScreensTest, BattlefieldResultPopupLeadsBackToTheBattlefield) {
    Show(GAMELAYER_SELBATTLEFIELD);
    // The battlefield's own screen is in front, so the battle comes forward at the start and the
    // result opens its popup there.
    ReceiveBattleStart(FourFighters(), BATTLE_TYPE_BATTLEFIELD);
    ASSERT_EQ(GetCurMainMutexLayerID(), GAMELAYER_BATTLEFIELDBATTLE);
    Receive("MSG_SC_BATTLERES", Ints({BATTLE_TYPE_BATTLEFIELD, 1}));
    const auto popups = Popups("BattleFieldPrize");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(TextOf(popups[0]->getChildByName("text")), strBattleWin);
    Tap(popups[0]->getChildByName("ok"));
    Frame();
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELBATTLEFIELD);
}

}  // namespace
