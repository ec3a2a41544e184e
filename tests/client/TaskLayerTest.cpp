// The task and achievement screens, the reward popup and the sign-in popup on the game scene:
// the claimable-first order, removals, the badges, what a tap sends, how rewards are drawn, and
// the sign-in calendar's days.

#include "client/GameScene/MainMutexLayer.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "protocol/MessageIds.h"
#include "tests/client/TaskFixture.h"

namespace {

// Tests feed server messages in through Task, Achievement and Receive, then look at three results:
// the widgets, found by tag or name, the stored records, and the messages the client sent back.
// Several helpers turn an absent widget into null or a marker such as "(no item)", so a comparison
// fails with a readable value instead of a crash.
class TaskLayerTest : public TaskFixtureOf<BattleFixture> {
protected:
    // A badge is a child whose tag is REDSIGN_BASETAG plus the id of the message it belongs to, so
    // one button can carry badges for different messages. A null node counts as having no badge.
    static bool HasBadge(const std::shared_ptr<engine::Node>& node, int key) {
        return node && node->getChildByTag(REDSIGN_BASETAG + key) != nullptr;
    }
    static std::shared_ptr<engine::Node> MenuButton(int screenID) {
        return gameMenuLayer->getChildByTag(screenID);
    }
    static std::shared_ptr<engine::Node> SignInButton() {
        return gameScene->getChildByTag(GAMELAYER_MAINUI)
            ->getChildByTag(MAINUI_TAG_TOPBAR)
            ->getChildByTag(MAINUI_TOP_SIGNIN);
    }
    // The cast gives null both for a missing node and for one that is not a text, so "(no text)"
    // means there is no label, while "" means a label that is blank. Some tests rely on that
    // difference.
    static std::string TextOf(const std::shared_ptr<engine::Node>& node) {
        const auto text = std::dynamic_pointer_cast<engine::ui::Text>(node);
        return text ? text->string() : "(no text)";
    }
    static std::string ItemText(const engine::ui::ListView* list, int id, int tag) {
        const auto item = Item(list, id);
        return item ? TextOf(item->getChildByTag(tag)) : "(no item)";
    }
    // Taking the messages empties the server's list, so each call reports just what was sent since
    // the last one. Only the first value is shown and it must be an integer, or std::get throws. A
    // message without values keeps the space after its name, as in "MSG_CS_QIANDAO ".
    std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        for (const auto& m : server.TakeSentMessages())
            names.push_back(
                m.name + " " +
                (m.values.empty() ? "" : std::to_string(std::get<std::int64_t>(m.values[0]))));
        return names;
    }
    // The cells hang in the scroll view's inner container, not in the view itself. Null means that
    // the popup is not open or that the day has no cell.
    static std::shared_ptr<engine::ui::Panel> DayCell(int day) {
        const auto days = std::dynamic_pointer_cast<engine::ui::ScrollView>(SignInDays());
        if (!days) return nullptr;
        return std::dynamic_pointer_cast<engine::ui::Panel>(
            days->innerContainer()->getChildByTag(day));
    }
    static std::string PopupLine(const char* name) {
        const auto popups = Popups("TaskFinish");
        if (popups.empty()) return "(no popup)";
        return TextOf(popups.back()->getChildByName("panel")->getChildByName(name));
    }
};

