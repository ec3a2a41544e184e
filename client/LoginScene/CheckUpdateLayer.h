#pragma once
// The update check screen, the first screen of the login scene. Every 0.5 s it advances one of
// three steps: the update of the game files (the bridge's update manager), the download of the
// server list into "server.list" in the writable directory, and the store login. Once the store
// login has succeeded it removes itself and MainInit shows the server selection screen.
//
// Widgets: a black backdrop at opacity 128 over the visible area that takes every touch, and two
// labels (size 24, white): tag 1 at the centre of the screen, tag 2 24 units lower.

#include <memory>
#include <string>

namespace engine {
class Layer;
}

// The version code built into the client; "current-version-code" never stays below it.
inline constexpr int CHECKUPDATE_BUILTIN_VERSION_CODE = 11;
// Seconds between two steps of the check.
inline constexpr double CHECKUPDATE_TICK_SECONDS = 0.5;

// Check states.
inline constexpr int CHECKUPDATE_STATE_START = 0;
inline constexpr int CHECKUPDATE_STATE_UPDATING = 1;
inline constexpr int CHECKUPDATE_STATE_SERVERLIST = 2;
inline constexpr int CHECKUPDATE_STATE_STORELOGIN = 3;

// Builds the screen on the first call (which starts the check) and returns the same screen
// afterwards. Also hands OnTarvoLogin to the store SDK as its login callback.
std::shared_ptr<engine::Layer> CreateCheckUpdateLayer();

// The result of the store login: true continues to the server selection screen (once); false
// shows message in the first label while the check keeps waiting for a later success.
void OnTarvoLogin(bool ok, const std::string& message);

// The check's state and whether its timer runs (for tests and tools).
int GetCheckUpdateState();
bool IsCheckUpdateRunning();

// Forgets the screen and the state (the screen itself is not removed from its scene).
void InitCheckUpdateLayerUnit();
