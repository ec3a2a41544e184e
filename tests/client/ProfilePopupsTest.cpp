// The player profile, rename, portrait and gift code popups and the VIP popup: what they show,
// what they send, and how the account and payment messages redraw them.

#include <gtest/gtest.h>

#include "bridge/RichText.h"
#include "bridge/TarvoSdk.h"
#include "bridge/TarvoSheet.h"
#include "client/GameScene/FlowTextView.h"
#include "client/popup/ActorChangeHead.h"
#include "client/popup/ActorInfo.h"
#include "client/popup/ActorRename.h"
#include "client/popup/UseCdkey.h"
#include "client/popup/VIPDesc.h"
#include "engine/Layer.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "protocol/MessageIds.h"
#include "tests/client/GameSceneFixture.h"

namespace {

using protocol::Value;

// Logs a player in through server messages, opens popups by tapping or by adding them to the
// scene, and compares their nodes and the messages sent with what is expected. LogIn comes first
// in the tests because it sets the global actor data, the server list and the chosen server, and
// clears what was sent so far. InPanel finds a control in the newest popup of a given name, so
// checks after a message see the current nodes. VipPopupTest builds on the same fixture, with
// PayInfo feeding the payment state.
class ProfilePopupsTest : public GameSceneFixture {
protected:
    // The tables are small so results can be worked out by hand: VIP level n needs 100 * n paid,
    // and hero n has portrait 100 + n, which tells a portrait number from a hero ID. Only level 3
    // is given benefits here.
    void FillTables() override {
        for (int level = 0; level <= 11; ++level)
            g_VIPInfo[level].needPayValue = 100 * level;
        g_VIPInfo[3].resetBattleFieldNum = 2;
        g_VIPInfo[3].isDoubleTask = 1;
        for (int heroID = 1; heroID <= 14; ++heroID)
            g_heroInfo[heroID].resID = 100 + heroID;
        ResetHeroDataToUnowned(14);
        // One choice for each part of the name makes the random name predictable.
        g_RandNameInfo = {{{"剑客"}, {"的"}, {"逍遥"}}};
    }
    void TearDown() override {
        ResetTarvoSdk();
        GameSceneFixture::TearDown();
    }

    // A logged-in player: actor ID 52, named or not, on the server entry with index 3.
    void LogIn(const std::string& name, int level = 20, int payValue = 0) {
        // The selected server is the second place in the list, whose own index is 3. The two
        // numbers differ on purpose for the checks: the order note must carry 3, not 2.
        g_serverList = {{1, "一区", 1, "127.0.0.1", 1}, {3, "三区", 1, "127.0.0.1", 2}};
        g_lastSelServer = 2;
        Receive("MSG_SC_ACTORINFO",
                {std::int64_t{52}, name, std::int64_t{7}, std::int64_t{level}, std::int64_t{100},
                 std::int64_t{200}, std::int64_t{0}, std::int64_t{10}, std::int64_t{0},
                 std::int64_t{0}, std::int64_t{payValue}});
        // Drops whatever the login itself sent, so that a test counts just the messages its own
        // taps cause.
        server.ClearSent();
    }

    // The three limits belong to offers 3, 5 and 7 in that order; canBuyTicket and ticketDesc
    // concern offer 2.
    void PayInfo(int payValue, int canBuyTicket, const std::string& ticketDesc,
                 std::array<int, 3> limits) {
        Receive("MSG_SC_PAYINFO",
                {std::int64_t{payValue}, std::int64_t{canBuyTicket}, ticketDesc,
                 std::int64_t{limits[0]}, std::int64_t{limits[1]}, std::int64_t{limits[2]}});
    }

    // Takes the last popup of that name and gives nullptr when none is open or it has no panel.
    // That lets a test check for absence, but a test that uses the result directly needs the popup
    // open.
    template <class T = engine::Node>
    static std::shared_ptr<T> InPanel(std::string_view popup, std::string_view name) {
        const auto shown = Popups(popup);
        if (shown.empty()) return nullptr;
        const auto panel = shown.back()->getChildByName("panel");
        return panel ? panel->getChildByName<T>(name) : nullptr;
    }
    // The same search for controls known by tag instead of by name.
    template <class T = engine::Node>
    static std::shared_ptr<T> InPanel(std::string_view popup, int tag) {
        const auto shown = Popups(popup);
        if (shown.empty()) return nullptr;
        const auto panel = shown.back()->getChildByName("panel");
        return panel ? panel->getChildByTag<T>(tag) : nullptr;
    }