// Entries arrive as 7, 1, 5, 3, and 7 and 3 are claimable. Sorting by claimable first and then by
// id gives 3, 7 and after them 1, 5, whatever the order of arrival.
TEST_F(TaskLayerTest, ClaimableEntriesComeFirstThenByID) {
    Achievement({.id = 7, .proc = "1/1", .canGet = 1});
    Achievement({.id = 1, .proc = "0/5"});
    Achievement({.id = 5, .proc = "2/5"});
    Achievement({.id = 3, .proc = "9/9", .canGet = 1});
    EXPECT_EQ(Order(GetAchievementList()), (std::vector<int>{3, 7, 1, 5}));

    // An empty progress text removes the entry; the others keep their order.
    Achievement({.id = 3, .proc = ""});
    EXPECT_EQ(Order(GetAchievementList()), (std::vector<int>{7, 1, 5}));
    EXPECT_FALSE(g_achievementData.contains(3));
    // A redrawn entry that became claimable moves up.
    Achievement({.id = 5, .proc = "5/5", .canGet = 1});
    EXPECT_EQ(Order(GetAchievementList()), (std::vector<int>{5, 7, 1}));
    // Removing an entry that is not listed changes nothing.
    Achievement({.id = 42, .proc = ""});
    EXPECT_EQ(Order(GetAchievementList()), (std::vector<int>{5, 7, 1}));
    EXPECT_TRUE(Order(GetTaskList()).empty()) << "achievements stay on their own screen";
}

// After the records were put back to their start (a new login's reset), the list holds only
// what the record holds again once an entry arrives.
TEST_F(TaskLayerTest, EntriesGoneFromTheRecordLeaveTheListAtItsNextChange) {
    Task({.id = 1});
    Task({.id = 2});
    // Only the record is emptied, not the list on the screen, so the rows of 1 and 2 have to go
    // when entry 3 arrives.
    g_taskData.clear();
    Task({.id = 3});
    EXPECT_EQ(Order(GetTaskList()), (std::vector<int>{3}));
}

// A badge needs at least one claimable entry, not just a filled list. The two screens lose it in
// different ways: the task is removed, while the achievement stays and is sent again with canGet
// 0.
TEST_F(TaskLayerTest, BadgesWhileARewardCanBeTaken) {
    Task({.id = 1, .proc = "1/1", .canGet = 1});
    Task({.id = 2, .proc = "0/10"});
    EXPECT_TRUE(HasBadge(MenuButton(GAMELAYER_TASK), MSG_SC_TASKDATA));
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_ACHIEVEMENT), MSG_SC_ACHIEVEDATA));
    Task({.id = 1, .proc = ""});
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_TASK), MSG_SC_TASKDATA))
        << "no other task can be taken";

    Achievement({.id = 4, .proc = "1/1", .canGet = 1});
    EXPECT_TRUE(HasBadge(MenuButton(GAMELAYER_ACHIEVEMENT), MSG_SC_ACHIEVEDATA));
    // The progress is still "1/1", so the badge has to follow canGet and not the progress text.
    Achievement({.id = 4, .proc = "1/1", .canGet = 0});
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_ACHIEVEMENT), MSG_SC_ACHIEVEDATA));
}

TEST_F(TaskLayerTest, TappingAnEntryAsksForItsRewardOnlyWhenReady) {
    Task({.id = 2, .proc = "3/10"});
    Task({.id = 1, .proc = "1/1", .canGet = 1});
    Achievement({.id = 6, .proc = "1/1", .canGet = 1});
    ChangeMainMutexLayer(GAMELAYER_TASK);
    // Whatever was sent while the screens were set up is thrown away, so the checks below see the
    // taps alone.
    server.TakeSentMessages();

    Tap(Item(GetTaskList(), 2));
    EXPECT_TRUE(SentNames().empty());
    Tap(Item(GetTaskList(), 1));
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"MSG_CS_TASKPRIZE 1"}));
    // A tap only sends the request. The entry stays until the server answers, so a refused claim
    // would lose nothing on the screen.
    EXPECT_EQ(Order(GetTaskList()), (std::vector<int>{1, 2})) << "unchanged until the answer";

    ChangeMainMutexLayer(GAMELAYER_ACHIEVEMENT);
    Tap(Item(GetAchievementList(), 6));
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"MSG_CS_ACHIEVEPRIZE 6"}));
}

