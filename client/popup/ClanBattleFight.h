#pragma once
// The clan battle target popup: how the player's two clan battle teams stand (the ten places of
// the team popups' shared code, client/popup/HeroSel.h, with hit point bars and fallen covers,
// and each team's strength), the two sides' numbers, and the enemies the server offers with
// their five heroes each; an attack button sends one of the player's teams against that enemy
// (MSG_CS_SETFACTIONBATENEMY, from the enemy list last received) and closes the popup. Building
// it draws the teams and asks for the enemies (MSG_CS_GETFACTIONBATENEMY). The backdrop and the
// close button close it.
//
// Node names: the popup "ClanBattleFight", its panel "panel" with the places "place1".."place10",
// "strength1", "strength2", the red numbers "selfNum" and "enemyNum", the list "enemyList" whose
// rows are "enemy1", "enemy2", ... in the order received. A row holds "head", "name",
// "clanName", "level", "strength", the hero places "hero1".."hero5" (each a portrait "head" and
// a bar "bar"), and the buttons "attack1" (team 1) and "attack2" (team 2).

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Layer;
}

inline constexpr int CLANBATTLEFIGHT_ENEMY_GAP = 22;
inline constexpr float CLANBATTLEFIGHT_ENEMY_HERO_SCALE = 0.6f;
inline constexpr float CLANBATTLEFIGHT_BIG_NUMBER_SCALE = 0.7f;  // numbers of 100 or more
inline constexpr int CLANBATTLEFIGHT_BIG_NUMBER = 100;

// One of an enemy's five heroes: id 0 for an empty place; curHp below 0 means full.
struct ClanBattleEnemyHero {
    int id = 0;
    int maxHp = 0;
    int curHp = 0;
};
struct ClanBattleEnemy {
    int id = 0;  // actor ID
    std::string name;
    std::string clanName;
    int icon = 0;  // portrait number
    int level = 0;
    int strength = 0;
    int teamID = 0;
    std::array<ClanBattleEnemyHero, 5> hero{};
};
struct ClanBattleEnemyList {
    int selfNum = 0;
    int enemyNum = 0;
    std::vector<ClanBattleEnemy> enemyList;
};

// Builds the popup; while one is open, returns the open one.
std::shared_ptr<engine::Layer> CreateClanBattleFightLayer();
// Redraws the ten places and the strengths of the open popup from g_clanBattleData; nothing
// while none is open.
void UpdateClanBattleHero();
// Keeps the record and redraws the numbers and the enemy list of the open popup; nothing (the
// record is dropped) while none is open.
void UpdateClanBattleEnemy(const ClanBattleEnemyList& enemies);

// The enemy list last received by the open popup (empty before one and after it closes).
const ClanBattleEnemyList& GetClanBattleEnemyList();

// Forgets the open popup. Creates no widget.
void InitClanBattleFightUnit();
