// The mail box, a mail's content and the chat box on the game scene, driven by server messages
// and taps: what they show, what they send and what they leave alone.

#include <gtest/gtest.h>

#include "client/popup/MailBox.h"
#include "engine/FileUtils.h"
#include "engine/Layer.h"
#include "engine/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/EditBox.h"
#include "tests/bridge/UpdateTestHttp.h"
#include "tests/client/GameSceneFixture.h"
#include "tests/client/MailChatReads.h"

namespace {

using namespace mailchat;
using protocol::Value;

// Plays the server's side with Receive and the player's side with taps, then checks two results:
// the widget trees under gameScene, read through the mailchat helpers, and the messages the
// loopback server has collected. Taking those messages empties the collection, so tests take them
// once before an action to drop what the setup sent, and again after it to see what the action
// alone sent. Popups are looked up by name each time, which also shows whether one has been
// closed.
class MailChatTest : public GameSceneFixture {
protected:
    // Drains the server's collected messages, so a second call reports just what was sent since
    // the first. Tests that also check values call TakeSentMessages themselves, as the values are
    // lost here.
    std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        for (const auto& message : server.TakeSentMessages())
            names.push_back(message.name);
        return names;
    }

    // An opened value of 1 selects the open icon, and an empty title takes the mail's line out of
    // the list.
    void ReceiveTitle(std::int64_t mailID, const std::string& title, std::int64_t opened = 0) {
        Receive("MSG_SC_MAILTITLE", {mailID, title, std::string("12-25 10:00"), opened, 0});
    }

    // The mail IDs of the mail box's lines, top to bottom.
    static std::vector<int> MailLines() {
        std::vector<int> ids;
        const auto box = NewestPopup("MailBox");
        // A closed box reads as an empty list, so a test that cares about the difference has to
        // check NewestPopup as well.
        if (!box) return ids;
        for (const auto& line : box->getChildByTag<engine::ui::ListView>(MAILBOX_TAG_LIST)->items())
            ids.push_back(line->tag());
        return ids;
    }

    // The box must be open and must list mailID, because no lookup on the way is checked for null.
    static std::string MailIcon(int mailID) {
        const auto list =
            NewestPopup("MailBox")->getChildByTag<engine::ui::ListView>(MAILBOX_TAG_LIST);
        const auto line = list->innerContainer()->getChildByTag(mailID);
        return line->getChildByTag<engine::ui::ImageView>(MAILLINE_TAG_ICON)->imageName();
    }

    void OpenMailBox() {
        Tap(gameScene->getChildByTag(GAMELAYER_MAINUI)
                ->getChildByTag(MAINUI_TAG_CENTER)
                ->getChildByTag(MAINUI_BTN_MAIL));
    }

    // A mail content message: currencies, boss challenges and the goods pairs given.
    void ReceiveContent(std::array<std::int64_t, 5> amounts,
                        const std::vector<std::pair<int, int>>& goods, std::string body = "Hi") {
        Receive("MSG_SC_MAILCONTENT", MailContentValues("Title", body, "from us", amounts, goods));
    }

    // The message name picks the channel: MSG_SC_WORLDCHAT or MSG_SC_FACTIONCHAT. The fixed 30 is
    // the level that the line shows after strHeroLevel.
    void ReceiveChat(const char* message, std::int64_t actorID, const std::string& text,
                     const std::string& name = "Ann") {
        Receive(message, {actorID, name, std::int64_t{12}, std::int64_t{30}, text});
    }

    // The popup's close button, or its backdrop beside the panel.
    static void TapCloser(const std::shared_ptr<engine::Node>& popup, const std::string& closer) {
        // A failed ASSERT leaves this helper only; the calling test goes on to its own checks.
        ASSERT_TRUE(popup);
        // A point 10 units in from the lower left corner of the visible area lies outside the
        // panel, so the touch lands on the backdrop.
        if (closer == "backdrop") return TapAt(VisibleRect::leftBottom() + engine::Vec2{10, 10});
        Tap(popup->getChildByName(closer));
    }

    static std::shared_ptr<engine::Node> ChatBox() { return NewestPopup("ChatBox"); }

    // A missing or non-text child gives "?", so the comparison in the test fails with a readable
    // value instead of a crash.
    static std::string LineText(const engine::Node::Ptr& line) {
        return TextOf(line->getChildByTag(CHATLINE_TAG_TEXT)).value_or("?");
    }