// The two screens treat the same reward fields differently. With goods 7 and count 0 a task shows
// "x ?" and an achievement "x 0". Goods 5001 gets a cell in a task but only the boss text in an
// achievement. An achievement without goods shows the random hero text for ids 2 and 6, and
// nothing for id 3.
TEST_F(TaskLayerTest, RewardsAreDrawnAsEachScreenSays) {
    struct Case {
        bool achievement;
        TaskEntryFields fields;
        bool cell;          // a goods cell for reward 1
        std::string count;  // reward 1's count label; empty for none
    };
    const std::string bossLabel = strBossNum + " x 3";
    // The rows that expect this text send a count of 0, so the 2 does not come from the message.
    const std::string randomHero = strRandHeroItem + " x 2";
    // Fields left out keep the defaults of TaskEntryFields, so reward 2 is 0 in every row. No id
    // is repeated within a screen, so each row makes a new entry and does not redraw an earlier
    // one.
    const Case cases[] = {
        {false, {.id = 1, .goods1 = 7, .count1 = 4}, true, "x 4"},
        {false, {.id = 2, .goods1 = 0, .count1 = 0}, false, ""},
        {false, {.id = 3, .goods1 = 7, .count1 = 0}, true, "x ?"},
        {false, {.id = 4, .goods1 = 5001, .count1 = 3}, true, "x 3"},
        {true, {.id = 1, .goods1 = 7, .count1 = 0}, true, "x 0"},
        {true, {.id = 2, .goods1 = 0, .count1 = 0}, false, randomHero},
        {true, {.id = 6, .goods1 = 0, .count1 = 0}, false, randomHero},
        {true, {.id = 3, .goods1 = 0, .count1 = 0}, false, ""},
        {true, {.id = 4, .goods1 = 5001, .count1 = 3}, false, bossLabel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.achievement ? "achievement " : "task ") + std::to_string(c.fields.id));
        c.achievement ? Achievement(c.fields) : Task(c.fields);
        const auto* list = c.achievement ? GetAchievementList() : GetTaskList();
        const auto item = Item(list, c.fields.id);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getChildByTag(TASKITEM_REWARD_CELL) != nullptr, c.cell);
        const auto count = item->getChildByTag(TASKITEM_REWARD_COUNT);
        // A missing label is read as "", which lets one comparison cover both the rows with a
        // count and those without.
        EXPECT_EQ(count ? TextOf(count) : "", c.count);
        EXPECT_EQ(item->getChildByTag(TASKITEM_REWARD_CELL + 1), nullptr) << "reward 2 is 0";
    }
    // A redraw replaces the reward widgets.
    Task({.id = 1, .goods1 = 0, .count1 = 0, .goods2 = 7, .count2 = 2});
    const auto item = Item(GetTaskList(), 1);
    // The widgets of reward 2 have tags one above those of reward 1. Task 1 had goods 7 as its
    // first reward in the table and now has it as its second, so the cell must go from the base
    // tag and appear at the next one.
    EXPECT_EQ(item->getChildByTag(TASKITEM_REWARD_CELL), nullptr);
    EXPECT_NE(item->getChildByTag(TASKITEM_REWARD_CELL + 1), nullptr);
    EXPECT_EQ(TextOf(item->getChildByTag(TASKITEM_REWARD_COUNT + 1)), "x 2");
}

TEST_F(TaskLayerTest, AClaimableEntryShowsTheClaimImageInsteadOfItsStatus) {
    Task({.id = 1, .proc = "3/10"});
    EXPECT_EQ(ItemText(GetTaskList(), 1, TASKITEM_PROC), "3/10");
    EXPECT_EQ(ItemText(GetTaskList(), 1, TASKITEM_STATUS), strUndone);
    EXPECT_FALSE(Item(GetTaskList(), 1)->getChildByTag(TASKITEM_CLAIM)->isVisible());
    Task({.id = 1, .proc = "10/10", .canGet = 1});
    EXPECT_EQ(ItemText(GetTaskList(), 1, TASKITEM_PROC), "");
    // The empty string, and not "(no text)", shows that the label is still there and has only been
    // blanked. The claim image likewise exists in both states and just changes its visibility.
    EXPECT_EQ(ItemText(GetTaskList(), 1, TASKITEM_STATUS), "");
    EXPECT_TRUE(Item(GetTaskList(), 1)->getChildByTag(TASKITEM_CLAIM)->isVisible());
    const auto icon = std::dynamic_pointer_cast<engine::ui::ImageView>(
        Item(GetTaskList(), 1)->getChildByTag(TASKITEM_ICON));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->imageName(), "taskLayer/1.png");
}

