#include "client/popup/UseCdkey.h"

#include <string>

#include "bridge/UiHelpers.h"
#include "client/functions.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/Panel.h"
#include "engine/ui/TextField.h"

namespace {

constexpr engine::Size kPanelSize{375.0f, 295.0f};
constexpr engine::Size kFieldArea{300.0f, 47.0f};
constexpr engine::Color3B kFieldColor{255, 186, 0};
constexpr int kFontSize = 32;
constexpr engine::Vec2 kFieldPos{187.5f, 170.0f};
constexpr engine::Vec2 kClosePos{345.0f, 265.0f};
constexpr engine::Vec2 kPastePos{102.0f, 60.0f};
constexpr engine::Vec2 kUsePos{273.0f, 60.0f};

PopupSlot<> s_popup;

void Close() {
    CloseIME();
    s_popup.close();
}

std::shared_ptr<engine::ui::TextField> Field() {
    return s_popup.panelChild<engine::ui::TextField>(USECDKEY_TAG_FIELD);
}

void Paste() {
    CloseIME();
    if (auto field = Field()) field->setString(GetParseString());
}

void Use() {
    const auto field = Field();
    if (field && !field->string().empty()) SendGetGift(field->string());
}

}  // namespace

std::shared_ptr<engine::Layer> CreateUseCdkeyLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("UseCdkey");
    AddPopupBackdrop(*root, Close);
    auto panel = AddPopupPanel(*root, kPanelSize, "vip/cdkeyBase.png");

    auto field = AddPopupTextField(*panel, USECDKEY_TAG_FIELD, "", kFontSize, kFieldArea,
                                   USECDKEY_MAX_CHARS, kFieldColor, kFieldPos);
    // The keyboard may have moved or grown the field; closing it puts the area back.
    field->addEventListener([](engine::ui::TextField& sender, engine::ui::TextFieldEventType type) {
        if (type == engine::ui::TextFieldEventType::Detach) sender.setContentSize(kFieldArea);
    });

    AddPopupImageButton(*panel, "close", "vip/cdkeyCloseBtn.png", kClosePos, Close);
    AddPopupImageButton(*panel, "paste", "vip/cdkeyParseBtn.png", kPastePos, Paste);
    AddPopupImageButton(*panel, "use", "vip/cdkeyUseBtn.png", kUsePos, Use);
    return root;
}

void InitUseCdkeyUnit() {
    s_popup.forget();
}
