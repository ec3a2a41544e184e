#include "client/popup/ReConnecting.h"

#include <string>

#include "bridge/Net.h"
#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/loginstrings.h"
#include "client/maindef.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/ui/Text.h"
#include "protocol/MessageIds.h"

namespace {

constexpr int kLabelTag = 1;
constexpr int kLabelFontSize = 24;
constexpr const char* kLoopKey = "ReConnectLoop";

std::shared_ptr<engine::Layer> s_popup;
int s_state = RECONNECT_CONNECT;

void SetLabel(const std::string& text) {
    if (!s_popup) return;
    if (auto label = s_popup->getChildByTag<engine::ui::Text>(kLabelTag)) label->setString(text);
}

void StopLoop() {
    if (s_popup) s_popup->unschedule(kLoopKey);
}

void Fail() {
    StopLoop();
    s_state = RECONNECT_CONNECT;
    SetLabel(strLoginConnectFailed);
}

const ServerEntry* LoginServer() {
    if (g_lastSelServer < 1 || g_lastSelServer > static_cast<int>(g_serverList.size())) {
        return nullptr;
    }
    return &g_serverList[static_cast<std::size_t>(g_lastSelServer - 1)];
}

void Succeed() {
    s_state = RECONNECT_DONE;
    // Keep the popup alive to the end of this call: its own timer is running it.
    const std::shared_ptr<engine::Layer> popup = s_popup;
    popup->removeFromParent();
    RestartGameLoop();
}

void ReadLoginAnswer() {
    if (GetNetPack() <= 0) return;
    const int msgID = GetRecvLong();
    if (msgID != MSG_SC_USERLOGINRET) {
        engine::Log("Re ServerLoginLoop Status == 1 msgID=" + std::to_string(msgID));
        return;
    }
    const int result = GetRecvLong();
    GetRecvString(64);  // the reason is not shown here
    StopLoop();
    if (result == 0) {
        s_state = RECONNECT_CONNECT;
        SetLabel(strLoginConnectFailed);
    } else {
        Succeed();
    }
}

void ReConnectLoop() {
    if (s_state == RECONNECT_CONNECT) {
        const ServerEntry* server = LoginServer();
        if (!server) {
            Fail();
            return;
        }
        engine::Log("NetConnect");
        NetConnect(server->ip, server->port);
        s_state = RECONNECT_CONNECTING;
        return;
    }
    const int status = GetNetStatus();
    if (status == NET_STATUS_CONNECTING) return;
    if (status == NET_STATUS_CONNECTED) {
        if (s_state == RECONNECT_CONNECTING) {
            s_state = RECONNECT_WAITING;
            SendUserLogin();
        } else if (s_state == RECONNECT_WAITING) {
            ReadLoginAnswer();
        } else {
            engine::Log("Re ServerLoginLoop status=" + std::to_string(s_state));
            StopLoop();
        }
        return;
    }
    if (status < 0) {
        engine::Log("connect failed");
        Fail();
    }
}

bool IsShown() {
    return s_popup && s_popup->parent() != nullptr;
}

std::shared_ptr<engine::Layer> BuildPopup() {
    auto popup = engine::Layer::create();
    popup->setName("ReConnecting");
    AddPopupBackdrop(*popup);

    auto label = engine::ui::Text::create(strReconnecting, kLabelFontSize);
    label->setTextColor(engine::Color3B{255, 255, 255});
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(VisibleRect::center());
    label->setTag(kLabelTag);
    popup->addChild(label);
    return popup;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateReconnectingLayer() {
    if (!s_popup) {
        s_popup = BuildPopup();
        s_state = RECONNECT_CONNECT;
    } else if (!IsShown()) {
        // Shown again after an earlier reconnection: start from its first look.
        SetLabel(strReconnecting);
        s_state = RECONNECT_CONNECT;
    }
    return s_popup;
}

void OnAppResume() {
    if (!gameScene) return;
    if (!IsShown()) return;
    StopLoop();
    s_state = RECONNECT_CONNECT;
    s_popup->schedule(
        kLoopKey, [](double) { ReConnectLoop(); }, RECONNECT_TICK_SECONDS);
}

int GetReconnectState() {
    return s_state;
}

bool IsReconnectLoopRunning() {
    return s_popup && s_popup->isScheduled(kLoopKey);
}

void InitReConnectingUnit() {
    StopLoop();
    s_popup.reset();
    s_state = RECONNECT_CONNECT;
}
