#pragma once
// The login exchange with the game server, run by the server selection screen for the first
// login and by the reconnection popup after a lost link. A timer on the owner's node ticks
// every 0.5 s: connect to the selected server, send the login request once connected, then
// read the answer, at most one packet a tick, until MSG_SC_USERLOGINRET ends the attempt. What
// the two owners do differently (their log lines, the packets they read before the answer,
// what the player sees when it fails or succeeds) is given as LoginHandshakeHooks.

#include <functional>
#include <memory>
#include <string>

#include "client/maindef.h"

namespace engine {
class Node;
}

inline constexpr double LOGIN_TICK_SECONDS = 0.5;

// States of an attempt.
inline constexpr int LOGIN_IDLE = 0;        // no attempt yet: the next tick connects
inline constexpr int LOGIN_CONNECTING = 1;  // NetConnect called
inline constexpr int LOGIN_WAITING = 2;     // login request sent, waiting for the answer
inline constexpr int LOGIN_DONE = 3;        // logged in

struct LoginHandshakeHooks {
    // Leads the log lines "<name> Status == 1 msgID=<id>" and "<name> status=<state>".
    std::string logName;
    // Log every connection status read ("status=<status>   serverLoginStatus=<state>").
    bool logEveryStatus = false;
    // A packet other than the answer arrived while waiting; its ID is read, the rest is the
    // hook's to read. Returns true when the packet ends the attempt (the loop stops and the
    // state goes back to idle). Without a hook such packets are dropped.
    std::function<bool(int msgID)> onOtherPacket;
    // The server refused the login, with its message text.
    std::function<void(const std::string& text)> onRefused;
    // The connection failed or was lost, or no server is selected.
    std::function<void()> onConnectFailed;
    // Logged in; the owner hands over to the message pump.
    std::function<void()> onLoggedIn;
};

class LoginHandshake {
public:
    LoginHandshake(std::string timerKey, LoginHandshakeHooks hooks);

    // Starts an attempt from idle on a timer of host, replacing one that still runs.
    void Start(engine::Node& host);
    // Stops the timer; the state stays.
    void Stop();
    // Stops the timer and forgets the host; the state goes back to idle.
    void Reset();

    int State() const { return state_; }
    bool IsRunning() const;

private:
    void Tick();
    void ReadAnswer();
    void EndAttempt();

    std::string timerKey_;
    LoginHandshakeHooks hooks_;
    std::weak_ptr<engine::Node> host_;
    int state_ = LOGIN_IDLE;
};

// The server the player chose (g_serverList at position g_lastSelServer); null when there is
// none.
const ServerEntry* SelectedServer();
