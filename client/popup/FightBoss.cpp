#include "client/popup/FightBoss.h"

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"

namespace {

constexpr engine::Size kPanelSize{350, 250};
constexpr engine::Size kTextArea{282, 154};
constexpr float kTextTopMargin = 20;
constexpr float kButtonBottomMargin = 45;
constexpr float kButtonSideOffset = 85;  // from the panel's centre line
constexpr int kFontSize = 22;

std::weak_ptr<engine::Layer> s_popup;

void Close() {
    if (const auto popup = s_popup.lock()) popup->removeFromParent();
    s_popup.reset();
}

}  // namespace

std::string FightBossText(int bossIndex) {
    std::string text;
    if (bossIndex >= 1 && bossIndex <= static_cast<int>(g_bossInfo.size())) {
        for (int goodsID : g_bossInfo[static_cast<std::size_t>(bossIndex - 1)].mainPrize) {
            const auto goods = g_goodsInfo.find(goodsID);
            text +=
                (goods != g_goodsInfo.end() ? goods->second.name : std::to_string(goodsID)) + ", ";
        }
    }
    if (bossIndex >= g_canIdleMapID) text += strFirstBeatBossTip;
    return text;
}

std::shared_ptr<engine::Layer> CreateFightBossLayer(int bossIndex, int mapID) {
    if (auto shown = s_popup.lock(); shown && shown->parent()) return shown;
    auto root = engine::Layer::create();
    root->setName("FightBoss");
    AddPopupBackdrop(*root, Close);

    const engine::Vec2 centre = VisibleRect::center();
    AddPopupPanel(*root, kPanelSize, "tipBox/confirmBoxBase.png");
    AddPopupText(*root, FightBossText(bossIndex), kFontSize, kTextArea,
                 centre + engine::Vec2{0, kPanelSize.height / 2 - kTextTopMargin});
    const float buttonY = centre.y - kPanelSize.height / 2 + kButtonBottomMargin;
    AddPopupButton(*root, "fight", "selBoss/fightBtn", {centre.x - kButtonSideOffset, buttonY},
                   [mapID] {
                       SendPkBossSetMap(mapID);
                       Close();
                   });
    AddPopupButton(*root, "cancel", "cancelBtn", {centre.x + kButtonSideOffset, buttonY}, Close);
    s_popup = root;
    return root;
}

void InitFightBossUnit() {
    s_popup.reset();
}
