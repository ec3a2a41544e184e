// The main screen: what the game scene shows first, how the account messages redraw the top
// bar, the centre panel's level gates and battle-flag choices, and the event notice.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/RichText.h"
#include "client/GameScene/FlowTextView.h"
#include "engine/Layer.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "tests/client/MainUIFixture.h"

namespace {

// What the top bar shows, read back from its widgets.
struct TopBarView {
    // The name, level, digit and portrait members hold a placeholder such as "<no text>" when the
    // widget is absent or of another type, so a broken bar fails a comparison instead of crashing
    // the test.
    std::string name;
    std::string head;
    std::string level;
    std::string money;
    std::string diamond;
    // -1 stands for a missing bar; the percentages expected in these tests run from 0 to 100, so
    // it can match none of them.
    float expPercent = -1;
    std::string vip;
    // Compares member by member, the float exactly. Expected percentages are therefore written in
    // the form 100.0f * exp / nextExp, so that they round to the same value as the bar's.
    bool operator==(const TopBarView&) const = default;
};

// googletest finds this operator through the namespace of TopBarView and prints both views in
// readable form when an EXPECT_EQ fails.
std::ostream& operator<<(std::ostream& out, const TopBarView& v) {
    return out << "{name=" << v.name << " head=" << v.head << " level=" << v.level
               << " money=" << v.money << " diamond=" << v.diamond << " exp%=" << v.expPercent
               << " vip=" << v.vip << "}";
}

// The helpers read the widgets rather than g_actorData, so a test sees what the screen shows and
// not merely what was stored.
class MainUITest : public MainUIFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first: the loop below adds its layers to the gameScene it
        // leaves behind.
        MainUIFixture::SetUp();
        // Plain layers stand in for the screens the main screen switches to that are not built
        // yet, so that a switch can be seen in GetCurMainMutexLayerID.
        for (int id :
             {GAMELAYER_HERO, GAMELAYER_SELBOSS, GAMELAYER_BOSSBATTLE, GAMELAYER_SELARENA,
              GAMELAYER_ARENABATTLE, GAMELAYER_SELBATTLEFIELD, GAMELAYER_BATTLEFIELDBATTLE,
              GAMELAYER_MONEYSHOP, GAMELAYER_ENCHANTSHOP, GAMELAYER_SELCLAN, GAMELAYER_CLAN}) {
            // Screens already in the scene are kept. A second child with the same tag would make a
            // lookup by tag ambiguous.
            if (gameScene->getChildByTag(id)) continue;
            auto screen = engine::Layer::create();
            // Hidden at first, because the main screen is the one in front until a button switches
            // away from it.
            screen->setVisible(false);
            // The tag is the layer id itself; a later test removes one of these layers by that
            // same id.
            gameScene->addChild(screen, GAMESCENE_DEPTH_SCREEN, id);
        }
    }

    static std::string TextOf(int tag) {
        // The cast gives null both for a missing child and for a child of another class, so one
        // test covers the two cases.
        const auto text = std::dynamic_pointer_cast<engine::ui::Text>(TopBarChild(tag));
        return text ? text->string() : "<no text>";
    }
    // Like TextOf, for the items drawn with a digit atlas: money, diamonds and VIP rank.
    static std::string DigitsOf(int tag) {
        const auto digits = std::dynamic_pointer_cast<engine::LabelAtlas>(TopBarChild(tag));
        return digits ? digits->string() : "<no digits>";
    }
    // Takes a snapshot of the whole top bar by value. Tests keep one from before a message and
    // compare it with one taken after, which also shows that the other items stayed as they were.
    static TopBarView View() {
        TopBarView view;
        view.name = TextOf(MAINUI_TOP_NAME);
        const auto head =
            std::dynamic_pointer_cast<engine::ui::ImageView>(TopBarChild(MAINUI_TOP_HEAD));
        view.head = head ? head->imageName() : "<no image>";
        view.level = TextOf(MAINUI_TOP_LEVEL);
        view.money = DigitsOf(MAINUI_TOP_MONEY);
        view.diamond = DigitsOf(MAINUI_TOP_DIAMOND);
        const auto bar =
            std::dynamic_pointer_cast<engine::ui::LoadingBar>(TopBarChild(MAINUI_TOP_EXPBAR));
        view.expPercent = bar ? bar->percent() : -1;
        view.vip = DigitsOf(MAINUI_TOP_VIP);
        return view;
    }

    // The texts of the floating messages alive now, oldest first.
    static std::vector<std::string> FloatingTexts() {
        std::vector<std::string> texts;
        // The first child of each item has to be its label: the reference cast throws
        // std::bad_cast on another class, which fails the test at once.
        for (const auto& item : gameFlowText->liveItems())
            texts.push_back(dynamic_cast<engine::Label&>(*item->children().front()).string());
        return texts;
    }
};

