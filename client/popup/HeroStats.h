#pragma once
// The hero details popup: one owned hero's header (type, name with its green rank, portrait
// and stars, level, strength, experience), its six equipment slots with their tips and the
// rank-up button, and two pages chosen by tabs or by swiping: attributes (growth lines, the
// soul bar with star-up, ten attribute lines) and skills (three rows with learning). It is
// modal; its backdrop and close button close it. While open it listens to exactly one
// notification, "UpdateHeroData" followed by its hero ID, which redraws it.
//
// Node names: root "HeroStats", panel "panel"; in the panel: "close", "type", "name", "rank",
// "portrait" (stars "stars" in it), "level", "strength", "expBar", "expPlus", slots "slot1" to
// "slot6" (each an equipment cell; state sign "stateSign" and plus sign "plusSign" in it),
// "rankUp", tabs "tabProp" and "tabSkill", page view "pages" with "propPage" and "skillPage".
// Attributes page: "strGrow", "intGrow", "agiGrow", "soulBar", "soulText", "soulPlus",
// "starUp", "prop1" to "prop10". Skills page: rows "skill1" to "skill3", each with "icon",
// "descBox" (shown while the icon is pressed), "name", "lv", "moneySign", "cost", "learn",
// "desc". The skill badge (key MSG_SC_HEROSKILL) hangs on the panel. Touching a slot opens the
// goods detail popup for the slot's goods at the hero's rank, which wears or combines it.

#include <memory>
#include <optional>
#include <string>

namespace engine {
class Layer;
}

// Pages of the page view.
inline constexpr int HEROSTATS_PAGE_PROP = 0;
inline constexpr int HEROSTATS_PAGE_SKILL = 1;

// Opens the popup for an owned hero and returns it (the caller adds it above the screens).
// While it is open, a call rebuilds its content for the given hero, which it then listens to
// instead, and returns the same popup.
std::shared_ptr<engine::Layer> CreateHeroStatsLayer(int heroID);

// Redraws the state and plus signs of the open popup's slots from g_heroEquipTipStatus;
// nothing while the popup is closed.
void OnUpdateHeroStatsGoodsTip();

// The hero of the open popup; nothing while it is closed.
std::optional<int> HeroStatsHeroID();

// A growth value as the attributes page prints it: at most 14 significant digits, no trailing
// zeros (3, 1.5, 0.75).
std::string FormatHeroGrowth(double value);

// Forgets the popup (it is not removed from its scene). Creates no widget.
void InitHeroStatsUnit();
