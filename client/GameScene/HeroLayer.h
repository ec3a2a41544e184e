#pragma once
// The hero roster, exclusive screen GAMELAYER_HERO: every hero of g_heroInfo, owned or not, as
// cells three per row in a vertical scroll view above the bottom menu. Callable heroes come
// first, owned heroes next (by strength, highest first), then under the header strUnactiveHero
// the heroes that can be neither opened nor called. Touching a callable hero sends
// MSG_CS_CALLHERO; touching one that is neither owned nor callable shows where its soul goods
// come from. It draws only from g_heroData, g_packageData and g_heroEquipTipStatus; message
// handlers and the equipment tip check call its update functions, also while it is hidden.
//
// Node names: root "HeroLayer", scroll view "heroList" (root tag 1), header "unactiveHeader"
// (tag 2 in the scroll content). A cell is tagged with its hero ID in the scroll content,
// named "hero<ID>"; inside it: background 1, portrait cell 2 (stars tag 1 in it), type icon 3,
// name 4, level 5, not-activated mark 6, upper line 7, lower line 8, call button 9, equipment
// icons 11 to 16 (slots 1 to 6; plus sign tag 1 in each).

#include <memory>
#include <string>

namespace engine {
class Layer;
class Node;
}  // namespace engine

inline constexpr int HEROLAYER_TAG_LIST = 1;
inline constexpr int HEROLAYER_TAG_HEADER = 2;
inline constexpr int HEROCELL_TAG_BACK = 1;
inline constexpr int HEROCELL_TAG_PORTRAIT = 2;
inline constexpr int HEROCELL_TAG_TYPE = 3;
inline constexpr int HEROCELL_TAG_NAME = 4;
inline constexpr int HEROCELL_TAG_LEVEL = 5;
inline constexpr int HEROCELL_TAG_UNACTIVE = 6;
inline constexpr int HEROCELL_TAG_UPPER = 7;
inline constexpr int HEROCELL_TAG_LOWER = 8;
inline constexpr int HEROCELL_TAG_CALL = 9;
inline constexpr int HEROCELL_TAG_EQUIP = 10;  // + slot 1..6
inline constexpr int HEROEQUIP_TAG_PLUS = 1;
// Delay from the last UpdateHeroData of a hero to its cell's redraw.
inline constexpr double HEROCELL_REDRAW_DELAY = 0.2;

// Builds the screen on the first call (one cell per hero, in g_heroInfo order) and returns the
// same screen while it lives. Its "OpenLayer3" and "CloseLayer3" observers do nothing.
std::shared_ptr<engine::Layer> CreateHeroLayer();

// Redraws the hero's cell now; changes no attention badge.
void InitHeroData(int heroID);
// Redraws the hero's cell HEROCELL_REDRAW_DELAY seconds later (a further call before that
// starts the delay again) and applies its badge change.
void UpdateHeroData(int heroID);
// Arranges the cells (callable, owned by strength, the rest under the header) and places the
// heroes button's MSG_SC_HEROINFO badge.
void RejustHeroLayerPosition();
// A bag entry changed: goods IDs 1 to 25 are soul goods of the hero with the same ID.
void OnHeroUpdateGoods(int goodsID, int count);
// Redraws the equipment plus signs of every hero in g_heroEquipTipStatus.
void OnUpdateHeroLayerGoodsTip();

// The image of a hero type's icon (1 strength, 2 intelligence, anything else agility).
std::string HeroTypeIcon(int heroType);

// The hero's cell (null while the screen or the cell does not exist).
engine::Node* GetHeroLayerCell(int heroID);

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitHeroLayerUnit();