    std::vector<protocol::Message> Sent() { return server.TakeSentMessages(); }

    // Relies on the label being the first child of each floating item; the cast is to a reference,
    // so another node type there throws instead of giving an empty text.
    static std::vector<std::string> FloatingTexts() {
        std::vector<std::string> texts;
        for (const auto& item : gameFlowText->liveItems())
            texts.push_back(dynamic_cast<engine::Label&>(*item->children().front()).string());
        return texts;
    }

    // Flattens rich text for comparison: text runs are joined as they are and any other element
    // counts as a line break.
    static std::string RichTextString(const std::shared_ptr<RichText>& text) {
        std::string all;
        for (const auto& element : text->elements()) {
            if (const auto* run = std::get_if<RichTextRun>(&element)) {
                all += run->text;
            } else {
                all += "\n";
            }
        }
        return all;
    }

    // Follows the chain from the game scene to the main screen's top bar without null checks, so
    // those layers must exist before the call.
    static std::shared_ptr<engine::Node> TopBarChild(int tag) {
        return gameScene->getChildByTag(GAMELAYER_MAINUI)
            ->getChildByTag(MAINUI_TAG_TOPBAR)
            ->getChildByTag(tag);
    }
};

// ---------------------------------------------------------------------------------------------
// Profile

TEST_F(ProfilePopupsTest, ThePortraitOpensTheProfileWhichTheAccountMessagesRedraw) {
    LogIn("Moon");
    Tap(TopBarChild(MAINUI_TOP_HEAD));
    ASSERT_EQ(Popups("ActorInfo").size(), 1u);
    EXPECT_EQ(InPanel<engine::ui::Text>("ActorInfo", ACTORINFO_TAG_NAME)->string(), "Moon");
    // This node is fetched once and read again after the level message below, so the redraw has to
    // change the text in place and not put a new node there.
    const auto info = InPanel<RichText>("ActorInfo", ACTORINFO_TAG_INFO);
    EXPECT_EQ(RichTextString(info), strUserID + ": 52\n" + strTeamLevel + ": 20");

    // The one message must change both the open popup and the top bar's portrait.
    Receive("MSG_SC_ACTORFACE", Ints({12}));
    EXPECT_EQ(InPanel<engine::ui::ImageView>("ActorInfo", ACTORINFO_TAG_HEAD)->imageName(),
              "head/12.png");
    EXPECT_EQ(
        std::dynamic_pointer_cast<engine::ui::ImageView>(TopBarChild(MAINUI_TOP_HEAD))->imageName(),
        "head/12.png");
    Receive("MSG_SC_ACTORNAME", {std::string("Star")});
    EXPECT_EQ(InPanel<engine::ui::Text>("ActorInfo", ACTORINFO_TAG_NAME)->string(), "Star");
    Receive("MSG_SC_ACTORLEVEL", Ints({21, 500}));
    EXPECT_EQ(RichTextString(info), strUserID + ": 52\n" + strTeamLevel + ": 21");

    // A second opening hands back the one shown.
    AddPopupAboveScreens(CreateActorInfoLayer());
    EXPECT_EQ(Popups("ActorInfo").size(), 1u);
}

TEST_F(ProfilePopupsTest, TheNameBadgeFollowsTheNameNewbieRule) {
    LogIn("", 50);
    AddPopupAboveScreens(CreateActorInfoLayer());
    // Looks the badge up anew at each call, since the name message is expected to take the node
    // away.
    const auto badge = [this] { return InPanel("ActorInfo", REDSIGN_BASETAG + MSG_SC_ACTORNAME); };
    EXPECT_TRUE(badge()) << "level 50 without a name";
    Receive("MSG_SC_ACTORNAME", {std::string("Named")});
    EXPECT_FALSE(badge());
}

// ---------------------------------------------------------------------------------------------
// Rename

TEST_F(ProfilePopupsTest, APlayerWithoutANameRenamesAtOnce) {
    // With an empty name the first tap on OK sends the request and closes the popup, with no
    // confirm box in between; the next test covers the named player.
    LogIn("");
    AddPopupAboveScreens(CreateActorRenameLayer());
    InPanel<engine::ui::TextField>("ActorRename", ACTORRENAME_TAG_FIELD)->setString("New");
    Tap(InPanel("ActorRename", "ok"));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_CS_RENAME);
    EXPECT_EQ(sent[0].values, (std::vector<Value>{std::string("New")}));
    EXPECT_TRUE(Popups("ActorRename").empty());
    EXPECT_TRUE(Popups("ConfirmBox").empty());
}

