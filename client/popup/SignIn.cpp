#include "client/popup/SignIn.h"

#include <string>

#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{556.0f, 726.0f};
constexpr engine::Size kDaysViewSize{500.0f, 550.0f};
constexpr float kDaysViewBottom = 30.0f;
constexpr float kCellSide = 100.0f;
constexpr int kColumns = 5;
constexpr int kMaxDays = 31;
constexpr int kSignedTextSize = 20;
constexpr engine::Color4B kCoverColor{0, 0, 0, 128};

class SignInLayer : public engine::Layer {
public:
    std::shared_ptr<engine::LabelAtlas> month;
    std::shared_ptr<engine::ui::Text> signedDays;
    std::shared_ptr<engine::ui::ScrollView> days;
};

PopupSlot<SignInLayer> s_popup;

void Close() {
    s_popup.close();
}

// ---------------------------------------------------------------------------------------------
// Day cells

std::shared_ptr<engine::ui::Panel> CreateDayCell(int day) {
    auto cell = engine::ui::Panel::create({kCellSide, kCellSide});
    cell->setName("day" + std::to_string(day));
    cell->setAnchorPoint({0.0f, 1.0f});
    cell->setTouchPriority(engine::kMenuTouchPriority);
    cell->addClickEventListener([](engine::ui::Widget&) { SendQiandao(); });
    return cell;
}

void SetGoods(engine::ui::Panel& cell, const GoodsCount& reward) {
    auto goods =
        std::dynamic_pointer_cast<engine::ui::Panel>(cell.getChildByTag(SIGNIN_CELL_GOODS));
    if (goods) return SetSingleGoodsLayout(*goods, reward.goodsID, reward.count);
    goods = CreateSingleGoodsLayout(reward.goodsID, reward.count);
    goods->setName("goods");
    goods->setTouchEnabled(false);
    goods->setAnchorPoint({0.5f, 0.5f});
    goods->setPosition(kCellSide / 2.0f, kCellSide / 2.0f);
    cell.addChild(goods, 0, SIGNIN_CELL_GOODS);
}

void SetSigned(engine::ui::Panel& cell, bool isSigned) {
    if (!isSigned) {
        cell.removeChildByTag(SIGNIN_CELL_COVER);
        cell.removeChildByTag(SIGNIN_CELL_MARK);
        return;
    }
    if (!cell.getChildByTag(SIGNIN_CELL_COVER)) {
        auto cover = engine::ui::Panel::create({kCellSide, kCellSide});
        cover->setName("cover");
        cover->setBackGroundColor(kCoverColor);
        cell.addChild(cover, 1, SIGNIN_CELL_COVER);
    }
    if (!cell.getChildByTag(SIGNIN_CELL_MARK)) {
        auto mark = engine::ui::ImageView::create("SignIn/itemGotImage.png");
        mark->setName("mark");
        mark->setAnchorPoint({1.0f, 0.0f});
        mark->setPosition(kCellSide, 0.0f);
        cell.addChild(mark, 2, SIGNIN_CELL_MARK);
    }
}

void DrawDays(engine::ui::ScrollView& days) {
    const SigninData& data = g_signinData;
    const int rewards = static_cast<int>(data.prizeList.size());
    const int rows = (rewards + kColumns - 1) / kColumns;
    days.setInnerContainerSize({kDaysViewSize.width, kCellSide * static_cast<float>(rows)});
    const float top = days.innerContainerSize().height;
    const int signNum = data.signNum.value_or(0);
    const bool canSign = data.canSign.value_or(0) > 0;
    const int current = signNum + (canSign ? 1 : 0);
    engine::Node& inner = *days.innerContainer();
    for (int day = 1; day <= kMaxDays; ++day) {
        auto cell = std::dynamic_pointer_cast<engine::ui::Panel>(inner.getChildByTag(day));
        if (day > rewards) {
            if (cell) inner.removeChild(cell.get());
            continue;
        }
        if (!cell) {
            cell = CreateDayCell(day);
            inner.addChild(cell, 0, day);
        }
        const int place = day - 1;
        cell->setPosition(kCellSide * static_cast<float>(place % kColumns),
                          top - kCellSide * static_cast<float>(place / kColumns));
        cell->setBackGroundImage(day == current ? "SignIn/itemBaseCur.png"
                                                : "SignIn/itemBaseNormal.png");
        cell->setTouchEnabled(day == current && canSign);
        SetGoods(*cell, data.prizeList[static_cast<std::size_t>(place)]);
        SetSigned(*cell, day <= signNum);
    }
}

// ---------------------------------------------------------------------------------------------
// Building

void AddImage(engine::Node& panel, const std::string& image, const char* name, engine::Vec2 anchor,
              engine::Vec2 pos) {
    auto view = engine::ui::ImageView::create(image);
    view->setName(name);
    view->setAnchorPoint(anchor);
    view->setPosition(pos);
    panel.addChild(view);
}

std::shared_ptr<SignInLayer> BuildPopup() {
    auto root = engine::Node::make<SignInLayer>();
    root->setName("SignIn");
    AddPopupBackdrop(*root, Close);
    auto panel = AddPopupPanel(*root, kPanelSize, "brightFrameBase.png");
    const float w = kPanelSize.width;
    const float h = kPanelSize.height;

    AddImage(*panel, "SignIn/titleImage.png", "title", {0.5f, 1.0f}, {w / 2.0f, h - 15.0f});
    AddImage(*panel, "SignIn/VIPDbl.png", "vipDouble", {1.0f, 0.5f}, {w - 30.0f, h - 110.0f});

    auto close = engine::ui::Button::create("closeBtn.png");
    close->setName("close");
    close->setAnchorPoint({1.0f, 1.0f});
    close->setPosition(w, h);
    close->setTouchPriority(engine::kMenuTouchPriority);
    close->addClickEventListener([](engine::ui::Widget&) { Close(); });
    panel->addChild(close);

    root->month = engine::LabelAtlas::create("0", "SignIn/monthNumber.png", 17, 24, '0');
    root->month->setName("month");
    root->month->setAnchorPoint({0.0f, 0.5f});
    root->month->setPosition(40.0f, h - 110.0f);
    panel->addChild(root->month, 0, SIGNIN_TAG_MONTH);

    root->signedDays = engine::ui::Text::create("", kSignedTextSize);
    root->signedDays->setName("signed");
    root->signedDays->setAnchorPoint({0.0f, 0.5f});
    root->signedDays->setPosition(100.0f, h - 110.0f);
    panel->addChild(root->signedDays, 0, SIGNIN_TAG_SIGNED);

    root->days = engine::ui::ScrollView::create(kDaysViewSize);
    root->days->setName("days");
    root->days->setTouchPriority(engine::kMenuTouchPriority);
    root->days->setAnchorPoint({0.5f, 0.0f});
    root->days->setPosition(w / 2.0f, kDaysViewBottom);
    panel->addChild(root->days, 0, SIGNIN_TAG_DAYS);
    return root;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateSignInLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto popup = BuildPopup();
    s_popup.hold(popup);
    OnUpdateSignInData();
    return popup;
}

void OnUpdateSignInData() {
    const auto popup = s_popup.get();
    if (!popup || !g_signinData.month) return;
    popup->month->setString(std::to_string(*g_signinData.month));
    popup->signedDays->setString(FormatText(strMonthSignedNum, g_signinData.signNum.value_or(0)));
    DrawDays(*popup->days);
}

void InitSignInUnit() {
    s_popup.forget();
}
