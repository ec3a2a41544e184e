#pragma once
// The idle battle screen, exclusive screen GAMELAYER_IDLEBATTLE: the title bar, the battle area
// around IDLEBATTLE_CENTERPOS (which the screen sets when it is built), two tabs (statistics,
// maps) with the quick battle and team buttons beside them, and a page view of the statistics
// page and the map page above the bottom menu. Idle battles (battle type 0) play on its battle
// layer whether or not it is shown; their floating texts appear on this screen only.
//
// Tags (and node names) on the screen root:
//   1 "title", 2 "battleBack", 3 "battleLayer", 4 "tabStats", 5 "tabMap", 6 "quickBattle",
//   7 "team", 8 "pages"; the flow text node "flowText".
//   statistics page (page 1): labels tags 1 to 7
//   map page (page 2): list tag 1 "mapList"; each cell tagged with its map ID: icon button 1,
//   level label 2, name label 3; the current-map frame is the icon's child tag 1.

#include <memory>

#include "client/GameScene/BattleView.h"

namespace engine {
class Layer;
class Node;
namespace ui {
class ListView;
}
}  // namespace engine
class FlowTextView;

inline constexpr int IDLEBATTLE_TAG_TITLE = 1;
inline constexpr int IDLEBATTLE_TAG_BATTLEBACK = 2;
inline constexpr int IDLEBATTLE_TAG_BATTLELAYER = 3;
inline constexpr int IDLEBATTLE_TAG_TABSTATS = 4;
inline constexpr int IDLEBATTLE_TAG_TABMAP = 5;
inline constexpr int IDLEBATTLE_TAG_QUICKBATTLE = 6;
inline constexpr int IDLEBATTLE_TAG_TEAM = 7;
inline constexpr int IDLEBATTLE_TAG_PAGES = 8;
inline constexpr int IDLEBATTLE_TAG_MAPLIST = 1;
inline constexpr int IDLEBATTLE_MAPCELL_ICON = 1;
inline constexpr int IDLEBATTLE_MAPCELL_LEVEL = 2;
inline constexpr int IDLEBATTLE_MAPCELL_NAME = 3;
inline constexpr int IDLEBATTLE_MAPCELL_FRAME = 1;  // on the icon
inline constexpr int IDLEBATTLE_STATS_LABELS = 7;

// Builds the screen on the first call (and sets IDLEBATTLE_CENTERPOS) with its battle stage,
// registered for battle type 0 (BattleStage.h); returns the same screen while it lives. The
// caller adds it to the game scene tagged GAMELAYER_IDLEBATTLE.
std::shared_ptr<engine::Layer> CreateIdleBattleLayer();

// Redraws the statistics page from g_curIdleStats, g_curSelMapID and g_actorData; a stored
// battlePerHour of 0 or less becomes 1 first.
void UpdateIdleStatsData();
// Rebuilds the map list from g_canIdleMapID: the first g_canIdleMapID + 1 maps.
void OnUpdateIdleMapLevel();
// Moves the current-map frame from the old map's cell to the new one's.
void UpdateSelMap(int oldMapID, int newMapID);

// The screen's battle layer and floating text view (null while the screen does not exist).
std::shared_ptr<engine::Node> GetIdleBattleLayer();
FlowTextView* GetIdleBattleFlowText();
// The screen's battle record (null while the screen does not exist).
std::shared_ptr<const BattleRecord> GetIdleBattleRecord();

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitIdleBattleLayerUnit();
