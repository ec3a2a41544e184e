#pragma once
// The team popups share this one implementation, one row of a kind table each:
// - the team popup (idle map, boss, arena): five slots, the owned heroes, save and cancel;
// - its battlefield variant: the same with each hero's hit points and dead mark from
//   g_battleFieldData;
// - the clan battle team popup (sign-up or change): ten places in two teams of five, the owned
//   heroes, each team's strength, and one confirmation that hands over both teams;
// - the clan battle target popup's team part: the same ten places and strengths with hit point
//   bars and fallen covers, set from outside, no roster (client/popup/ClanBattleFight.h adds the
//   rest).
// The popups keep a working copy of their places and never send anything: the confirmation
// hands the working places to the opener's function; cancel, close and (for the clan battle
// popups) the backdrop close without calling it.
//
// Each call builds a new popup, which the caller adds above the screens (depth 100); it removes
// itself when it closes. Node names: the popup (root) "HeroSel" for the team kinds, otherwise as
// its caller names it; its panel "panel" holding the places ("slot1".."slot5" in the team kinds,
// "place1".."place10" in the clan battle kinds), the list "heroList" (cells named "hero<ID>" in
// its inner container), the strength labels "strength1" and "strength2" (clan battle kinds),
// "save" and "cancel" (team kinds), "confirm" and "close" (clan battle kinds). A place or cell
// holds its portrait (tag 1), star row (tag 2) and, where the kind shows hit points, its hit point
// bar (tag 3) and dead mark or fallen cover (tag 4).

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/maindef.h"

namespace engine {
class Layer;
namespace ui {
class Panel;
}
}  // namespace engine

inline constexpr int HEROSEL_TAG_HEAD = 1;
inline constexpr int HEROSEL_TAG_STARS = 2;
inline constexpr int HEROSEL_TAG_HPBAR = 3;
inline constexpr int HEROSEL_TAG_DEAD = 4;
inline constexpr int HEROSEL_LIST_COLUMNS = 5;
inline constexpr float HEROSEL_LIST_STEP_X = 91.0f;
inline constexpr float HEROSEL_LIST_STEP_Y = 93.0f;
inline constexpr double HEROSEL_FLY_TIME = 0.3;
inline constexpr int HEROSEL_TEAM_PLACES = 5;
inline constexpr int CLANBATTLE_PLACES = 10;  // team 1 in places 1..5, team 2 in 6..10

using TeamCallback = std::function<void(const Team& team)>;
using ClanBattlePlaces = std::array<int, CLANBATTLE_PLACES>;
using ClanTeamsCallback = std::function<void(const Team& team1, const Team& team2)>;

// Which popup the shared code builds.
enum class TeamSelKind { Team, BattleField, ClanBattleSignUp, ClanBattleChange, ClanBattleFight };

// Place editing on a working copy of one or more teams of five, back to back. Adding puts the
// hero into the first empty place counting from the first (so team 1 fills before team 2) and
// returns that place (0-based); all places full, or the hero already placed, changes nothing.
// Removing a place (0-based) moves the places behind it in the same team one place forward and
// empties the team's last place; an empty place changes nothing.
std::optional<int> AddHeroToPlaces(std::span<int> places, int heroID);
bool RemovePlace(std::span<int> places, int place);
// The same on one team.
std::optional<int> AddHeroToTeam(Team& team, int heroID);
bool RemoveTeamSlot(Team& team, int slot);

// A hero's portrait image: "head/" + the hero table's resID + ".png" ("head/1.png" for a hero
// missing from the table).
std::string HeroHeadImage(int heroID);

// The owned heroes (level above 0), strongest first.
std::vector<int> OwnedHeroesByStrength();
// The sum of the strengths of the heroes placed (0 for an empty place).
int TeamStrength(std::span<const int> places);

// The battlefield's remaining hit points of a hero: -1 unhurt (also when the battlefield data is
// absent), 0 fallen, else the hit points left.
int BattleFieldHeroHp(int heroID);
// Its bar: 100 for -1, 0 for 0, else the share of the hero's maximum hit points, in per cent.
float BattleFieldHeroHpPercent(int heroID);

// A hit point bar in per cent: hp below 0 counts as full (maxHp), an empty bar when maxHp is 0 or
// less, else hp * 100 / maxHp.
float HitPointPercent(int hp, int maxHp);

// How a clan battle place stands: its bar in per cent and whether it carries the fallen cover.
struct PlaceHealth {
    float percent = 100.0f;
    bool fallen = false;
};
using ClanBattleHealth = std::array<PlaceHealth, CLANBATTLE_PLACES>;

// The places and hit points of the clan battle teams as the server last sent them
// (g_clanBattleData): all places empty and full before any.
ClanBattlePlaces ClanBattlePlacesFromServer();
ClanBattleHealth ClanBattleHealthFromServer();

// The team popup kinds (Team, BattleField) on `team`.
std::shared_ptr<engine::Layer> CreateTeamSelPopup(TeamSelKind kind, TeamCallback onSave,
                                                  const Team& team);
// The clan battle kinds on the ten places; the root is named rootName. onConfirm is not called
// by the target popup's kind, which has no confirmation.
std::shared_ptr<engine::Layer> CreateClanTeamsPopup(TeamSelKind kind, const char* rootName,
                                                    ClanTeamsCallback onConfirm,
                                                    const ClanBattlePlaces& places);
// Shows other places and hit points in a clan battle popup built above (nothing for any other
// layer).
void ShowClanTeamsPlaces(engine::Layer& popup, const ClanBattlePlaces& places,
                         const ClanBattleHealth& health);
// The panel of a popup built above, for what its caller adds; null for any other layer.
std::shared_ptr<engine::ui::Panel> GetTeamSelPanel(engine::Layer& popup);

// The team popup on `team`.
std::shared_ptr<engine::Layer> CreateHeroSelLayer(TeamCallback onSave, const Team& team);
