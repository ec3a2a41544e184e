// Mail and chat end to end against the server executable: the real client in this process
// (driven by taps on the manual clock) and a second player speaking the protocol over a
// connection of its own. Both see each other's world chat in the order it was said; the
// operator's mail command (the server executable's "mail" mode) sends the client's player a mail
// with goods, which the player opens from the mail box and takes once.

#include <gtest/gtest.h>

#include "client/popup/MailBox.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/TextInput.h"
#include "server/AccountCode.h"
#include "tests/client/EndToEndFixture.h"
#include "tests/client/MailChatReads.h"
#include "tests/server/ServerHarness.h"

namespace {

using namespace mailchat;

constexpr const char* kOtherDevice = "00000000000000e2";

class MailChatEndToEndTest : public GameEndToEndTest {
protected:
    // The player of the client in the game scene with its state, the newbie notice closed.
    void EnterWithState() {
        EnterGame();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(FramesUntil([] { return g_actorData.actorID && !g_packageData.empty(); }));
        CloseNewbieNotice();
    }

    std::unique_ptr<servertest::TestClient> SecondPlayer() {
        std::string error;
        const auto key = server::LoadOrCreateAccountKey(dataDir / "account.key", error);
        EXPECT_TRUE(key) << error;
        auto player = std::make_unique<servertest::TestClient>(gamePort);
        const auto messages = player->login(server::MakeAccountCode(*key, kOtherDevice));
        EXPECT_NE(servertest::Find(messages, "MSG_SC_HEROINFO"), nullptr);
        return player;
    }

    // Types into the chat box's input box through the keyboard and taps send.
    void Say(const std::string& text) {
        const auto box = NewestPopup("ChatBox");
        const auto input = box->getChildByTag<engine::ui::EditBox>(CHATBOX_TAG_INPUT);
        Tap(input);
        engine::ui::TextInput::instance().insertText(text);
        Tap(box->getChildByTag(CHATBOX_TAG_SEND));
    }

    static std::vector<std::string> WorldTexts() {
        std::vector<std::string> texts;
        for (const auto& line : ChatLines(CHAT_CHANNEL_WORLD))
            texts.push_back(TextOf(line->getChildByTag(CHATLINE_TAG_TEXT)).value_or("?"));
        return texts;
    }

    // Waits until the world channel shows this line last.
    bool HeardLast(const std::string& text) {
        return FramesUntil([&] {
            const auto texts = WorldTexts();
            return !texts.empty() && texts.back() == text;
        });
    }

    // The mail box's line of the mail, once its title arrived.
    static std::shared_ptr<engine::Node> MailLine(int mailID) {
        const auto box = NewestPopup("MailBox");
        if (!box) return nullptr;
        const auto list = box->getChildByTag<engine::ui::ListView>(MAILBOX_TAG_LIST);
        return list->innerContainer()->getChildByTag(mailID);
    }
};

TEST_F(MailChatEndToEndTest, TwoPlayersChatInOrderAndAMailWithGoodsIsTakenOnce) {
    EnterWithState();
    if (HasFatalFailure()) return;
    auto bob = SecondPlayer();

    // World chat, each line answered by the other player once it arrived.
    Tap(gameScene->getChildByTag(GAMELAYER_MAINUI)->getChildByTag(MAINUI_TAG_CHAT));
    ASSERT_TRUE(NewestPopup("ChatBox")->isVisible());
    Say("你好 [c255+0+0]");
    std::vector<std::string> bobHeard;
    bobHeard.push_back(servertest::Text(bob->readUntil("MSG_SC_WORLDCHAT").back(), 4));
    bob->send("MSG_CS_WORLDCHAT", {std::string("hi from bob")});
    ASSERT_TRUE(HeardLast("hi from bob"));
    bobHeard.push_back(servertest::Text(bob->readUntil("MSG_SC_WORLDCHAT").back(), 4));
    Say("再见");
    ASSERT_TRUE(HeardLast("再见"));
    bobHeard.push_back(servertest::Text(bob->readUntil("MSG_SC_WORLDCHAT").back(), 4));
    const std::vector<std::string> said = {"你好 [c255+0+0]", "hi from bob", "再见"};
    EXPECT_EQ(WorldTexts(), said);
    EXPECT_EQ(bobHeard, said);
    TapAt(VisibleRect::leftBottom() + engine::Vec2{10, 10});  // the backdrop hides the chat box
    ASSERT_FALSE(NewestPopup("ChatBox")->isVisible());

    // A mail with goods from the operator's command.
    const int goodsID = g_packageData.begin()->first;
    const int before = g_packageData.begin()->second;
    servertest::ChildProcess command(
        {MOONSTAR_SERVER_EXECUTABLE, "mail", "--data-dir", dataDir.string(), "--to",
         std::to_string(*g_actorData.actorID), "--title", "补偿", "--body",
         "[c200+0+0]维护补偿[n]请查收", "--goods", std::to_string(goodsID) + "+2"});
    EXPECT_EQ(command.readLine().value_or(""), "sent 1 mail");
    ASSERT_EQ(command.wait(), 0);

    Tap(gameScene->getChildByTag(GAMELAYER_MAINUI)
            ->getChildByTag(MAINUI_TAG_CENTER)
            ->getChildByTag(MAINUI_BTN_MAIL));
    ASSERT_TRUE(FramesUntil([] { return g_mailData.size() == 1; }));
    const int mailID = g_mailData.begin()->first;
    EXPECT_EQ(g_mailData[mailID].hasPack, 1);
    ASSERT_TRUE(MailLine(mailID));
    Tap(MailLine(mailID));
    ASSERT_TRUE(FramesUntil([] { return NewestPopup("MailContent") != nullptr; }));
    ASSERT_EQ(MailGoodsCells().size(), 1u);
    EXPECT_EQ(MailGoodsCells()[0]->tag(), goodsID);
    Tap(NewestPopup("MailContent")->getChildByTag(MAILCONTENT_TAG_BUTTON));
    ASSERT_TRUE(FramesUntil([&] { return g_packageData[goodsID] == before + 2; }));
    ASSERT_TRUE(FramesUntil([&] { return g_mailData[mailID].hasPack == 0; }));

    // Opened again, the mail carries nothing; acknowledging it takes nothing more. A chat line
    // said after it comes back only once the server has handled the acknowledgement.
    Tap(MailLine(mailID));
    ASSERT_TRUE(FramesUntil([] { return NewestPopup("MailContent") != nullptr; }));
    EXPECT_TRUE(MailGoodsCells().empty());
    EXPECT_EQ(NewestPopup("MailContent")->getChildByTag(MAILCONTENT_TAG_BUTTON)->name(), "ok");
    Tap(NewestPopup("MailContent")->getChildByTag(MAILCONTENT_TAG_BUTTON));
    Tap(NewestPopup("MailBox")->getChildByName("close"));
    Tap(gameScene->getChildByTag(GAMELAYER_MAINUI)->getChildByTag(MAINUI_TAG_CHAT));
    Say("收到了");
    ASSERT_TRUE(HeardLast("收到了"));
    EXPECT_EQ(g_packageData[goodsID], before + 2);
}

}  // namespace
