// The clan home screen and its popups on the game scene, driven by server messages and taps:
// what they show, what they send and what they leave alone.

#include <gtest/gtest.h>

#include "bridge/RichText.h"
#include "client/GameScene/ClanLayer.h"
#include "client/popup/ClanLog.h"
#include "client/popup/ClanManage.h"
#include "client/popup/ClanPrize.h"
#include "client/popup/ClanSet.h"
#include "engine/Layer.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "protocol/MessageIds.h"
#include "tests/client/ClanHomeMessages.h"
#include "tests/client/GameSceneFixture.h"

namespace {

using clanhome::Member;

// The tests play the server and the player: Receive delivers messages, taps and setString act on
// the nodes, and the checks read the nodes, the global clan state and what the client sent. Sent
// messages pile up until TakeSentMessages, SentOne or SentNames drains them, so tests drain before
// the tap whose message they check. The clan screen must be shown before its details arrive, or
// they reach the state but not the nodes. A popup is looked up through Newest, where null means it
// is not open.
constexpr int kSelf = 100;
constexpr int kClanID = 7;

class ClanHomeTest : public GameSceneFixture {
protected:
    // Sets the ids before the scene is built. The player counts as leader when the leaderID given
    // to ShowClan equals kSelf.
    void BeforeGameScene() override {
        g_actorData.actorID = kSelf;
        g_selfFactionID = kClanID;
    }

    // The clan home shown, with the clan's details led by leaderID.
    void ShowClan(int leaderID, const std::vector<Member>& members) {
        // Opening the screen sends a request of its own, which is why tests that count messages
        // drain after ShowClan.
        ChangeMainMutexLayer(GAMELAYER_CLAN);
        Receive("MSG_SC_MYFACTIONINFO", clanhome::FactionInfoValues(leaderID, members));
    }

    // The three differ in name, icon and level, so a value drawn in the wrong row shows up. Tests
    // make either kSelf or 200 the leader.
    static const std::vector<Member>& ThreeMembers() {
        static const std::vector<Member> members{
            {kSelf, "Moon", 3, 120}, {200, "Wind", 5, 90}, {300, "Rain", 8, 60}};
        return members;
    }

    // Finds the screen while it is hidden too, which lets a test read what it kept after switching
    // away.
    static std::shared_ptr<engine::Node> Screen() {
        return gameScene->getChildByTag(GAMELAYER_CLAN);
    }
    static std::shared_ptr<engine::Node> Upper() {
        return Screen()->getChildByTag(CLANLAYER_TAG_UPPER);
    }
    static std::string UpperText(int tag) {
        return Upper()->getChildByTag<engine::ui::Text>(tag)->string();
    }
    static std::string UpperDigits(int tag) {
        return Upper()->getChildByTag<engine::LabelAtlas>(tag)->string();
    }
    // Returns a reference, not a copy, so fetch it again after a message that rebuilds the rows.
    static const std::vector<engine::Node::Ptr>& MemberRows() {
        return Screen()
            ->getChildByTag(CLANLAYER_TAG_LOWER)
            ->getChildByTag<engine::ui::ListView>(CLANLOWER_TAG_LIST)
            ->items();
    }
    // Rows are found by name, for example "member300" for id 300; null means no row for that
    // member.
    static std::shared_ptr<engine::Node> Row(int actorID) {
        for (const auto& row : MemberRows())
            if (row->name() == "member" + std::to_string(actorID)) return row;
        return nullptr;
    }

    static std::shared_ptr<engine::ui::ImageView> Preview(const engine::Node& setPanel) {
        return setPanel.getChildByName("iconFrame")
            ->getChildByName<engine::ui::ImageView>("emblem");
    }

    // The only message sent since the last look.
    protocol::Message SentOne() {
        // Taking the messages empties the queue, so the next call sees just what was sent after
        // this one. With none sent, an empty message is returned, so the caller's checks fail
        // without reading front() of an empty vector.
        auto sent = server.TakeSentMessages();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? protocol::Message{} : sent.front();
    }
    static std::vector<std::int64_t> Numbers(const protocol::Message& message) {
        std::vector<std::int64_t> numbers;
        // std::get throws when a value is not an integer, so use this for messages made of numbers
        // alone.
        for (const auto& value : message.values)
            numbers.push_back(std::get<std::int64_t>(value));
        return numbers;
    }

    // Stands for the player agreeing: the question must match before OK is tapped. The ASSERT
    // leaves just this helper, so the caller still has to check that its message went out.
    void ConfirmBoxOk(const std::string& expectedText) {
        const auto box = Newest("ConfirmBox");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->getChildByName<engine::ui::Text>("text")->string(), expectedText);
        Tap(box->getChildByName("ok"));
    }
    // Also drains the queue, so checking that nothing was sent leaves a clean start for the next
    // step.
    std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        for (const auto& message : server.TakeSentMessages())
            names.push_back(message.name);
        return names;
    }

    // The last popup of that name, or null when none is open, so it doubles as the check for open
    // and closed.
    static std::shared_ptr<engine::Node> Newest(std::string_view name) {
        const auto found = Popups(name);
        return found.empty() ? nullptr : found.back();
    }

    // The raw pointer lives as long as the popup's scroll view, so do not use it after the popup
    // closes.
    static engine::ui::ScrollView* LogScroll() {
        const auto popup = Newest("ClanLog");
        return popup ? popup->getChildByTag<engine::ui::ScrollView>(CLANLOG_TAG_SCROLL).get()
                     : nullptr;
    }

    void OpenLog() { AddPopupAboveScreens(CreateClanLogLayer(strClanLog, MSG_CS_FACTIONLOG)); }
};

TEST_F(ClanHomeTest, TheLogPopupSendsTheRequestItIsGivenOnceWhileOpen) {
    struct Case {
        const std::string& title;
        int requestID;
        const char* sent;
    };
    // Two logs with different titles and requests show that the popup uses what it is handed and
    // has no fixed choice.
    const Case cases[] = {{strClanLog, MSG_CS_FACTIONLOG, "MSG_CS_FACTIONLOG"},
                          {strClanBattleLog, MSG_CS_FACTIONBATLOG, "MSG_CS_FACTIONBATLOG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        AddPopupAboveScreens(CreateClanLogLayer(c.title, c.requestID));
        const auto popup = Newest("ClanLog");
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->getChildByName<engine::ui::Text>("title")->string(), c.title);
        const auto sent = server.TakeSentMessages();
        // Opening alone sends the request, without any values.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, c.sent);
        EXPECT_TRUE(sent[0].values.empty());

        // Asked for again while open: the same popup, nothing sent.
        EXPECT_EQ(std::static_pointer_cast<engine::Node>(
                      CreateClanLogLayer(strClanBattleLog, MSG_CS_FACTIONBATLOG)),
                  popup);
        // In the first case the repeated call names the battle log, yet the open popup is returned
        // and no second request goes out.
        EXPECT_TRUE(SentNames().empty());
        EXPECT_EQ(Popups("ClanLog").size(), 1u);

        // Only OK closes it: a touch of the backdrop is taken and does nothing.
        TapAt(VisibleRect::leftBottom() + engine::Vec2{10, 10});
        ASSERT_EQ(Newest("ClanLog"), popup);
        // Closing also lets the next case build a popup with its own title and request.
        Tap(popup->getChildByName("ok"));
        EXPECT_FALSE(Newest("ClanLog"));
    }
}