    // Looks at the first element alone. The line must have text that starts with a run, since
    // std::get throws on a line break.
    static RichTextRun LineRun(const engine::Node::Ptr& line) {
        const auto text = line->getChildByTag<RichText>(CHATLINE_TAG_TEXT);
        return std::get<RichTextRun>(text->elements().front());
    }
};

TEST_F(MailChatTest, TheMailButtonOpensTheMailBoxOnceAndAsksForTheTitles) {
    OpenMailBox();
    ASSERT_TRUE(NewestPopup("MailBox"));
    // The whole list is compared, so a second request or an extra message would fail as well as a
    // missing one.
    EXPECT_EQ(SentNames(), std::vector<std::string>{"MSG_CS_RECVMAIL"});
    // While it is open, asking again returns it and sends nothing.
    EXPECT_EQ(std::static_pointer_cast<engine::Node>(CreateMailBoxLayer()), NewestPopup("MailBox"));
    EXPECT_TRUE(SentNames().empty());
    EXPECT_EQ(Popups("MailBox").size(), 1u);
}

TEST_F(MailChatTest, TitleMessagesAddRedrawAndRemoveLinesInArrivalOrder) {
    ReceiveTitle(3, "before");  // kept while the box is closed, drawn when it opens
    OpenMailBox();
    // The title of mail 3 that came before the opening gives no line. Mail 3 is listed once its
    // title arrives again, which puts it behind 7 and 2.
    EXPECT_TRUE(MailLines().empty());
    ReceiveTitle(7, "seven");
    ReceiveTitle(2, "two", 1);
    ReceiveTitle(3, "three");
    EXPECT_EQ(MailLines(), (std::vector<int>{7, 2, 3}));
    EXPECT_EQ(MailIcon(7), "mailBox/mailIcon.png");
    EXPECT_EQ(MailIcon(2), "mailBox/mailOpenIcon.png");

    ReceiveTitle(7, "seven", 1);  // redrawn in place
    EXPECT_EQ(MailLines(), (std::vector<int>{7, 2, 3}));
    EXPECT_EQ(MailIcon(7), "mailBox/mailOpenIcon.png");

    ReceiveTitle(5, "");  // not listed: nothing changes
    ReceiveTitle(2, "");  // listed: its line goes
    EXPECT_EQ(MailLines(), (std::vector<int>{7, 3}));
    // The empty title removes the stored record too, not just the line.
    EXPECT_FALSE(g_mailData.contains(2));

    // Drops the request sent when the box opened, so that the tap's message is the only one left
    // to count.
    server.TakeSentMessages();
    const auto list = NewestPopup("MailBox")->getChildByTag<engine::ui::ListView>(MAILBOX_TAG_LIST);
    Tap(list->innerContainer()->getChildByTag(3));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_OPENMAIL");
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[0]), 3);
}

TEST_F(MailChatTest, TheMailBoxClosesOnItsButtonAndItsBackdrop) {
    // The second pass opens the box again, so it also shows that closing by the button leaves the
    // mail button working.
    for (const char* closer : {"close", "backdrop"}) {
        SCOPED_TRACE(closer);
        OpenMailBox();
        TapCloser(NewestPopup("MailBox"), closer);
        EXPECT_FALSE(NewestPopup("MailBox"));
        ReceiveTitle(4, "after");  // the update of a closed box draws nothing
    }
}

TEST_F(MailChatTest, TheBottomButtonShowsTakeOnlyWithAttachmentsAndAlwaysSendsCloseMail) {
    struct Case {
        const char* what;
        std::array<std::int64_t, 5> amounts;
        std::vector<std::pair<int, int>> goods;
        const char* button;  // "take" shows the take image, "ok" the OK image
    };
    const Case cases[] = {
        {"body only", {0, 0, 0, 0, 0}, {}, "ok"},
        {"gold", {100, 0, 0, 0, 0}, {}, "take"},
        {"boss challenges", {0, 0, 0, 0, 2}, {}, "take"},
        {"goods", {0, 0, 0, 0, 0}, {{5, 1}}, "take"},
    };
    // Any single kind of attachment is enough for "take": two boss challenges with no currency, or
    // one piece of goods 5 with every amount at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiveContent(c.amounts, c.goods);
        const auto take = NewestPopup("MailContent")->getChildByTag(MAILCONTENT_TAG_BUTTON);
        ASSERT_TRUE(take);
        EXPECT_EQ(take->name(), c.button);
        server.TakeSentMessages();
        Tap(take);
        // Both looks of the button send the same message, so "ok" on a mail without attachments
        // reports the closing too.
        EXPECT_EQ(SentNames(), std::vector<std::string>{"MSG_CS_CLOSEMAIL"});
        // The popup has to be gone before the next case, because a content message is dropped
        // while a mail is open.
        EXPECT_FALSE(NewestPopup("MailContent"));
    }
}