TEST_F(ProfilePopupsTest, ANamedPlayerConfirmsFirstAndTheBoxSendsTheTextOfThatMoment) {
    LogIn("Moon");
    AddPopupAboveScreens(CreateActorRenameLayer());
    const auto field = InPanel<engine::ui::TextField>("ActorRename", ACTORRENAME_TAG_FIELD);
    // Typed text is put in first so that the check below proves replacement and not just filling
    // of an empty field.
    field->setString("typed");
    Tap(InPanel("ActorRename", "randName"));
    EXPECT_EQ(field->string(), "剑客的逍遥") << "the random name replaces what was typed";

    Tap(InPanel("ActorRename", "ok"));
    ASSERT_EQ(Popups("ConfirmBox").size(), 1u);
    EXPECT_TRUE(Sent().empty());
    Tap(Popups("ConfirmBox")[0]->getChildByName("cancel"));
    EXPECT_TRUE(Sent().empty()) << "cancelling sends nothing";
    // Cancelling closes the question but leaves the rename popup, so the player can press OK
    // again.
    EXPECT_EQ(Popups("ActorRename").size(), 1u);

    Tap(InPanel("ActorRename", "ok"));
    // The text changes while the confirm box is already open. "Later" in the request shows that
    // the field is read when the box is confirmed, not when it was opened.
    field->setString("Later");
    Tap(Popups("ConfirmBox")[0]->getChildByName("ok"));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].values, (std::vector<Value>{std::string("Later")}));
    EXPECT_TRUE(Popups("ActorRename").empty());
}

// ---------------------------------------------------------------------------------------------
// Portrait

TEST_F(ProfilePopupsTest, ThirteenHeroesFillFourRowsAndTheLastIsReachedByScrolling) {
    LogIn("Moon");
    // A level above 0 is what makes a hero owned here; hero 14 has table data but stays unowned,
    // so it must get no cell.
    for (int heroID = 1; heroID <= 13; ++heroID)
        g_heroData[heroID].level = 1;
    AddPopupAboveScreens(CreateActorChangeHeadLayer());
    const auto view = InPanel<engine::ui::ScrollView>("ActorChangeHead", "heads");
    ASSERT_TRUE(view);
    // Four heroes to a row: 13 need three full rows and a fourth with one hero, hence four steps
    // of height.
    EXPECT_EQ(view->innerContainerSize().height, 4 * ACTORCHANGEHEAD_CELL_STEP);
    const auto cellAt = [&](int heroID) { return view->innerContainer()->getChildByTag(heroID); };
    // Positions count from the bottom, so the first row sits three steps up and the last at 0.
    // Hero 4 closes the first row at x = 3 steps, and hero 13 starts the last at (0, 0).
    EXPECT_EQ(cellAt(1)->position(), (engine::Vec2{0.0f, 3 * ACTORCHANGEHEAD_CELL_STEP}));
    EXPECT_EQ(cellAt(4)->position().x, 3 * ACTORCHANGEHEAD_CELL_STEP);
    EXPECT_EQ(cellAt(13)->position(), (engine::Vec2{0.0f, 0.0f}));
    EXPECT_FALSE(cellAt(14)) << "not owned";

    // Hero 13 is in the bottom row, so the list is scrolled and a frame run before the tap.
    view->jumpToBottom();
    Frame();
    Tap(cellAt(13));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_CS_SETFACE);
    // Hero 13 has resID 100 + 13 = 113, and that number goes to the server, not the hero ID.
    EXPECT_EQ(sent[0].values, (std::vector<Value>{std::int64_t{113}})) << "the portrait number";
    EXPECT_TRUE(Popups("ActorChangeHead").empty());
}

