// The clan list screen, the founding popup and the membership message: the switches between the
// clan list and the clan home, the list asked for on each opening and ignored while hidden, the
// join buttons, founding with its name check, confirmation and emblem chooser, and the welfare
// badges.

#include <algorithm>
#include <string>
#include <vector>

#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/popup/CreateClan.h"
#include "engine/Layer.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "protocol/MessageIds.h"
#include "tests/client/GameSceneFixture.h"

namespace {

// Drives the clan screens as a player and a server would: helpers feed in membership and clan list
// messages, tap widgets found by name or tag, and read back the nodes and the messages the client
// sent. A test usually shows a screen, delivers a message, drops what was sent so far, taps, and
// then checks what was sent next. The tests share the global scene, the skill table and the
// player's clan data with the client code, so the set-up fills known emblems and clears the
// start-up traffic. Helpers that open a popup return null unless exactly one is open.
class ClanListTest : public GameSceneFixture {
protected:
    // Emblems are the icons of skills with a damage type, from the first skill while the IDs run
    // on: 11, 13, 15, 16, 17, 18 (12 has no damage type, 11 comes twice, 20 lies past the gap).
    void FillTables() override {
        const std::vector<std::pair<int, bool>> skills{{11, true}, {12, false}, {13, true},
                                                       {11, true}, {15, true},  {16, true},
                                                       {17, true}, {18, true}};
        // Entry i becomes skill i + 1, so skills 1 to 8 exist, and icon 11 belongs to both skill 1
        // and skill 4.
        for (std::size_t i = 0; i < skills.size(); ++i) {
            tables::SkillInfo& skill = g_skillInfo[static_cast<int>(i) + 1];
            skill.resID = skills[i].first;
            if (skills[i].second) skill.damType = 1;
        }
        // Skill 9 is left out, so a walk over consecutive IDs ends at 8 and never reaches this
        // one, although it has a damage type.
        g_skillInfo[10].resID = 20;
        g_skillInfo[10].damType = 1;
    }

    void SetUp() override {
        GameSceneFixture::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so without this check
        // the code below would go on with a scene that may not exist.
        if (HasFatalFailure()) return;
        Frame();
        // The clan home screen is another unit; a plain stand-in with its welfare button serves
        // where it is not built.
        if (!gameScene->getChildByTag(GAMELAYER_CLAN)) {
            auto home = engine::Layer::create();
            home->setName("ClanLayer");
            // Hidden at first, because the switch between main screens decides which one shows.
            home->setVisible(false);
            auto welfare = engine::Node::create();
            welfare->setName("welfare");
            welfare->setContentSize({100.0f, 60.0f});
            home->addChild(welfare);
            gameScene->addChild(home, GAMESCENE_DEPTH_SCREEN, GAMELAYER_CLAN);
        }
        // Messages sent during start-up are dropped, so a test counts only what its own steps
        // cause.
        server.ClearSent();
    }

    static std::shared_ptr<engine::ui::ListView> List() {
        return gameScene->getChildByTag(GAMELAYER_SELCLAN)
            ->getChildByTag<engine::ui::ListView>(SELCLAN_TAG_LIST);
    }
    // Names come in list order, which lets a test check the order of the rows as well as their
    // presence.
    static std::vector<std::string> RowNames() {
        std::vector<std::string> names;
        for (const auto& row : List()->items())
            names.push_back(row->name());
        return names;
    }
    // Rows are found by the name built from the clan ID, for example "clan12"; the result is null
    // when the clan has no row.
    static std::shared_ptr<engine::Node> Row(int clanID) {
        for (const auto& row : List()->items())
            if (row->name() == "clan" + std::to_string(clanID)) return row;
        return nullptr;
    }

