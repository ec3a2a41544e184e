#pragma once
// The reconnection popup: shown by the message pump when the link to the game server is lost,
// it covers the game scene and takes every touch. When the application returns to the
// foreground (OnAppResume) it connects again to the server chosen at login, sends the same login
// request as the server selection screen and, once logged in, removes itself and restarts the
// message pump. At most one exists.
//
// Widgets: a black backdrop at opacity 128 over the visible area that takes every touch (with
// the priority of menus) and one label, tag 1 (size 24, white, centred), showing strReconnecting
// and, after a failed attempt, strLoginConnectFailed. On a desktop a second label, tag 2, says
// that a tap on the popup reconnects at once, and a tap starts the same attempt as a return to
// the foreground (while no attempt runs).

#include <memory>

#include "client/LoginScene/LoginHandshake.h"

namespace engine {
class Layer;
}

inline constexpr double RECONNECT_TICK_SECONDS = LOGIN_TICK_SECONDS;

// Reconnection states: those of the login exchange (client/LoginScene/LoginHandshake.h).
inline constexpr int RECONNECT_CONNECT = LOGIN_IDLE;
inline constexpr int RECONNECT_CONNECTING = LOGIN_CONNECTING;
inline constexpr int RECONNECT_WAITING = LOGIN_WAITING;
inline constexpr int RECONNECT_DONE = LOGIN_DONE;

// Returns the popup, building it on the first call. The caller adds it to the game scene at
// depth 100 unless it is already shown.
std::shared_ptr<engine::Layer> CreateReconnectingLayer();

// The application is back in the foreground (on a desktop also: the popup was tapped): while
// the game scene exists and the popup is shown, (re)starts the reconnection loop.
void OnAppResume();

// The reconnection state and whether its loop runs (for tests and tools).
int GetReconnectState();
bool IsReconnectLoopRunning();

// Forgets the popup and the state (the popup itself is not removed from its scene).
void InitReConnectingUnit();
