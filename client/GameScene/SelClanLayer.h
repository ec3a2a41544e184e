#pragma once
// The clan list screen, exclusive screen GAMELAYER_SELCLAN: the clans the server offers to a
// player without a clan, each row with its emblem, name, member count and a join button, and the
// button that opens the founding popup. Each opening asks the server for the list again; the
// screen keeps no list of its own, every row carries its clan's ID.
//
// Node names: root "SelClanLayer", the title bar "title" (tag 1), the found button "create"
// (tag 2), the list "list" (tag 3); the rows "clan<clanID>" (tagged with the clan ID), each with
// "icon" (tag 1), "name" (tag 2), "count" (tag 3) and "join" (tag 4).

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Layer;
}

inline constexpr int SELCLAN_TAG_TITLE = 1;
inline constexpr int SELCLAN_TAG_CREATE = 2;
inline constexpr int SELCLAN_TAG_LIST = 3;
inline constexpr int SELCLAN_ROW_ICON = 1;
inline constexpr int SELCLAN_ROW_NAME = 2;
inline constexpr int SELCLAN_ROW_COUNT = 3;
inline constexpr int SELCLAN_ROW_JOIN = 4;

// One clan the player may join, as the clan list message gives it.
struct ClanListEntry {
    int id = 0;    // clan ID
    int icon = 0;  // emblem number
    std::string name;
    int memNum = 0;  // member count
};

// "skillIcon/<emblem>.png": an emblem is drawn as the icon of a skill.
std::string ClanEmblemImage(int emblem);

// Builds the screen on the first call and returns the same screen while it lives.
std::shared_ptr<engine::Layer> CreateSelClanLayer();

// Replaces the rows by one per entry, in order. Does nothing while the screen is not built or is
// not the visible screen.
void ReflushClanList(const std::vector<ClanListEntry>& clans);

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitSelClanLayerUnit();
