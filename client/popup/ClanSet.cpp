/*
 * Edits the clan's emblem and description and sends both together on OK. Opening starts from the
 * values in g_selfFactionData; the description then lives in the text field, while the emblem
 * number lives in s_chosenIcon, which the emblem chooser's callback updates. The clan data itself
 * isn't written here, so closing by the backdrop drops the changes.
 */
#include "client/popup/ClanSet.h"

#include <string>

#include "bridge/UiHelpers.h"
#include "client/GameScene/GameScene.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/CreateClan.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/TextField.h"

namespace {

constexpr engine::Size kPanelSize{460, 420};
constexpr engine::Size kFieldSize{400, 50};
constexpr engine::Color3B kTitleColor{0, 255, 255};
constexpr engine::Color3B kFieldColor{255, 255, 255};
constexpr int kTitleFontSize = 30;
constexpr int kFieldFontSize = 22;
constexpr engine::Vec2 kTitlePos{230, 380};
constexpr engine::Vec2 kFieldPos{230, 310};
constexpr engine::Vec2 kIconPos{150, 195};
constexpr engine::Vec2 kChangePos{310, 195};
constexpr engine::Vec2 kOkPos{230, 65};

PopupSlot<> s_popup;
// The emblem OK will send. It is kept outside the widgets because the preview shows only an image,
// not a number to read back.
int s_chosenIcon = 0;

void Close() {
    CloseIME();
    s_popup.close();
}

// The field is read before Close takes the popup down. Should the field not be found, an empty
// description is sent with the emblem.
void SendAndClose(const engine::Node& panel) {
    CloseIME();
    const auto field = panel.getChildByTag<engine::ui::TextField>(CLANSET_TAG_DESC);
    SendSetFactionInfo(s_chosenIcon, field ? field->string() : std::string());
    Close();
}

}  // namespace

std::shared_ptr<engine::Layer> CreateClanSetLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("ClanSet");
    // Set only when a new popup is built, after the check above, so asking again for an open popup
    // keeps the emblem already picked. Clan data without an emblem starts at 0.
    s_chosenIcon = g_selfFactionData.icon.value_or(0);
    AddPopupBackdrop(*root, Close);
    auto panel = AddPopupPanel(*root, kPanelSize, "clanHome/setBase.png");
    AddPopupTitle(*panel, strClanSetTitle, kTitleFontSize, kTitleColor, kTitlePos);

    auto field = AddPopupTextField(*panel, CLANSET_TAG_DESC, strClanDescHint, kFieldFontSize,
                                   kFieldSize, CLANSET_DESC_MAX_CHARS, kFieldColor, kFieldPos);
    field->setString(g_selfFactionData.desc.value_or(""));

    auto framed = CreateFramedClanEmblem(s_chosenIcon);
    framed->setName("iconFrame");
    framed->setPosition(kIconPos);
    panel->addChild(framed);
    const auto preview = framed->getChildByName<engine::ui::ImageView>("emblem");
    // The chooser receives the preview image as well as the callback that records the number;
    // picking an emblem sends nothing until OK.
    AddPopupImageButton(
        *panel, "changeIcon", "createClan/changeIconBtn.png", kChangePos, [preview] {
            AddPopupAboveScreens(
                CreateClanIconChooser(preview, [](int emblem) { s_chosenIcon = emblem; }));
        });

    // A plain pointer is enough, as the button is a child of this panel; a shared one would form a
    // cycle.
    engine::Node* panelPtr = panel.get();
    AddPopupButton(*panel, "ok", "okBtn", kOkPos, [panelPtr] { SendAndClose(*panelPtr); });
    return root;
}

void InitClanSetUnit() {
    s_popup.forget();
    s_chosenIcon = 0;
}