TEST_F(ProfilePopupsTest, AFewHeroesStartAtTheTopOfTheView) {
    LogIn("Moon");
    // Heroes 2 and 5 take the first two cells next to each other: places follow the owned heroes,
    // not the IDs.
    g_heroData[2].level = g_heroData[5].level = 1;
    AddPopupAboveScreens(CreateActorChangeHeadLayer());
    const auto view = InPanel<engine::ui::ScrollView>("ActorChangeHead", "heads");
    // A lone row would lie at y = 0 if the content were just one row high; the raised y keeps it
    // at the top edge of the view.
    EXPECT_EQ(view->innerContainer()->getChildByTag(2)->position(), (engine::Vec2{0.0f, 225.0f}));
    EXPECT_EQ(view->innerContainer()->getChildByTag(5)->position(),
              (engine::Vec2{ACTORCHANGEHEAD_CELL_STEP, 225.0f}));
}

// ---------------------------------------------------------------------------------------------
// Gift codes

TEST_F(ProfilePopupsTest, TheGiftCodeIsSentOnlyWhenTyped) {
    LogIn("Moon");
    AddPopupAboveScreens(CreateUseCdkeyLayer());
    // The empty field is tried first, while nothing has been typed since the popup opened.
    Tap(InPanel("UseCdkey", "use"));
    EXPECT_TRUE(Sent().empty()) << "an empty field sends nothing";
    InPanel<engine::ui::TextField>("UseCdkey", USECDKEY_TAG_FIELD)->setString("WELCOME");
    Tap(InPanel("UseCdkey", "use"));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_CS_GETGIFT);
    EXPECT_EQ(sent[0].values, (std::vector<Value>{std::string("WELCOME")}));
    EXPECT_EQ(Popups("UseCdkey").size(), 1u) << "the popup stays";
    Tap(InPanel("UseCdkey", "close"));
    EXPECT_TRUE(Popups("UseCdkey").empty());
}

// ---------------------------------------------------------------------------------------------
// VIP and recharge

class VipPopupTest : public ProfilePopupsTest {
protected:
    // Reads a row by its name, "offer" plus the number. The VIP popup must be open and the row
    // present, as nothing is checked for null.
    std::string OfferDesc(int offer) {
        const auto offers = InPanel<engine::ui::ScrollView>("VIPDesc", "offers");
        const auto row = offers->innerContainer()->getChildByName("offer" + std::to_string(offer));
        return row->getChildByName<engine::ui::Text>("desc")->string();
    }
    // Looked up at each use, so the readers below work on whichever VIP popup is newest, also
    // after it was closed and opened again.
    static std::shared_ptr<engine::Node> Levels() { return InPanel("VIPDesc", "levels"); }
    static std::string LevelsText(std::string_view name) {
        return Levels()->getChildByName<engine::ui::Text>(name)->string();
    }
    // The level in view is drawn with an atlas label, unlike its neighbours' numbers, which are
    // plain texts read by LevelsText.
    static std::string ViewLevel() {
        return Levels()->getChildByName<engine::LabelAtlas>("viewLevel")->string();
    }
    static std::string LevelDesc() {
        return RichTextString(Levels()->getChildByName<RichText>("desc"));
    }
};

TEST_F(VipPopupTest, TheRechargeButtonAndTheDiamondPlusOpenIt) {
    LogIn("Moon");
    Tap(TopBarChild(MAINUI_TOP_PAY));
    ASSERT_EQ(Popups("VIPDesc").size(), 1u);
    // Closing the first popup makes the later count of 1 prove that the diamond plus opened one
    // itself.
    Tap(InPanel("VIPDesc", "close"));
    EXPECT_TRUE(Popups("VIPDesc").empty());
    Tap(TopBarChild(MAINUI_TOP_DIAMONDPLUS));
    EXPECT_EQ(Popups("VIPDesc").size(), 1u);
    Tap(InPanel("VIPDesc", "cdkey"));
    EXPECT_EQ(Popups("UseCdkey").size(), 1u);
}

