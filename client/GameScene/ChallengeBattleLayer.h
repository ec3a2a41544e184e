#pragma once
// The four challenge battle screens: boss (GAMELAYER_BOSSBATTLE), arena (GAMELAYER_ARENABATTLE),
// battlefield (GAMELAYER_BATTLEFIELDBATTLE) and clan battle playback (GAMELAYER_CLANBATTLE). They
// are one screen built from a row of a table per mode: each plays the battles of its type on its
// own battle stage (BattleStage.h), shows the mode's round counter, comes to the front when a
// battle starts while the mode's own screen is shown, and reacts to the result as its row says.
//
// Tags (and node names) on a screen root: 1 "title", 2 "battleBack", 3 "battleLayer",
// 4 "panel" (its lines tags 1 round, 2 warning, 3 and 4 the fixed lines), 5 "heading",
// 6 "leave" (only where the mode can be left); the flow text node "flowText".

#include <memory>

namespace engine {
class Layer;
}

inline constexpr int CHALLENGEBATTLE_TAG_TITLE = 1;
inline constexpr int CHALLENGEBATTLE_TAG_BATTLEBACK = 2;
inline constexpr int CHALLENGEBATTLE_TAG_BATTLELAYER = 3;
inline constexpr int CHALLENGEBATTLE_TAG_PANEL = 4;
inline constexpr int CHALLENGEBATTLE_TAG_HEADING = 5;
inline constexpr int CHALLENGEBATTLE_TAG_LEAVE = 6;
inline constexpr int CHALLENGEBATTLE_LINE_ROUND = 1;
inline constexpr int CHALLENGEBATTLE_LINE_WARNING = 2;
inline constexpr int CHALLENGEBATTLE_LINE_DESC1 = 3;
inline constexpr int CHALLENGEBATTLE_LINE_DESC2 = 4;

// Each builds its screen on the first call, with its battle stage, and returns the same screen
// while it lives. The idle battle screen must exist first (it sets IDLEBATTLE_CENTERPOS).
std::shared_ptr<engine::Layer> CreateBossBattleLayer();
std::shared_ptr<engine::Layer> CreateArenaBattleLayer();
std::shared_ptr<engine::Layer> CreateBattleFieldBattleLayer();
std::shared_ptr<engine::Layer> CreateClanBattleLayer();

// Redraw the round line (and, for the boss, the round warning) from the mode's round counter;
// nothing while the screen does not exist.
void UpdateBossRound();
void UpdateArenaRound();
void UpdateBattleFieldRound();
void UpdateClanRound();

// A boss fight's prize has arrived in g_curBossPrize: the fight is over; the prize box is shown
// now while the boss battle screen is in front, otherwise when the boss selection screen opens.
void OnPKBossPrize();
// Shows g_curBossPrize in a big information box above the screens and clears it; nothing when
// no prize waits. Closing the box returns to the boss selection screen while the boss battle
// screen is shown.
void ShowBossPrize();

// Forget a screen and its battle stage (it is not removed from its scene). Create no widget.
void InitBossBattleLayerUnit();
void InitArenaBattleLayerUnit();
void InitBattleFieldBattleLayerUnit();
void InitClanBattleLayerUnit();