TEST_F(TaskLayerTest, OpeningAScreenShowsTheTopOfItsList) {
    for (int id = 1; id <= 9; ++id)
        Task({.id = id, .proc = "0/1"});
    ChangeMainMutexLayer(GAMELAYER_TASK);
    GetTaskList()->jumpToBottom();
    // Without this check the final 0 would prove nothing, because a list too short to scroll would
    // be at the top anyway. Nine entries are enough to make it scroll.
    ASSERT_GT(GetTaskList()->percentVertical(), 50.0f);
    ChangeMainMutexLayer(GAMELAYER_MAINUI);
    // Opening goes through the menu button here, as a player would do it, and not through
    // ChangeMainMutexLayer.
    Tap(MenuButton(GAMELAYER_TASK));
    EXPECT_TRUE(gameScene->getChildByTag(GAMELAYER_TASK)->isVisible());
    EXPECT_FLOAT_EQ(GetTaskList()->percentVertical(), 0.0f);
}

// The values are the title, goods and count of reward 1, goods and count of reward 2, and a flag
// for a doubled prize. The first message has the flag set, which adds "(+100%)" and the VIP line.
// The third has it at 0, so the VIP line is missing altogether.
TEST_F(TaskLayerTest, RewardPopupShowsTheFirstRewardUntilClosed) {
    Receive("MSG_SC_ACHIEVEPRIZE", {std::string("First"), std::int64_t{5001}, std::int64_t{3},
                                    std::int64_t{0}, std::int64_t{0}, std::int64_t{1}});
    ASSERT_EQ(Popups("TaskFinish").size(), 1u);
    EXPECT_EQ(PopupLine("title"), "First");
    EXPECT_EQ(PopupLine("line1"), strBossNum + " x 3(+100%)");
    EXPECT_EQ(PopupLine("line2"), "");
    EXPECT_EQ(PopupLine("vipLine"), FormatText(strVIPDoublePrize, 0));

    Receive("MSG_SC_TASKPRIZE", {std::string("Second"), std::int64_t{7}, std::int64_t{2},
                                 std::int64_t{0}, std::int64_t{0}, std::int64_t{0}});
    ASSERT_EQ(Popups("TaskFinish").size(), 1u);
    EXPECT_EQ(PopupLine("title"), "First") << "a reward that comes while one is shown is dropped";

    Tap(Popups("TaskFinish").back()->getChildByName("panel")->getChildByName("ok"));
    // No popup after the close also shows that the second reward was not kept waiting to be shown
    // next.
    EXPECT_TRUE(Popups("TaskFinish").empty());
    Receive("MSG_SC_TASKPRIZE", {std::string("Third"), std::int64_t{7}, std::int64_t{2},
                                 std::int64_t{5001}, std::int64_t{1}, std::int64_t{0}});
    EXPECT_EQ(PopupLine("title"), "Third");
    EXPECT_EQ(PopupLine("line1"), "Sword x 2");
    EXPECT_EQ(PopupLine("line2"), " x 1") << "5001 names no goods in a task prize";
    EXPECT_EQ(PopupLine("vipLine"), "(no text)") << "not doubled";
}

