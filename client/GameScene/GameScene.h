#pragma once
// The game scene: the base layer that runs the message pump, the nineteen exclusive screens
// (children of gameScene tagged with their screen ID, at most one visible at a time), the bottom
// menu, the popups above them and the floating-text node on top.
//
// Depths inside gameScene, back to front: 0 the base layer and the exclusive screens, 2 the bottom
// menu (gameMenuLayer), 100 the chat box and every popup, 101 the floating-text node.

#include <memory>

namespace engine {
class Scene;
class Layer;
class Node;
}  // namespace engine

class FlowTextView;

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

// Depths of the game scene's contents.
inline constexpr int GAMESCENE_DEPTH_SCREEN = 0;
inline constexpr int GAMESCENE_DEPTH_MENU = 2;
inline constexpr int GAMESCENE_DEPTH_POPUP = 100;
inline constexpr int GAMESCENE_DEPTH_FLOWTEXT = 101;

// All null until CreateGameScene first runs; then they live for the rest of the run.
extern std::shared_ptr<engine::Scene> gameScene;
extern std::shared_ptr<engine::Layer> gameBaseLayer;
// The bottom menu; the message pump does nothing while it does not exist.
extern std::shared_ptr<engine::Layer> gameMenuLayer;
// Floating messages of the game scene (base point: bottom middle raised by a quarter of the
// visible height), drawn above every popup.
extern std::shared_ptr<FlowTextView> gameFlowText;

// Builds the game scene on the first call; later calls only schedule GameLoop again on the base
// layer and return the existing scene.
std::shared_ptr<engine::Scene> CreateGameScene();

// Schedules GameLoop on the base layer for every frame again (after a reconnection). Does nothing
// while the game scene does not exist.
void RestartGameLoop();

// Shows the exclusive screen tagged id and hides the current one, posting "CloseLayer<old id>"
// (when a current screen exists) and then "OpenLayer<id>", each after the visibility change,
// with the screen's root as the object (an engine::Node* in the std::any). The current ID again
// does nothing; an ID that no screen has logs "ChangeMainMutexLayer, layerID=<id>" and changes
// nothing.
void ChangeMainMutexLayer(int id);

// The ID of the exclusive screen shown now; 0 before the first switch.
int GetCurMainMutexLayerID();

// True once the game scene's stage handler has built every exclusive screen.
bool IsMainMutexLayersBuilt();

// Puts the unit's state back to its initial values (no scene, no screen shown, screens not
// built). Creates no widget.
void InitGameSceneUnit();
