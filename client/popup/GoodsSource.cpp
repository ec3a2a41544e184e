/*
 * Builds one popup from a goods table row and holds it in a single shared pointer. The create
 * function returns that popup while it has a parent and otherwise builds a new one, which the
 * caller adds to a scene. Backdrop and OK button both end in ClosePopup.
 */
#include "client/popup/GoodsSource.h"

#include <utility>

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{420, 380};
constexpr engine::Size kSourceArea{360, 110};
constexpr float kGoodsTop = 30;
constexpr float kNameTop = 125;
constexpr float kSourceTop = 170;
constexpr float kButtonBottom = 50;

std::shared_ptr<engine::Layer> s_popup;

// Empties s_popup before detaching the layer; the local pointer keeps the layer alive until this
// returns. A second call finds null and does nothing.
void ClosePopup() {
    const std::shared_ptr<engine::Layer> popup = std::move(s_popup);
    if (popup) popup->removeFromParent();
}

std::shared_ptr<engine::Layer> BuildPopup(int goodsID) {
    auto root = engine::Layer::create();
    root->setName("GoodsSource");
    AddPopupBackdrop(*root, ClosePopup);
    AddPopupPanel(*root, kPanelSize, "tipBox/confirmBoxBase.png");

    const engine::Vec2 centre = VisibleRect::center();
    const float top = centre.y + kPanelSize.height / 2;
    auto cell = CreateSingleGoodsLayout(goodsID, 0);
    cell->setTouchEnabled(false);
    cell->setAnchorPoint({0.5f, 1.0f});
    cell->setPosition({centre.x, top - kGoodsTop});
    root->addChild(cell);

    // Null for an ID without goods data: the name then falls back to a fixed text and the source
    // stays blank.
    const tables::GoodsInfo* goods = FindGoodsInfo(goodsID);
    AddPopupText(*root, goods ? goods->name : std::string(strGoodsUnknown), 24,
                 {kSourceArea.width, 30}, {centre.x, top - kNameTop})
        ->setName("name");
    AddPopupText(*root, goods ? goods->sourceDesc : std::string(), 20, kSourceArea,
                 {centre.x, top - kSourceTop})
        ->setName("source");
    AddPopupButton(*root, "ok", "okBtn",
                   {centre.x, centre.y - kPanelSize.height / 2 + kButtonBottom}, ClosePopup);
    return root;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateGoodsSourceLayer(int goodsID) {
    // A popup taken away with its scene no longer counts as open.
    if (s_popup && s_popup->parent() != nullptr) return s_popup;
    // A popup returned but not yet added has no parent either, so calling again before adding it
    // builds another.
    s_popup = BuildPopup(goodsID);
    return s_popup;
}

void InitGoodsSourceUnit() {
    s_popup.reset();
}
