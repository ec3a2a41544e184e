#pragma once
// The exclusive screens' IDs and the switch between them. A screen or a handler that only
// switches screens includes this header, not the whole game scene.
//
// Each exclusive screen is a child of the game scene tagged with its ID; at most one is visible.
// Its row in client/GameScene/LayerRegistry.cpp builds and resets it.

#include <functional>

namespace engine {
class Node;
}

// Screen IDs; 1 to 6 are also the tags of the six bottom menu buttons.
inline constexpr int GAMELAYER_MAINUI = 1;
inline constexpr int GAMELAYER_IDLEBATTLE = 2;
inline constexpr int GAMELAYER_HERO = 3;
inline constexpr int GAMELAYER_PACKAGE = 4;
inline constexpr int GAMELAYER_TASK = 5;
inline constexpr int GAMELAYER_ACHIEVEMENT = 6;
inline constexpr int GAMELAYER_SELBOSS = 101;
inline constexpr int GAMELAYER_BOSSBATTLE = 102;
inline constexpr int GAMELAYER_SELARENA = 103;
inline constexpr int GAMELAYER_ARENABATTLE = 104;
inline constexpr int GAMELAYER_SELBATTLEFIELD = 105;
inline constexpr int GAMELAYER_BATTLEFIELDBATTLE = 106;
inline constexpr int GAMELAYER_MONEYSHOP = 107;
inline constexpr int GAMELAYER_ENCHANTSHOP = 108;
inline constexpr int GAMELAYER_TREASURESHOP = 109;
inline constexpr int GAMELAYER_SELCLAN = 110;
inline constexpr int GAMELAYER_CLAN = 111;
inline constexpr int GAMELAYER_SELCLANBATTLE = 112;
inline constexpr int GAMELAYER_CLANBATTLE = 113;

// Shows the exclusive screen tagged id and hides the current one, posting "CloseLayer<old id>"
// (when a current screen exists) and then "OpenLayer<id>", each after the visibility change,
// with the screen's root as the object (an engine::Node* in the std::any). The current ID again
// does nothing; an ID that no screen has logs "ChangeMainMutexLayer, layerID=<id>" and changes
// nothing.
void ChangeMainMutexLayer(int id);

// The ID of the exclusive screen shown now; 0 before the first switch.
int GetCurMainMutexLayerID();

// Observes the switches to and from the exclusive screen tagged screenID, with screen as the
// owner: onOpen (when given) runs on "OpenLayer<id>"; "CloseLayer<id>" asks nothing of it.
void ObserveScreenSwitch(engine::Node& screen, int screenID, std::function<void()> onOpen = {});
