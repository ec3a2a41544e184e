/*
 * Draws the task list and the achievement list with one set of code, steered by a ListMode for
 * each. The records live in global maps; an update call names an ID, and UpdateEntry compares
 * record and list to add, redraw or remove that item before Reorder sorts the list. Items carry
 * their entry's ID as tag, which links them to the record in lookup and sorting. Touching a
 * claimable item sends the claim and changes nothing here: the item changes when an update for its
 * ID follows.
 */
#include "client/GameScene/TaskLayer.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/GameScene/MainMutexLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr float kTopBarHeight = 110.0f;
constexpr float kFrameWidth = 600.0f;
constexpr float kFrameMargin = 10.0f;  // between the frame and the top bar or bottom menu
constexpr float kListInset = 30.0f;    // from the frame's top and bottom edges
constexpr float kItemsMargin = 20.0f;
constexpr int kTextSize = 20;
constexpr float kRewardScale = 0.375f;
constexpr engine::Color3B kRewardCountColor{255, 255, 0};
// Goods ID that stands for boss challenges in an achievement reward.
constexpr int kBossChallengeGoodsID = 5001;
constexpr int kRandomHeroItemCount = 2;

// Places inside an item (its bottom-left corner is the origin).
constexpr float kTitleDrop = 16.0f;  // title centre below the top edge
constexpr engine::Vec2 kIconCentre{62.0f, 56.0f};
constexpr float kTextLeft = 115.0f;
constexpr float kDescDrop = 32.0f;  // top of the description below the item's top edge
constexpr engine::Size kDescArea{303.0f, 60.0f};
constexpr float kBottomRowY = 18.0f;
// DrawReward indexes this by the reward's place in entry.goods, so an entry must not hold more
// than two rewards unless places are added here.
constexpr std::array<float, 2> kRewardX{205.0f, 360.0f};  // centre of each reward's cell
constexpr float kRewardCountGap = 18.0f;                  // from a cell's centre to its count
constexpr float kStatusRightInset = 65.0f;
constexpr float kClaimInset = 6.0f;

// The two screens' values.
struct ListMode {
    int screenID;
    const char* rootName;
    // Image names are appended directly, so the folder must end in a slash: entry 7 of the tasks
    // loads "taskLayer/7.png".
    std::string folder;
    // Points at the global record, not at a copy, so drawing, sorting and touches read its present
    // state.
    std::map<int, TaskData>* data;
    void (*sendClaim)(int id);
    float listWidth;
    engine::Size itemSize;
    engine::Color3B titleColor;
    std::optional<engine::Color3B> descColor;    // default colour when absent
    std::optional<engine::Color3B> statusColor;  // of the progress and status texts
    bool achievement;  // 5001 rewards, random hero items of goods 0, counts always shown
};

// The order must match kTaskMode and kAchievementMode, which index both this table and s_screens.
// Screens and click handlers keep pointers to these elements, which is sound because the table
// lasts as long as the program.
const std::array<ListMode, 2> kModes{{
    {GAMELAYER_TASK,
     "TaskLayer",
     "taskLayer/",
     &g_taskData,
     SendTaskPrize,
     526.0f,
     {526.0f, 129.0f},
     {255, 221, 3},
     std::nullopt,
     std::nullopt,
     false},
    {GAMELAYER_ACHIEVEMENT,
     "AchievementLayer",
     "achievementLayer/",
     &g_achievementData,
     SendAchievePrize,
     518.0f,
     {518.0f, 130.0f},
     {251, 169, 3},
     engine::Color3B{229, 204, 120},
     engine::Color3B{251, 169, 3},
     true},
}};
constexpr std::size_t kTaskMode = 0;
constexpr std::size_t kAchievementMode = 1;

// The achievements whose reward of goods 0 stands for random hero items.
bool ShowsRandomHeroItem(int achievementID) {
    return achievementID == 2 || achievementID == 6;
}

// The mode points into kModes and is not owned. Both fields are set by BuildScreen, and
// UpdateEntry uses them without a null check, so a screen must be complete before it is stored in
// s_screens.
class TaskListLayer : public engine::Layer {
public:
    const ListMode* mode = nullptr;
    std::shared_ptr<engine::ui::ListView> list;
};

// One place for each mode. The references are weak: whoever receives the screen must hold it, or
// it is gone and the next call builds another.
std::array<std::weak_ptr<TaskListLayer>, 2> s_screens;

// Uses find, since operator[] would add an empty entry to the record for an unknown ID. The
// pointer holds only until that entry is erased, so it is fetched anew for each use and not
// stored.
const TaskData* EntryOf(const ListMode& mode, int id) {
    const auto found = mode.data->find(id);
    return found != mode.data->end() ? &found->second : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Items

std::shared_ptr<engine::ui::Text> AddText(engine::Node& item, int tag, const char* name,
                                          engine::Vec2 anchor, engine::Vec2 pos) {
    auto text = CreateNamedText("", name, kTextSize, anchor, pos);
    item.addChild(text, 0, tag);
    return text;
}

void SetText(engine::Node& item, int tag, const std::string& value) {
    if (auto text = std::dynamic_pointer_cast<engine::ui::Text>(item.getChildByTag(tag)))
        text->setString(value);
}

std::string CountText(const ListMode& mode, int count) {
    // A task reward without a positive count reads "x ?", while an achievement shows the number as
    // it is: 0 gives "x 0". A count of 3 gives "x 3" in both.
    if (!mode.achievement && count <= 0) return "x ?";
    return "x " + std::to_string(count);
}

void AddRewardCount(engine::Node& item, std::size_t index, const std::string& text, float x) {
    auto label = engine::ui::Text::create(text, kTextSize);
    label->setName("rewardCount" + std::to_string(index + 1));
    label->setTextColor(kRewardCountColor);
    label->setAnchorPoint({0.0f, 0.5f});
    label->setPosition(x, kBottomRowY);
    item.addChild(label, 0, TASKITEM_REWARD_COUNT + static_cast<int>(index));
}

void DrawReward(const ListMode& mode, engine::Node& item, int entryID, std::size_t index,
                const GoodsCount& reward) {
    const int cellTag = TASKITEM_REWARD_CELL + static_cast<int>(index);
    const int countTag = TASKITEM_REWARD_COUNT + static_cast<int>(index);
    // The old cell and count go first, because an item is redrawn in place: otherwise they would
    // pile up, or stay when the new reward draws nothing.
    item.removeChildByTag(cellTag);
    item.removeChildByTag(countTag);
    const float x = kRewardX[index];
    // Where the left edge of an 80-wide cell would be after scaling: 80 * 0.375 / 2 = 15, so the
    // text of the first reward starts at 190 and that of the second at 345. Rewards drawn as text
    // alone start here.
    const float textLeft = x - 80.0f * kRewardScale / 2.0f;
    // Tested before the general case, so no goods cell is made for it. In the task list the same
    // ID is drawn as ordinary goods.
    if (mode.achievement && reward.goodsID == kBossChallengeGoodsID)
        return AddRewardCount(item, index, strBossNum + " x " + std::to_string(reward.count),
                              textLeft);
    if (reward.goodsID == 0) {
        if (mode.achievement && ShowsRandomHeroItem(entryID))
            AddRewardCount(item, index,
                           strRandHeroItem + " x " + std::to_string(kRandomHeroItemCount),
                           textLeft);
        return;
    }
    auto cell = CreateSingleGoodsLayout(reward.goodsID, reward.count);
    cell->setName("rewardCell" + std::to_string(index + 1));
    // The cell lies on the item and must not take the touch, since a click on the item is what
    // claims the prize.
    cell->setTouchEnabled(false);
    cell->setAnchorPoint({0.5f, 0.5f});
    cell->setScale(kRewardScale);
    cell->setPosition(x, kBottomRowY);
    item.addChild(cell, 0, cellTag);
    AddRewardCount(item, index, CountText(mode, reward.count), x + kRewardCountGap);
}

// Fills in all that depends on the entry, and sets each part both ways, so the same call serves a
// new item and one whose state has changed in either direction.
void DrawItem(const ListMode& mode, engine::ui::Panel& item, int id, const TaskData& entry) {
    SetText(item, TASKITEM_TITLE, entry.title);
    SetText(item, TASKITEM_DESC, entry.desc);
    SetText(item, TASKITEM_PROC, entry.proc);
    for (std::size_t i = 0; i < entry.goods.size(); ++i)
        DrawReward(mode, item, id, i, entry.goods[i]);
    // A claimable entry shows the claim image in place of the progress and status texts; the
    // progress set above is cleared again. Otherwise the progress stays and the status reads
    // strUndone.
    const bool claimable = entry.canGet > 0;
    if (claimable) {
        SetText(item, TASKITEM_PROC, "");
        SetText(item, TASKITEM_STATUS, "");
    } else {
        SetText(item, TASKITEM_STATUS, strUndone);
    }
    if (auto claim = item.getChildByTag(TASKITEM_CLAIM)) claim->setVisible(claimable);
    if (auto icon =
            std::dynamic_pointer_cast<engine::ui::ImageView>(item.getChildByTag(TASKITEM_ICON)))
        icon->loadTexture(mode.folder + std::to_string(id) + ".png");
}

// Builds the fixed parts with empty texts; DrawItem fills them and finds them by tag. The item's
// own tag is left to the caller, and nothing in the list code works without it.
std::shared_ptr<engine::ui::Panel> CreateItem(const ListMode& mode, int id) {
    const engine::Size size = mode.itemSize;
    auto item = engine::ui::Panel::create(size);
    item->setName("entry" + std::to_string(id));
    item->setBackGroundImage(mode.folder + "singleBase.png");
    item->setTouchEnabled(true);
    const ListMode* modePtr = &mode;
    item->addClickEventListener([modePtr, id](engine::ui::Widget&) {
        // Looked up at the touch and not captured, because the entry may have changed or vanished
        // since the item was made. Without a claimable entry the touch sends nothing.
        const TaskData* entry = EntryOf(*modePtr, id);
        if (entry && entry->canGet > 0) modePtr->sendClaim(id);
    });

    auto title = AddText(*item, TASKITEM_TITLE, "title", {0.5f, 0.5f},
                         {size.width / 2.0f, size.height - kTitleDrop});
    title->setTextColor(mode.titleColor);
    auto desc =
        AddText(*item, TASKITEM_DESC, "desc", {0.0f, 1.0f}, {kTextLeft, size.height - kDescDrop});
    desc->setTextAreaSize(kDescArea);
    if (mode.descColor) desc->setTextColor(*mode.descColor);
    auto proc = AddText(*item, TASKITEM_PROC, "proc", {0.0f, 0.5f}, {kTextLeft, kBottomRowY});
    auto status = AddText(*item, TASKITEM_STATUS, "status", {0.5f, 0.5f},
                          {size.width - kStatusRightInset, size.height / 2.0f});
    // Without a colour in the mode, both texts keep the one they were created with.
    if (mode.statusColor) {
        proc->setTextColor(*mode.statusColor);
        status->setTextColor(*mode.statusColor);
    }

    auto claim = engine::ui::ImageView::create(mode.folder + "getPrizeBtn.png");
    claim->setName("claim");
    claim->setAnchorPoint({1.0f, 0.0f});
    claim->setPosition(size.width - kClaimInset, kClaimInset);
    item->addChild(claim, 0, TASKITEM_CLAIM);

    auto icon = engine::ui::ImageView::create();
    icon->setName("icon");
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setPosition(kIconCentre);
    item->addChild(icon, 0, TASKITEM_ICON);
    return item;
}

// ---------------------------------------------------------------------------------------------
// The list

// Claimable entries first, then by ID.
bool ComesBefore(const ListMode& mode, int a, int b) {
    const TaskData* ea = EntryOf(mode, a);
    const TaskData* eb = EntryOf(mode, b);
    const int ca = ea ? ea->canGet : 0;
    const int cb = eb ? eb->canGet : 0;
    // Compares the canGet values themselves, the higher first, with a missing entry counting as 0.
    // If only 5 of the IDs 1, 3 and 5 has canGet 1, the order is 5, 1, 3.
    if (ca != cb) return ca > cb;
    return a < b;
}

// Puts the items in order; an item whose entry is gone from the record (the records were put
// back to their start) goes too, so the list never holds more than the record.
void Reorder(const ListMode& mode, engine::ui::ListView& list) {
    // These shared pointers keep the items alive while the list is emptied below, so the same
    // widgets go back in and need no redraw.
    std::vector<engine::Node::Ptr> items;
    for (const auto& item : list.items())
        if (EntryOf(mode, item->tag())) items.push_back(item);
    std::ranges::stable_sort(items,
                             [&mode](const engine::Node::Ptr& a, const engine::Node::Ptr& b) {
                                 return ComesBefore(mode, a->tag(), b->tag());
                             });
    // Nothing moved and nothing was dropped, so the list only refreshes its view, which covers an
    // item redrawn in place.
    if (items == list.items()) return list.refreshView();
    list.removeAllItems();
    for (auto& item : items)
        list.pushBackCustomItem(item);
}

std::optional<std::size_t> ItemIndex(const engine::ui::ListView& list, int id) {
    const auto& items = list.items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i]->tag() == id) return i;
    return std::nullopt;
}

