/*
 * Holds the one small box by a strong reference, so it lives on after leaving its scene until it
 * is closed, replaced or reset. The button and the backdrop share one close function.
 */
#include "client/popup/InfoBoxSmall.h"

#include <string>
#include <utility>

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "engine/Layer.h"

namespace {

constexpr engine::Size kPanelSize{350, 250};
constexpr engine::Size kTextArea{288, 156};
constexpr float kTextTopMargin = 18;
constexpr float kButtonBottomMargin = 40;

std::shared_ptr<engine::Layer> s_box;

void CloseBox() {
    // Emptying s_box first makes a second call do nothing, while the local reference keeps the box
    // alive during its removal.
    const std::shared_ptr<engine::Layer> box = std::move(s_box);
    if (box) box->removeFromParent();
}

std::shared_ptr<engine::Layer> BuildBox(std::string_view text) {
    auto root = engine::Layer::create();
    root->setName("InfoBoxSmall");
    AddPopupBackdrop(*root, CloseBox);

    const engine::Vec2 centre = VisibleRect::center();
    // A touch on the box itself keeps it open.
    AddPopupPanel(*root, kPanelSize, "tipBox/confirmBoxBase.png");
    AddPopupText(*root, text, 20, kTextArea,
                 centre + engine::Vec2{0, kPanelSize.height / 2 - kTextTopMargin});
    AddPopupButton(*root, "ok", "iknowBtn",
                   {centre.x, centre.y - kPanelSize.height / 2 + kButtonBottomMargin}, CloseBox);
    return root;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateInfoBoxSmallLayer(std::string_view text) {
    // A box that was taken away with its scene no longer counts as shown.
    if (s_box && s_box->parent() != nullptr) return s_box;
    // A box the caller has not added yet has no parent either, so another call before that
    // replaces it.
    s_box = BuildBox(text);
    return s_box;
}

void InitInfoBoxSmallUnit() {
    s_box.reset();
}