TEST_F(MailChatTest, TheCloseButtonAndTheBackdropSendNothing) {
    for (const char* closer : {"close", "backdrop"}) {
        SCOPED_TRACE(closer);
        // The mail carries 5 money, so this covers leaving by the closer with an attachment still
        // in it, where the bottom button would have sent MSG_CS_CLOSEMAIL.
        ReceiveContent({5, 0, 0, 0, 0}, {});
        server.TakeSentMessages();
        TapCloser(NewestPopup("MailContent"), closer);
        EXPECT_FALSE(NewestPopup("MailContent"));
        EXPECT_TRUE(SentNames().empty());
    }
}

TEST_F(MailChatTest, AttachmentsAreListedInOrderAndTenGoodsTakeThreeRows) {
    std::vector<std::pair<int, int>> goods;
    for (int i = 1; i <= 10; ++i)
        goods.emplace_back(i, i + 1);
    ReceiveContent({10, 0, 30, 40, 2}, goods, "[c255+0+0]red[e]plain[n]next");
    EXPECT_EQ(MailAttachmentText(MAILCONTENT_TAG_MONEY), "x 10");
    EXPECT_FALSE(MailAttachmentText(MAILCONTENT_TAG_MONEY + 1));  // no diamonds attached
    EXPECT_EQ(MailAttachmentText(MAILCONTENT_TAG_MONEY + 2), "x 30");
    EXPECT_EQ(MailAttachmentText(MAILCONTENT_TAG_BOSS), strBossNum + " x 2");
    // Top to bottom: money, honour, medals, boss challenges.
    engine::Node* column = MailContentColumn();
    // Starts above any real position so the first line passes. Y grows upwards, so each lower line
    // must have a smaller value; after the loop this holds the y of the boss challenge line.
    float lastY = 1e9f;
    for (int tag : {10, 12, 13, 14}) {
        const float y = column->getChildByTag(tag)->position().y;
        EXPECT_LT(y, lastY) << tag;
        lastY = y;
    }
    // The body is the server's markup, laid out as rich text: two lines, the first red.
    const auto body = column->getChildByTag<RichText>(MAILCONTENT_TAG_BODY);
    const auto& first = std::get<RichTextRun>(body->elements().front());
    EXPECT_EQ(first.text, "red");
    EXPECT_EQ(first.color, (engine::Color3B{255, 0, 0}));
    // [e] ends the colour without breaking the line, [n] breaks it, and the laid out text ends
    // with a break of its own, hence the final "\n".
    EXPECT_EQ(RichTextString(*body), "redplain\nnext\n");

    const auto cells = MailGoodsCells();
    ASSERT_EQ(cells.size(), 10u);
    // Cells of one row share the same y, so counting by y gives the size of each row.
    std::map<float, int> perRow;
    for (const auto& cell : cells)
        ++perRow[cell->position().y];
    std::vector<int> rows;
    // The map is sorted by rising y, so walking it backwards reads the rows from top to bottom: 4,
    // 4 and 2 for ten goods.
    for (auto it = perRow.rbegin(); it != perRow.rend(); ++it)
        rows.push_back(it->second);
    EXPECT_EQ(rows, (std::vector<int>{4, 4, 2}));
    EXPECT_EQ(cells[4]->tag(), 5);
    EXPECT_LT(cells[4]->position().y, lastY);  // below the attachment lines
}