TEST_F(ClanHomeTest, LogEntriesStandOnePerLineAsPlainTextBelowAnEmptyFirstLine) {
    // Sent before the popup exists; were it kept, it would add elements in front of Ann's below.
    Receive("MSG_SC_FACTIONLOG", {std::string("early"), std::string("dropped: no popup open")});
    OpenLog();
    Receive("MSG_SC_FACTIONLOG", {std::string("Ann"), std::string("joined")});
    // What a player wrote is drawn as it stands, never read as markup.
    Receive("MSG_SC_FACTIONLOG", {std::string("[c255+0+0]Bob"), std::string("left[n]the clan")});

    const auto text = GetClanLogRichText();
    ASSERT_TRUE(text);
    const RichTextElement lineBreak = RichTextLineBreak{};
    const auto run = [](const char* s, engine::Color3B color) {
        return RichTextElement{RichTextRun{s, color, 255, 20}};
    };
    const engine::Color3B first{232, 216, 150}, white{255, 255, 255}, second{225, 156, 0};
    // An entry is four elements: a line break, the first text, the separator and the second text.
    // The break comes first, so the first line stays empty, and two entries make eight elements.
    const std::vector<RichTextElement> expected{
        lineBreak, run("Ann", first),           run(" : ", white), run("joined", second),
        lineBreak, run("[c255+0+0]Bob", first), run(" : ", white), run("left[n]the clan", second),
    };
    // Comparing the whole list catches markup being read: a parsed [n] would split "left[n]the
    // clan" into two runs with a break between.
    EXPECT_EQ(text->elements(), expected);

    // Closed, the next entry is dropped.
    Tap(Newest("ClanLog")->getChildByName("ok"));
    Receive("MSG_SC_FACTIONLOG", {std::string("Cy"), std::string("late")});
    // The text is gone with its popup, so there is nothing left for a late entry to be added to.
    EXPECT_FALSE(GetClanLogRichText());
}

TEST_F(ClanHomeTest, ABurstOfEntriesResizesTheContentOnceHalfASecondAfterTheLast) {
    OpenLog();
    const auto text = GetClanLogRichText();
    ASSERT_TRUE(text);
    // Tall lines, so that five entries outgrow the scroll area.
    text->setMetrics(RichTextMetrics{[](std::string_view s, int) { return 10.0f * s.size(); },
                                     [](int) { return 150.0f; }});
    engine::ui::ScrollView* scroll = LogScroll();
    ASSERT_TRUE(scroll);
    // An empty log's content is as tall as the scroll area, the height it must keep until the
    // resize.
    EXPECT_EQ(scroll->innerContainerSize().height, CLANLOG_SCROLL_HEIGHT);

    for (int entry = 1; entry <= 5; ++entry) {
        // The entries come at 0, 0.1, 0.2, 0.3 and 0.4 s, each well inside the half second the one
        // before it started.
        if (entry > 1) Advance(0.1);
        OnFactionLog("member" + std::to_string(entry), "did something");
    }
    // Each entry restarted the wait: nothing is resized until 0.5 s after the fifth.
    Advance(0.45);
    // The clock is at 0.85 s. A wait counted from the first entry would have ended at 0.5 s, but
    // counted from the fifth it ends at 0.9 s.
    EXPECT_EQ(scroll->innerContainerSize().height, CLANLOG_SCROLL_HEIGHT);
    // Moves to 0.95 s, just past the end of the wait.
    Advance(0.1);
    const float height = RichTextGetRealHeight(text);
    EXPECT_GT(height, CLANLOG_SCROLL_HEIGHT);
    EXPECT_EQ(scroll->innerContainerSize().height, height);
    // The text hangs from the top of the content, which is scrolled to its top.
    EXPECT_EQ(text->position().y, height);
    // The inner position is that of the content's bottom edge, so showing the top means a negative
    // offset: an area of 400 with content of 900 would give -500.
    EXPECT_EQ(scroll->innerPosition().y, CLANLOG_SCROLL_HEIGHT - height);
}

