/*
 * Builds and refreshes the VIP popup: a header with level and progress, a scrolling list of
 * recharge offers, and a pager through the VIP levels that occupies the same area as the list.
 * CreateVIPDescLayer builds the widgets with placeholder texts, sets the viewed level and lets
 * FlushVipDescLayer fill them, so opening, paging and later refreshes share one drawing path.
 * Widgets are looked up by name through s_popup when needed, so a node name must stay the same
 * where it is built and where it is refreshed. A tapped offer goes to the payment service, whose
 * success callback is OnPaySuccess.
 */
#include "client/popup/VIPDesc.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "bridge/RichText.h"
#include "bridge/TarvoSdk.h"
#include "client/GameScene/GameScene.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/PopupSlot.h"
#include "client/popup/UseCdkey.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/Recharge.h"
#include "game/Vip.h"

namespace {

constexpr engine::Size kPanelSize{600.0f, 900.0f};
constexpr engine::Size kBodySize{560.0f, 640.0f};
constexpr engine::Vec2 kBodyOrigin{20.0f, 30.0f};
constexpr engine::Size kRowSize{560.0f, 110.0f};
// Rows are 110 high, so a step of 116 leaves a gap of 6 between them.
constexpr float kRowStep = 116.0f;
constexpr engine::Size kDescBox{520.0f, 520.0f};

constexpr engine::Color3B kWhite{255, 255, 255};
constexpr engine::Color3B kYellow{255, 255, 50};
constexpr engine::Color3B kBenefit{255, 192, 0};
constexpr int kHeadFontSize = 24;
constexpr int kSpacerFontSize = 12;
constexpr int kBenefitFontSize = 20;

// The pairs are named after what a tap will bring up, not after what is on view: this one goes
// with the offers, kShowPayImages with the levels.
const char* const kShowVipImages[2] = {"vip/showVipBtn1.png", "vip/showVipBtn2.png"};
const char* const kShowPayImages[2] = {"vip/showPayBtn1.png", "vip/showPayBtn2.png"};

PopupSlot<> s_popup;
// The level being browsed, not the player's own. It starts at the player's level when the popup is
// built and then moves with Page.
int s_viewLevel = 0;

// An unset rank counts as level 0, so the header and the pager can be drawn without it.
int VipLevel() {
    return g_actorData.vipRank.value_or(0);
}

int PayValue() {
    return g_actorData.payValue.value_or(0);
}

void Close() {
    s_popup.close();
}

// A null parent gives null, so lookups can be chained: a closed popup and a missing child look the
// same to the caller, which needs one check at the end.
template <class T>
std::shared_ptr<T> Find(const std::shared_ptr<engine::Node>& parent, std::string_view name) {
    return parent ? parent->getChildByName<T>(name) : nullptr;
}

std::shared_ptr<engine::ui::Text> AddText(engine::Node& parent, const char* name,
                                          const std::string& text, int size, engine::Vec2 pos,
                                          engine::Vec2 anchor, engine::Color3B color = kWhite) {
    auto label = CreateNamedText(text, name, size, anchor, pos);
    label->setTextColor(color);
    parent.addChild(label);
    return label;
}

std::shared_ptr<engine::LabelAtlas> AddDigits(engine::Node& parent, const char* name, int value,
                                              const char* image, int width, int height,
                                              engine::Vec2 pos) {
    auto digits = engine::LabelAtlas::create(std::to_string(value), image, width, height, '0');
    digits->setName(name);
    digits->setAnchorPoint({0.5f, 0.5f});
    digits->setPosition(pos);
    parent.addChild(digits);
    return digits;
}

// ---------------------------------------------------------------------------------------------
// Header

// The share of the way from the player's level to the next one, 0 to 100.
float ProgressPercent(int level, int paid) {
    // What was paid is counted from this level's own threshold, not from zero. With thresholds 100
    // and 300 and 150 paid, the share is (150 - 100) * 100 / 200 = 25.
    const int need = game::VipInfoOf(g_VIPInfo, level).needPayValue;
    const auto next = g_VIPInfo.find(level + 1);
    int span = next != g_VIPInfo.end() ? next->second.needPayValue - need : 1;
    // The span is a divisor, so thresholds that are equal or descend must not leave it at 0 or
    // below. A level with no successor gets 1 as well.
    if (span <= 0) span = 1;
    // Widened before the multiplication, since an int would overflow once the difference passed
    // about 21 million. The clamp below then covers payments under this level's threshold or
    // beyond the next.
    const std::int64_t percent = (static_cast<std::int64_t>(paid) - need) * 100 / span;
    return static_cast<float>(std::clamp<std::int64_t>(percent, 0, 100));
}

// The remaining amount is the next level's threshold less what was paid: with 300 needed and 150
// paid the text gets 150 and the next level's number. A level with no successor in the table gets
// the fixed text.
std::string ProgressText(int level, int paid) {
    const auto next = g_VIPInfo.find(level + 1);
    if (next == g_VIPInfo.end()) return strVIPMaxDesc;
    return FormatText(strVIPNextLvDesc, next->second.needPayValue - paid, level + 1);
}

// Declared ahead because the toggle's handler in AddHeader calls it.
void ShowLevelsPanel(bool levels);

void AddHeader(engine::Node& panel) {
    const int level = VipLevel();
    auto mark = engine::ui::ImageView::create("vip/vipMark.png");
    mark->setAnchorPoint({0.5f, 0.5f});
    mark->setPosition({70.0f, 830.0f});
    panel.addChild(mark);
    AddDigits(panel, "vipLevel", level, "mainlayer/YellowNumber.png", 14, 17, {130.0f, 830.0f});
    auto bar =
        engine::ui::LoadingBar::create("vip/progressBar.png", ProgressPercent(level, PayValue()));
    bar->setName("progress");
    bar->setAnchorPoint({0.5f, 0.5f});
    bar->setPosition({340.0f, 830.0f});
    panel.addChild(bar);
    AddText(panel, "progressText", ProgressText(level, PayValue()), 20, {340.0f, 790.0f},
            {0.5f, 0.5f});
    auto toggle = AddPopupButton(panel, "toggle", "vip/showVipBtn", {110.0f, 725.0f}, [] {
        // The current view is read from the panel at the moment of the tap, so no separate flag
        // has to be kept in step. If the levels panel is not found, the offers are shown.
        const auto levels = Find<engine::Node>(s_popup.panel(), "levels");
        ShowLevelsPanel(levels && !levels->isVisible());
    });
    AddPopupImageButton(panel, "cdkey", "vip/cdkeyBtn.png", {490.0f, 725.0f},
                        [] { AddPopupAboveScreens(CreateUseCdkeyLayer()); });
    AddPopupImageButton(panel, "close", "closeBtn.png", {570.0f, 870.0f}, Close);
}

// ---------------------------------------------------------------------------------------------
// Offers

void OnOfferTapped(int offer) {
    // An unset canBuyTicket counts as 0 and refuses the purchase. The other offers skip this test.
    if (offer == game::kTicketOffer && g_payData.canBuyTicket.value_or(0) <= 0) {
        FlowGameText(strCannotBuyTicket);
        return;
    }
    const int price = game::RechargePrice(offer).value_or(0);
    const std::string actorID = std::to_string(g_actorData.actorID.value_or(0));
    // The service gets the price times 100, as text: a price of 30 goes out as "3000". The order
    // note carries the server, the actor and the offer, so the order can be tied to them later.
    TarvoSdkPay(g_userID, std::to_string(price * 100), strPayTitle[offer], std::to_string(offer),
                g_actorData.strName, actorID, PayOrderNote(offer));
}

void AddOffers(engine::Node& panel) {
    auto list = engine::ui::ScrollView::create(kBodySize);
    list->setName("offers");
    list->setPosition(kBodyOrigin);
    list->setTouchPriority(engine::kMenuTouchPriority);
    // Seven offers at a step of 116 make the content 812 high, more than the 640 in view, so the
    // list scrolls.
    list->setInnerContainerSize({kBodySize.width, kRowStep * game::kRechargeOffers});
    const float top = list->innerContainerSize().height;
    // Offers are numbered from 1. The number is also the index into the texts, the suffix of the
    // icon file and the suffix of the row name that FlushVipDescLayer looks up.
    for (int offer = 1; offer <= game::kRechargeOffers; ++offer) {
        auto row = engine::ui::Button::create("vip/payCell.png");
        row->setName("offer" + std::to_string(offer));
        row->setContentSize(kRowSize);
        row->setAnchorPoint({0.0f, 1.0f});
        // The anchor is the row's top left corner and y grows upwards, so offer 1 starts at the
        // top edge. In a content height of 812, offer 3 has its top at 812 - 232 = 580.
        row->setPosition({0.0f, top - kRowStep * static_cast<float>(offer - 1)});
        row->setTouchPriority(engine::kMenuTouchPriority);
        row->addClickEventListener([offer](engine::ui::Widget&) { OnOfferTapped(offer); });
        auto icon = engine::ui::ImageView::create("vip/pay" + std::to_string(offer) + ".png");
        icon->setAnchorPoint({0.5f, 0.5f});
        icon->setPosition({65.0f, kRowSize.height / 2});
        row->addChild(icon);
        AddText(*row, "title", strPayTitle[offer], 24, {130.0f, 78.0f}, {0.0f, 0.5f});
        AddText(*row, "price", std::to_string(game::RechargePrice(offer).value_or(0)) + strRMB, 24,
                {540.0f, 78.0f}, {1.0f, 0.5f}, kYellow);
        // Left empty here; FlushVipDescLayer writes the description, which depends on the payment
        // state.
        AddText(*row, "desc", "", 20, {130.0f, 34.0f}, {0.0f, 0.5f}, kBenefit);
        list->innerContainer()->addChild(row);
    }
    list->jumpToTop();
    panel.addChild(list);
}

// ---------------------------------------------------------------------------------------------
// VIP levels

void Page(int step) {
    // At either end the level stays where it is, so a tap on "prev" at level 0 just redraws level
    // 0.
    s_viewLevel = std::clamp(s_viewLevel + step, 0, game::kMaxVipLevel);
    FlushVipDescLayer();
}

void AddLevels(engine::Node& panel) {
    auto levels = engine::ui::Panel::create(kBodySize);
    levels->setName("levels");
    levels->setPosition(kBodyOrigin);
    // Hidden at first, so the popup opens on the offers, which share this position and size.
    levels->setVisible(false);
    // The pager row lies at 640 - 50 = 590. The description hangs from 540 and its box is 520
    // high, so it ends 20 above the panel's lower edge.
    const float row = kBodySize.height - 50.0f;
    AddDigits(*levels, "viewLevel", 0, "vip/bigNumber.png", 34, 48, {kBodySize.width / 2, row});
    AddPopupImageButton(*levels, "prev", "vip/prevBtn.png", {60.0f, row}, [] { Page(-1); });
    AddText(*levels, "prevNum", "", 24, {120.0f, row}, {0.5f, 0.5f});
    AddPopupImageButton(*levels, "next", "vip/nextBtn.png", {kBodySize.width - 60.0f, row},
                        [] { Page(1); });
    AddText(*levels, "nextNum", "", 24, {kBodySize.width - 120.0f, row}, {0.5f, 0.5f});
    auto desc = CreateRichText();
    desc->setName("desc");
    SetRichTextSize(desc, kDescBox.width, kDescBox.height);
    desc->setAnchorPoint({0.0f, 1.0f});
    desc->setPosition({20.0f, row - 50.0f});
    levels->addChild(desc);
    panel.addChild(levels);
}

// Both panels are switched together because they cover the same area. The levels need no redraw
// here, since FlushVipDescLayer also fills them while they are hidden.
void ShowLevelsPanel(bool showLevels) {
    const auto panel = s_popup.panel();
    if (auto levels = Find<engine::Node>(panel, "levels")) levels->setVisible(showLevels);
    if (auto offers = Find<engine::Node>(panel, "offers")) offers->setVisible(!showLevels);
    if (auto toggle = Find<engine::ui::Button>(panel, "toggle")) {
        const char* const* images = showLevels ? kShowPayImages : kShowVipImages;
        toggle->loadTextures(images[0], images[1]);
    }
}

// One benefit line: its value in the level's record, its text, and what the text is
// formatted with.
struct Benefit {
    // A pointer to a member, so one loop can read a different column of the record for each line.
    int tables::VIPInfo::*field;
    const std::string* text;
    enum { Value, ValuePlusOne, Nothing } format;
};
// The order here is the order on screen. The array size must match the number of entries: a larger
// one would compile, but leave entries with null pointers that FillLevelDesc dereferences.
const std::array<Benefit, 13> kBenefits{{
    {&tables::VIPInfo::buyFastBattleNum, &strVIPDescBuyFastBattle, Benefit::Value},
    {&tables::VIPInfo::buyFightBossNum, &strVIPDescBuyFightBoss, Benefit::Value},
    {&tables::VIPInfo::buyMoneyNum, &strVIPDescBuyMoney, Benefit::Value},
    {&tables::VIPInfo::resetBattleFieldNum, &strVIPDescResetBattleField, Benefit::ValuePlusOne},
    {&tables::VIPInfo::getEndBattleItemNum, &strVIPDescGetEndBattleItem, Benefit::Value},
    {&tables::VIPInfo::extraMoneyPercent, &strVIPDescIdleMoneyAdd, Benefit::Value},
    {&tables::VIPInfo::isDoubleIdleItem, &strVIPDescIdleGoodsDouble, Benefit::Nothing},
    {&tables::VIPInfo::isDoubleBossItem, &strVIPDescBossGoodsDouble, Benefit::Nothing},
    {&tables::VIPInfo::buyMoneyCrtiPercent, &strVIPDescBuyMoneyCrti, Benefit::Value},
    {&tables::VIPInfo::isDoubleBattleField, &strVIPDescBattleFieldDbl, Benefit::Nothing},
    {&tables::VIPInfo::isDoubleSignIn, &strVIPDescSignDbl, Benefit::Nothing},
    {&tables::VIPInfo::isDoubleTask, &strVIPDescTaskDbl, Benefit::Nothing},
    {&tables::VIPInfo::isDoubleAchi, &strVIPDescAchiDbl, Benefit::Nothing},
}};

void FillLevelDesc(const std::shared_ptr<RichText>& desc, int level) {
    const tables::VIPInfo info = game::VipInfoOf(g_VIPInfo, level);
    // The same widget is filled again on each page turn, so the previous level's text has to go
    // first.
    RichTextClearText(desc);
    RichTextAddText(desc, 0, kWhite, 255, strVIPDesc1, kHeadFontSize);
    RichTextAddText(desc, 0, kYellow, 255, std::to_string(info.needPayValue), kHeadFontSize);
    RichTextAddText(desc, 0, kWhite, 255, strVIPDesc2, kHeadFontSize);
    RichTextAddText(desc, 0, kYellow, 255, std::to_string(level), kHeadFontSize);
    RichTextAddText(desc);
    RichTextAddText(desc, 0, kWhite, 255, " ", kSpacerFontSize);
    RichTextAddText(desc);
    for (const Benefit& benefit : kBenefits) {
        const int value = info.*benefit.field;
        // A benefit the level does not grant has no line. The test uses the stored value, before
        // the ValuePlusOne format adds to it: 0 gives no line, 2 gives a line that says 3.
        if (value <= 0) continue;
        const std::string line = benefit.format == Benefit::Nothing ? *benefit.text
                                 : benefit.format == Benefit::ValuePlusOne
                                     ? FormatText(*benefit.text, value + 1)
                                     : FormatText(*benefit.text, value);
        RichTextAddText(desc, 0, kBenefit, 255, line, kBenefitFontSize);
        RichTextAddText(desc);
    }
}

void FlushLevels(const std::shared_ptr<engine::Node>& levels) {
    if (auto digits = Find<engine::LabelAtlas>(levels, "viewLevel"))
        digits->setString(std::to_string(s_viewLevel));
    // The neighbours' numbers stop at the same limits as Page, so at level 0 this shows 0 and at
    // the top level "nextNum" shows the top level.
    if (auto prev = Find<engine::ui::Text>(levels, "prevNum"))
        prev->setString(std::to_string(std::max(0, s_viewLevel - 1)));
    if (auto next = Find<engine::ui::Text>(levels, "nextNum"))
        next->setString(std::to_string(std::min(game::kMaxVipLevel, s_viewLevel + 1)));
    if (auto desc = Find<RichText>(levels, "desc")) FillLevelDesc(desc, s_viewLevel);
}

}  // namespace

// Gathers the payment state, lets RechargeKindOf choose the kind of text and picks that text.
// FlushVipDescLayer calls it for each row.
std::string PayOfferDesc(int offer) {
    game::RechargeState state;
    state.payValue = PayValue();
    // A string can have a length and still start with a zero byte; that counts as no description
    // too.
    state.hasTicketDesc = !g_payData.ticketDesc.empty() && g_payData.ticketDesc[0] != '\0';
    state.limitUsed = {g_payData.isLimitPay1, g_payData.isLimitPay2, g_payData.isLimitPay3};
    switch (game::RechargeKindOf(offer, state)) {
        case game::RechargeKind::First:
            return strPayFirstDesc[offer];
        case game::RechargeKind::Ticket:
            return g_payData.ticketDesc;
        case game::RechargeKind::Limited:
            // This table is indexed by the offer's limit slot, unlike the other tables here, which
            // take the offer number itself.
            return strPayExDesc[game::RechargeLimitSlot(offer)];
        case game::RechargeKind::Ordinary:
            break;
    }
    return strPayDesc[offer];
}

std::string PayOrderNote(int offer) {
    int serverIndex = 0;
    // g_lastSelServer counts from 1, so entry 1 is at position 0. With no valid selection the note
    // carries server index 0.
    if (g_lastSelServer >= 1 && g_lastSelServer <= static_cast<int>(g_serverList.size()))
        serverIndex = g_serverList[static_cast<std::size_t>(g_lastSelServer - 1)].index;
    // The server part is the list entry's own index, not its position. Index 12, actor 345 and
    // offer 3 give "12_345_3".
    return std::to_string(serverIndex) + "_" + std::to_string(g_actorData.actorID.value_or(0)) +
           "_" + std::to_string(offer);
}

std::shared_ptr<engine::Layer> CreateVIPDescLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("VIPDesc");
    AddPopupBackdrop(*root, Close);
    auto panel = AddPopupPanel(*root, kPanelSize, "tipBox/infoBoxBigBase.png");
    AddHeader(*panel);
    AddOffers(*panel);
    AddLevels(*panel);
    // Must come before the flush, which draws this level, and the flush after the three Add calls,
    // since it finds its widgets by name.
    s_viewLevel = VipLevel();
    FlushVipDescLayer();
    return root;
}

// The header is not redrawn here: level, bar and progress text keep what AddHeader gave them until
// the popup is built again.
void FlushVipDescLayer() {
    const auto panel = s_popup.panel();
    if (!panel) return;
    FlushLevels(Find<engine::Node>(panel, "levels"));
    const auto offers = Find<engine::ui::ScrollView>(panel, "offers");
    if (!offers) return;
    for (int offer = 1; offer <= game::kRechargeOffers; ++offer) {
        const auto row = offers->innerContainer()->getChildByName("offer" + std::to_string(offer));
        // Find accepts a null row, so a missing row is skipped and the rest are still filled.
        if (auto desc = Find<engine::ui::Text>(row, "desc")) desc->setString(PayOfferDesc(offer));
    }
}

// The message has no fields, so it names neither the offer nor the amount, and no local payment
// value changes here.
void OnPaySuccess() {
    SendPayOver();
}

// Registers the callback independently of the popup, so a payment can be reported after the popup
// has closed.
void InitVIPDescUnit() {
    s_popup.forget();
    s_viewLevel = 0;
    SetTarvoPaySuccessCallback(OnPaySuccess);
}