// Brings one item in line with the record. Item and entry: redrawn. Item without entry: removed.
// Entry without item: created. Neither: nothing happens. Without a screen the call does nothing
// either, since CreateScreen later draws the whole record.
void UpdateEntry(std::size_t modeIndex, int id) {
    const auto screen = s_screens[modeIndex].lock();
    if (!screen) return;
    const ListMode& mode = *screen->mode;
    engine::ui::ListView& list = *screen->list;
    const TaskData* entry = EntryOf(mode, id);
    if (const auto index = ItemIndex(list, id)) {
        if (!entry)
            list.removeItem(*index);
        else if (auto item = std::dynamic_pointer_cast<engine::ui::Panel>(list.items()[*index]))
            DrawItem(mode, *item, id, *entry);
        return Reorder(mode, list);
    }
    if (!entry) return;
    auto item = CreateItem(mode, id);
    // Must be set before Reorder, which looks entries up by tag and would drop an item whose tag
    // has none.
    item->setTag(id);
    DrawItem(mode, *item, id, *entry);
    list.pushBackCustomItem(item);
    Reorder(mode, list);
}

// ---------------------------------------------------------------------------------------------
// Building

std::shared_ptr<TaskListLayer> BuildScreen(const ListMode& mode) {
    auto screen = engine::Node::make<TaskListLayer>();
    screen->setName(mode.rootName);
    screen->mode = &mode;

    auto title = engine::ui::ImageView::create(mode.folder + "upperLabel.png");
    title->setName("title");
    title->setAnchorPoint({0.0f, 1.0f});
    title->setPosition(VisibleRect::leftTop());
    screen->addChild(title, 0, TASKLAYER_TAG_TITLE);

    const float bottom = VisibleRect::bottom().y + BOTTOMMENU_HEIGHT + kFrameMargin;
    const float top = VisibleRect::top().y - kTopBarHeight - kFrameMargin;
    // The frame fills the height between bottom menu and top bar, and the list loses 30 at each
    // end: a frame of 700 holds a list of 640. Both are held at zero or more on a very low screen.
    const engine::Size frameSize{kFrameWidth, std::max(0.0f, top - bottom)};
    auto frame = engine::ui::Panel::create(frameSize);
    frame->setName("frame");
    frame->setBackGroundImage("commonFrame.png");
    frame->setAnchorPoint({0.5f, 0.0f});
    frame->setPosition(VisibleRect::center().x, bottom);
    screen->addChild(frame, 0, TASKLAYER_TAG_FRAME);

    auto vip = engine::ui::ImageView::create(mode.folder + "VIPDbl.png");
    vip->setName("vipDouble");
    vip->setAnchorPoint({1.0f, 1.0f});
    vip->setPosition(frameSize.width, frameSize.height);
    frame->addChild(vip, 1, TASKLAYER_FRAME_VIPDOUBLE);

    auto list = engine::ui::ListView::create(
        {mode.listWidth, std::max(0.0f, frameSize.height - 2.0f * kListInset)});
    list->setName("list");
    list->setItemsMargin(kItemsMargin);
    list->setAnchorPoint({0.5f, 0.0f});
    list->setPosition(frameSize.width / 2.0f, kListInset);
    frame->addChild(list, 0, TASKLAYER_FRAME_LIST);
    screen->list = list;

    // The callback holds the list weakly, so it does not keep the list alive and does nothing once
    // it is gone. Each opening starts at the top, where the claimable entries are.
    std::weak_ptr<engine::ui::ListView> weakList = list;
    ObserveScreenSwitch(*screen, mode.screenID, [weakList] {
        if (auto shown = weakList.lock()) shown->jumpToTop();
    });
    return screen;
}

std::shared_ptr<engine::Layer> CreateScreen(std::size_t modeIndex) {
    if (auto screen = s_screens[modeIndex].lock()) return screen;
    const ListMode& mode = kModes[modeIndex];
    auto screen = BuildScreen(mode);
    // Stored before the loop, because UpdateEntry finds the screen through s_screens and would
    // skip every entry otherwise. The loop is sound as UpdateEntry only reads the map it runs
    // over.
    s_screens[modeIndex] = screen;
    for (const auto& [id, entry] : *mode.data)
        UpdateEntry(modeIndex, id);
    return screen;
}

// Gives a bare pointer that owns nothing: it is null without a screen and must not be kept, since
// it dangles once the screen is destroyed.
engine::ui::ListView* ListOf(std::size_t modeIndex) {
    const auto screen = s_screens[modeIndex].lock();
    return screen ? screen->list.get() : nullptr;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateTaskLayer() {
    return CreateScreen(kTaskMode);
}

std::shared_ptr<engine::Layer> CreateAchievementLayer() {
    return CreateScreen(kAchievementMode);
}

void UpdateTaskInfo(int taskID) {
    UpdateEntry(kTaskMode, taskID);
}

void UpdateAchievementInfo(int achieveID) {
    UpdateEntry(kAchievementMode, achieveID);
}

engine::ui::ListView* GetTaskList() {
    return ListOf(kTaskMode);
}

engine::ui::ListView* GetAchievementList() {
    return ListOf(kAchievementMode);
}

void InitTaskLayerUnit() {
    // Only the reference is dropped. Until CreateTaskLayer builds a new screen, UpdateTaskInfo
    // does nothing and GetTaskList gives null; the record in g_taskData stays as it is.
    s_screens[kTaskMode].reset();
}

void InitAchievementLayerUnit() {
    s_screens[kAchievementMode].reset();
}