TEST_F(ClanHomeTest, EachOpeningAsksForTheClanAndTheDetailsAreDrawnOnlyWhileShown) {
    // Opened directly and not through ShowClan, so the request can be checked before any details
    // come.
    ChangeMainMutexLayer(GAMELAYER_CLAN);
    EXPECT_EQ(SentOne().name, "MSG_CS_MYFACTIONINFO");
    ChangeMainMutexLayer(GAMELAYER_CLAN);  // already shown: nothing
    EXPECT_TRUE(SentNames().empty());

    // The leader is 200, the second member, so a mark that simply went to the first row or to the
    // player would fail.
    Receive("MSG_SC_MYFACTIONINFO", clanhome::FactionInfoValues(200, ThreeMembers()));
    EXPECT_EQ(Upper()
                  ->getChildByTag(CLANUPPER_TAG_ICON)
                  ->getChildByName<engine::ui::ImageView>("emblem")
                  ->imageName(),
              "skillIcon/12.png");
    // The details carry no clan id; the 7 is kClanID, set before the scene was built.
    EXPECT_EQ(UpperText(CLANUPPER_TAG_ID), "7");
    // Used slots out of kSlots, which is 20.
    EXPECT_EQ(UpperText(CLANUPPER_TAG_MEMNUM), "3/20");
    EXPECT_EQ(UpperDigits(CLANUPPER_TAG_DIAMOND), "1500");
    EXPECT_EQ(UpperDigits(CLANUPPER_TAG_MONEY), "82000");
    EXPECT_EQ(UpperText(CLANUPPER_TAG_DESC), "<b>Welcome</b> [n]");
    // Three used slots make exactly three members; the leftovers of the other 17 are dropped.
    ASSERT_EQ(g_selfFactionData.memberInfo.size(), 3u);
    ASSERT_EQ(MemberRows().size(), 3u);
    // Rows stand in the order of the message's slots.
    const std::vector<std::pair<int, const char*>> order{
        {kSelf, "Moon"}, {200, "Wind"}, {300, "Rain"}};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& row = MemberRows()[i];
        EXPECT_EQ(row->name(), "member" + std::to_string(order[i].first));
        EXPECT_EQ(row->getChildByTag<engine::ui::Text>(CLANMEMBER_TAG_NAME)->string(),
                  order[i].second);
        // Only the leader's row carries the leader mark.
        EXPECT_EQ(row->getChildByName("leader") != nullptr, order[i].first == 200);
    }
    EXPECT_EQ(Row(200)->getChildByTag<engine::ui::Text>(CLANMEMBER_TAG_LEVEL)->string(),
              "90" + strClanActorLv);
    EXPECT_EQ(Row(200)->getChildByTag<engine::ui::ImageView>(CLANMEMBER_TAG_HEAD)->imageName(),
              "head/5.png");

    // Hidden, the screen keeps what it showed; the state follows the server.
    ChangeMainMutexLayer(GAMELAYER_MAINUI);
    // With no members all 20 ids are 0, while the other arrays are full of leftovers, none of
    // which may become a member.
    Receive("MSG_SC_MYFACTIONINFO", clanhome::FactionInfoValues(200, {}));
    EXPECT_TRUE(g_selfFactionData.memberInfo.empty());
    // The old three rows remain although the state is already empty: the hidden screen is not
    // redrawn.
    EXPECT_EQ(MemberRows().size(), 3u);
    // The next opening asks again; a clan without members shows 0 of 20.
    server.TakeSentMessages();
    // The queue was drained just before, so the request found next can only come from this
    // opening.
    ChangeMainMutexLayer(GAMELAYER_CLAN);
    EXPECT_EQ(SentOne().name, "MSG_CS_MYFACTIONINFO");
    Receive("MSG_SC_MYFACTIONINFO", clanhome::FactionInfoValues(200, {}));
    EXPECT_EQ(UpperText(CLANUPPER_TAG_MEMNUM), "0/20");
    EXPECT_TRUE(MemberRows().empty());
}