// ---------------------------------------------------------------------------------------------
// The screen in the game scene

TEST_F(MainUITest, GameSceneShowsTheMainScreenFirst) {
    const auto screen = MainUI();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->name(), "MainUI");
    EXPECT_EQ(screen->localZOrder(), GAMESCENE_DEPTH_SCREEN);
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MAINUI);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(screen->isTouchEnabled());
    // Asking for the layer again returns the existing screen instead of building a second one.
    // Tests that need a fresh screen call InitMainUILayerUnit first.
    EXPECT_EQ(CreateMainUILayer(), screen);
    auto& notifications = engine::NotificationCenter::instance();
    EXPECT_TRUE(notifications.isObserving(screen.get(), "OpenLayer1"));
    EXPECT_TRUE(notifications.isObserving(screen.get(), "CloseLayer1"));

    // The initial record before the account message: level 1, portrait 1, nothing owned.
    EXPECT_EQ(View(), (TopBarView{"", "head/1.png", "1级", "0", "0", 0, "0"}));
    const auto name = std::dynamic_pointer_cast<engine::ui::Text>(TopBarChild(MAINUI_TOP_NAME));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->textColor(), (engine::Color3B{0, 252, 255}));
    EXPECT_EQ(name->fontSize(), 24);
    EXPECT_TRUE(TopBarChild(MAINUI_TOP_HEAD)->isTouchEnabled());

    // Top bar at the top edge, centre panel in the middle of the band between the top bar and
    // the bottom menu, chat button 29 units above the bottom menu on the right.
    const engine::Rect visible = VisibleRect::getVisibleRect();
    const engine::Rect topBar = screen->getChildByTag(MAINUI_TAG_TOPBAR)->worldBoundingBox();
    EXPECT_EQ(topBar.size, (engine::Size{640, 160}));
    // The y axis points up, so origin.y plus the height is the upper edge of a box.
    EXPECT_FLOAT_EQ(topBar.origin.y + topBar.size.height, visible.origin.y + visible.size.height);
    const engine::Rect center = screen->getChildByTag(MAINUI_TAG_CENTER)->worldBoundingBox();
    EXPECT_EQ(center.size, (engine::Size{640, 650}));
    const float bandBottom = visible.origin.y + BOTTOMMENU_HEIGHT;
    // The gap below the panel equals the gap above it. With a visible height of 1136 the band is
    // 1136 - 160 - 150 = 826, which leaves (826 - 650) / 2 = 88 on either side.
    EXPECT_FLOAT_EQ(center.origin.y - bandBottom, topBar.origin.y - (center.origin.y + 650));
    const engine::Rect chat = screen->getChildByTag(MAINUI_TAG_CHAT)->worldBoundingBox();
    EXPECT_FLOAT_EQ(chat.origin.y, bandBottom + 29);
    // The left edge of the button is already past the middle, so the whole button lies in the
    // right half.
    EXPECT_GT(chat.origin.x, visible.origin.x + visible.size.width / 2);
    // There is no event button yet; the end of a notice creates it.
    EXPECT_FALSE(screen->getChildByTag(MAINUI_TAG_PARTY));

    // Every centre button lies inside the panel and clear of the others, so each takes its own
    // touches.
    std::vector<engine::Rect> buttons;
    // Walks the tags as a range, so the button tags have to stay consecutive from MAINUI_BTN_ARENA
    // to MAINUI_BTN_MAIL. A gap would fail the cast below.
    for (int tag = MAINUI_BTN_ARENA; tag <= MAINUI_BTN_MAIL; ++tag) {
        const auto button = std::dynamic_pointer_cast<engine::ui::Button>(CenterButton(tag));
        ASSERT_TRUE(button) << tag;
        EXPECT_TRUE(button->isPressedActionEnabled()) << tag;
        const engine::Rect box = button->worldBoundingBox();
        // The boxes are axis-aligned, so two opposite corners inside the panel put the whole
        // button inside.
        EXPECT_TRUE(
            center.containsPoint(box.origin) &&
            center.containsPoint(box.origin + engine::Vec2{box.size.width, box.size.height}))
            << tag;
        // Comparing with the earlier buttons alone still covers each pair once.
        for (const engine::Rect& other : buttons)
            EXPECT_FALSE(box.intersects(other)) << tag;
        EXPECT_FALSE(box.intersects(chat)) << tag;
        buttons.push_back(box);
    }
}

TEST_F(MainUITest, BackgroundFillsTheBandOnlyWhenItIsTallerThanTheArt) {
    struct Case {
        float visibleHeight;
        engine::Size background;
    };
    const Case cases[] = {
        {1136, {640, 960}},   // band of 826: the art as it is, reaching under the bottom menu
        {1270, {640, 960}},   // band of exactly 960
        {1400, {640, 1090}},  // band of 1090: stretched to it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visibleHeight);
        // Forgets the screen built for the previous height; without this, CreateMainUILayer would
        // return that one with its old layout. Both resets and the new size must come before the
        // screen is created, since the size of the background is settled then.
        InitMainUILayerUnit();
        InitVisibleRectUnit();
        director().setVisibleSize({640, c.visibleHeight});
        const auto screen = CreateMainUILayer();
        const auto back = screen->getChildByName("MainBack");
        ASSERT_TRUE(back);
        // The height is the larger of 960 and the band. At 1136 the art hangs from y = 976 down to
        // 16, so its lowest 134 units lie behind the bottom menu, which is 150 high.
        EXPECT_EQ(back->contentSize(), c.background);
        // Hung from the bottom edge of the top bar.
        const engine::Rect box = back->boundingBox();
        EXPECT_FLOAT_EQ(box.maxY(), c.visibleHeight - 160);
        EXPECT_FLOAT_EQ(box.minX(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Account messages

TEST_F(MainUITest, AccountRecordShowsEveryItemOfThePlayer) {
    // An ActorInfo with nothing set carries the fixture's sample player: 55 of 900 experience,
    // about 6.1 percent, and VIP rank 2.
    ReceiveActorInfo({});
    EXPECT_EQ(View(),
              (TopBarView{"Moon", "head/7.png", "33级", "123456", "789", 100.0f * 55 / 900, "2"}));
}

TEST_F(MainUITest, SingleFieldMessagesRedrawOnlyTheirItem) {
    ReceiveActorInfo({});
    const TopBarView before = View();
    struct Case {
        const char* message;
        std::vector<protocol::Value> values;
        // Edits a copy of the view from before the message. Items it leaves alone must stay equal,
        // so each case also checks that nothing else was redrawn.
        std::function<void(TopBarView&)> change;
    };
    const std::vector<Case> cases = {
        {"MSG_SC_ACTORNAME", {std::string("Star")}, [](TopBarView& v) { v.name = "Star"; }},
        {"MSG_SC_ACTORFACE", {std::int64_t{12}}, [](TopBarView& v) { v.head = "head/12.png"; }},
        // Level and the experience needed for the next one: the bar is computed again.
        {"MSG_SC_ACTORLEVEL",
         {std::int64_t{34}, std::int64_t{1100}},
         [](TopBarView& v) {
             v.level = "34级";
             // The experience stays at 55 while the need rises from 900 to 1100, so the bar drops
             // to 5 percent although no experience message came.
             v.expPercent = 100.0f * 55 / 1100;
         }},
        {"MSG_SC_ACTORMONEY", {std::int64_t{99}}, [](TopBarView& v) { v.money = "99"; }},
        {"MSG_SC_ACTORDIAMOND", {std::int64_t{5}}, [](TopBarView& v) { v.diamond = "5"; }},
        {"MSG_SC_ACTOREXP", {std::int64_t{450}}, [](TopBarView& v) { v.expPercent = 50; }},
        // Honour and medals are not shown here.
        {"MSG_SC_ACTORHONOR", {std::int64_t{1}}, [](TopBarView&) {}},
        {"MSG_SC_ACTORMEDAL", {std::int64_t{2}}, [](TopBarView&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each message starts from the same account record.
        ReceiveActorInfo({});
        // Stops the test if the account record did not undo the previous case; the comparison
        // below would otherwise blame the wrong message.
        ASSERT_EQ(View(), before);
        Receive(c.message, c.values);
        TopBarView expected = before;
        c.change(expected);
        EXPECT_EQ(View(), expected);
    }
}

TEST_F(MainUITest, HonourMedalAndUnknownKindsChangeNothing) {
    ReceiveActorInfo({});
    const TopBarView before = View();
    // Every field changed behind the screen's back: only the matching kind may show it.
    g_actorData.strName = "Other";
    g_actorData.headID = 3;
    g_actorData.level = 80;
    g_actorData.money = 1;
    g_actorData.diamond = 2;
    g_actorData.exp = 900;
    // Sets the payment together with the rank derived from it: at 100 per level, 1100 reaches
    // level 11.
    SetActorPayValue(g_actorData, 1100);
    // The honour and medal kinds are valid but have no item in the top bar; 0, 9 and 1000 stand
    // for kinds the screen does not know.
    for (int kind : {ACTORDATA_HONOR, ACTORDATA_MEDAL, 0, 9, 1000}) {
        UpdateActorData(kind);
        EXPECT_EQ(View(), before) << "kind " << kind;
    }
    // The counter-check: the changed record is in place, and the matching kind shows its own item
    // while the name, level and the rest keep their old values.
    UpdateActorData(ACTORDATA_VIP);
    TopBarView expected = before;
    expected.vip = "11";
    EXPECT_EQ(View(), expected);
}

TEST_F(MainUITest, ExperienceBarIsTheShareOfTheNextLevel) {
    struct Case {
        int exp;
        int nextExp;
        float percent;
    };
    // The row -10 of -100 would divide to plus 10 percent, so looking at the sign of the quotient
    // is not enough: a need of zero or less has to give an empty bar by itself.
    const Case cases[] = {
        {25, 100, 25},
        {0, 100, 0},
        {100, 100, 100},
        {150, 100, 100},  // more than the level needs: full, never beyond
        {50, 0, 0},       // next level unknown: empty
        {0, 0, 0},
        {-10, -100, 0},
        {-5, 100, 0},
        // Large totals: 100 x exp does not fit in 32 bits.
        {2000000000, 2100000000, 100.0f * 2000000000.0f / 2100000000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exp << " / " << c.nextExp);
        // Writes the record directly and asks for the redraw, so that values are tried which need
        // not pass through a server message.
        g_actorData.exp = c.exp;
        g_actorData.nextExp = c.nextExp;
        UpdateActorData(ACTORDATA_EXP);
        EXPECT_FLOAT_EQ(View().expPercent, c.percent);
    }
}

TEST_F(MainUITest, ScreenBuiltAfterTheAccountRecordShowsIt) {
    // A screen created after the record arrived (a second game scene in a run) shows it at once.
    ReceiveActorInfo({});
    // Makes the unit forget its screen, so the next call builds another while the fixture's screen
    // stays in the game scene.
    InitMainUILayerUnit();
    const auto root = engine::Scene::create();
    const auto again = CreateMainUILayer();
    // Without this check the test could pass on the old screen, which already shows the record.
    ASSERT_NE(again, MainUI());
    root->addChild(again);
    const auto bar = again->getChildByTag(MAINUI_TAG_TOPBAR);
    ASSERT_TRUE(bar);
    // Starts from the bar of the new screen, so widgets of the first screen cannot satisfy the
    // checks. No message arrives after the creation, so the values must have been filled in while
    // building.
    EXPECT_EQ(
        std::dynamic_pointer_cast<engine::ui::Text>(bar->getChildByTag(MAINUI_TOP_NAME))->string(),
        "Moon");
    EXPECT_FLOAT_EQ(
        std::dynamic_pointer_cast<engine::ui::LoadingBar>(bar->getChildByTag(MAINUI_TOP_EXPBAR))
            ->percent(),
        100.0f * 55 / 900);
    EXPECT_EQ(
        std::dynamic_pointer_cast<engine::LabelAtlas>(bar->getChildByTag(MAINUI_TOP_VIP))->string(),
        "2");
}

// ---------------------------------------------------------------------------------------------
// Centre panel

TEST_F(MainUITest, CentreButtonsFollowLevelGatesAndBattleFlags) {
    // One tap and its outcome: either another screen and no tip, or the main screen still there
    // with a tip.
    struct Case {
        const char* what;
        int button;
        int level;
        bool fightingArena, fightingBoss, fightingField;
        int factionID;
        int screen;       // the screen shown after the tap
        const char* tip;  // the floating text shown instead, if any
    };
    const int kMain = GAMELAYER_MAINUI;
    // The rows sit on both sides of each gate, 49 and 50 or 99 and 100. The arena at 49 and the
    // battlefield at 99 also run with their battle flag set, which shows that the level is checked
    // before the flag. Faction ids 0 and -1 both count as having no clan.
    const Case cases[] = {
        {"arena at 49", MAINUI_BTN_ARENA, 49, false, false, false, 0, kMain,
         "团队等级达到50级后开放竞技场"},
        {"arena at 49, fighting", MAINUI_BTN_ARENA, 49, true, false, false, 0, kMain,
         "团队等级达到50级后开放竞技场"},
        {"arena at 50", MAINUI_BTN_ARENA, 50, false, false, false, 0, GAMELAYER_SELARENA, nullptr},
        {"arena fighting", MAINUI_BTN_ARENA, 50, true, false, false, 0, GAMELAYER_ARENABATTLE,
         nullptr},
        {"shop at 1", MAINUI_BTN_SHOP, 1, false, false, false, 0, GAMELAYER_MONEYSHOP, nullptr},
        {"enchant at 99", MAINUI_BTN_ENCHANT, 99, false, false, false, 0, kMain,
         "团队等级达到100级后开放附魔"},
        {"enchant at 100", MAINUI_BTN_ENCHANT, 100, false, false, false, 0, GAMELAYER_ENCHANTSHOP,
         nullptr},
        {"boss at 1", MAINUI_BTN_BOSS, 1, false, false, false, 0, GAMELAYER_SELBOSS, nullptr},
        {"boss fighting", MAINUI_BTN_BOSS, 1, false, true, false, 0, GAMELAYER_BOSSBATTLE, nullptr},
        {"clan at 49", MAINUI_BTN_CLAN, 49, false, false, false, 5, kMain,
         "团队等级达到50级后开放公会"},
        {"clan at 50, none", MAINUI_BTN_CLAN, 50, false, false, false, 0, GAMELAYER_SELCLAN,
         nullptr},
        {"clan at 50, negative", MAINUI_BTN_CLAN, 50, false, false, false, -1, GAMELAYER_SELCLAN,
         nullptr},
        {"clan at 50, member", MAINUI_BTN_CLAN, 50, false, false, false, 5, GAMELAYER_CLAN,
         nullptr},
        {"battlefield at 99", MAINUI_BTN_BATTLEFIELD, 99, false, false, true, 0, kMain,
         "团队等级达到100级后开放战场"},
        {"battlefield at 100", MAINUI_BTN_BATTLEFIELD, 100, false, false, false, 0,
         GAMELAYER_SELBATTLEFIELD, nullptr},
        {"battlefield fighting", MAINUI_BTN_BATTLEFIELD, 100, false, false, true, 0,
         GAMELAYER_BATTLEFIELDBATTLE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row may have left another screen in front, and a hidden main screen takes
        // no touches, so the tap would be lost.
        ChangeMainMutexLayer(GAMELAYER_MAINUI);
        // Every input of the gates is set anew for each row, so none carries over from the row
        // before.
        g_actorData.level = c.level;
        g_isFightingArena = c.fightingArena;
        g_isFightingBoss = c.fightingBoss;
        g_isFightingBattleField = c.fightingField;
        g_selfFactionID = c.factionID;
        // A switch shows a layer that is already in the scene and a tip floats elsewhere, so
        // neither may add a child here.
        const std::size_t childrenBefore = gameScene->childCount();
        // Tips from earlier rows may still be floating, so the result is compared with this list
        // and not with an empty one.
        const std::vector<std::string> floatingBefore = FloatingTexts();

        Tap(CenterButton(c.button));

        EXPECT_EQ(GetCurMainMutexLayerID(), c.screen);
        std::vector<std::string> floatingAfter = floatingBefore;
        // The new tip belongs at the end, because FloatingTexts lists the oldest first.
        if (c.tip) floatingAfter.push_back(c.tip);
        EXPECT_EQ(FloatingTexts(), floatingAfter);
        EXPECT_EQ(gameScene->childCount(), childrenBefore);
    }
}

TEST_F(MainUITest, SwitchToAScreenNotBuiltIsLoggedAndTheMainScreenStays) {
    gameScene->removeChildByTag(GAMELAYER_SELARENA);
    // 50 just passes the arena's gate, so the tap gets as far as the switch and fails only for
    // want of the layer.
    g_actorData.level = 50;
    Tap(CenterButton(MAINUI_BTN_ARENA));
    EXPECT_TRUE(log.contains("ChangeMainMutexLayer, layerID=103"));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MAINUI);
    EXPECT_TRUE(MainUI()->isVisible());
}

TEST_F(MainUITest, BossButtonAfterALinkLossOpensTheBossSelection) {
    // Only the flag is set, without a real battle; the button's choice depends on the flag.
    g_isFightingBoss = true;
    Tap(CenterButton(MAINUI_BTN_BOSS));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_BOSSBATTLE);
    ChangeMainMutexLayer(GAMELAYER_MAINUI);

    server.DropLink();
    // The client notices the lost link while running a frame, not at the moment the server drops
    // it.
    Frame();
    EXPECT_TRUE(log.contains("link break"));
    // Were the flag to survive the loss, the button would lead back into a battle that is no
    // longer running.
    EXPECT_FALSE(g_isFightingBoss);
    // The reconnection popup covers the scene until it logs in again and removes itself.
    const auto popup = CreateReconnectingLayer();
    // The popup already has the scene as its parent, so the loss of the link put it there and the
    // call only returned it.
    ASSERT_EQ(popup->parent(), gameScene.get());
    // No login happens in this test, so the popup is taken away by hand; left in place, it would
    // cover the boss button.
    popup->removeFromParent();

    Tap(CenterButton(MAINUI_BTN_BOSS));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELBOSS);
}

TEST_F(MainUITest, HiddenMainScreenTakesNoTouches) {
    const auto shop = CenterButton(MAINUI_BTN_SHOP);
    ChangeMainMutexLayer(GAMELAYER_HERO);
    // The shop has no level gate and opens at level 1, so only the hidden screen can keep this tap
    // from switching to it.
    Tap(shop);
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_HERO);
}

// ---------------------------------------------------------------------------------------------
// Event notice

TEST_F(MainUITest, EachNoticeEndOpensTheBoxAndOneEventButtonServesThemAll) {
    // Each message adds a line to the stored notice; nothing is shown until the end message
    // arrives.
    Receive("MSG_SC_PARTYMSG", {std::string("Double gold")});
    Receive("MSG_SC_PARTYMSG", {std::string("[f30]this weekend")});
    EXPECT_FALSE(HasMainUIPartyBtn());
    EXPECT_TRUE(InfoBoxes().empty());
    Receive("MSG_SC_PARTYMSGEND", {});

    ASSERT_TRUE(HasMainUIPartyBtn());
    const auto party = MainUI()->getChildByTag(MAINUI_TAG_PARTY);
    ASSERT_TRUE(party);
    // On the left, level with the chat button.
    const engine::Rect partyBox = party->worldBoundingBox();
    EXPECT_FLOAT_EQ(partyBox.origin.y, VisibleRect::bottom().y + BOTTOMMENU_HEIGHT + 29);
    // The right edge of the button is left of the centre, so it lies wholly in the left half.
    EXPECT_LT(partyBox.origin.x + partyBox.size.width, VisibleRect::center().x);

    auto boxes = InfoBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->localZOrder(), GAMESCENE_DEPTH_POPUP);
    const auto title = boxes[0]->getChildByName<engine::ui::Text>("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), "活动公告");
    const auto box = std::dynamic_pointer_cast<engine::Layer>(boxes[0]);
    const auto richText = GetInfoBoxBigRichText(box);
    ASSERT_TRUE(richText);
    const engine::Color3B white{255, 255, 255};
    // Every message becomes a run followed by a line break. The [f30] tag is consumed and sets the
    // size of its own run, while the first line keeps the default 24.
    EXPECT_EQ(richText->elements(),
              (std::vector<RichTextElement>{
                  RichTextRun{"Double gold", white, 255, 24}, RichTextLineBreak{},
                  RichTextRun{"this weekend", white, 255, 30}, RichTextLineBreak{}}));

    // A second notice in the same run: the same button, a new box with the whole notice text.
    Receive("MSG_SC_PARTYMSG", {std::string("Second")});
    Receive("MSG_SC_PARTYMSGEND", {});
    int partyButtons = 0;
    // Counts by name over all children, because a lookup by tag returns a single child and would
    // hide a duplicate.
    for (const auto& child : MainUI()->children())
        partyButtons += child->name() == "party" ? 1 : 0;
    EXPECT_EQ(partyButtons, 1);
    boxes = InfoBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Three messages have come by now, each giving a run and a break, so 3 x 2 = 6 elements: the
    // second notice is appended to the first and does not replace it.
    EXPECT_EQ(GetInfoBoxBigRichText(std::dynamic_pointer_cast<engine::Layer>(boxes[1]))
                  ->elements()
                  .size(),
              6u);

    // Closed with their OK buttons, the boxes leave the screen free; the event button opens
    // the notice again.
    Tap(boxes[1]->getChildByName("ok"));
    Tap(boxes[0]->getChildByName("ok"));
    ASSERT_TRUE(InfoBoxes().empty());
    // The button kept from the first notice must still work after the second one, which shows that
    // it was not replaced.
    Tap(party);
    ASSERT_EQ(InfoBoxes().size(), 1u);
    // Still 6 elements: opening the box again reads the stored notice and adds nothing to it.
    EXPECT_EQ(GetInfoBoxBigRichText(std::dynamic_pointer_cast<engine::Layer>(InfoBoxes()[0]))
                  ->elements()
                  .size(),
              6u);
}

// Uses TEST and not the fixture, because the fixture would build the very screen that has to be
// missing here.
TEST(MainUIWithoutScreen, UpdatesDoNothingUntilTheScreenExists) {
    engine::SetLogToStderr(false);
    // Drops whatever scene an earlier test left in the director; the units are then reset so that
    // no screen is remembered.
    engine::Director::instance().reset();
    InitMaindefUnit();
    InitMainUILayerUnit();
    // There is nothing to compare: the calls pass if they return without touching a screen that
    // does not exist.
    for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 999})
        UpdateActorData(kind);
    UpdatePartyBtn();
    EXPECT_FALSE(HasMainUIPartyBtn());
    // The check above is an EXPECT, so this clean-up and the return of the log to stderr are
    // reached even when it fails.
    InitMainUILayerUnit();
    engine::Director::instance().reset();
    engine::SetLogToStderr(true);
}

}  // namespace