TEST_F(VipPopupTest, OfferDescriptionsFollowThePaymentState) {
    LogIn("Moon");
    // Nothing paid outweighs the rest: although a ticket text and all three limits are set, each
    // of the seven offers shows its first-payment text.
    PayInfo(0, 1, "月卡剩余3天", {1, 1, 1});
    AddPopupAboveScreens(CreateVIPDescLayer());
    for (int offer = 1; offer <= 7; ++offer)
        EXPECT_EQ(OfferDesc(offer), strPayFirstDesc[offer]) << "never paid: " << offer;

    // The handler redraws the open popup's offers.
    PayInfo(150, 0, "月卡剩余3天", {0, 1, 0});
    // Once something is paid, a ticket that cannot be bought shows the server's text. For offers
    // 3, 5 and 7 a limit of 0 gives the extra text and 1 the ordinary one.
    EXPECT_EQ(OfferDesc(2), "月卡剩余3天");
    EXPECT_EQ(OfferDesc(3), strPayExDesc[1]);
    EXPECT_EQ(OfferDesc(5), strPayDesc[5]) << "isLimitPay2 1: the ordinary text";
    EXPECT_EQ(OfferDesc(7), strPayExDesc[3]);
    // Turns the ticket flag and all limits round, so offers 2, 5 and 7 are each seen in both
    // states.
    PayInfo(150, 1, "", {1, 0, 1});
    EXPECT_EQ(OfferDesc(2), strPayDesc[2]);
    EXPECT_EQ(OfferDesc(5), strPayExDesc[2]);
    EXPECT_EQ(OfferDesc(7), strPayDesc[7]);
    // 150 paid lies between the 100 of level 1 and the 200 of level 2, so the rank is 1, and the
    // top bar shows it too.
    EXPECT_EQ(g_actorData.vipRank, 1);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::LabelAtlas>(TopBarChild(MAINUI_TOP_VIP))->string(),
              "1");
}

TEST_F(VipPopupTest, TheVipLevelComesFromTheTotalPaid) {
    LogIn("Moon");
    // Pairs on both sides of a threshold: 99 is still level 0 and 100 is level 1; 1099 is level 10
    // and 1100 is level 11. Far more money stays at 11, the last level in the table.
    const std::pair<int, int> cases[] = {{0, 0},     {99, 0},    {100, 1},
                                         {1099, 10}, {1100, 11}, {999999, 11}};
    for (auto [paid, level] : cases) {
        PayInfo(paid, 1, "", {0, 0, 0});
        EXPECT_EQ(g_actorData.vipRank, level) << paid;
        EXPECT_EQ(g_actorData.payValue, paid);
    }
}

TEST_F(VipPopupTest, TheTicketIsRefusedHereWhileItCannotBeBought) {
    LogIn("Moon", 20, 10);
    PayInfo(10, 0, "月卡剩余3天", {0, 0, 0});
    AddPopupAboveScreens(CreateVIPDescLayer());
    const auto offers = InPanel<engine::ui::ScrollView>("VIPDesc", "offers");
    // The refusal comes from the client: the tap gives a floating text and the payment sheet never
    // opens.
    Tap(offers->innerContainer()->getChildByName("offer2"));
    EXPECT_EQ(FloatingTexts(), (std::vector<std::string>{strCannotBuyTicket}));
    EXPECT_FALSE(IsTarvoSheetShown()) << "no payment";
}

TEST_F(VipPopupTest, AnOfferGoesToTheStoresPaymentSheet) {
    LogIn("Moon", 20, 10);
    PayInfo(10, 1, "", {0, 0, 0});
    AddPopupAboveScreens(CreateVIPDescLayer());
    const auto offers = InPanel<engine::ui::ScrollView>("VIPDesc", "offers");
    // Offer 7 is the last row, so it is brought into view, and a frame run, before it can be
    // tapped.
    offers->jumpToBottom();
    Frame();
    Tap(offers->innerContainer()->getChildByName("offer7"));
    ASSERT_TRUE(IsTarvoSheetShown());
    const auto sheet = gameScene->getChildByName("TarvoSheet")->getChildByName("panel");
    EXPECT_EQ(sheet->getChildByName<engine::ui::Text>("title")->string(),
              strPayTitle[7] + "  1000.00元")
        << "1000 x 100 hundredths";
    // The note joins the server's index, the actor ID and the offer number: 3, 52 and 7.
    EXPECT_EQ(PayOrderNote(7), "3_52_7");
    EXPECT_EQ(Popups("VIPDesc").size(), 1u) << "the popup stays";
}

