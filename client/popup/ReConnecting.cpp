#include "client/popup/ReConnecting.h"

#include <functional>
#include <string>

#include "bridge/Platform.h"
#include "client/GameScene/GameScene.h"
#include "client/LoginScene/LoginHandshake.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/loginstrings.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/ui/Text.h"

namespace {

constexpr int kLabelTag = 1;
constexpr int kTapHintTag = 2;
constexpr int kLabelFontSize = 24;

std::shared_ptr<engine::Layer> s_popup;

void SetLabel(const std::string& text) {
    if (!s_popup) return;
    if (auto label = s_popup->getChildByTag<engine::ui::Text>(kLabelTag)) label->setString(text);
}

void ShowConnectFailed() {
    SetLabel(strLoginConnectFailed);
}

void RemovePopupAndRestartPump() {
    // Keep the popup alive to the end of this call: its own timer is running it.
    const std::shared_ptr<engine::Layer> popup = s_popup;
    popup->removeFromParent();
    RestartGameLoop();
}

// Packets before the answer (MSG_SC_USERID among them) are dropped: g_userID keeps the value
// of the first login. A refusal's reason is not shown here.
LoginHandshake s_handshake{"ReConnectLoop",
                           {.logName = "Re ServerLoginLoop",
                            .onRefused = [](const std::string&) { ShowConnectFailed(); },
                            .onConnectFailed = ShowConnectFailed,
                            .onLoggedIn = RemovePopupAndRestartPump}};

bool IsShown() {
    return s_popup && s_popup->parent() != nullptr;
}

std::shared_ptr<engine::Layer> BuildPopup() {
    auto popup = engine::Layer::create();
    popup->setName("ReConnecting");
    // A desktop has no return to the foreground unless the player minimised the window: a tap
    // starts the same attempt (one at a time).
    std::function<void()> onTap;
    if constexpr (kDesktopPlatform) {
        onTap = [] {
            if (!IsReconnectLoopRunning()) OnAppResume();
        };
    }
    AddPopupBackdrop(*popup, std::move(onTap));

    auto label = engine::ui::Text::create(strReconnecting, kLabelFontSize);
    label->setTextColor(engine::Color3B{255, 255, 255});
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(VisibleRect::center());
    label->setTag(kLabelTag);
    popup->addChild(label);
    if constexpr (kDesktopPlatform) {
        auto hint = engine::ui::Text::create(strReconnectTapHint, kLabelFontSize);
        hint->setTextColor(engine::Color3B{255, 255, 255});
        hint->setAnchorPoint({0.5f, 0.5f});
        hint->setPosition(VisibleRect::center() + engine::Vec2{0.0f, -2.0f * kLabelFontSize});
        hint->setTag(kTapHintTag);
        popup->addChild(hint);
    }
    return popup;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateReconnectingLayer() {
    if (!s_popup) {
        s_popup = BuildPopup();
        s_handshake.Reset();
    } else if (!IsShown()) {
        // Shown again after an earlier reconnection: start from its first look.
        SetLabel(strReconnecting);
        s_handshake.Reset();
    }
    return s_popup;
}

void OnAppResume() {
    if (!gameScene) return;
    if (!IsShown()) return;
    s_handshake.Start(*s_popup);
}

int GetReconnectState() {
    return s_handshake.State();
}

bool IsReconnectLoopRunning() {
    return s_handshake.IsRunning();
}

void InitReConnectingUnit() {
    s_handshake.Reset();
    s_popup.reset();
}
