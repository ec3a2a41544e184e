/*
 * Asks for a new player name in a small popup and sends it to the server. The text lives in the
 * field alone, which is looked up again through the popup's slot when needed, so a typed and a
 * randomly drawn name take the same path. A first name is sent at once; replacing an existing one
 * asks for confirmation before the send.
 */
#include "client/popup/ActorRename.h"

#include <random>

#include "bridge/UiHelpers.h"
#include "client/GameScene/GameScene.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace {

constexpr engine::Size kPanelSize{354.0f, 300.0f};
constexpr engine::Size kFieldSize{300.0f, 50.0f};
constexpr engine::Color3B kFieldColor{0, 252, 255};
constexpr int kFontSize = 24;
constexpr engine::Vec2 kTitlePos{177.0f, 265.0f};
constexpr engine::Vec2 kFieldPos{150.0f, 180.0f};
constexpr engine::Vec2 kRandPos{310.0f, 180.0f};
constexpr engine::Vec2 kOkPos{92.0f, 60.0f};
constexpr engine::Vec2 kCancelPos{262.0f, 60.0f};

PopupSlot<> s_popup;

void Close() {
    // The keyboard is closed while the text field it serves still exists.
    CloseIME();
    s_popup.close();
}

std::shared_ptr<engine::ui::TextField> Field() {
    return s_popup.panelChild<engine::ui::TextField>(ACTORRENAME_TAG_FIELD);
}

void SendFieldAndClose() {
    // The text is read before Close(), after which the slot no longer leads to the field.
    const auto field = Field();
    SendRename(field ? field->string() : std::string());
    Close();
}

void OnOk() {
    // A name that starts with a zero byte also counts as none, though std::string gives it a
    // length above 0.
    const bool hasName = !g_actorData.strName.empty() && g_actorData.strName[0] != '\0';
    if (!hasName) return SendFieldAndClose();
    // The box sends the text the field holds when it is confirmed.
    AddPopupAboveScreens(CreateConfirmBoxLayer(SendFieldAndClose, strActorRenameConfirm));
}

}  // namespace

std::string RandomActorName() {
    // Seeded once, on the first call; later calls continue the same sequence.
    static std::mt19937 random{std::random_device{}()};
    std::string name;
    for (const auto& words : g_RandNameInfo) {
        // For an empty list size() - 1 would wrap round to the largest std::size_t. The bounds of
        // pick are inclusive, so three words give 0 to 2.
        if (words.empty()) continue;
        std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
        name += words[pick(random)];
    }
    return name;
}

std::shared_ptr<engine::Layer> CreateActorRenameLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("ActorRename");
    AddPopupBackdrop(*root, Close);
    auto panel = AddPopupPanel(*root, kPanelSize, "tipBox/confirmBoxBase.png");
    auto title = engine::ui::Text::create(strActorRenameTitle, kFontSize);
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition(kTitlePos);
    panel->addChild(title);

    AddPopupTextField(*panel, ACTORRENAME_TAG_FIELD, strChangeName, kFontSize, kFieldSize,
                      ACTORRENAME_MAX_CHARS, kFieldColor, kFieldPos);

    // Only fills the field; sending is left to the ok button.
    AddPopupImageButton(*panel, "randName", "actorInfo/randNameBtn.png", kRandPos, [] {
        if (auto f = Field()) f->setString(RandomActorName());
    });
    AddPopupButton(*panel, "ok", "okBtn", kOkPos, OnOk);
    AddPopupButton(*panel, "cancel", "cancelBtn", kCancelPos, Close);
    return root;
}

void InitActorRenameUnit() {
    s_popup.forget();
}