TEST_F(ClanHomeTest, TheLeaderManagesEveryRowAndAMemberOnlyLeavesAfterConfirming) {
    struct Case {
        const char* who;
        int leaderID;
        bool leads;
    };
    // The same button does two things: for the leader it opens the management popup, for others it
    // asks whether to leave.
    for (const Case& c : {Case{"leader", kSelf, true}, Case{"member", 200, false}}) {
        SCOPED_TRACE(c.who);
        ShowClan(c.leaderID, ThreeMembers());
        for (const auto& row : MemberRows()) {
            // The leader's own row included.
            EXPECT_EQ(row->getChildByName("prize") != nullptr, c.leads) << row->name();
            EXPECT_EQ(row->getChildByName("kick") != nullptr, c.leads) << row->name();
        }
        const auto manage = Upper()->getChildByName("manage");
        // Drops the request sent by opening the screen, so what is found later comes from the tap.
        server.TakeSentMessages();
        Tap(manage);
        if (c.leads) {
            EXPECT_TRUE(Newest("ClanManage"));
            EXPECT_FALSE(Newest("ConfirmBox"));
            // The popup asks for the join requests by itself when it opens.
            EXPECT_EQ(SentOne().name, "MSG_CS_SHENQINGLIST");
            TapAt(VisibleRect::leftBottom() + engine::Vec2{10, 10});  // the backdrop closes it
            EXPECT_FALSE(Newest("ClanManage"));
        } else {
            EXPECT_FALSE(Newest("ClanManage"));
            // Checked before OK is tapped: the tap on the button alone must not make the player
            // leave.
            EXPECT_TRUE(SentNames().empty());
            ConfirmBoxOk(strClanQuitConfirm);
            EXPECT_EQ(SentOne().name, "MSG_CS_TUICHUFACTION");
        }
        // Leaves the clan screen so that ShowClan really opens it for the next case; switching to
        // a layer already shown does nothing.
        ChangeMainMutexLayer(GAMELAYER_MAINUI);
    }
}

TEST_F(ClanHomeTest, AKickIsSentAfterConfirmingAndTheListWaitsForTheServer) {
    ShowClan(kSelf, ThreeMembers());
    server.TakeSentMessages();
    Tap(Row(300)->getChildByName("kick"));
    // The question names the member of the tapped row, so a kick aimed at the wrong row fails here
    // already.
    ConfirmBoxOk(FormatText(strClanKickConfirm, std::string("Rain")));
    const auto kick = SentOne();
    EXPECT_EQ(kick.name, "MSG_CS_KICKMEMBER");
    EXPECT_EQ(Numbers(kick), std::vector<std::int64_t>{300});
    // The kick is just a request. The row goes when the server sends new details, so a refused
    // kick needs no undoing.
    EXPECT_TRUE(Row(300));
}

TEST_F(ClanHomeTest, TheWelfareAndLogButtonsSendTheirRequests) {
    // Led by 200, so both buttons are shown to work for an ordinary member.
    ShowClan(200, ThreeMembers());
    server.TakeSentMessages();
    Tap(Upper()->getChildByName("welfare"));
    EXPECT_EQ(SentOne().name, "MSG_CS_FACTIONFULI");
    Tap(Upper()->getChildByName("log"));
    ASSERT_TRUE(Newest("ClanLog"));
    EXPECT_EQ(Newest("ClanLog")->getChildByName<engine::ui::Text>("title")->string(), strClanLog);
    EXPECT_EQ(SentOne().name, "MSG_CS_FACTIONLOG");
}