// The current day depends on both numbers at the end of the message. With 4 days signed and
// signing allowed it is the next one, 4 + 1 = 5. Once signing is no longer allowed it is the last
// signed day, 4.
TEST_F(TaskLayerTest, SignInCalendarMarksTheDaysSignedAndTheCurrentDay) {
    Tap(SignInButton());
    ASSERT_EQ(Popups("SignIn").size(), 1u);
    EXPECT_EQ(DayCell(1), nullptr) << "nothing drawn before the first calendar";

    Receive("MSG_SC_QIANDAO", SignInValues(11, 30, 4, 1));
    // The message carries 31 pairs whatever the month. Day 31 has goods 0 here and is left out,
    // which makes 30 prizes and no cell for that day.
    EXPECT_EQ(g_signinData.prizeList.size(), 30u);
    EXPECT_TRUE(HasBadge(SignInButton(), MSG_SC_QIANDAO));
    for (int day = 1; day <= 30; ++day) {
        SCOPED_TRACE(day);
        const auto cell = DayCell(day);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->backGroundImage(),
                  day == 5 ? "SignIn/itemBaseCur.png" : "SignIn/itemBaseNormal.png");
        // Only the day that can be signed now takes touches; signed days and later ones do not.
        EXPECT_EQ(cell->isTouchEnabled(), day == 5);
        EXPECT_EQ(cell->getChildByTag(SIGNIN_CELL_COVER) != nullptr, day <= 4);
        EXPECT_EQ(cell->getChildByTag(SIGNIN_CELL_MARK) != nullptr, day <= 4);
    }
    EXPECT_EQ(DayCell(31), nullptr);
    server.TakeSentMessages();
    Tap(DayCell(5));
    // The request has no values, so the tapped day is not sent along.
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"MSG_CS_QIANDAO "}));

    Receive("MSG_SC_QIANDAO", SignInValues(11, 30, 4, 0));
    EXPECT_FALSE(HasBadge(SignInButton(), MSG_SC_QIANDAO));
    EXPECT_EQ(DayCell(4)->backGroundImage(), "SignIn/itemBaseCur.png");
    // With canSign at 0 even the highlighted day refuses touches, so the tap on day 4 below must
    // send nothing.
    for (int day = 1; day <= 30; ++day)
        EXPECT_FALSE(DayCell(day)->isTouchEnabled()) << day;
    Tap(DayCell(4));
    EXPECT_TRUE(SentNames().empty());
}

TEST_F(TaskLayerTest, SevenRewardsMakeARowOfFiveAndARowOfTwo) {
    // The calendar arrives before the popup is created, so the cells have to come from the stored
    // data and not from a message to an open popup.
    Receive("MSG_SC_QIANDAO", SignInValues(2, 7, 0, 1));
    AddPopupAboveScreens(CreateSignInLayer());
    const auto days = std::dynamic_pointer_cast<engine::ui::ScrollView>(SignInDays());
    ASSERT_TRUE(days);
    for (int day = 1; day <= 7; ++day) {
        SCOPED_TRACE(day);
        ASSERT_TRUE(DayCell(day));
        const float row = day <= 5 ? 0.0f : 1.0f;
        // Day 7 gives (7 - 1) % 5 = 1, so it sits in the second column at x = 100, and being past
        // day 5 it is in the second row. The row formula above holds for at most ten days.
        const int column = (day - 1) % 5;
        EXPECT_FLOAT_EQ(DayCell(day)->position().x, 100.0f * static_cast<float>(column));
        // The y axis points up, so the rows are measured down from the top of the inner container,
        // 100 units each.
        EXPECT_FLOAT_EQ(DayCell(day)->position().y,
                        days->innerContainerSize().height - 100.0f * row);
    }
    EXPECT_EQ(DayCell(8), nullptr);
    // A shorter month removes the days it no longer has.
    Receive("MSG_SC_QIANDAO", SignInValues(3, 3, 0, 1));
    // The popup stays open while the calendar shrinks from 7 days to 3, so day 3 must survive the
    // redraw and day 4 must be taken away.
    EXPECT_NE(DayCell(3), nullptr);
    EXPECT_EQ(DayCell(4), nullptr);
    const auto panel = Popups("SignIn").back()->getChildByName("panel");
    EXPECT_EQ(TextOf(panel->getChildByTag(SIGNIN_TAG_SIGNED)), FormatText(strMonthSignedNum, 0));
}

}  // namespace
