#pragma once
// The boss popup: the boss's main prizes (and, for the newest open boss, the tip that a first
// kill opens the next idle map) with a fight and a cancel button, on a dark backdrop that closes
// it when touched. Fight asks the server for the fight on the boss's map. At most one is shown.
// Node names: the popup "FightBoss", its text "text", buttons "fight" and "cancel".

#include <memory>
#include <string>

namespace engine {
class Layer;
}

// The popup of boss bossIndex (from 1, the place in g_bossInfo) fighting on map mapID; while one
// is shown, returns that one.
std::shared_ptr<engine::Layer> CreateFightBossLayer(int bossIndex, int mapID);

// The text of the popup of boss bossIndex.
std::string FightBossText(int bossIndex);

// Forgets the popup shown. Creates no widget.
void InitFightBossUnit();
