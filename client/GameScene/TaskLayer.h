#pragma once
// The task screen (exclusive screen GAMELAYER_TASK, g_taskData) and the achievement screen
// (GAMELAYER_ACHIEVEMENT, g_achievementData): one design with two sets of values, a table of
// two modes in TaskLayer.cpp. Each shows its title image at the top-left and, between the top
// bar and the bottom menu, a frame with the "VIP double" mark and a list of the entries,
// claimable ones first, then by ID. Touching a claimable entry asks the server for its reward;
// the list changes only when the server's messages arrive.
//
// Tags (and node names) on the screen root: 1 "title", 2 "frame" (the mark 1 "vipDouble", the
// list 2 "list"). Each list item is tagged with its entry ID ("entry<ID>") and holds the title
// 1, description 2, progress 3, status 5, claim image 6, icon 7, reward cells 11 and 12 and
// reward counts 21 and 22.

#include <memory>

namespace engine {
class Layer;
namespace ui {
class ListView;
}
}  // namespace engine

inline constexpr int TASKLAYER_TAG_TITLE = 1;
inline constexpr int TASKLAYER_TAG_FRAME = 2;
inline constexpr int TASKLAYER_FRAME_VIPDOUBLE = 1;
inline constexpr int TASKLAYER_FRAME_LIST = 2;
inline constexpr int TASKITEM_TITLE = 1;
inline constexpr int TASKITEM_DESC = 2;
inline constexpr int TASKITEM_PROC = 3;
inline constexpr int TASKITEM_STATUS = 5;
inline constexpr int TASKITEM_CLAIM = 6;
inline constexpr int TASKITEM_ICON = 7;
inline constexpr int TASKITEM_REWARD_CELL = 11;   // + reward index (0 or 1)
inline constexpr int TASKITEM_REWARD_COUNT = 21;  // + reward index (0 or 1)

// Build the screen on the first call and return the same screen while it lives.
std::shared_ptr<engine::Layer> CreateTaskLayer();
std::shared_ptr<engine::Layer> CreateAchievementLayer();

// The entry with this ID was stored or removed: its item is added, redrawn or removed and the
// list put in order again. Nothing while the screen is not built.
void UpdateTaskInfo(int taskID);
void UpdateAchievementInfo(int achieveID);

// The screens' lists (null while not built), for tests and tools.
engine::ui::ListView* GetTaskList();
engine::ui::ListView* GetAchievementList();

// Forget the screen (it is not removed from its scene). Create no widget.
void InitTaskLayerUnit();
void InitAchievementLayerUnit();
