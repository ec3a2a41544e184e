/*
 * Shows a titled log whose entries come in one by one after it has opened. Creating it builds the
 * widgets, puts the popup in the slot and then sends the caller's request. Each entry is appended
 * to the one rich text, and a delayed step then fits the scroll content to it. The popup is found
 * through the slot and its widgets through their tags, so no widget pointers are kept at file
 * level.
 */
#include "client/popup/ClanLog.h"

#include "bridge/RichText.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "engine/Layer.h"
#include "engine/ui/ScrollView.h"

namespace {

constexpr engine::Size kPanelSize{560, 760};
constexpr engine::Size kScrollSize{500, CLANLOG_SCROLL_HEIGHT};
constexpr float kTextWidth = 464;
constexpr float kTitleTopMargin = 40;
constexpr float kScrollTopMargin = 80;
constexpr float kButtonBottomMargin = 46;
constexpr int kTitleFontSize = 32;
constexpr int kEntryFontSize = 20;
constexpr engine::Color3B kTitleColor{0, 255, 255};
constexpr engine::Color3B kFirstColor{232, 216, 150};
constexpr engine::Color3B kSeparatorColor{255, 255, 255};
constexpr engine::Color3B kSecondColor{225, 156, 0};
constexpr const char* kResizeKey = "clanLogResize";

PopupSlot<> s_popup;

engine::ui::ScrollView* ScrollOf(const engine::Layer& popup) {
    return dynamic_cast<engine::ui::ScrollView*>(popup.getChildByTag(CLANLOG_TAG_SCROLL).get());
}

// The scroll view and the text both use tag 1; they don't clash because the text is looked up in
// the scroll view's inner container, not in the popup.
std::shared_ptr<RichText> TextOf(const engine::Layer& popup) {
    engine::ui::ScrollView* scroll = ScrollOf(popup);
    return scroll ? scroll->innerContainer()->getChildByTag<RichText>(CLANLOG_TAG_TEXT) : nullptr;
}

// The content is as high as the text, at least the area's height, with the text at its top.
void FitContentToText(const engine::Layer& popup) {
    engine::ui::ScrollView* scroll = ScrollOf(popup);
    const std::shared_ptr<RichText> text = TextOf(popup);
    if (!scroll || !text) return;
    // The last argument centres the text column: (500 - 464) / 2 leaves 18 units on each side.
    FitScrollToRichText(*scroll, text, CLANLOG_SCROLL_HEIGHT, (kScrollSize.width - kTextWidth) / 2);
}

void Close(engine::Layer& popup) {
    // Holds a reference until the function ends, since leaving the parent and the slot could
    // otherwise destroy the popup while its own OK button is still running this call.
    const std::shared_ptr<engine::Node> keep = popup.shared_from_this();
    popup.removeFromParent();
    s_popup.forget();
}

std::shared_ptr<engine::Layer> BuildPopup(const std::string& title) {
    auto root = engine::Layer::create();
    root->setName("ClanLog");
    engine::Layer* rootPtr = root.get();
    // Only OK closes the log; the backdrop just keeps touches from what lies beneath.
    AddPopupBackdrop(*root);
    AddPopupPanel(*root, kPanelSize, "clan/logBase.png");

    const engine::Vec2 centre = VisibleRect::center();
    const float panelTop = centre.y + kPanelSize.height / 2;
    AddPopupTitle(*root, title, kTitleFontSize, kTitleColor,
                  {centre.x, panelTop - kTitleTopMargin});
    const auto scroll = AddPopupScroll(*root, kScrollSize, {centre.x, panelTop - kScrollTopMargin},
                                       CLANLOG_TAG_SCROLL);
    auto text = CreateRichText();
    text->setName("richText");
    SetRichTextSize(text, kTextWidth, CLANLOG_SCROLL_HEIGHT);
    // Anchored at the top left, so the text hangs down from its position as entries make it
    // higher.
    text->setAnchorPoint({0.0f, 1.0f});
    scroll->innerContainer()->addChild(text, 0, CLANLOG_TAG_TEXT);

    // The callback captures a plain pointer: the button belongs to the popup, and a shared pointer
    // here would make the popup keep itself alive.
    AddPopupButton(*root, "ok", "okBigBtnA",
                   {centre.x, centre.y - kPanelSize.height / 2 + kButtonBottomMargin},
                   [rootPtr] { Close(*rootPtr); });
    // A first fit while the text is still empty, so the content has its least height and the text
    // its place before an entry arrives.
    FitContentToText(*root);
    return root;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateClanLogLayer(const std::string& title, int requestID) {
    if (auto shown = s_popup.shown()) return shown;
    auto popup = BuildPopup(title);
    // The slot is filled before the request goes out, because OnFactionLog finds the popup only
    // through it.
    s_popup.hold(popup);
    SendBareRequest(requestID);
    return popup;
}

void OnFactionLog(const std::string& first, const std::string& second) {
    const auto popup = s_popup.shown();
    if (!popup) return;
    const std::shared_ptr<RichText> text = TextOf(*popup);
    if (!text) return;
    // Runs are plain text: what players wrote is never read as markup.
    RichTextAddText(text);
    RichTextAddText(text, 0, kFirstColor, 255, first, kEntryFontSize);
    RichTextAddText(text, 0, kSeparatorColor, 255, " : ", kEntryFontSize);
    RichTextAddText(text, 0, kSecondColor, 255, second, kEntryFontSize);
    engine::Layer* popupPtr = popup.get();
    // Every entry uses the same key, so a new one puts off the waiting fit instead of adding
    // another: entries at 0, 0.2 and 0.4 s give one fit at about 0.9 s.
    popup->scheduleOnce(
        kResizeKey, [popupPtr](double) { FitContentToText(*popupPtr); }, CLANLOG_RESIZE_DELAY);
}

std::shared_ptr<RichText> GetClanLogRichText() {
    const auto popup = s_popup.shown();
    return popup ? TextOf(*popup) : nullptr;
}

void InitClanLogUnit() {
    s_popup.forget();
}