TEST_F(VipPopupTest, APaymentReportedByTheStoreIsToldToTheServerPopupOrNot) {
    LogIn("Moon");
    // Called with no VIP popup open, so telling the server cannot depend on one. The message has
    // no values.
    OnPaySuccess();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_CS_PAYOVER);
    EXPECT_TRUE(sent[0].values.empty());
}

TEST_F(VipPopupTest, TheHeaderAndTheLevelsPanel) {
    LogIn("Moon", 20, 250);
    AddPopupAboveScreens(CreateVIPDescLayer());
    // 250 paid is level 2 and level 3 needs 300, so 50 are missing.
    EXPECT_EQ(InPanel<engine::ui::Text>("VIPDesc", "progressText")->string(),
              FormatText(strVIPNextLvDesc, 50, 3));
    // The bar measures the way between two levels, not from zero: (250 - 200) / (300 - 200) is 50
    // percent, where 250 / 300 would give 83.
    EXPECT_FLOAT_EQ(InPanel<engine::ui::LoadingBar>("VIPDesc", "progress")->percent(), 50.0f);
    EXPECT_FALSE(Levels()->isVisible());
    // One button swaps the two views, so the offers must be hidden once the levels show.
    Tap(InPanel("VIPDesc", "toggle"));
    ASSERT_TRUE(Levels()->isVisible());
    EXPECT_FALSE(InPanel("VIPDesc", "offers")->isVisible());
    EXPECT_EQ(ViewLevel(), "2") << "the player's level first";
    EXPECT_EQ(LevelDesc(), strVIPDesc1 + "200" + strVIPDesc2 + "2\n \n")
        << "a level without benefits shows only what it needs";

    Tap(Levels()->getChildByName("next"));
    // Level 3 is the one with benefits in the table, so each of its two benefits adds a line after
    // what the level needs.
    EXPECT_EQ(LevelDesc(), strVIPDesc1 + "300" + strVIPDesc2 + "3\n \n" +
                               FormatText(strVIPDescResetBattleField, 3) + "\n" +
                               strVIPDescTaskDbl + "\n");
    // Three steps back from level 3 reach 0, where the lower neighbour's number stays at 0 instead
    // of turning negative.
    for (int i = 0; i < 3; ++i)
        Tap(Levels()->getChildByName("prev"));
    EXPECT_EQ(ViewLevel(), "0");
    EXPECT_EQ(LevelsText("prevNum"), "0");
    EXPECT_EQ(LevelsText("nextNum"), "1");
    // Fourteen taps are more than the eleven steps from 0 to the top, so the view must stop at 11,
    // with the upper neighbour's number held there as well.
    for (int i = 0; i < 14; ++i)
        Tap(Levels()->getChildByName("next"));
    EXPECT_EQ(ViewLevel(), "11");
    EXPECT_EQ(LevelsText("nextNum"), "11");
    EXPECT_EQ(LevelsText("prevNum"), "10");

    // A payment redraws the offers and levels but not the header of this opening.
    PayInfo(1200, 1, "", {0, 0, 0});
    EXPECT_EQ(InPanel<engine::ui::Text>("VIPDesc", "progressText")->string(),
              FormatText(strVIPNextLvDesc, 50, 3));
    Tap(InPanel("VIPDesc", "close"));
    AddPopupAboveScreens(CreateVIPDescLayer());
    // 1200 passes the 1100 of level 11, so a new opening has no next level to name and shows the
    // closing text with a full bar.
    EXPECT_EQ(InPanel<engine::ui::Text>("VIPDesc", "progressText")->string(), strVIPMaxDesc);
    EXPECT_FLOAT_EQ(InPanel<engine::ui::LoadingBar>("VIPDesc", "progress")->percent(), 100.0f);
    EXPECT_TRUE(InPanel("VIPDesc", "offers")->isVisible()) << "each opening shows the offers";
}

}  // namespace
