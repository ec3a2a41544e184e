/*
 * Runs the start-up check as a state machine driven by a timer on its layer: update the game
 * files, fetch the server list, log in to the store, then hand over to MainInit. Each tick handles
 * the current state once and polls the work that an earlier tick started. A client that is too old
 * or a failed server list stops the timer and leaves the layer in place. A successful login,
 * reported by callback or found by polling, ends in OnTarvoLogin, which removes the layer.
 */
#include "client/LoginScene/CheckUpdateLayer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/RichText.h"
#include "bridge/TarvoSdk.h"
#include "bridge/UpdateManager.h"
#include "client/LoginScene/ServerSelLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/loginstrings.h"
#include "client/main.h"
#include "client/popup/InfoBoxBig.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/UserDefault.h"
#include "engine/ui/Text.h"

namespace {

constexpr int kFirstLabelTag = 1;
constexpr int kSecondLabelTag = 2;
constexpr int kLabelFontSize = 24;
constexpr float kSecondLabelDrop = 24.0f;
constexpr int kNoticeDepth = 100;
constexpr const char* kTimerKey = "CheckUpdateLoop";

// A strong reference: the layer lives until OnTarvoLogin succeeds or the unit is reset, and a null
// value means that no check screen exists.
std::shared_ptr<engine::Layer> s_layer;
int s_state = CHECKUPDATE_STATE_START;

// A whole decimal number, or nothing ("12abc" and "" are not numbers).
std::optional<int> ToNumber(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for int sets ec and so also counts as nothing. Unlike ReadAsNumber, white
    // space is not accepted.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A stored setting read as a number the way a player or a tool may have written it: white space
// around it, a sign, a fraction or an exponent; nothing for anything else.
std::optional<double> ReadAsNumber(std::string_view text) {
    // The cast is needed because isspace is undefined for negative char values.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string trimmed(text);
    if (trimmed.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    // The whole text must be used up, so "5x" is refused while "1e3" gives 1000. The finite test
    // turns away "inf" and "nan", which strtod accepts.
    if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string StoredText(const char* key) {
    return engine::UserDefault::instance().getStringForKey(key);
}

// Does nothing once the layer is gone, so late reports may call it freely.
void SetLabel(int tag, const std::string& text) {
    if (!s_layer) return;
    if (auto label = s_layer->getChildByTag<engine::ui::Text>(tag)) label->setString(text);
}

std::string ProgressText(int percent) {
    return strDownloadProgess + ":" + std::to_string(percent) + "%";
}

void StopTimer() {
    if (s_layer) s_layer->unschedule(kTimerKey);
}

// The client is too old to be updated: a notice box over the login scene, and the check ends.
void ShowTooOldBox() {
    auto box = CreateInfoBoxBigLayer(strLoginNotice);
    // The box goes on the layer's parent, so nothing is shown while the layer is in no scene.
    engine::Node* scene = s_layer ? s_layer->parent() : nullptr;
    if (!box || !scene) return;
    auto richText = GetInfoBoxBigRichText(box);
    RichTextAddText(richText, 0, engine::Color3B{255, 255, 255}, 255, strLoginUpdateVoid,
                    kLabelFontSize);
    RichTextAddText(richText);
    ReflushInfoBoxLayer(box);
    scene->addChild(box, kNoticeDepth);
}

// Entered after a finished update and after a failed one. The second label is emptied so that the
// update's last percentage does not stay under the new text.
void StartServerListDownload() {
    SetLabel(kFirstLabelTag, strGettingServerList);
    SetLabel(kSecondLabelTag, "");
    CurlDownFile(update_ServerlistUrl, "server.list");
    s_state = CHECKUPDATE_STATE_SERVERLIST;
}

void TickStart() {
    // Comes before the addresses are read below, so that the switch can take effect. A stored "1"
    // or " 0.5 " switches; an empty or unreadable setting counts as 0 and does not.
    if (ReadAsNumber(StoredText("ExConfig")).value_or(0) > 0) UseAlternateUpdateEndpoints();
    engine::Log("update_packUrl=" + update_packUrl);
    InitAssetsManager(update_packUrl, update_verUrl);
    DoUpdate();
    s_state = CHECKUPDATE_STATE_UPDATING;
}

void TickUpdating() {
    switch (GetUpdateStatus()) {
        case UPDATE_STATUS_RUNNING:
            SetLabel(kSecondLabelTag, ProgressText(GetUpdatePercent()));
            break;
        case UPDATE_STATUS_DONE:
            StartServerListDownload();
            break;
        case UPDATE_STATUS_TOO_OLD:
            ShowTooOldBox();
            StopTimer();
            // With the timer stopped, this state starts nothing; it is only the resting value.
            s_state = CHECKUPDATE_STATE_START;
            break;
        default:
            // A failed update is not shown: the game goes on with the files it has.
            GetUpdateError();
            SetStringForKey("downloaded-version-code", "");
            StartServerListDownload();
            break;
    }
}

void TickServerList() {
    const int status = GetDownFileStatus();
    if (status == DOWNFILE_STATUS_RUNNING) {
        SetLabel(kSecondLabelTag, ProgressText(GetDownFileProgress()));
    } else if (status == DOWNFILE_STATUS_DONE) {
        SetLabel(kSecondLabelTag, "");
        // Set before TarvoLogin: if the login callback ran inside that call, OnTarvoLogin would
        // put the state back to START, and a later assignment here would overwrite it.
        s_state = CHECKUPDATE_STATE_STORELOGIN;
        SetLabel(kFirstLabelTag, strLogining);
        TarvoLogin();
    } else {
        // Every other status counts as a failure. The message stays on screen, and no further
        // attempt is made because the timer stops.
        SetLabel(kFirstLabelTag, strLoginConnectFailed);
        SetLabel(kSecondLabelTag, "");
        StopTimer();
        s_state = CHECKUPDATE_STATE_START;
    }
}

// Polls beside the callback set in CreateCheckUpdateLayer. Whichever reports success first does
// the work, and the other finds no layer and returns.
void TickStoreLogin() {
    if (TarvoGetLoginStatus() != TARVO_STATUS_LOGGED_IN) return;
    StopTimer();
    s_state = CHECKUPDATE_STATE_START;
    OnTarvoLogin(true, "");
}

void CheckUpdateLoop() {
    engine::Log("CheckUpdateLoop, status=" + std::to_string(s_state));
    switch (s_state) {
        case CHECKUPDATE_STATE_START:
            TickStart();
            break;
        case CHECKUPDATE_STATE_UPDATING:
            TickUpdating();
            break;
        case CHECKUPDATE_STATE_SERVERLIST:
            TickServerList();
            break;
        case CHECKUPDATE_STATE_STORELOGIN:
            TickStoreLogin();
            break;
        default:
            break;
    }
}

engine::ui::Text::Ptr MakeLabel(int tag, engine::Vec2 position) {
    auto label = engine::ui::Text::create("", kLabelFontSize);
    label->setTextColor(engine::Color3B{255, 255, 255});
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(position);
    label->setTag(tag);
    return label;
}

std::shared_ptr<engine::Layer> BuildLayer() {
    auto layer = engine::Layer::create();
    layer->setName("CheckUpdateLayer");

    // The backdrop keeps every touch from the login scene below while the check runs.
    AddPopupBackdrop(*layer);

    const engine::Vec2 center = VisibleRect::center();
    layer->addChild(MakeLabel(kFirstLabelTag, center));
    layer->addChild(MakeLabel(kSecondLabelTag, {center.x, center.y - kSecondLabelDrop}));
    return layer;
}

}  // namespace

// While a layer is held, a second call returns it as it is and does not restart the check.
std::shared_ptr<engine::Layer> CreateCheckUpdateLayer() {
    if (s_layer) return s_layer;
    SetTarvoLoginCallback(OnTarvoLogin);
    s_layer = BuildLayer();

    SetLabel(kFirstLabelTag, strUpdateChecking);
    SetLabel(kSecondLabelTag, "");
    // Raises the stored code to at least the built-in one. A missing or malformed value counts as
    // 0, and a higher stored code is kept.
    const int current = ToNumber(StoredText("current-version-code")).value_or(0);
    if (current < CHECKUPDATE_BUILTIN_VERSION_CODE) {
        SetStringForKey("current-version-code", std::to_string(CHECKUPDATE_BUILTIN_VERSION_CODE));
    }
    s_state = CHECKUPDATE_STATE_START;
    // The first tick does the first real work, so the caller can add the layer to its scene before
    // then.
    s_layer->schedule(
        kTimerKey, [](double) { CheckUpdateLoop(); }, CHECKUPDATE_TICK_SECONDS);
    return s_layer;
}

void OnTarvoLogin(bool ok, const std::string& message) {
    // A failed login changes only the text: the layer, the state and the timer stay, so polling in
    // TickStoreLogin can still find a later success.
    if (!ok) {
        SetLabel(kFirstLabelTag, message);
        return;
    }
    if (!s_layer) return;  // a second success report
    // Keep the screen alive to the end of this call: it may be running its own timer.
    const std::shared_ptr<engine::Layer> layer = s_layer;
    layer->unschedule(kTimerKey);
    layer->removeFromParent();
    // Cleared before MainInit, so a success reported during that call returns early and MainInit
    // is not entered twice for one layer.
    s_layer.reset();
    s_state = CHECKUPDATE_STATE_START;
    InitServerSelLayerUnit();
    MainInit();
}

int GetCheckUpdateState() {
    return s_state;
}

bool IsCheckUpdateRunning() {
    // The state cannot answer this, as START stands both for a check waiting for its first tick
    // and for one that has ended.
    return s_layer && s_layer->isScheduled(kTimerKey);
}

// Releases the unit's reference without taking the layer out of its parent.
void InitCheckUpdateLayerUnit() {
    s_layer.reset();
    s_state = CHECKUPDATE_STATE_START;
}