TEST_F(ClanHomeTest, APrizeSendsBothAmountsAndTextThatIsNoNumberCountsZero) {
    struct Case {
        const char* upper;
        const char* lower;
        std::int64_t diamonds;
        std::int64_t gold;
    };
    // The whole text must be a number that fits an int. A minus sign is accepted, but trailing
    // letters as in "12abc" or a leading space as in " 7" make it 0, as does empty text.
    // 2147483647 is the largest int and passes; 9999999999 is beyond it and becomes 0, not the
    // largest value.
    const Case cases[] = {
        {"", "500", 0, 500},
        {"abc", "12", 0, 12},
        {"300", "-5", 300, -5},
        {"12abc", " 7", 0, 0},
        {"2147483647", "9999999999", 2147483647, 0},
    };
    ShowClan(kSelf, ThreeMembers());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.upper) + " / " + c.lower);
        Tap(Row(200)->getChildByName("prize"));
        const auto popup = Newest("ClanPrize");
        ASSERT_TRUE(popup);
        const auto panel = popup->getChildByName("panel");
        // The popup is titled with the name of the member whose row was tapped.
        EXPECT_EQ(panel->getChildByName<engine::ui::Text>("title")->string(), "Wind");
        panel->getChildByTag<engine::ui::TextField>(CLANPRIZE_TAG_UPPER)->setString(c.upper);
        panel->getChildByTag<engine::ui::TextField>(CLANPRIZE_TAG_LOWER)->setString(c.lower);
        // Nothing sent before OK may count as the prize.
        server.TakeSentMessages();
        Tap(panel->getChildByName("ok"));
        const auto prize = SentOne();
        EXPECT_EQ(prize.name, "MSG_CS_FENPEIPRIZE");
        // The order is the member's id, then the upper field as diamonds and the lower one as
        // gold.
        EXPECT_EQ(Numbers(prize), (std::vector<std::int64_t>{200, c.diamonds, c.gold}));
        EXPECT_FALSE(Newest("ClanPrize"));
    }
    // The backdrop closes it without sending.
    Tap(Row(300)->getChildByName("prize"));
    // Drained after opening, so the last check covers the touch of the backdrop alone.
    server.TakeSentMessages();
    TapAt(VisibleRect::leftBottom() + engine::Vec2{10, 10});
    EXPECT_FALSE(Newest("ClanPrize"));
    EXPECT_TRUE(SentNames().empty());
}

TEST_F(ClanHomeTest, RequestRowsAnswerAndStayUntilTheServerSendsTheListAgain) {
    // Sent while no popup is open, so there is nothing to show it.
    Receive("MSG_SC_SHENQINGLIST", clanhome::RequestListValues({{41, "Early", 2, 10}}));
    AddPopupAboveScreens(CreateClanManageLayer());
    // Held across the messages below: the popup keeps this list view and changes its items.
    const auto list =
        Newest("ClanManage")->getChildByTag<engine::ui::ListView>(CLANMANAGE_TAG_LIST);
    EXPECT_TRUE(list->items().empty());  // the list that came while it was closed is gone

    Receive(
        "MSG_SC_SHENQINGLIST",
        clanhome::RequestListValues({{51, "Ann", 2, 60}, {52, "Bob", 4, 61}, {53, "Cy", 6, 62}}));
    ASSERT_EQ(list->items().size(), 3u);
    // Rows follow slot order and carry the applicant's id, so index 1 is applicant 52.
    EXPECT_EQ(list->items()[1]->name(), "request52");
    EXPECT_EQ(list->items()[1]->getChildByTag<engine::ui::Text>(CLANREQUEST_TAG_NAME)->string(),
              "Bob");
    // Drops the request the popup sent on opening.
    server.TakeSentMessages();
    Tap(list->items()[1]->getChildByName("accept"));
    const auto accept = SentOne();
    EXPECT_EQ(accept.name, "MSG_CS_ANSWERSHENQING");
    // The applicant's id, then 1 to accept; the rejection below sends 0 in the same place.
    EXPECT_EQ(Numbers(accept), (std::vector<std::int64_t>{52, 1}));
    Tap(list->items()[2]->getChildByName("reject"));
    EXPECT_EQ(Numbers(SentOne()), (std::vector<std::int64_t>{53, 0}));
    // Both answered rows are still there, as an answer removes nothing on the client.
    EXPECT_EQ(list->items().size(), 3u);

    Receive("MSG_SC_SHENQINGLIST", clanhome::RequestListValues({{51, "Ann", 2, 60}}));
    // A new list replaces the old one and is not added to it: three rows become one.
    ASSERT_EQ(list->items().size(), 1u);
    EXPECT_EQ(list->items()[0]->name(), "request51");
}

