#include "client/popup/InfoBoxSmall.h"

#include <string>
#include <utility>

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{350, 250};
constexpr engine::Size kTextArea{288, 156};
constexpr float kTextTopMargin = 18;
constexpr float kButtonBottomMargin = 40;

std::shared_ptr<engine::Layer> s_box;

void CloseBox() {
    const std::shared_ptr<engine::Layer> box = std::move(s_box);
    if (box) box->removeFromParent();
}

std::shared_ptr<engine::Layer> BuildBox(std::string_view text) {
    auto root = engine::Layer::create();
    root->setName("InfoBoxSmall");
    AddPopupBackdrop(*root, CloseBox);

    const engine::Vec2 centre = VisibleRect::center();
    auto panel = engine::ui::Panel::create(kPanelSize);
    panel->setName("panel");
    panel->setBackGroundImage("tipBox/confirmBoxBase.png");
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setPosition(centre);
    panel->setTouchEnabled(true);  // a touch on the box itself keeps it open
    panel->setTouchPriority(engine::kMenuTouchPriority);
    root->addChild(panel);

    auto label = engine::ui::Text::create(std::string(text), 20);
    label->setName("text");
    label->setTextAreaSize(kTextArea);
    label->setTextHorizontalAlignment(engine::TextHAlign::Center);
    label->setTextVerticalAlignment(engine::TextVAlign::Center);
    label->setAnchorPoint({0.5f, 1.0f});
    label->setPosition(centre + engine::Vec2{0, kPanelSize.height / 2 - kTextTopMargin});
    root->addChild(label);

    auto button = engine::ui::Button::create("iknowBtn1.png", "iknowBtn2.png");
    button->setName("ok");
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition({centre.x, centre.y - kPanelSize.height / 2 + kButtonBottomMargin});
    button->setTouchPriority(engine::kMenuTouchPriority);
    button->addClickEventListener([](engine::ui::Widget&) { CloseBox(); });
    root->addChild(button);
    return root;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateInfoBoxSmallLayer(std::string_view text) {
    // A box that was taken away with its scene no longer counts as shown.
    if (s_box && s_box->parent() != nullptr) return s_box;
    s_box = BuildBox(text);
    return s_box;
}

void InitInfoBoxSmallUnit() {
    s_box.reset();
}
