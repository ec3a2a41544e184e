#pragma once
// Start-up and the application's life cycle: the login scene, the initialisation of every unit
// once the store login has succeeded, the move to the game scene, and the calls that the native
// layer makes when the application goes to the background, returns or ends.

#include <memory>

namespace engine {
class Scene;
}

// The login scene; null until CreateLoginScene runs.
extern std::shared_ptr<engine::Scene> loginScene;

// Builds the login scene (background, logo, back key, update check screen), stores it in
// loginScene and returns it.
std::shared_ptr<engine::Scene> CreateLoginScene();

// Puts every unit of the game back to its initial state, creating no widget: the state records,
// texts, data tables, helpers, the update check, the floating text, the battle stages, every screen
// and popup of client/GameScene/LayerRegistry.h, the message pump and the game scene. MainInit's
// first step; the tests reset through it too.
void InitGameUnits();

// Initialises every unit of the game (InitGameUnits), sets g_mainInited, loads the data tables,
// reads the server list and shows the server selection screen. Called once the store login has
// succeeded.
void MainInit();

// Adds the server selection screen to the login scene at depth 2 (once per login scene).
void OnCheckUpdateDone();

// Replaces the login scene by the game scene, at once.
void OnLoginSuccess();

// Native-layer calls. Both do nothing while the game scene does not exist.
void OnAppEnterBackground();
void OnAppEnterForeground();

// Native-layer call that ends the game: tells the bridge (OnLuaEnd) and ends the main loop.
void OnEndGameBack();

// Puts the unit's state back to its initial values (no login scene). Creates no widget.
void InitMainUnit();