TEST_F(MailChatTest, AContentMessageWhileAMailIsOpenIsDropped) {
    ReceiveContent({0, 0, 0, 0, 0}, {}, "first");
    ReceiveContent({0, 0, 0, 0, 0}, {}, "second");
    ASSERT_EQ(Popups("MailContent").size(), 1u);
    // The text is still that of the first mail, so the second message neither replaces the open
    // popup nor stacks another one on it.
    EXPECT_EQ(TextOf(MailContentColumn()->getChildByTag(MAILCONTENT_TAG_BODY)), "first\n");
}

TEST_F(MailChatTest, TheNewMailCountPutsTheBadgeOnTheMailButton) {
    Receive("MSG_SC_NEWMAIL", Ints({2}));
    EXPECT_TRUE(HasMainUIRedSign(MSG_SC_NEWMAIL));
    Receive("MSG_SC_NEWMAIL", Ints({0}));
    EXPECT_FALSE(HasMainUIRedSign(MSG_SC_NEWMAIL));
}

TEST_F(MailChatTest, TheHundredAndFirstLineDropsTheFirstOfItsChannelOnly) {
    // This is the oldest line of all, yet it must survive the 101 world lines, as the limit of 100
    // is kept per channel.
    ReceiveChat("MSG_SC_FACTIONCHAT", 8, "clan line");
    for (int i = 1; i <= 101; ++i)
        ReceiveChat("MSG_SC_WORLDCHAT", 8, "line " + std::to_string(i));
    const auto world = ChatLines(CHAT_CHANNEL_WORLD);
    ASSERT_EQ(world.size(), 100u);
    EXPECT_EQ(LineText(world.front()), "line 2");
    EXPECT_EQ(LineText(world.back()), "line 101");
    ASSERT_EQ(ChatLines(CHAT_CHANNEL_CLAN).size(), 1u);
    EXPECT_EQ(LineText(ChatLines(CHAT_CHANNEL_CLAN).front()), "clan line");

    // Every login starts with empty channels.
    Receive("MSG_SC_ACTORINFO", {std::int64_t{8}, std::string("Ann"), 1, 1, 0, 0, 1, 10, 0, 0, 0});
    EXPECT_TRUE(ChatLines(CHAT_CHANNEL_WORLD).empty());
    EXPECT_TRUE(ChatLines(CHAT_CHANNEL_CLAN).empty());
}

TEST_F(MailChatTest, OwnLinesAreYellowOthersPaleAndMarkupIsShownAsText) {
    g_actorData.actorID = 8;
    ReceiveChat("MSG_SC_WORLDCHAT", 8, "[c255+0+0]mine[n]", "[f40]Me");
    ReceiveChat("MSG_SC_WORLDCHAT", 9, "theirs");
    const auto lines = ChatLines(CHAT_CHANNEL_WORLD);
    ASSERT_EQ(lines.size(), 2u);
    // The markup comes back whole in a single run with the default own-line colour and size, so it
    // was not parsed. The name label is checked in the same way below.
    const RichTextRun own = LineRun(lines[0]);
    EXPECT_EQ(own.text, "[c255+0+0]mine[n]");
    EXPECT_EQ(own.color, (engine::Color3B{235, 235, 50}));
    EXPECT_EQ(own.fontSize, 20);
    EXPECT_EQ(LineRun(lines[1]).color, (engine::Color3B{245, 221, 159}));
    EXPECT_EQ(TextOf(lines[0]->getChildByTag(CHATLINE_TAG_NAME)), "[f40]Me");
    EXPECT_EQ(TextOf(lines[0]->getChildByTag(CHATLINE_TAG_LEVEL)), strHeroLevel + "30");
}

TEST_F(MailChatTest, SenderIDsAreShownOnlyWhenTheSettingReadsOne) {
    testhttp::ScratchDir dir;
    // Points the settings at a scratch directory and drops what was loaded, so the absent case
    // really starts without a value.
    engine::FileUtils::instance().setWritablePath(dir.path());
    auto& settings = engine::UserDefault::instance();
    settings.purge();
    // Only the exact text "1" turns the ID on: "1x" must not pass as a number that begins with 1.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, false}, {"", false}, {"2", false}, {"1x", false}, {"1", true}};
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(value.value_or("(absent)"));
        if (value)
            settings.setStringForKey("ExConfig1", *value);
        else
            settings.deleteValueForKey("ExConfig1");
        // The setting is changed first, then the unit is reset and a new box is made, so each case
        // is judged by its own value. ChatLines reads the last ChatBox found in the scene.
        InitChatBoxUnit();
        gameScene->addChild(CreateChatBoxLayer(), GAMESCENE_DEPTH_POPUP);
        AppendChatBoxLine(CHAT_CHANNEL_WORLD, {4321, "Bo", 3, 7, "hi"});
        const auto level =
            TextOf(ChatLines(CHAT_CHANNEL_WORLD).back()->getChildByTag(CHATLINE_TAG_LEVEL));
        // With "1" the label ends in "7  ID:4321"; in the other cases it stops after the 7.
        EXPECT_EQ(level, strHeroLevel + "7" + (shown ? "  ID:4321" : ""));
    }
    // Clears the settings and gives up the scratch path before dir goes out of scope, so later
    // tests do not inherit either.
    settings.purge();
    engine::FileUtils::instance().reset();
}

