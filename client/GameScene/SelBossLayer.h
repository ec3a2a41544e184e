#pragma once
// The boss selection screen, exclusive screen GAMELAYER_SELBOSS: the title bar, the boss team
// row (five hero cells and the team button), the list of the bosses of the maps opened so far,
// and at the bottom the challenges left with the button that buys one. Touching a boss opens the
// boss popup (popup/FightBoss). Opening the screen shows a boss prize that still waits.
//
// Tags (and node names) on the screen root: 1 "title", 2 "team" (hero cells tags 1 to 5, the
// team button 6 "teamBtn"), 3 "bossList" (a cell per boss tagged with the boss index, holding
// the portrait 1, the name 2 and the level 3), 4 "count", 5 "buy".

#include <memory>
#include <string>

namespace engine {
class Layer;
}

inline constexpr int SELBOSS_TAG_TITLE = 1;
inline constexpr int SELBOSS_TAG_TEAM = 2;
inline constexpr int SELBOSS_TAG_LIST = 3;
inline constexpr int SELBOSS_TAG_COUNT = 4;
inline constexpr int SELBOSS_TAG_BUY = 5;
inline constexpr int SELBOSS_TEAM_BUTTON = 6;
inline constexpr int SELBOSS_CELL_HEAD = 1;
inline constexpr int SELBOSS_CELL_NAME = 2;
inline constexpr int SELBOSS_CELL_LEVEL = 3;

// Builds the screen on the first call and returns the same screen while it lives.
std::shared_ptr<engine::Layer> CreateSelBossLayer();

// Rebuilds the boss list: exactly the bosses 1 to g_canIdleMapID.
void OnUpdateBossLevel();
// Redraws the team row from g_curBossHero.
void UpdatePKBossHero();
// Redraws the challenges-left line from g_fightBossNum.
void OnUpdateFightBossNum();

// The question of the box that buys a challenge: the price, the VIP level and the purchases
// left today.
std::string BuyBossChallengeText();

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitSelBossLayerUnit();
