#include "client/popup/ConfirmBox.h"

#include <string>
#include <utility>

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "engine/Layer.h"

namespace {

constexpr engine::Size kPanelSize{350, 250};
constexpr engine::Size kTextArea{282, 154};
constexpr float kTextTopMargin = 20;
constexpr float kButtonBottomMargin = 45;
constexpr float kButtonSideOffset = 85;  // from the panel's centre line

std::shared_ptr<engine::Layer> s_box;
std::function<void()> s_onConfirm;

void CloseBox() {
    const std::shared_ptr<engine::Layer> box = std::move(s_box);
    s_onConfirm = nullptr;
    if (box) box->removeFromParent();
}

void OnOk() {
    // The action runs first; it may read what the box shows.
    if (const std::function<void()> action = s_onConfirm) action();
    CloseBox();
}

std::shared_ptr<engine::Layer> BuildBox(std::string_view text) {
    auto root = engine::Layer::create();
    root->setName("ConfirmBox");
    // A touch on the dark background does nothing, but it never reaches what lies beneath.
    AddPopupBackdrop(*root);

    AddTwoButtonBox(*root, text, {"ok", "okBtn", OnOk}, {"cancel", "cancelBtn", CloseBox});
    return root;
}

}  // namespace

void AddTwoButtonBox(engine::Node& root, std::string_view text, BoxButton left, BoxButton right) {
    const engine::Vec2 centre = VisibleRect::center();
    AddPopupPanel(root, kPanelSize, "tipBox/confirmBoxBase.png");
    AddPopupText(root, text, 24, kTextArea,
                 centre + engine::Vec2{0, kPanelSize.height / 2 - kTextTopMargin});

    const float buttonY = centre.y - kPanelSize.height / 2 + kButtonBottomMargin;
    AddPopupButton(root, left.name, left.image, {centre.x - kButtonSideOffset, buttonY},
                   std::move(left.onClick));
    AddPopupButton(root, right.name, right.image, {centre.x + kButtonSideOffset, buttonY},
                   std::move(right.onClick));
}

std::shared_ptr<engine::Layer> CreateConfirmBoxLayer(std::function<void()> onConfirm,
                                                     std::string_view text) {
    // A box that was taken away with its scene no longer counts as shown.
    if (s_box && s_box->parent() != nullptr) return s_box;
    s_box = BuildBox(text);
    s_onConfirm = std::move(onConfirm);
    return s_box;
}

void InitConfirmBoxUnit() {
    s_box.reset();
    s_onConfirm = nullptr;
}
