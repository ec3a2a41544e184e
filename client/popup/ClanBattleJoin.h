#pragma once
// The clan battle team popup: both clan battle teams of up to five heroes, picked from the owned
// heroes (a hero in at most one place), on the team popups' shared code (client/popup/HeroSel.h).
// It starts from the teams the server last sent (all ten places empty before any) and works on
// its own copy; the confirmation sends MSG_CS_SETFACTIONBATHERO with the ten places, in either
// mode and whatever is placed, and closes the popup. The backdrop and the close button close it
// without sending.
//
// Node names: the popup "ClanBattleJoin", its panel "panel" with the places "place1".."place10"
// (team 1 in 1..5, team 2 in 6..10), the strength labels "strength1" and "strength2", the roster
// "heroList" (cells "hero<ID>"), "confirm" and "close".

#include <memory>

namespace engine {
class Layer;
}

inline constexpr int CLANBATTLEJOIN_MODE_SIGNUP = 0;
inline constexpr int CLANBATTLEJOIN_MODE_CHANGE = 1;

// Builds the popup in sign-up (0) or change (1) mode, whose confirmation shows the sign-up or the
// change images; while one is open, returns the open one.
std::shared_ptr<engine::Layer> CreateClanBattleJoinLayer(int mode);

// Forgets the open popup. Creates no widget.
void InitClanBattleJoinUnit();
