#pragma once
// The server selection screen, the second screen of the login scene: the notice of the server
// list, the choice of a game server (remembered under "LastSelServer"), and the login loop that
// connects to the chosen server, sends the login request and waits for the answer. A successful
// login hands over to the game scene (OnLoginSuccess).
//
// Controls, by tag: 1 current-server panel (a touch opens or closes the list), 2 server list
// panel (hidden at first; items tagged with their position in g_serverList, the file's last
// server at the top), 3 enter button, 4 status line. Untagged: the player group line at the
// bottom, the version line and the change-account button (node name "changeUser").

#include <memory>
#include <string>

#include "client/LoginScene/LoginHandshake.h"
#include "client/maindef.h"

namespace engine {
class Layer;
}

inline constexpr int SERVERSEL_TAG_CURRENT = 1;
inline constexpr int SERVERSEL_TAG_LIST = 2;
inline constexpr int SERVERSEL_TAG_ENTER = 3;
inline constexpr int SERVERSEL_TAG_STATUS = 4;
inline constexpr double SERVERSEL_TICK_SECONDS = LOGIN_TICK_SECONDS;

// Login states: those of the login exchange (client/LoginScene/LoginHandshake.h).
inline constexpr int SERVERLOGIN_IDLE = LOGIN_IDLE;
inline constexpr int SERVERLOGIN_CONNECTING = LOGIN_CONNECTING;
inline constexpr int SERVERLOGIN_WAITING = LOGIN_WAITING;
inline constexpr int SERVERLOGIN_DONE = LOGIN_DONE;

// Reads "server.list" from the writable directory into g_noticeDesc and g_serverList. An
// unreadable file, or a server line without a status from 1 to 5 (or without a number, address
// or port), logs "InitServerList failed"; the servers read before stay.
void InitServerList();
// Selects the first server whose number is the stored "LastSelServer", else the last one.
void InitLastSelServer();

// The screen, built on the first call. Before MainInit has run it runs MainInit instead (which
// shows the screen itself) and returns null.
std::shared_ptr<engine::Layer> CreateServerSelLayer();

// The text that names a server: number, strZoneIndex, " ", name, "(" status text ")".
std::string ServerLabelText(const ServerEntry& server);

// Shows text in the status line while the screen is on stage.
void OnBeKicked(const std::string& text);

// The login state, and whether the login loop runs (for tests and tools).
int GetServerLoginState();
bool IsServerLoginLoopRunning();

// Forgets the screen and the login state and clears g_mainInited (the screen itself is not
// removed from its scene).
void InitServerSelLayerUnit();
