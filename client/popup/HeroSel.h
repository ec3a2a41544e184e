#pragma once
// The team selection popups: the team popup (idle map, boss, arena) and its battlefield variant
// share this one implementation; the variant adds hit point bars and dead marks from
// g_battleFieldData. The popups keep a working copy of the team and never send anything: save
// hands the working team to the opener's function; cancel closes without calling it.
//
// Each call builds a new popup, which the caller adds above the screens (depth 100); it removes
// itself when it closes. Node names: the popup "HeroSel", its panel "panel" holding the team
// slots "slot1".."slot5", the list "heroList" (cells named "hero<ID>" in its inner container),
// "save" and "cancel". A slot or cell holds its portrait (tag 1), star row (tag 2) and, in the
// variant, its hit point bar (tag 3) and dead mark (tag 4).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client/maindef.h"

namespace engine {
class Layer;
}

inline constexpr int HEROSEL_TAG_HEAD = 1;
inline constexpr int HEROSEL_TAG_STARS = 2;
inline constexpr int HEROSEL_TAG_HPBAR = 3;
inline constexpr int HEROSEL_TAG_DEAD = 4;
inline constexpr int HEROSEL_LIST_COLUMNS = 5;
inline constexpr float HEROSEL_LIST_STEP_X = 91.0f;
inline constexpr float HEROSEL_LIST_STEP_Y = 93.0f;
inline constexpr double HEROSEL_FLY_TIME = 0.3;

using TeamCallback = std::function<void(const Team& team)>;

// Which popup the shared code builds.
enum class TeamSelKind { Team, BattleField };

// Team editing on the working copy. Adding puts the hero into the first empty slot and returns
// that slot (0-based); a full team, or a hero already in it, changes nothing. Removing slot
// (0-based) moves the slots behind it one place forward; an empty slot changes nothing.
std::optional<int> AddHeroToTeam(Team& team, int heroID);
bool RemoveTeamSlot(Team& team, int slot);

// The owned heroes (level above 0), strongest first.
std::vector<int> OwnedHeroesByStrength();

// The battlefield's remaining hit points of a hero: -1 unhurt (also when the battlefield data is
// absent), 0 fallen, else the hit points left.
int BattleFieldHeroHp(int heroID);
// Its bar: 100 for -1, 0 for 0, else the share of the hero's maximum hit points, in per cent.
float BattleFieldHeroHpPercent(int heroID);

// The shared popup.
std::shared_ptr<engine::Layer> CreateTeamSelPopup(TeamSelKind kind, TeamCallback onSave,
                                                  const Team& team);

// The team popup on `team`.
std::shared_ptr<engine::Layer> CreateHeroSelLayer(TeamCallback onSave, const Team& team);
