/*
 * Builds the popup that lists a boss's main prizes and offers the fight. The text comes from the
 * game tables, and fight, cancel and backdrop all end in Close, which acts on the one shared slot.
 */
#include "client/popup/FightBoss.h"

#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"

namespace {

PopupSlot<> s_popup;

void Close() {
    s_popup.close();
}

}  // namespace

std::string FightBossText(int bossIndex) {
    std::string text;
    if (bossIndex >= 1 && bossIndex <= static_cast<int>(g_bossInfo.size())) {
        // Each prize is followed by ", ", so goods A and B give "A, B, " with the tip right
        // behind; goods missing from the table appear as their number.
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
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("FightBoss");
    AddPopupBackdrop(*root, Close);

    // Sends the request before closing; mapID is copied because the click comes after this
    // function has returned.
    const auto fight = [mapID] {
        SendPkBossSetMap(mapID);
        Close();
    };
    AddTwoButtonBox(*root, FightBossText(bossIndex), {"fight", "selBoss/fightBtn", fight},
                    {"cancel", "cancelBtn", Close});
    return root;
}

void InitFightBossUnit() {
    s_popup.forget();
}
