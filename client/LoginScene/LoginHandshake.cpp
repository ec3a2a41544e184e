/*
 * Runs a login attempt as a small state machine driven by a repeating timer on the host node.
 * Start schedules Tick, which moves from idle through connecting to waiting, at most one state a
 * tick, and ReadAnswer ends the attempt when the login answer comes in. Results leave through the
 * hooks, each tested before it is called, so an owner may leave any of them out.
 */
#include "client/LoginScene/LoginHandshake.h"

#include <utility>

#include "bridge/Net.h"
#include "client/requests.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "protocol/MessageIds.h"

namespace {

constexpr int kLoginTextBytes = 64;

}  // namespace

LoginHandshake::LoginHandshake(std::string timerKey, LoginHandshakeHooks hooks)
    : timerKey_(std::move(timerKey)), hooks_(std::move(hooks)) {}

void LoginHandshake::Start(engine::Node& host) {
    // Must come before host_ changes: a timer left on the old host could no longer be reached.
    Stop();
    host_ = host.weak_from_this();
    state_ = LOGIN_IDLE;
    // The callback holds a bare this, so the handshake must outlive the schedule.
    host.schedule(
        timerKey_, [this](double) { Tick(); }, LOGIN_TICK_SECONDS);
}

void LoginHandshake::Stop() {
    if (auto host = host_.lock()) host->unschedule(timerKey_);
}

void LoginHandshake::Reset() {
    Stop();
    host_.reset();
    state_ = LOGIN_IDLE;
}

bool LoginHandshake::IsRunning() const {
    const auto host = host_.lock();
    return host && host->isScheduled(timerKey_);
}

void LoginHandshake::EndAttempt() {
    Stop();
    state_ = LOGIN_IDLE;
}

void LoginHandshake::Tick() {
    if (state_ == LOGIN_IDLE) {
        const ServerEntry* server = SelectedServer();
        if (!server) {
            // The attempt ends before the hook runs, so a hook that calls Start again keeps its
            // new timer.
            EndAttempt();
            if (hooks_.onConnectFailed) hooks_.onConnectFailed();
            return;
        }
        engine::Log("NetConnect");
        NetConnect(server->ip, server->port);
        state_ = LOGIN_CONNECTING;
        return;
    }
    const int status = GetNetStatus();
    if (hooks_.logEveryStatus) {
        engine::Log("status=" + std::to_string(status) +
                    "   serverLoginStatus=" + std::to_string(state_));
    }
    if (status == NET_STATUS_CONNECTING) return;
    if (status == NET_STATUS_CONNECTED) {
        if (state_ == LOGIN_CONNECTING) {
            state_ = LOGIN_WAITING;
            SendUserLogin();
        } else if (state_ == LOGIN_WAITING) {
            ReadAnswer();
        } else {
            engine::Log(hooks_.logName + " status=" + std::to_string(state_));
            Stop();
        }
        return;
    }
    if (status < 0) {
        engine::Log("connect failed");
        EndAttempt();
        if (hooks_.onConnectFailed) hooks_.onConnectFailed();
    }
}

void LoginHandshake::ReadAnswer() {
    if (GetNetPack() <= 0) return;
    const int msgID = GetRecvLong();
    if (msgID != MSG_SC_USERLOGINRET) {
        // Here the hook runs first, so an attempt started inside it would be undone when it
        // returns true.
        if (hooks_.onOtherPacket && hooks_.onOtherPacket(msgID)) EndAttempt();
        engine::Log(hooks_.logName + " Status == 1 msgID=" + std::to_string(msgID));
        return;
    }
    const int result = GetRecvLong();
    const std::string text = GetRecvString(kLoginTextBytes);
    Stop();
    if (result == 0) {
        state_ = LOGIN_IDLE;
        if (hooks_.onRefused) hooks_.onRefused(text);
    } else {
        state_ = LOGIN_DONE;
        if (hooks_.onLoggedIn) hooks_.onLoggedIn();
    }
}

const ServerEntry* SelectedServer() {
    // g_lastSelServer counts from 1: with 3 servers, 0 and 4 give null and 3 gives the element at
    // index 2.
    if (g_lastSelServer < 1 || g_lastSelServer > static_cast<int>(g_serverList.size())) {
        return nullptr;
    }
    return &g_serverList[static_cast<std::size_t>(g_lastSelServer - 1)];
}
