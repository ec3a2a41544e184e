// The task and achievement screens, the reward popup and the sign-in popup drawn headless by the
// software renderer; the frames are saved as tasks.png, achievements.png, taskfinish.png and
// signin.png in the build directory. Each test checks that what it shows is drawn.

#include "client/GameScene/MainMutexLayer.h"
#include "engine/ui/ScrollView.h"
#include "tests/client/BattleScreenshotFixture.h"
#include "tests/client/TaskFixture.h"

namespace {

// Each test draws one frame before the game messages arrive and one after, then demands that the
// pixels change where the new content belongs, so data that arrives but is never painted fails.
// The two list tests share one path through CheckListDrawn: open the screen, draw, send four
// entries, draw again, check order and places. The popup tests follow the same pattern by hand.
class TaskScreenshotTest : public TaskFixtureOf<BattleScreenshotFixture> {
protected:
    void FillTables() override {
        BattleScreenshotFixture::FillTables();
        g_goodsInfo[8].name = "Shield";
        for (int goodsID : {7, 8}) {
            g_goodsInfo[goodsID].resID1 = goodsID - 5;
            g_goodsInfo[goodsID].resID2 = goodsID;
            g_goodsInfo[goodsID].resScale = 60.0;
        }
    }
    // Half the content size is a point in the node's own space: a 100 by 40 node converts (50,
    // 20), wherever its parents have placed it.
    static engine::Vec2 WorldCentre(const engine::Node& node) {
        const engine::Size size = node.contentSize();
        return node.convertToWorldSpace({size.width / 2.0f, size.height / 2.0f});
    }
    void Send(bool achievement, const TaskEntryFields& fields) {
        achievement ? Achievement(fields) : Task(fields);
    }
    void Fill(bool achievement) {
        // Only 1 and 4 set canGet, and they are sent apart so that the order of arrival differs
        // from the order expected later. Entry 2 fills only its second reward.
        Send(achievement, {.id = 1, .proc = "1/1", .canGet = 1, .goods1 = 7, .count1 = 2});
        Send(achievement,
             {.id = 2, .proc = "3/10", .goods1 = 0, .count1 = 0, .goods2 = 8, .count2 = 2});
        Send(achievement, {.id = 3, .proc = "0/1", .goods1 = 5001, .count1 = 3});
        Send(achievement, {.id = 4,
                           .proc = "9/9",
                           .canGet = 1,
                           .goods1 = 8,
                           .count1 = 1,
                           .goods2 = 7,
                           .count2 = 5});
    }
    // list is passed as a function so that it is called after the screen change, not before.
    void CheckListDrawn(const char* file, int screenID, const engine::ui::ListView* (*list)(),
                        bool achievement) {
        ChangeMainMutexLayer(screenID);
        const Surface before = Draw();
        Fill(achievement);
        const Surface frame = Draw();
        ASSERT_TRUE(before && frame);
        Save(frame, file);
        // Sent as 1, 2, 3, 4: the entries with canGet come first, and each group keeps its id
        // order.
        EXPECT_EQ(Order(list()), (std::vector<int>{1, 4, 2, 3}));
        for (int id : {1, 4, 2})
            EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*Item(list(), id))), 10.0) << id;
    }
};

const engine::ui::ListView* TaskList() {
    return GetTaskList();
}
const engine::ui::ListView* AchievementList() {
    return GetAchievementList();
}

TEST_F(TaskScreenshotTest, TaskScreen) {
    CheckListDrawn("tasks.png", GAMELAYER_TASK, TaskList, false);
}

TEST_F(TaskScreenshotTest, AchievementScreen) {
    CheckListDrawn("achievements.png", GAMELAYER_ACHIEVEMENT, AchievementList, true);
}

TEST_F(TaskScreenshotTest, RewardPopup) {
    ChangeMainMutexLayer(GAMELAYER_TASK);
    // The task screen is already in this frame, so the change at the centre has to come from the
    // popup.
    const Surface before = Draw();
    Receive("MSG_SC_ACHIEVEPRIZE", {std::string("身经百战"), std::int64_t{5001}, std::int64_t{3},
                                    std::int64_t{7}, std::int64_t{2}, std::int64_t{1}});
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "taskfinish.png");
    ASSERT_EQ(Popups("TaskFinish").size(), 1u);
    EXPECT_GT(AreaDifference(*before, *frame, VisibleRect::center()), 10.0);
}

TEST_F(TaskScreenshotTest, SignInPopup) {
    const Surface before = Draw();
    Receive("MSG_SC_QIANDAO", SignInValues(12, 31, 4, 1));
    AddPopupAboveScreens(CreateSignInLayer());
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "signin.png");
    const auto days = std::dynamic_pointer_cast<engine::ui::ScrollView>(SignInDays());
    // A failed cast stops the test here, before the loop looks up the cells by their day number as
    // tag.
    ASSERT_TRUE(days);
    for (int day : {1, 5, 12})
        EXPECT_GT(AreaDifference(*before, *frame,
                                 WorldCentre(*days->innerContainer()->getChildByTag(day))),
                  10.0)
            << day;
}

}  // namespace