TEST_F(MailChatTest, SendingGoesToTheShownChannelAndAddsNoLine) {
    CreateChatBoxLayer();
    const auto box = ChatBox();
    auto input = box->getChildByTag<engine::ui::EditBox>(CHATBOX_TAG_INPUT);
    const auto send = box->getChildByTag(CHATBOX_TAG_SEND);
    server.TakeSentMessages();
    Tap(send);  // nothing typed
    EXPECT_TRUE(SentNames().empty());

    input->setString("hello [b]");
    Tap(send);
    auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_WORLDCHAT");
    EXPECT_EQ(std::get<std::string>(sent[0].values[0]), "hello [b]");
    EXPECT_EQ(input->string(), "");
    // Sending adds nothing to the list by itself; the player's own line is drawn when a chat
    // message with it is received.
    EXPECT_TRUE(ChatLines(CHAT_CHANNEL_WORLD).empty());

    const auto clanTab = box->getChildByTag<engine::ui::CheckBox>(CHATBOX_TAG_CLANTAB);
    const auto worldTab = box->getChildByTag<engine::ui::CheckBox>(CHATBOX_TAG_WORLDTAB);
    // The two tabs exclude each other. The selected one stops taking touches, so a second tap
    // cannot deselect it and leave no channel shown.
    Tap(clanTab);
    EXPECT_TRUE(clanTab->isSelected());
    EXPECT_FALSE(clanTab->isTouchEnabled());
    EXPECT_FALSE(worldTab->isSelected());
    EXPECT_TRUE(worldTab->isTouchEnabled());
    EXPECT_TRUE(ChatList(CHAT_CHANNEL_CLAN)->isVisible());
    EXPECT_FALSE(ChatList(CHAT_CHANNEL_WORLD)->isVisible());
    input->setString("clan");
    Tap(send);
    // The same input and send button now give the clan message, so the shown channel decides where
    // the text goes.
    EXPECT_EQ(SentNames(), std::vector<std::string>{"MSG_CS_FACTIONCHAT"});
}

TEST_F(MailChatTest, ALineWhileTheChatBoxIsHiddenBadgesTheChatButtonUntilItIsShown) {
    ReceiveChat("MSG_SC_FACTIONCHAT", 9, "while hidden");
    // The line came on the clan channel, but the badge is kept under the world chat key: both
    // channels share one badge on the chat button.
    EXPECT_TRUE(HasMainUIRedSign(MSG_SC_WORLDCHAT));

    Tap(gameScene->getChildByTag(GAMELAYER_MAINUI)->getChildByTag(MAINUI_TAG_CHAT));
    ASSERT_TRUE(ChatBox()->isVisible());
    EXPECT_FALSE(HasMainUIRedSign(MSG_SC_WORLDCHAT));
    ReceiveChat("MSG_SC_WORLDCHAT", 9, "while shown");
    EXPECT_FALSE(HasMainUIRedSign(MSG_SC_WORLDCHAT));

    // The backdrop hides it; its lines stay.
    TapCloser(ChatBox(), "backdrop");
    // Unlike the mail popups, the chat box stays in the scene when closed and is merely invisible,
    // so it can still be found and its lists read.
    EXPECT_FALSE(ChatBox()->isVisible());
    EXPECT_EQ(ChatLines(CHAT_CHANNEL_WORLD).size(), 1u);
    EXPECT_EQ(ChatLines(CHAT_CHANNEL_CLAN).size(), 1u);
}

}  // namespace