    // The frame after the switch lets the scene settle before a test taps or reads anything.
    void Show(int screenID) {
        ChangeMainMutexLayer(screenID);
        Frame();
    }
    // A clan ID of 0 means the player is in no clan. canGetFuli drives the welfare badges, 0 for
    // none and 1 for shown.
    void ReceiveMyFaction(int clanID, int canGetFuli, const std::string& name = "Wolves") {
        Receive("MSG_SC_MYFACTIONID", {std::int64_t{clanID}, name, std::int64_t{canGetFuli}});
    }
    // A clan list message with these clans in its first slots, the other slots empty.
    void ReceiveClans(const std::vector<ClanListEntry>& clans) {
        std::vector<protocol::Value> values;
        // Each call appends one column of 20 values, so the four calls below must keep the order
        // ID, icon, name, member count. With two clans, values 0 and 1 are their IDs and value 20
        // is the first clan's icon.
        const auto slots = [&](auto value) {
            for (std::size_t slot = 0; slot < 20; ++slot)
                values.push_back(slot < clans.size() ? value(clans[slot]) : value(ClanListEntry{}));
        };
        slots([](const ClanListEntry& c) { return protocol::Value{std::int64_t{c.id}}; });
        slots([](const ClanListEntry& c) { return protocol::Value{std::int64_t{c.icon}}; });
        slots([](const ClanListEntry& c) { return protocol::Value{c.name}; });
        slots([](const ClanListEntry& c) { return protocol::Value{std::int64_t{c.memNum}}; });
        Receive("MSG_SC_FACTIONLIST", values);
    }
    // Taking the messages also empties the store, so a bare call to this discards everything sent
    // so far and the next call sees only later messages.
    std::vector<protocol::Message> Sent() { return server.TakeSentMessages(); }
    static std::vector<std::string> Names(const std::vector<protocol::Message>& messages) {
        std::vector<std::string> names;
        for (const auto& message : messages)
            names.push_back(message.name);
        return names;
    }

    // The badge is a child whose tag is built from the membership message's ID. A missing widget
    // counts as having no badge, so a false result alone does not prove that the button exists.
    static bool HasBadge(const std::shared_ptr<engine::Node>& widget) {
        return widget && widget->getChildByTag(REDSIGN_BASETAG + MSG_SC_MYFACTIONID) != nullptr;
    }
    static std::shared_ptr<engine::Node> MainClanButton() {
        return gameScene->getChildByTag(GAMELAYER_MAINUI)
            ->getChildByTag(MAINUI_TAG_CENTER)
            ->getChildByTag(MAINUI_BTN_CLAN);
    }
    // The first node named name at or below root, depth first.
    static std::shared_ptr<engine::Node> Find(const std::shared_ptr<engine::Node>& root,
                                              std::string_view name) {
        // A null root is returned as it is, which ends the search with null and lets callers pass
        // a lookup that may have failed.
        if (!root || root->name() == name) return root;
        // One child's whole subtree is searched before the next child, so with equal names the
        // earlier branch wins.
        for (const auto& child : root->children())
            if (auto found = Find(child, name)) return found;
        return nullptr;
    }
    static std::shared_ptr<engine::Node> WelfareButton() {
        return Find(gameScene->getChildByTag(GAMELAYER_CLAN), "welfare");
    }

    // The founding popup opened from the clan list's found button.
    std::shared_ptr<engine::Node> OpenFounding() {
        // Opening the clan list sends a list request, so tests that count messages empty the store
        // after this helper.
        Show(GAMELAYER_SELCLAN);
        Tap(gameScene->getChildByTag(GAMELAYER_SELCLAN)->getChildByName("create"));
        Frame();
        const auto popups = Popups("CreateClan");
        return popups.size() == 1 ? popups[0] : nullptr;
    }
    static std::shared_ptr<engine::ui::TextField> NameField(
        const std::shared_ptr<engine::Node>& popup) {
        return popup->getChildByName("panel")->getChildByTag<engine::ui::TextField>(
            CREATECLAN_TAG_NAME);
    }
    // The image name shows which emblem is chosen, for example "skillIcon/15.png" for emblem 15.
    // The popup must contain the preview image, as the result of the search is used unchecked.
    static std::string Preview(const std::shared_ptr<engine::Node>& popup) {
        return std::dynamic_pointer_cast<engine::ui::ImageView>(Find(popup, "preview"))
            ->imageName();
    }
    static std::string NewestFlowText() {
        // With no live text there is no last item to read, so an empty string stands for nothing
        // shown.
        if (gameFlowText->liveItems().empty()) return "";
        const auto& item = gameFlowText->liveItems().back();
        const auto* label = dynamic_cast<const engine::Label*>(item->children().front().get());
        return label ? label->string() : "";
    }
    // The emblem chooser opened from the founding popup, and its cells in order.
    std::shared_ptr<engine::Node> OpenChooser(const std::shared_ptr<engine::Node>& popup) {
        Tap(Find(popup, "changeIcon"));
        Frame();
        const auto choosers = Popups("ClanIconChooser");
        return choosers.size() == 1 ? choosers[0] : nullptr;
    }
    // The list is returned by value, so its pointers keep the cells alive even after a tap has
    // closed the chooser.
    static std::vector<std::shared_ptr<engine::Node>> Cells(
        const std::shared_ptr<engine::Node>& chooser) {
        const auto view = std::dynamic_pointer_cast<engine::ui::ScrollView>(Find(chooser, "icons"));
        return view->innerContainer()->children();
    }
};

TEST_F(ClanListTest, MembershipMovesThePlayerBetweenTheClanListAndTheClanHomeOnly) {
    struct Case {
        int shown;
        int clanID;
        int after;
    };
    // Only the first two cases change the screen: joining leaves the clan list for the clan home,
    // and losing the clan leads back. The others receive a message that fits the shown screen, or
    // arrive on a screen that has nothing to do with clans.
    for (const Case& c :
         {Case{GAMELAYER_SELCLAN, 7, GAMELAYER_CLAN}, Case{GAMELAYER_CLAN, 0, GAMELAYER_SELCLAN},
          Case{GAMELAYER_SELCLAN, 0, GAMELAYER_SELCLAN}, Case{GAMELAYER_CLAN, 7, GAMELAYER_CLAN},
          Case{GAMELAYER_MAINUI, 0, GAMELAYER_MAINUI}, Case{GAMELAYER_MAINUI, 7, GAMELAYER_MAINUI},
          Case{GAMELAYER_HERO, 0, GAMELAYER_HERO}}) {
        SCOPED_TRACE(std::to_string(c.shown) + " with clan " + std::to_string(c.clanID));
        // The cases run one after another in the same scene, so each first puts up its own screen
        // whatever the last one left behind.
        Show(c.shown);
        ReceiveMyFaction(c.clanID, 0);
        EXPECT_EQ(GetCurMainMutexLayerID(), c.after);
        // The membership is stored even when the screen does not change.
        EXPECT_EQ(g_selfFactionID, c.clanID);
        EXPECT_EQ(g_selfFactionData.name, "Wolves");
    }
}

TEST_F(ClanListTest, EachOpeningAsksForTheListAndAListWhileHiddenIsIgnored) {
    Show(GAMELAYER_SELCLAN);
    EXPECT_EQ(Names(Sent()), std::vector<std::string>{"MSG_CS_FACTIONLIST"});
    // The screen is already showing, so this is no new opening and must not send a second request.
    ChangeMainMutexLayer(GAMELAYER_SELCLAN);
    EXPECT_TRUE(Sent().empty()) << "choosing the shown screen again asks nothing";

    Show(GAMELAYER_MAINUI);
    // Sent while the main screen is up. Had it been kept, a "clan3" row would appear on the next
    // opening.
    ReceiveClans({{3, 5, "Hidden", 4}});
    Show(GAMELAYER_SELCLAN);
    EXPECT_EQ(Names(Sent()), std::vector<std::string>{"MSG_CS_FACTIONLIST"});
    EXPECT_TRUE(RowNames().empty()) << "the list that came while the screen was hidden";

    ReceiveClans({{12, 5, "Wolves", 20}, {4, 9, "[c255+0+0]Bears", 1}});
    // The rows keep the order of the message: clan 12 stays before clan 4 and nothing is sorted by
    // ID.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"clan12", "clan4"}));
    const auto bears = Row(4);
    EXPECT_EQ(bears->getChildByTag<engine::ui::ImageView>(SELCLAN_ROW_ICON)->imageName(),
              "skillIcon/9.png");
    EXPECT_EQ(bears->getChildByTag<engine::ui::Text>(SELCLAN_ROW_NAME)->string(), "[c255+0+0]Bears")
        << "a clan name is shown as typed, never as markup";
    // One member out of the twenty a clan can hold.
    EXPECT_EQ(bears->getChildByTag<engine::ui::Text>(SELCLAN_ROW_COUNT)->string(), "1/20");
    EXPECT_EQ(List()->itemsMargin(), 20.0f);

    // All twenty slots are default entries here, so the two rows from before must be cleared, not
    // kept.
    ReceiveClans({});
    EXPECT_TRUE(RowNames().empty()) << "a list of no clans empties the screen";
}

TEST_F(ClanListTest, EveryJoinTapSendsItsClanAtOnceAndChangesNothing) {
    Show(GAMELAYER_SELCLAN);
    ReceiveClans({{12, 5, "Wolves", 20}, {4, 9, "Bears", 1}});
    // Drops the list request from the opening, leaving only the join messages to count.
    Sent();
    Tap(Row(12)->getChildByName("join"));
    Tap(Row(4)->getChildByName("join"));
    // The second tap on the same clan must send again: three taps give three messages, the last
    // two both for clan 4.
    Tap(Row(4)->getChildByName("join"));
    const auto sent = Sent();
    ASSERT_EQ(Names(sent), std::vector<std::string>(3, "MSG_CS_JOINFACTION"));
    EXPECT_EQ(sent[0].values, std::vector<protocol::Value>{std::int64_t{12}});
    EXPECT_EQ(sent[1].values, std::vector<protocol::Value>{std::int64_t{4}});
    // Joining waits for the server's membership message, so until then the rows and the screen
    // stay as they are.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"clan12", "clan4"}));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELCLAN);
}

TEST_F(ClanListTest, WelfareBadgesFollowTheMembershipMessage) {
    // The first message already says no welfare, which tests removal when no badge was ever added.
    ReceiveMyFaction(7, 0);
    EXPECT_FALSE(HasBadge(MainClanButton())) << "removing badges never shown";
    EXPECT_FALSE(HasBadge(WelfareButton()));
    // The same buttons must now be found with a badge, which also proves that the lookups above
    // reached real widgets.
    ReceiveMyFaction(7, 1);
    EXPECT_TRUE(HasBadge(MainClanButton()));
    EXPECT_TRUE(HasBadge(WelfareButton()));
    ReceiveMyFaction(7, 0);
    EXPECT_FALSE(HasBadge(MainClanButton()));
    EXPECT_FALSE(HasBadge(WelfareButton()));
}

TEST_F(ClanListTest, FoundingRefusesOnlyANameOfNoBytesAndSendsAfterConfirmation) {
    const auto popup = OpenFounding();
    ASSERT_TRUE(popup);
    // A second request returns the popup that is already open, so the pointers are equal.
    EXPECT_EQ(CreateCreateClanLayer(), popup) << "one founding popup at a time";
    // The founding popup starts with emblem 1, even though the chooser in these tests offers icons
    // from 11 upwards.
    EXPECT_EQ(Preview(popup), "skillIcon/1.png");
    EXPECT_EQ(std::dynamic_pointer_cast<engine::LabelAtlas>(Find(popup, "price"))->string(), "300");
    Sent();

    // With nothing typed, the tap shows a text and stops before the confirmation box.
    Tap(Find(popup, "create"));
    EXPECT_EQ(NewestFlowText(), strNameCannotEmpty);
    EXPECT_TRUE(Popups("ConfirmBox").empty());

    NameField(popup)->insertText(" ");
    Tap(Find(popup, "create"));
    ASSERT_EQ(Popups("ConfirmBox").size(), 1u) << "one blank character is a name";
    // Declining closes the question but sends nothing and keeps the typed blank, so the next tap
    // can go straight to a new confirmation.
    Tap(Find(Popups("ConfirmBox")[0], "cancel"));
    EXPECT_EQ(Popups("CreateClan").size(), 1u) << "declining leaves the popup open";
    EXPECT_TRUE(Sent().empty());

    Tap(Find(popup, "create"));
    Tap(Find(Popups("ConfirmBox")[0], "ok"));
    const auto sent = Sent();
    ASSERT_EQ(Names(sent), std::vector<std::string>{"MSG_CS_CREATEFACTION"});
    // The message carries the name first and then the emblem, here the blank and the default 1.
    EXPECT_EQ(sent[0].values, (std::vector<protocol::Value>{std::string(" "), std::int64_t{1}}));
    EXPECT_TRUE(Popups("CreateClan").empty());
}

TEST_F(ClanListTest, TheEmblemChooserOffersTheDamageSkillIconsAndItsChoiceIsSent) {
    const auto popup = OpenFounding();
    ASSERT_TRUE(popup);
    auto chooser = OpenChooser(popup);
    ASSERT_TRUE(chooser);
    std::vector<std::string> names;
    for (const auto& cell : Cells(chooser))
        names.push_back(cell->name());
    // Skill 2 is skipped for having no damage type and skill 4 for repeating icon 11, which leaves
    // six of the eight consecutive skills.
    EXPECT_EQ(names, (std::vector<std::string>{"icon11", "icon13", "icon15", "icon16", "icon17",
                                               "icon18"}));
    const auto cells = Cells(chooser);
    // Cells 0 to 4 share a row and cell 5 starts the next one, lower down (a smaller y) and at the
    // same x as cell 0.
    EXPECT_EQ(cells[4]->position().y, cells[0]->position().y) << "five to a row";
    EXPECT_LT(cells[5]->position().y, cells[0]->position().y);
    EXPECT_EQ(cells[5]->position().x, cells[0]->position().x);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::ui::ImageView>(cells[0])->imageName(),
              "clan/clanIconBorder.png");

