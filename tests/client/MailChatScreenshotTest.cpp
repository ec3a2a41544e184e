// The mail box, a mail and the chat box drawn headless by the software renderer; the frames are
// saved as mailbox.png, mailcontent.png and chatbox.png in the build directory. Each test checks
// that what it shows is drawn where it is placed.

#include "client/popup/MailBox.h"
#include "engine/Layer.h"
#include "tests/client/BattleScreenshotFixture.h"
#include "tests/client/MailChatReads.h"

namespace {

using namespace mailchat;

// Proves that something was drawn by comparing two frames: one taken before the server messages
// arrive and one after. Each test then reads AreaDifference around the world centre of a widget
// found in the tree and expects more than 10. The moment of the first frame decides what counts as
// a change: a popup that is already open in it adds nothing to the difference, while one opened
// later counts with its panel.
class MailChatScreenshotTest : public BattleScreenshotFixture {
protected:
    // The base tables are filled first, then goods 1 to 6 are set on top; these are the ids the
    // mail content test attaches. Goods 3, for example, becomes "goods3" with resID2 13.
    void FillTables() override {
        BattleScreenshotFixture::FillTables();
        for (int id = 1; id <= 6; ++id) {
            g_goodsInfo[id].name = "goods" + std::to_string(id);
            g_goodsInfo[id].resID1 = 1;
            g_goodsInfo[id].resID2 = 10 + id;
        }
    }

    // The point handed over is in the node's own space, so half the content size is its middle
    // wherever its parents place it.
    static engine::Vec2 WorldCentre(const engine::Node& node) {
        const engine::Size size = node.contentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }
};

TEST_F(MailChatScreenshotTest, MailBox) {
    AddPopupAboveScreens(CreateMailBoxLayer());
    // The box is already open in this frame, so a later difference at an icon comes from the title
    // messages and not from the panel.
    const Surface before = Draw();
    Receive("MSG_SC_MAILTITLE",
            {std::int64_t{3}, std::string("系统奖励"), std::string("2026-12-25 10:00"),
             std::int64_t{0}, std::int64_t{1}});
    Receive("MSG_SC_MAILTITLE",
            {std::int64_t{4}, std::string("维护公告 [c255+0+0]"), std::string("2026-12-24 08:30"),
             std::int64_t{1}, std::int64_t{0}});
    const Surface frame = Draw();
    // Both surfaces are dereferenced below, so the test has to stop here if either draw gave none.
    ASSERT_TRUE(before && frame);
    Save(frame, "mailbox.png");
    const auto list = NewestPopup("MailBox")->getChildByTag<engine::ui::ListView>(MAILBOX_TAG_LIST);
    for (int mailID : {3, 4}) {
        const auto icon =
            list->innerContainer()->getChildByTag(mailID)->getChildByTag(MAILLINE_TAG_ICON);
        EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*icon)), 10.0) << mailID;
    }
}

TEST_F(MailChatScreenshotTest, MailContent) {
    const Surface before = Draw();
    std::vector<std::pair<int, int>> goods;
    for (int id = 1; id <= 6; ++id)
        goods.emplace_back(id, id + 1);
    Receive(
        "MSG_SC_MAILCONTENT",
        MailContentValues(
            "系统奖励", "[c200+0+0][f26]亲爱的玩家：[n]感谢您的支持，[e][c0+120+0]附件[e]请查收。",
            "星辰运营团队", {1000, 50, 0, 20, 3}, goods));
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "mailcontent.png");
    const auto cells = MailGoodsCells();
    // Guards the index 5 below. With four cells to a row, the sixth is on the second row, so this
    // also covers the wrapped part of the layout.
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*cells[5])), 10.0);
    const auto take = NewestPopup("MailContent")->getChildByTag(MAILCONTENT_TAG_BUTTON);
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*take)), 10.0);
}

TEST_F(MailChatScreenshotTest, ChatBox) {
    // Matches the sender of the second message, so that line is drawn as the player's own and the
    // other two as other players' lines.
    g_actorData.actorID = 100001;
    CreateChatBoxLayer();
    const Surface before = Draw();
    Receive("MSG_SC_WORLDCHAT", {std::int64_t{100002}, std::string("风之子"), std::int64_t{12},
                                 std::int64_t{35}, std::string("有人一起打首领吗？")});
    Receive("MSG_SC_WORLDCHAT",
            {std::int64_t{100001}, std::string("Moon"), std::int64_t{11}, std::int64_t{40},
             std::string("[c255+0+0]这不是颜色[n] 而是文字，一行写不下的时候会自动换到下一行")});
    Receive("MSG_SC_WORLDCHAT", {std::int64_t{100003}, std::string("<b>Bob</b>"), std::int64_t{13},
                                 std::int64_t{7}, std::string("hello")});
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "chatbox.png");
    for (const auto& line : ChatLines(CHAT_CHANNEL_WORLD)) {
        const auto text = line->getChildByTag(CHATLINE_TAG_HEAD);
        EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*text)), 10.0);
    }
}

}  // namespace
