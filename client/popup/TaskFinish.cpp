#include "client/popup/TaskFinish.h"

#include <array>

#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/PopupSlot.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{375.0f, 295.0f};
constexpr engine::Size kInnerSize{335.0f, 170.0f};
constexpr float kInnerTop = 245.0f;  // top of the inner frame, from the panel's bottom
constexpr float kTitleY = 268.0f;
constexpr std::array<float, 3> kLineY{205.0f, 160.0f, 115.0f};
constexpr float kButtonY = 42.0f;
constexpr engine::Color3B kTitleColor{254, 197, 0};
constexpr int kTitleSize = 24;
constexpr int kLineSize = 20;

PopupSlot<> s_popup;

void Close() {
    s_popup.close();
}

void AddLine(engine::Node& panel, const char* name, const std::string& text, int size, float y) {
    auto label = engine::ui::Text::create(text, size);
    label->setName(name);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(kPanelSize.width / 2.0f, y);
    panel.addChild(label);
}

}  // namespace

std::shared_ptr<engine::Layer> CreateTaskFinishLayer(const std::string& title,
                                                     const std::string& line1,
                                                     const std::string& line2, int doubled) {
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("TaskFinish");
    AddPopupBackdrop(*root, Close);
    auto panel = AddPopupPanel(*root, kPanelSize, "brightFrameBase.png");

    auto inner = engine::ui::ImageView::create("darkFrameBase.png");
    inner->setName("inner");
    inner->setContentSize(kInnerSize);
    inner->setAnchorPoint({0.5f, 1.0f});
    inner->setPosition(kPanelSize.width / 2.0f, kInnerTop);
    panel->addChild(inner);

    AddLine(*panel, "title", title, kTitleSize, kTitleY);
    if (auto label = std::dynamic_pointer_cast<engine::ui::Text>(panel->getChildByName("title")))
        label->setTextColor(kTitleColor);
    AddLine(*panel, "line1", line1, kLineSize, kLineY[0]);
    AddLine(*panel, "line2", line2, kLineSize, kLineY[1]);
    if (doubled > 0)
        AddLine(*panel, "vipLine", FormatText(strVIPDoublePrize, g_actorData.vipRank.value_or(0)),
                kLineSize, kLineY[2]);

    auto ok = engine::ui::Button::create("taskLayer/finishOKBtn.png");
    ok->setName("ok");
    ok->setAnchorPoint({0.5f, 0.5f});
    ok->setPosition(kPanelSize.width / 2.0f, kButtonY);
    ok->setTouchPriority(engine::kMenuTouchPriority);
    ok->addClickEventListener([](engine::ui::Widget&) { Close(); });
    panel->addChild(ok);

    return root;
}

void InitTaskFinishUnit() {
    s_popup.forget();
}
