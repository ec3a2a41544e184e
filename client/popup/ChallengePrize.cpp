/*
 * Shows the result popup of a challenge mode and finds it again through a map of weak pointers
 * keyed by the mode's battle screen ID. The map does not keep a popup alive, so the caller has to
 * add the returned layer to the scene.
 */
#include "client/popup/ChallengePrize.h"

#include <map>
#include <string>

#include "client/GameScene/MainMutexLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/strings.h"
#include "engine/Layer.h"

namespace {

constexpr engine::Size kPanelSize{350, 250};
constexpr engine::Size kTextArea{288, 120};
constexpr float kTextTopMargin = 40;
constexpr float kButtonBottomMargin = 50;
constexpr int kFontSize = 28;

// The popup shown of each mode, by the mode's battle screen.
std::map<int, std::weak_ptr<engine::Layer>> s_shown;

void Close(const ChallengePrizeMode& mode) {
    if (const auto popup = s_shown[mode.battleScreenID].lock()) popup->removeFromParent();
    s_shown.erase(mode.battleScreenID);
    // The player may have left the battle screen already; then the popup closes without moving
    // them.
    if (GetCurMainMutexLayerID() == mode.battleScreenID) ChangeMainMutexLayer(mode.modeScreenID);
}

}  // namespace

std::shared_ptr<engine::Layer> CreateChallengePrizeLayer(const ChallengePrizeMode& mode,
                                                         int result) {
    // A popup that is still alive but has no parent does not count as shown, and a new one takes
    // its entry.
    if (const auto shown = s_shown[mode.battleScreenID].lock(); shown && shown->parent())
        return shown;
    auto root = engine::Layer::create();
    root->setName(std::string(mode.nodeName));
    AddPopupBackdrop(*root);
    const engine::Vec2 centre = VisibleRect::center();
    AddPopupPanel(*root, kPanelSize, "tipBox/confirmBoxBase.png");
    AddPopupText(*root, result == 1 ? strBattleWin : strBattleLose, kFontSize, kTextArea,
                 centre + engine::Vec2{0, kPanelSize.height / 2 - kTextTopMargin});
    AddPopupButton(*root, "ok", "iknowBtn",
                   {centre.x, centre.y - kPanelSize.height / 2 + kButtonBottomMargin},
                   [mode] { Close(mode); });
    s_shown[mode.battleScreenID] = root;
    return root;
}

void InitChallengePrizeUnit() {
    s_shown.clear();
}
