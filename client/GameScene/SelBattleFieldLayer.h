#pragma once
// The battlefield screen, exclusive screen GAMELAYER_SELBATTLEFIELD: the title bar, the stage
// (or the cleared text), the enemy team with its portrait, name, level, strength and five places,
// the stage's prize, the one action that fits (fight, collect the waiting prize, or nothing once
// the run is cleared), the battlefield team with the hit points it keeps from stage to stage, the
// team, rules and medal shop buttons, and the resets left with the reset button.
//
// Tags (and node names) on the screen root: 1 "title", 2 "stage" (the stage digits), 3 "clear",
// 4 "enemy" (portrait 1 "head", name 2, level line 3, strength line 4, places 5 to 9 "place1" to
// "place5"), 5 "prize" (money digits 1, medal sign 2, medal digits 3), 6 "action", 7 "team"
// (places 1 to 5 "place1" to "place5", team button 6 "teamBtn"), 8 "rules", 9 "shop",
// 10 "resetLine", 11 "reset".
// A place (team or enemy): portrait 1 "head", star column 2 "stars" (team only), health bar
// 3 "bar", dead mask 4 "deadMask".

#include <memory>

#include "client/maindef.h"

namespace engine {
class Layer;
}

inline constexpr int SELBATTLEFIELD_TAG_TITLE = 1;
inline constexpr int SELBATTLEFIELD_TAG_STAGE = 2;
inline constexpr int SELBATTLEFIELD_TAG_CLEAR = 3;
inline constexpr int SELBATTLEFIELD_TAG_ENEMY = 4;
inline constexpr int SELBATTLEFIELD_TAG_PRIZE = 5;
inline constexpr int SELBATTLEFIELD_TAG_ACTION = 6;
inline constexpr int SELBATTLEFIELD_TAG_TEAM = 7;
inline constexpr int SELBATTLEFIELD_TAG_RULES = 8;
inline constexpr int SELBATTLEFIELD_TAG_SHOP = 9;
inline constexpr int SELBATTLEFIELD_TAG_RESETLINE = 10;
inline constexpr int SELBATTLEFIELD_TAG_RESET = 11;
inline constexpr int SELBATTLEFIELD_ENEMY_HEAD = 1;
inline constexpr int SELBATTLEFIELD_ENEMY_NAME = 2;
inline constexpr int SELBATTLEFIELD_ENEMY_LEVEL = 3;
inline constexpr int SELBATTLEFIELD_ENEMY_STRENGTH = 4;
inline constexpr int SELBATTLEFIELD_ENEMY_PLACE1 = 5;  // 5 to 9
inline constexpr int SELBATTLEFIELD_PRIZE_MONEY = 1;
inline constexpr int SELBATTLEFIELD_PRIZE_MEDALSIGN = 2;
inline constexpr int SELBATTLEFIELD_PRIZE_MEDAL = 3;
inline constexpr int SELBATTLEFIELD_TEAM_BUTTON = 6;
inline constexpr int SELBATTLEFIELD_PLACE_HEAD = 1;
inline constexpr int SELBATTLEFIELD_PLACE_STARS = 2;
inline constexpr int SELBATTLEFIELD_PLACE_BAR = 3;
inline constexpr int SELBATTLEFIELD_PLACE_MASK = 4;

inline constexpr int BATTLEFIELD_STAGES = 15;

// Builds the screen on the first call and returns the same screen while it lives.
std::shared_ptr<engine::Layer> CreateSelBattleFieldLayer();

// Redraws the stage, the enemy, the prize, the action button and the team from data.
void UpdateBattleFieldInfo(const BattleFieldData& data);
// Redraws the reset line and the reset button from g_battleFieldCanResetNum.
void OnUpdateBattleFieldCanResetNum();
// Redraws the battlefield team from g_curBattleFieldHero and the hit points received.
void UpdateBattleFieldHero();

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitSelBattleFieldLayerUnit();
