/*
 * Builds the purchase popup and fills it from g_buyMoney, g_VIPInfo and the player's VIP rank.
 * Build only creates the widgets, with empty labels, and UpdateBuyMoneyLayerData writes their
 * texts and the state of the buy button. The update reaches the popup through s_popup, so a new
 * popup must be held there first. The buy button just sends the request; the numbers on screen
 * change when the update is called again.
 */
#include "client/popup/BuyMoney.h"

#include <string>

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "game/BuyMoney.h"

namespace {

constexpr engine::Size kPanelSize{520.0f, 560.0f};
constexpr int kFontSize = 22;
constexpr float kTextWidth = 460.0f;

// Keeps the widgets that UpdateBuyMoneyLayerData rewrites, so that it need not search the node
// tree by name.
class BuyMoneyLayer : public engine::Layer {
public:
    std::shared_ptr<engine::ui::Text> offer;
    std::shared_ptr<engine::ui::Button> buy;
    std::shared_ptr<engine::ui::Text> left;
    std::shared_ptr<engine::ui::Text> vip;
    std::shared_ptr<engine::ui::Text> result;
};

PopupSlot<BuyMoneyLayer> s_popup;

void Close() {
    s_popup.close();
}

// A missing VIP rank counts as level 0.
int VipLevel() {
    return g_actorData.vipRank.value_or(0);
}

std::shared_ptr<engine::ui::Text> AddLabel(engine::Node& panel, const char* name, float y) {
    auto label = engine::ui::Text::create("", kFontSize);
    label->setName(name);
    label->setTextAreaSize({kTextWidth, 60.0f});
    label->setTextVerticalAlignment(engine::TextVAlign::Center);
    label->setTextHorizontalAlignment(engine::TextHAlign::Center);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition({kPanelSize.width / 2.0f, y});
    panel.addChild(label);
    return label;
}

std::shared_ptr<engine::ui::ImageView> AddImage(engine::Node& panel, const char* image,
                                                const char* name, engine::Vec2 anchor,
                                                engine::Vec2 pos) {
    auto view = engine::ui::ImageView::create(image);
    view->setName(name);
    view->setAnchorPoint(anchor);
    view->setPosition(pos);
    panel.addChild(view);
    return view;
}

std::shared_ptr<BuyMoneyLayer> Build() {
    auto root = engine::Node::make<BuyMoneyLayer>();
    root->setName("BuyMoney");
    AddPopupBackdrop(*root, Close);
    const auto panel = AddPopupPanel(*root, kPanelSize, "buyMoney/base.png");
    const float middle = kPanelSize.width / 2.0f;
    AddImage(*panel, "buyMoney/title.png", "title", {0.5f, 1.0f},
             {middle, kPanelSize.height - 10.0f});
    auto close = engine::ui::Button::create("closeBtn.png");
    close->setName("close");
    close->setAnchorPoint({1.0f, 1.0f});
    close->setPosition({kPanelSize.width - 10.0f, kPanelSize.height - 10.0f});
    close->setTouchPriority(engine::kMenuTouchPriority);
    close->addClickEventListener([](engine::ui::Widget&) { Close(); });
    panel->addChild(close);
    AddImage(*panel, "buyMoney/icon.png", "icon", {0.5f, 0.5f}, {middle, 400.0f});
    root->offer = AddLabel(*panel, "offer", 320.0f);
    root->buy =
        AddPopupButton(*panel, "buy", "buyMoney/buyBtn", {middle, 250.0f}, [] { SendBuyMoney(); });
    root->left = AddLabel(*panel, "left", 180.0f);
    root->vip = AddLabel(*panel, "vip", 135.0f);
    // Stays empty until an update with justBought 1; a later update with another value leaves the
    // last outcome standing.
    root->result = AddLabel(*panel, "result", 70.0f);
    root->result->setTextColor({255, 213, 0});
    return root;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateBuyMoneyLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto popup = Build();
    // Must precede the update, which finds the popup through s_popup and does nothing without one.
    s_popup.hold(popup);
    UpdateBuyMoneyLayerData(0);
    return popup;
}

void UpdateBuyMoneyLayerData(int justBought) {
    const auto popup = s_popup.get();
    if (!popup) return;
    // Values that are missing count as 0, so the offer then shows the price after no purchases.
    const int bought = g_buyMoney.buyNum.value_or(0);
    const int moneyNum = g_buyMoney.moneyNum.value_or(0);
    popup->offer->setString(FormatText(strBuyMoneyDesc, game::BuyMoneyPrice(bought), moneyNum));

    // With a limit of 5 and 3 bought, 2 are left and the button works. With 5 or more bought the
    // difference is 0 or below: the button is disabled and the fixed text replaces the count, so a
    // negative number is not shown.
    const int usesLeft = game::BuyMoneyLimit(g_VIPInfo, VipLevel()) - bought;
    popup->buy->setEnabled(usesLeft > 0);
    popup->left->setString(usesLeft > 0 ? FormatText(strBuyMoneyLeftNum, usesLeft)
                                        : strBuyMoneyNoneNum);
    popup->vip->setString(FormatText(strBuyMoneyCurVipLv, VipLevel()));

    if (justBought != 1) return;
    // The same count serves both prices: BuyMoneyPrice(bought) is the offer for the next purchase,
    // BuyMoneyPricePaid(bought) the cost of the one just made.
    std::string result =
        FormatText(strBuyMoneyFreshDesc, game::BuyMoneyPricePaid(bought), moneyNum);
    // The amount is shown as received; a flag above 0 only appends the note, and a missing flag
    // counts as 0.
    if (g_buyMoney.isCrti.value_or(0) > 0) result += "(" + strIsCrti + "x2)";
    popup->result->setString(result);
}

void InitBuyMoneyUnit() {
    s_popup.forget();
}