    // Cell 2 is icon 15, and choosing it closes the chooser and updates the preview at once.
    Tap(cells[2]);
    Frame();
    EXPECT_TRUE(Popups("ClanIconChooser").empty());
    EXPECT_EQ(Preview(popup), "skillIcon/15.png");

    // The backdrop closes the chooser and keeps the emblem chosen before.
    chooser = OpenChooser(popup);
    ASSERT_TRUE(chooser);
    // A point in the screen's corner lies outside the panel, so the tap lands on the backdrop.
    TapAt({5.0f, 5.0f});
    Frame();
    EXPECT_TRUE(Popups("ClanIconChooser").empty());
    EXPECT_EQ(Preview(popup), "skillIcon/15.png");

    NameField(popup)->insertText("Wolves");
    Tap(Find(popup, "create"));
    // Emptied just before confirming, so the single message counted below can only come from the
    // confirmation.
    Sent();
    Tap(Find(Popups("ConfirmBox")[0], "ok"));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].values,
              (std::vector<protocol::Value>{std::string("Wolves"), std::int64_t{15}}));
}

TEST_F(ClanListTest, TheFoundingPopupClosedByItsBackdropSendsNothingAndReopensFresh) {
    auto popup = OpenFounding();
    ASSERT_TRUE(popup);
    NameField(popup)->insertText("Longer name");
    EXPECT_EQ(NameField(popup)->string(), "Longer") << "at most six characters";
    // Picks icon 13, so the popup holds a name and an emblem that must both be forgotten. If no
    // chooser opened, there is no cell to tap.
    Tap(OpenChooser(popup) ? Cells(Popups("ClanIconChooser")[0])[1] : nullptr);
    Frame();
    Sent();
    // The chooser is already closed by now, so this tap reaches the founding popup's own backdrop.
    TapAt({5.0f, 5.0f});
    Frame();
    EXPECT_TRUE(Popups("CreateClan").empty());
    EXPECT_TRUE(Sent().empty());

    popup = OpenFounding();
    ASSERT_TRUE(popup);
    // Neither "Longer" nor icon 13 survives closing: the field is empty and the preview is back at
    // the default.
    EXPECT_EQ(NameField(popup)->string(), "");
    EXPECT_EQ(Preview(popup), "skillIcon/1.png");
    NameField(popup)->insertText("W");
    Tap(Find(popup, "create"));
    Sent();
    Tap(Find(Popups("ConfirmBox")[0], "ok"));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The sent value is checked as well as the preview, since a remembered 13 could otherwise
    // still go out behind a correct picture.
    EXPECT_EQ(sent[0].values[1], protocol::Value{std::int64_t{1}}) << "emblem 1 again";
}

}  // namespace
