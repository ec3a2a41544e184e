/*
 * Builds a titled box whose text scrolls, and keeps one close action in a file-wide variable
 * shared by the boxes. A box starts with an empty text; the caller fills it through the getter and
 * then has it fitted again, since the scroll size is worked out from the text present at that
 * moment. OK takes the action out of the variable, runs it, then removes its own box.
 */
#include "client/popup/InfoBoxBig.h"

#include <string>

#include "bridge/RichText.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{556, 839};
constexpr engine::Size kScrollSize{500, 665};
constexpr engine::Size kRichTextSize{464, 653};
constexpr float kContentPadding = 12;  // scroll content = text height + this
constexpr float kTitleTopMargin = 45;
constexpr float kScrollTopMargin = 90;
constexpr float kButtonBottomMargin = 45;
constexpr int kScrollTag = 1;
constexpr int kRichTextTag = 1;
constexpr engine::Color3B kTitleColor{0, 255, 255};

InfoBoxCloseAction s_closeAction = nullptr;

// Gives null for a null box and for a child that is not a scroll view, so callers need one check.
engine::ui::ScrollView* ScrollOf(const std::shared_ptr<engine::Layer>& box) {
    return box ? dynamic_cast<engine::ui::ScrollView*>(box->getChildByTag(kScrollTag).get())
               : nullptr;
}

void OnOk(engine::Layer* box) {
    // Forgotten before it runs, so that a box the action opens keeps its own action.
    const InfoBoxCloseAction action = s_closeAction;
    s_closeAction = nullptr;
    // The action or the removal may drop the last other reference; this one keeps the box alive
    // until the function ends.
    const std::shared_ptr<engine::Node> keep = box->shared_from_this();
    if (action) action();
    keep->removeFromParent();
}

std::shared_ptr<engine::Layer> BuildBox(std::string_view title) {
    auto root = engine::Layer::create();
    root->setName("InfoBoxBig");
    // Only OK closes the box; the dark background just keeps touches from what lies beneath.
    AddPopupBackdrop(*root);

    const engine::Vec2 centre = VisibleRect::center();
    const float panelTop = centre.y + kPanelSize.height / 2;
    AddPopupPanel(*root, kPanelSize, "tipBox/infoBoxBigBase.png");

    AddPopupTitle(*root, title, 32, kTitleColor, {centre.x, panelTop - kTitleTopMargin});
    const auto scroll =
        AddPopupScroll(*root, kScrollSize, {centre.x, panelTop - kScrollTopMargin}, kScrollTag);

    auto richText = CreateRichText();
    richText->setName("richText");
    SetRichTextSize(richText, kRichTextSize.width, kRichTextSize.height);
    richText->setAnchorPoint({0.0f, 1.0f});
    scroll->innerContainer()->addChild(richText, 0, kRichTextTag);

    // A raw pointer, because a shared one held by the box's own button would keep the box alive
    // forever.
    engine::Layer* rootPtr = root.get();
    AddPopupButton(*root, "ok", "okBigBtnA",
                   {centre.x, centre.y - kPanelSize.height / 2 + kButtonBottomMargin},
                   [rootPtr] { OnOk(rootPtr); });

    // Fits the still empty text: the least height, 653 + 12 = 665, equals the view's height, so
    // nothing scrolls yet.
    ReflushInfoBoxLayer(root);
    return root;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateInfoBoxBigLayer(std::string_view title,
                                                     InfoBoxCloseAction onClose) {
    // A null onClose passes this test even while an action is remembered, and the assignment below
    // then clears that action.
    if (onClose != nullptr && s_closeAction != nullptr && onClose != s_closeAction) {
        engine::Log("CreateInfoBoxBigLayer, callback unfit");
        return nullptr;
    }
    s_closeAction = onClose;
    return BuildBox(title);
}

std::shared_ptr<RichText> GetInfoBoxBigRichText(const std::shared_ptr<engine::Layer>& box) {
    engine::ui::ScrollView* scroll = ScrollOf(box);
    if (!scroll) return nullptr;
    return scroll->innerContainer()->getChildByTag<RichText>(kRichTextTag);
}

void ReflushInfoBoxLayer(const std::shared_ptr<engine::Layer>& box) {
    engine::ui::ScrollView* scroll = ScrollOf(box);
    const std::shared_ptr<RichText> richText = GetInfoBoxBigRichText(box);
    if (!scroll || !richText) return;
    // The side margin is (500 - 464) / 2 = 18.
    FitScrollToRichText(*scroll, richText, kRichTextSize.height,
                        (kScrollSize.width - kRichTextSize.width) / 2, kContentPadding);
}

void InitInfoBoxBigUnit() {
    s_closeAction = nullptr;
}
