/*
 * Asks for two amounts for one clan member and sends them with that member's actor ID. The fields
 * hold free text; on OK each is found by its tag, turned into a number by PrizeAmountOf and passed
 * on, upper amount first. Both ways out, OK and the backdrop, end in Close, which puts the
 * keyboard away before the popup goes.
 */
#include "client/popup/ClanPrize.h"

#include <charconv>

#include "bridge/UiHelpers.h"
#include "client/functions.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "engine/Layer.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/TextField.h"

namespace {

constexpr engine::Size kPanelSize{460, 400};
constexpr engine::Size kFieldSize{220, 50};
constexpr engine::Color3B kTitleColor{0, 255, 255};
constexpr engine::Color3B kFieldColor{255, 186, 0};
constexpr int kTitleFontSize = 30;
constexpr int kFieldFontSize = 26;
constexpr engine::Vec2 kTitlePos{230, 355};
constexpr engine::Vec2 kUpperLabelPos{100, 265};
constexpr engine::Vec2 kUpperFieldPos{290, 265};
constexpr engine::Vec2 kLowerLabelPos{100, 175};
constexpr engine::Vec2 kLowerFieldPos{290, 175};
constexpr engine::Vec2 kOkPos{230, 65};

PopupSlot<> s_popup;

void Close() {
    CloseIME();
    s_popup.close();
}

int FieldAmount(const engine::Node& panel, int tag) {
    const auto field = panel.getChildByTag<engine::ui::TextField>(tag);
    return field ? PrizeAmountOf(field->string()) : 0;
}

void AddAmountRow(engine::Node& panel, const std::string& label, engine::Vec2 labelPos, int tag,
                  engine::Vec2 fieldPos) {
    auto image = engine::ui::ImageView::create(label);
    image->setAnchorPoint({0.5f, 0.5f});
    image->setPosition(labelPos);
    panel.addChild(image);
    AddPopupTextField(panel, tag, "0", kFieldFontSize, kFieldSize, CLANPRIZE_MAX_CHARS, kFieldColor,
                      fieldPos);
}

}  // namespace

// The number counts only if parsing succeeds and stops exactly at the end of the text. "120" gives
// 120; "12a" stops at the letter and gives 0, as do an empty text and " 5", since from_chars skips
// no spaces. Ten digits can exceed int: with a 32-bit int, "9999999999" is out of range and gives
// 0.
int PrizeAmountOf(std::string_view text) {
    int amount = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, amount);
    return error == std::errc{} && stop == end ? amount : 0;
}

std::shared_ptr<engine::Layer> CreateClanPrizeLayer(int actorID, const std::string& name) {
    // The member is fixed when the popup is built: a call for someone else while it is open
    // returns the first member's popup.
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("ClanPrize");
    AddPopupBackdrop(*root, Close);
    auto panel = AddPopupPanel(*root, kPanelSize, "clanHome/prizeBase.png");
    AddPopupTitle(*panel, name, kTitleFontSize, kTitleColor, kTitlePos);
    AddAmountRow(*panel, "clanHome/prizeDiamondLabel.png", kUpperLabelPos, CLANPRIZE_TAG_UPPER,
                 kUpperFieldPos);
    AddAmountRow(*panel, "clanHome/prizeMoneyLabel.png", kLowerLabelPos, CLANPRIZE_TAG_LOWER,
                 kLowerFieldPos);
    engine::Node* panelPtr = panel.get();
    // The amounts must be read before Close, which takes away the panel that panelPtr points to.
    // The pointer is plain so that the button doesn't keep its own panel alive.
    AddPopupButton(*panel, "ok", "okBtn", kOkPos, [actorID, panelPtr] {
        CloseIME();
        SendFenpeiPrize(actorID, FieldAmount(*panelPtr, CLANPRIZE_TAG_UPPER),
                        FieldAmount(*panelPtr, CLANPRIZE_TAG_LOWER));
        Close();
    });
    return root;
}

void InitClanPrizeUnit() {
    s_popup.forget();
}
