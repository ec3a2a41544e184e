#pragma once
// The game scene: the base layer that runs the message pump, the nineteen exclusive screens
// (children of gameScene tagged with their screen ID, at most one visible at a time), the bottom
// menu, the popups above them and the floating-text node on top.
//
// Depths inside gameScene, back to front: 0 the base layer and the exclusive screens, 2 the bottom
// menu (gameMenuLayer), 100 the chat box and every popup, 101 the floating-text node. The screens
// and popups are rows of client/GameScene/LayerRegistry.h, which the stage handler builds from.

#include <memory>
#include <string_view>

#include "client/GameScene/MainMutexLayer.h"

namespace engine {
class Scene;
class Layer;
class Node;
}  // namespace engine

class FlowTextView;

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
// Shows text as a floating message of the game scene (nothing before the scene exists).
void FlowGameText(std::string_view text);

// Builds the game scene on the first call; later calls only schedule GameLoop again on the base
// layer and return the existing scene.
std::shared_ptr<engine::Scene> CreateGameScene();

// Schedules GameLoop on the base layer for every frame again (after a reconnection). Does nothing
// while the game scene does not exist.
void RestartGameLoop();

// Adds popup to the game scene above the screens and the bottom menu (depth 100), unless it is
// already has a parent (a popup that exists at most once hands back the one shown). Does nothing
// while the game scene does not exist.
void AddPopupAboveScreens(const std::shared_ptr<engine::Node>& popup);

// True once the game scene's stage handler has built every exclusive screen.
bool IsMainMutexLayersBuilt();

// Puts the unit's state back to its initial values (no scene, no screen shown, screens not
// built). Creates no widget.
void InitGameSceneUnit();
