#pragma once
// The attention badge rules that the message handlers run: the equipment tips, the three newbie
// hints and the three team rules. Each rule reads the state records, adds or removes its badge
// on the widgets that exist now, and does nothing for a widget whose screen is not built.
//
// Badges (key = message ID) placed here:
//   MSG_SC_USERLOGINRET, MSG_SC_GUAJIMAP, MSG_SC_GUAJIHERO on the bottom menu's idle battle button;
//   MSG_SC_GUAJIMAP on the idle battle screen's map tab, MSG_SC_GUAJIHERO on its team button;
//   MSG_SC_PKBOSSHERO on the boss selection screen's team button;
//   MSG_SC_HEROEQUIP on a hero roster cell and on the bottom menu's heroes button;
//   MSG_SC_ACTORNAME on the main screen at the player's name;
//   MSG_SC_MYFACTIONID on the main screen's clan button and the clan home screen's welfare button.

#include <array>

namespace engine {
class Node;
}

// Adds (show) or removes the badge keyed by key at the top-right corner of widget, where every
// badge sits; nothing without a widget.
void PlaceRedSign(int key, bool show, engine::Node* widget);
// The bottom menu's button of screen screenID (1 to 6); null while the menu is not built.
engine::Node* BottomMenuButton(int screenID);

// Delay from the last bag or hero message to the equipment tip check.
inline constexpr double EQUIPTIP_CHECK_DELAY = 0.2;
// Tag of the pending check's action on the game scene's base layer.
inline constexpr int EQUIPTIP_ACTION_TAG = 0x7E01;

// Cancels a pending equipment tip check and runs it EQUIPTIP_CHECK_DELAY seconds from now, as
// an action of the game scene's base layer (nothing while the game scene does not exist).
void RefreshEquipTips();
// The check itself: recomputes g_heroEquipTipStatus for every owned hero, places the cell and
// heroes button badges and has the roster and the hero details popup redraw their signs.
void CheckEquipTips();
// The states of one hero's six slots (0 worn, 1 held and wearable, 2 held but level too low,
// 3 combinable and wearable, 4 combinable but level too low, 5 neither).
std::array<int, 6> EquipTipStatusOf(int heroID);

// The large information box that welcomes a new player, and the idle battle button's badge.
void ShowIdleNewbieNotice();
// Map newbie rule: on map 1 above level 5, the map badges.
void RunMapNewbieRule();
// Name newbie rule: without a name from level 50, the name badge.
void RunNameNewbieRule();
// Team rules: a free slot and an owned hero outside the team.
void RunIdleTeamRule();
void RunBossTeamRule();
// The team rules of the screens that exist, as a newly gained hero asks for.
void RunTeamRules();

// Clan welfare: while canGetFuli of g_selfFactionData is above 0, the badges on the main
// screen's clan button and on the clan home screen's "welfare" button; otherwise neither.
void UpdateClanWelfareBadges();

// Whether the team has a free slot and an owned hero is not in it.
bool TeamHasRoomForOwnedHero(const std::array<int, 5>& team);