TEST_F(ClanHomeTest, TheManagementPopupDisbandsAfterConfirmingAndOpensTheSettings) {
    // Opened without the clan home, since the popup stands on its own.
    AddPopupAboveScreens(CreateClanManageLayer());
    server.TakeSentMessages();
    Tap(Newest("ClanManage")->getChildByName("disband"));
    // The tap only raises the question; the clan is disbanded by the message that follows OK.
    EXPECT_TRUE(SentNames().empty());
    ConfirmBoxOk(strClanDisbandConfirm);
    EXPECT_EQ(SentOne().name, "MSG_CS_DISMISSFACTION");
    // The management popup outlives the confirmation, so its settings button can still be tapped.
    Tap(Newest("ClanManage")->getChildByName("set"));
    EXPECT_TRUE(Newest("ClanSet"));
}

TEST_F(ClanHomeTest, TheSettingsSendTheEmblemAndTheDescriptionAsTyped) {
    struct Case {
        const char* typed;  // null: left as it was filled
        const char* sent;
    };
    ShowClan(kSelf, ThreeMembers());
    // The three cases are an untouched field, a cleared one, which must send empty text and not
    // fall back to the old description, and text outside ASCII.
    for (const Case& c :
         {Case{nullptr, "<b>Welcome</b> [n]"}, Case{"", ""}, Case{"新的宣言", "新的宣言"}}) {
        SCOPED_TRACE(c.sent);
        AddPopupAboveScreens(CreateClanSetLayer());
        const auto panel = Newest("ClanSet")->getChildByName("panel");
        const auto field = panel->getChildByTag<engine::ui::TextField>(CLANSET_TAG_DESC);
        // Each opening fills the field from the clan's details, so text typed in an earlier case
        // does not come back.
        EXPECT_EQ(field->string(), "<b>Welcome</b> [n]");
        EXPECT_EQ(Preview(*panel)->imageName(), "skillIcon/12.png");
        if (c.typed) field->setString(c.typed);
        server.TakeSentMessages();
        Tap(panel->getChildByName("ok"));
        const auto set = SentOne();
        EXPECT_EQ(set.name, "MSG_CS_SETFACTIONINFO");
        // The emblem is sent along even when unchanged, always ahead of the description.
        EXPECT_EQ(set.values,
                  (std::vector<protocol::Value>{std::int64_t{12}, std::string(c.sent)}));
        EXPECT_FALSE(Newest("ClanSet"));
    }
    // The screen waits for the server to show a new description.
    EXPECT_EQ(UpperText(CLANUPPER_TAG_DESC), "<b>Welcome</b> [n]");
}

TEST_F(ClanHomeTest, MemberValuesGoToTheKeptEntriesInOrderWhateverSlotTheirKeysStoodIn) {
    // Keys in slots 1 and 3: the first two values of every later array belong to them.
    auto values = clanhome::FactionInfoValues(
        5, {{5, "Ann", 1, 10, 0}, {0, "Bob", 2, 20, 0}, {7, "Cy", 3, 30, 4}});
    // The ids are 5, 0 and 7, so the entry with 0 is dropped and two members stay. The screen is
    // not open here; the state is filled all the same.
    Receive("MSG_SC_MYFACTIONINFO", values);
    ASSERT_EQ(g_selfFactionData.memberInfo.size(), 2u);
    const ClanMember& second = g_selfFactionData.memberInfo[1];
    EXPECT_EQ(second.id, 7);
    // The id 7 stood in the third slot but is the second one kept, so it takes the second value of
    // each later array: "Bob", 2, 20 and 0. Matching by slot would give "Cy", 3, 30 and 4.
    EXPECT_EQ(second.name, "Bob");
    EXPECT_EQ(second.icon, 2);
    EXPECT_EQ(second.level, 20);
    EXPECT_EQ(second.battleKill, 0);
}

// Welfare waiting before the game scene is built, as the login's membership message leaves it.
class ClanHomeWelfareTest : public ClanHomeTest {
protected:
    // The ids come from the base fixture, and the welfare flag has to be set before the scene is
    // built for the first check to mean anything.
    void BeforeGameScene() override {
        ClanHomeTest::BeforeGameScene();
        g_selfFactionData.canGetFuli = 1;
    }
    // False both when there is no button and when the button has no badge. The badge is found by a
    // tag made from the base tag plus the id of the membership message.
    static bool HasWelfareBadge() {
        engine::Node* button = GetClanWelfareButton();
        return button && button->getChildByTag(REDSIGN_BASETAG + MSG_SC_MYFACTIONID) != nullptr;
    }
};

TEST_F(ClanHomeWelfareTest, TheWelfareBadgeIsPlacedWhenTheScreenIsBuiltAndFollowsTheMembership) {
    EXPECT_TRUE(HasWelfareBadge());
    // The third value is the welfare flag: 0 takes the badge away, and the next message's 1 puts
    // it back. The clan screen is never opened here, so the badge must follow while it is hidden.
    Receive("MSG_SC_MYFACTIONID", {std::int64_t{kClanID}, std::string("Wolves"), std::int64_t{0}});
    EXPECT_FALSE(HasWelfareBadge());
    Receive("MSG_SC_MYFACTIONID", {std::int64_t{kClanID}, std::string("Wolves"), std::int64_t{1}});
    EXPECT_TRUE(HasWelfareBadge());
}

TEST_F(ClanHomeTest, TheSettingsSendTheEmblemPickedInTheChooser) {
    // Gives the chooser images 21, 22 and 23 for the ids 1, 2 and 3. Image and id differ on
    // purpose, so the checks below can tell which of them is sent.
    for (int id = 1; id <= 3; ++id) {
        g_skillInfo[id].resID = 20 + id;
        g_skillInfo[id].damType = 1;
    }
    ShowClan(kSelf, ThreeMembers());
    AddPopupAboveScreens(CreateClanSetLayer());
    const auto panel = Newest("ClanSet")->getChildByName("panel");
    Tap(panel->getChildByName("changeIcon"));
    const auto chooser = Newest("ClanIconChooser");
    ASSERT_TRUE(chooser);
    engine::Node* cell = nullptr;
    // Walks the chooser's whole tree with a stack, as the cell may lie at any depth. The raw
    // pointers stay valid because chooser holds the root.
    std::vector<engine::Node*> open{chooser.get()};
    while (!open.empty() && !cell) {
        engine::Node* node = open.back();
        open.pop_back();
        // Cells are named after the image, so icon22 belongs to id 2.
        if (node->name() == "icon22") cell = node;
        for (const auto& child : node->children())
            open.push_back(child.get());
    }
    ASSERT_TRUE(cell);
    TapCentre(*cell);
    EXPECT_FALSE(Newest("ClanIconChooser"));
    // The settings panel shows the pick at once, before anything is sent.
    EXPECT_EQ(Preview(*panel)->imageName(), "skillIcon/22.png");
    server.TakeSentMessages();
    Tap(panel->getChildByName("ok"));
    const auto set = SentOne();
    EXPECT_EQ(set.name, "MSG_CS_SETFACTIONINFO");
    // The message carries the image number 22, not the id 2 and not the clan's current emblem 12.
    EXPECT_EQ(set.values.front(), protocol::Value{std::int64_t{22}});
}

}  // namespace
