/*
 * Runs the gold, honor and medal shops with one set of functions, driven by the kMembers table. A
 * shop number indexes both that table and s_shops, which holds the root now built for it. Building
 * produces blank slots, and the UpdateCurrencyShop functions fill them, called from outside or by
 * FillFromState when a popup opens. Taps on a slot or on refresh open a confirm box whose
 * acceptance sends a request, while the widgets change only through a later update call. The
 * balance helpers need no shop and work on any parent node.
 */
#include "client/GameScene/CurrencyShop.h"

#include <array>
#include <string>

#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/popup/ConfirmBox.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "game/ShopRefresh.h"

namespace {

// How a member of the family lives: the gold shop is an exclusive screen built once with the
// game scene and filled only by messages; the other two are popups built on each opening and
// filled from the state.
enum class ShopForm { Screen, Popup };

// Negative, so the balance helpers, which skip price types below 0, pass over it.
inline constexpr int kNoCurrency = -1;

// A member of the family: everything in which the three shops differ.
struct ShopMember {
    // Must equal the entry's position in kMembers, because MemberOf finds entries by index.
    int shop;
    const char* rootName;
    ShopForm form;
    // Points at the global state and does not copy it, so a popup opened later shows the records
    // as they are then. The refresh count below works the same way.
    ShopSlots* slots;
    int* refreshCount;
    std::array<int, 2> balances;  // price types shown at the top; kNoCurrency for none
    const char* title;
};

// The order of entries has to follow the shop numbers. Swapping two would open one shop with the
// slots, balances and title of the other.
const std::array<ShopMember, game::kShopCount> kMembers{{
    {game::kGoldShop,
     "MoneyShopLayer",
     ShopForm::Screen,
     &g_moneyShopData,
     &g_moneyShopReflushNum,
     {game::kPriceGold, game::kPriceDiamond},
     "shop/moneyShopTitle.png"},
    {game::kHonorShop,
     "HonorShop",
     ShopForm::Popup,
     &g_honorShopData,
     &g_honorShopReflushNum,
     {game::kPriceHonor, kNoCurrency},
     "shop/honorShopTitle.png"},
    {game::kMedalShop,
     "MedalShop",
     ShopForm::Popup,
     &g_medalShopData,
     &g_medalShopReflushNum,
     {game::kPriceMedal, kNoCurrency},
     "shop/medalShopTitle.png"},
}};

constexpr engine::Size kPopupSize{600.0f, 900.0f};
constexpr float kTitleHeight = 110.0f;
constexpr float kBalanceBand = 60.0f;
constexpr float kBottomBand = 80.0f;
// Two columns need 2 * 280 + 20 = 580, which fits the 600 wide popup. Three rows of 210 need 630
// of the 650 left there after the title, balance and bottom bands (900 - 110 - 60 - 80).
constexpr engine::Size kSlotSize{280.0f, 210.0f};
constexpr float kSlotColumnGap = 20.0f;
constexpr engine::Color3B kGoodsNameColor{255, 173, 0};
constexpr int kGoodsNameFontSize = 22;
constexpr int kLabelFontSize = 22;
// Out of 255, so the goods stay dimly visible under the black cover.
constexpr std::uint8_t kSoldOutOpacity = 170;
constexpr const char* kBalanceDigits = "mainlayer/BlueNumber.png";
constexpr int kBalanceDigitWidth = 13;
constexpr int kBalanceDigitHeight = 16;
constexpr const char* kPriceDigits = "mainlayer/YellowNumber.png";
constexpr int kPriceDigitWidth = 14;
constexpr int kPriceDigitHeight = 17;

// A slot panel; it keeps the record it shows, so a tap knows what it buys.
class ShopSlotPanel : public engine::ui::Panel {
public:
    // Empty until the first update of this slot; OnSlotTouched ignores taps until then.
    std::optional<ShopSlot> record;
    // Kept as a handle because the cell is added to the panel without a tag and could not be
    // looked up by one.
    std::shared_ptr<engine::ui::Panel> goodsCell;
};

class CurrencyShopRoot : public engine::Layer {
public:
    // The panel from which the update functions reach the shop's widgets by tag.
    std::shared_ptr<engine::ui::Panel> content;
};

// Weak references: the owner of a root decides how long it lives, and an expired entry simply
// reads as a shop that is not built.
std::array<std::weak_ptr<CurrencyShopRoot>, game::kShopCount> s_shops;

// The range check for shop numbers. Functions that index kMembers or s_shops directly rely on it
// having passed earlier.
const ShopMember* MemberOf(int shop) {
    if (shop < 0 || shop >= game::kShopCount) return nullptr;
    return &kMembers[static_cast<std::size_t>(shop)];
}

// Null for an invalid number as well as for a shop that is not built. A non-null result does not
// mean visible: the gold shop can exist while hidden.
std::shared_ptr<CurrencyShopRoot> ShownShop(int shop) {
    if (!MemberOf(shop)) return nullptr;
    return s_shops[static_cast<std::size_t>(shop)].lock();
}

}  // namespace

// Gives an empty string for a price type outside g_shopTypeName. UpdateCurrencyShopSlot relies on
// that to hide the sign instead of loading a picture.
std::string CurrencySignImage(int priceType) {
    if (priceType < 0 || priceType >= static_cast<int>(g_shopTypeName.size())) return "";
    return "shop/" + std::string(g_shopTypeName[static_cast<std::size_t>(priceType)]) + "Sign.png";
}

// Reads the player's current amount at each call. An unknown price type counts as 0.
int CurrencyBalance(int priceType) {
    switch (priceType) {
        case game::kPriceGold:
            return g_actorData.money;
        case game::kPriceHonor:
            return g_actorData.honor;
        case game::kPriceMedal:
            return g_actorData.medal;
        case game::kPriceDiamond:
            return g_actorData.diamond;
        default:
            return 0;
    }
}

// The digits start at "0" and show the real amount only after ShowCurrencyBalance. Sign and digits
// are placed relative to the entry, so moving the entry moves both.
std::shared_ptr<engine::Node> MakeCurrencyBalance(int priceType) {
    auto entry = engine::Node::create();
    entry->setName("balance" + std::to_string(priceType));
    auto sign = engine::ui::ImageView::create(CurrencySignImage(priceType));
    sign->setName("sign");
    sign->setAnchorPoint({0.0f, 0.5f});
    entry->addChild(sign, 0, SHOP_BALANCE_SIGN);
    auto digits = engine::LabelAtlas::create("0", kBalanceDigits, kBalanceDigitWidth,
                                             kBalanceDigitHeight, '0');
    digits->setName("digits");
    digits->setAnchorPoint({0.0f, 0.5f});
    digits->setPosition({50.0f, 0.0f});
    entry->addChild(digits, 0, SHOP_BALANCE_DIGITS);
    return entry;
}

void ShowCurrencyBalance(engine::Node& entry, int priceType) {
    if (const auto digits = entry.getChildByTag<engine::LabelAtlas>(SHOP_BALANCE_DIGITS))
        digits->setString(std::to_string(CurrencyBalance(priceType)));
}

std::shared_ptr<engine::Node> MakeCurrencyBalances(std::span<const int> priceTypes, float bandY) {
    auto band = engine::Node::create();
    band->setName("balance");
    float x = 40.0f;
    for (const int priceType : priceTypes) {
        // Skipped before x advances, so an unused place leaves no gap. Used entries start at 40
        // and then 300.
        if (priceType < 0) continue;
        auto entry = MakeCurrencyBalance(priceType);
        entry->setPosition({x, bandY});
        // The price type doubles as the tag by which ShowCurrencyBalances finds the entry, so a
        // type should appear once per band.
        band->addChild(entry, 0, priceType);
        x += 260.0f;
    }
    return band;
}

// Expects the same price types the band was built with. The lookup result is dereferenced
// unchecked, so a type that was never added would be a null access.
void ShowCurrencyBalances(engine::Node& band, std::span<const int> priceTypes) {
    for (const int priceType : priceTypes)
        if (priceType >= 0) ShowCurrencyBalance(*band.getChildByTag(priceType), priceType);
}

namespace {

std::string GoodsName(int goodsID) {
    const auto goods = g_goodsInfo.find(goodsID);
    return goods != g_goodsInfo.end() ? goods->second.name : strGoodsUnknown;
}

// A slot counts as filled only with a positive goods ID; a record with ID 0 is treated like no
// record.
bool HoldsGoods(const std::optional<ShopSlot>& record) {
    return record && record->goodsID > 0;
}

// Gives popup widgets the same touch priority as the close button. Widgets on the gold shop screen
// keep their default.
void SetPopupPriority(engine::ui::Widget& widget, const ShopMember& member) {
    if (member.form == ShopForm::Popup) widget.setTouchPriority(engine::kMenuTouchPriority);
}

// ---------------------------------------------------------------------------------------------
// Actions

void Close(int shop) {
    // The local shared pointer keeps the root alive during its own removal, even if the parent
    // held the last other reference.
    if (const auto root = ShownShop(shop)) root->removeFromParent();
    // Cleared explicitly, since the root may outlive its removal if something else still holds it.
    // The next opening must build a new popup.
    s_shops[static_cast<std::size_t>(shop)].reset();
}

void OnSlotTouched(int shop, const ShopSlotPanel& slot) {
    if (!HoldsGoods(slot.record) || slot.record->isGone > 0) return;
    // Slot tags count from 1 but the request counts from 0, so the third slot, tag 3, is sent as
    // 2.
    const int wireSlot = slot.tag() - 1;
    // The question is written from the record at the tap. The callback keeps just two numbers and
    // does not depend on the panel still existing.
    AddPopupAboveScreens(CreateConfirmBoxLayer(
        [shop, wireSlot] { SendBuyShopGoods(shop, wireSlot); }, ShopBuyConfirmText(*slot.record)));
}

void OnRefreshTouched(int shop) {
    // The price in the question comes from the refresh count at this moment, so it is worked out
    // anew for each tap.
    AddPopupAboveScreens(
        CreateConfirmBoxLayer([shop] { SendRefreshShop(shop); }, ShopRefreshConfirmText(shop)));
}

// ---------------------------------------------------------------------------------------------
// Building

std::shared_ptr<engine::ui::ImageView> MakeImage(const std::string& image, const char* name,
                                                 engine::Vec2 anchor, engine::Vec2 pos) {
    auto view = engine::ui::ImageView::create(image);
    view->setName(name);
    view->setAnchorPoint(anchor);
    view->setPosition(pos);
    return view;
}

void AddBalances(engine::Node& content, const ShopMember& member, float bandY) {
    content.addChild(MakeCurrencyBalances(member.balances, bandY), 0, SHOP_TAG_BALANCE);
}

// Builds a slot that looks empty: no name or price, with the discount, sign and sold-out cover
// hidden. UpdateCurrencyShopSlot later finds these parts by tag, so each tag must stay in step
// with it.
std::shared_ptr<ShopSlotPanel> MakeSlot(const ShopMember& member, int slot) {
    auto panel = engine::Node::make<ShopSlotPanel>();
    panel->setContentSize(kSlotSize);
    panel->setName("slot" + std::to_string(slot));
    panel->setBackGroundImage("shop/slotBase.png");
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setTouchEnabled(true);
    SetPopupPriority(*panel, member);
    const int shop = member.shop;
    // The cast relies on the listener being attached to a ShopSlotPanel and receiving that same
    // widget.
    panel->addClickEventListener([shop](engine::ui::Widget& widget) {
        OnSlotTouched(shop, static_cast<const ShopSlotPanel&>(widget));
    });
    const float middle = kSlotSize.width / 2.0f;

    auto name = CreateNamedText("", "name", kGoodsNameFontSize, {0.5f, 0.5f}, {middle, 185.0f});
    name->setTextColor(kGoodsNameColor);
    panel->addChild(name, 0, SHOP_SLOT_NAME);

    // The slot is the button: the goods cell only shows.
    auto cell = CreateSingleGoodsLayout(0, 0);
    cell->setTouchEnabled(false);
    cell->setAnchorPoint({0.5f, 0.5f});
    cell->setPosition({middle, 112.0f});
    panel->addChild(cell, 0);
    panel->goodsCell = cell;

    auto discount =
        MakeImage("shop/discount.png", "discount", {0.0f, 1.0f}, {0.0f, kSlotSize.height});
    discount->setVisible(false);
    // Drawing order: goods at 0, the discount corner at 1 above them, and the sold-out cover at 2
    // over everything.
    panel->addChild(discount, 1, SHOP_SLOT_DISCOUNT);

    // The sign ends 10 left of the middle and the price starts at the middle, so the pair meets
    // there however long the number is.
    auto sign = MakeImage("", "priceSign", {1.0f, 0.5f}, {middle - 10.0f, 38.0f});
    sign->setVisible(false);
    panel->addChild(sign, 0, SHOP_SLOT_PRICESIGN);
    // Starts with no text, unlike the balance digits, so an unfilled slot does not offer a price
    // of 0.
    auto price =
        engine::LabelAtlas::create("", kPriceDigits, kPriceDigitWidth, kPriceDigitHeight, '0');
    price->setName("price");
    price->setAnchorPoint({0.0f, 0.5f});
    price->setPosition({middle, 38.0f});
    panel->addChild(price, 0, SHOP_SLOT_PRICE);

    auto cover = engine::ui::Panel::create(kSlotSize);
    cover->setName("soldOut");
    cover->setBackGroundColor({0, 0, 0, kSoldOutOpacity});
    cover->addChild(
        MakeImage("shop/soldOut.png", "soldOutSign", {0.5f, 0.5f}, {middle, kSlotSize.height / 2}));
    cover->setVisible(false);
    panel->addChild(cover, 2, SHOP_SLOT_SOLDOUT);
    return panel;
}

// Six slots in three rows of two between the balance band and the bottom band.
void AddSlots(engine::Node& content, const ShopMember& member, float top, float bottom) {
    auto slots = engine::Node::create();
    slots->setName("slots");
    // In the popup, top 730 and bottom 80 give a step of about 216.7. Slot 4 is in row 1 on the
    // right, so its centre lies at x 300 + 150 = 450 and y 730 - 216.7 * 1.5 = 405.
    const float rowStep = (top - bottom) / 3.0f;
    const float middle = content.contentSize().width / 2.0f;
    // Counts from 1 because the slot number becomes the panel's tag, which OnSlotTouched and
    // UpdateCurrencyShopSlot read back.
    for (int slot = 1; slot <= game::kShopSlots; ++slot) {
        auto panel = MakeSlot(member, slot);
        const int row = (slot - 1) / 2;
        const float side = (slot - 1) % 2 == 0 ? -1.0f : 1.0f;
        panel->setPosition({middle + side * (kSlotSize.width + kSlotColumnGap) / 2.0f,
                            top - rowStep * (static_cast<float>(row) + 0.5f)});
        slots->addChild(panel, 0, slot);
    }
    content.addChild(slots, 0, SHOP_TAG_SLOTS);
}

// The refresh count label stays blank until UpdateCurrencyShopFlushNum writes it.
void AddBottom(engine::Node& content, const ShopMember& member, float bandY) {
    content.addChild(CreateNamedText("", "flushNum", kLabelFontSize, {0.0f, 0.5f}, {40.0f, bandY}),
                     0, SHOP_TAG_FLUSHNUM);
    auto refresh = engine::ui::Button::create("shop/refreshBtn1.png", "shop/refreshBtn2.png");
    refresh->setName("refresh");
    refresh->setAnchorPoint({0.5f, 0.5f});
    refresh->setPosition({content.contentSize().width - 110.0f, bandY});
    SetPopupPriority(*refresh, member);
    const int shop = member.shop;
    refresh->addClickEventListener([shop](engine::ui::Widget&) { OnRefreshTouched(shop); });
    content.addChild(refresh, 0, SHOP_TAG_REFRESH);
}

void AddCloseButton(engine::Node& content, int shop) {
    auto close = engine::ui::Button::create("closeBtn.png");
    close->setName("close");
    close->setAnchorPoint({1.0f, 1.0f});
    close->setPosition({content.contentSize().width - 10.0f, content.contentSize().height - 10.0f});
    close->setTouchPriority(engine::kMenuTouchPriority);
    close->addClickEventListener([shop](engine::ui::Widget&) { Close(shop); });
    content.addChild(close, 1, SHOP_TAG_CLOSE);
}

// Stacks the bands by height and leaves the slots whatever remains. For the 900 tall popup the
// balances centre on 760, the slots span 730 to 80 and the bottom row sits at 40.
void LayOutContent(engine::ui::Panel& content, const ShopMember& member) {
    const engine::Size size = content.contentSize();
    content.addChild(
        MakeImage(member.title, "title", {0.5f, 1.0f}, {size.width / 2.0f, size.height}), 0,
        SHOP_TAG_TITLE);
    const float balanceTop = size.height - kTitleHeight;
    AddBalances(content, member, balanceTop - kBalanceBand / 2.0f);
    AddSlots(content, member, balanceTop - kBalanceBand, kBottomBand);
    AddBottom(content, member, kBottomBand / 2.0f);
    if (member.form == ShopForm::Popup) AddCloseButton(content, member.shop);
}

// The gold shop: the band between the bottom menu and the top edge.
std::shared_ptr<CurrencyShopRoot> BuildScreen(const ShopMember& member) {
    auto root = engine::Node::make<CurrencyShopRoot>();
    root->setName(member.rootName);
    // The origin rises by the menu height and the panel shrinks by the same amount, so its top
    // still meets the top of the visible area.
    const engine::Vec2 origin = VisibleRect::leftBottom() + engine::Vec2{0.0f, BOTTOMMENU_HEIGHT};
    auto content = engine::ui::Panel::create(
        {VisibleRect::getSize().width, VisibleRect::getSize().height - BOTTOMMENU_HEIGHT});
    content->setName("panel");
    content->setBackGroundImage("shop/back.png");
    content->setPosition(origin);
    root->addChild(content);
    root->content = content;
    LayOutContent(*content, member);

    // The shop follows its messages while hidden: nothing to do on showing or hiding it.
    ObserveScreenSwitch(*root, GAMELAYER_MONEYSHOP);
    return root;
}

std::shared_ptr<CurrencyShopRoot> BuildPopup(const ShopMember& member) {
    auto root = engine::Node::make<CurrencyShopRoot>();
    root->setName(member.rootName);
    const int shop = member.shop;
    // Uses the same Close as the close button. It captures the shop number and not the root, so
    // the callback does not keep its own popup alive.
    AddPopupBackdrop(*root, [shop] { Close(shop); });
    root->content = AddPopupPanel(*root, kPopupSize, "shop/popupBase.png");
    LayOutContent(*root->content, member);
    return root;
}

// Goes through the public update functions, which look the shop up in s_shops. The root must
// therefore be registered first, or nothing would be filled.
void FillFromState(const ShopMember& member) {
    for (int slot = 1; slot <= game::kShopSlots; ++slot) {
        const auto& record = (*member.slots)[SlotIndex(slot)];
        // Slots without goods keep the blank look MakeSlot gave them, and their record stays
        // unset.
        if (HoldsGoods(record)) UpdateCurrencyShopSlot(member.shop, slot, *record);
    }
    UpdateCurrencyShopBalance(member.shop);
    UpdateCurrencyShopFlushNum(member.shop);
}

}  // namespace

std::shared_ptr<engine::Layer> CreateCurrencyShop(int shop) {
    const ShopMember* member = MemberOf(shop);
    if (!member) return nullptr;
    if (auto shown = ShownShop(shop)) {
        // The gold shop is reused as long as it exists, attached or not. A popup is reused only
        // while it has a parent; one that was detached is replaced by a fresh popup filled from
        // current state.
        if (member->form == ShopForm::Screen || shown->parent()) return shown;
    }
    auto root = member->form == ShopForm::Screen ? BuildScreen(*member) : BuildPopup(*member);
    // Has to precede FillFromState, whose updates find the root through this entry.
    s_shops[static_cast<std::size_t>(shop)] = root;
    if (member->form == ShopForm::Popup) FillFromState(*member);
    return root;
}

// Null when the shop is not built or the number is invalid, which lets the update functions ignore
// messages for a closed popup.
std::shared_ptr<engine::Node> CurrencyShopContent(int shop) {
    const auto root = ShownShop(shop);
    return root ? root->content : nullptr;
}

void UpdateCurrencyShopSlot(int shop, int slot, const ShopSlot& record) {
    const auto content = CurrencyShopContent(shop);
    if (!content || slot < 1 || slot > game::kShopSlots) return;
    const auto panel = content->getChildByTag(SHOP_TAG_SLOTS)->getChildByTag<ShopSlotPanel>(slot);
    if (!panel) return;
    // Stored together with the visible change, so a later tap asks about the goods now on display.
    panel->record = record;
    const bool holds = record.goodsID > 0;
    panel->getChildByTag<engine::ui::Text>(SHOP_SLOT_NAME)
        ->setString(holds ? GoodsName(record.goodsID) : "");
    SetSingleGoodsLayout(*panel->goodsCell, record.goodsID, record.goodsNum);

    const bool soldOut = record.isGone > 0;
    panel->getChildByTag(SHOP_SLOT_SOLDOUT)->setVisible(soldOut);
    // Set in both directions, so a slot that was sold out becomes tappable again when a new record
    // arrives.
    panel->setTouchEnabled(!soldOut);
    panel->getChildByTag(SHOP_SLOT_DISCOUNT)->setVisible(record.isDiscount > 0);

    const auto sign = panel->getChildByTag<engine::ui::ImageView>(SHOP_SLOT_PRICESIGN);
    const std::string signImage = CurrencySignImage(record.priceType);
    // Hidden for an empty slot and for a price type with no sign. The check below also keeps an
    // empty path from being loaded, leaving the old picture in the hidden widget.
    sign->setVisible(holds && !signImage.empty());
    if (!signImage.empty()) sign->loadTexture(signImage);
    panel->getChildByTag<engine::LabelAtlas>(SHOP_SLOT_PRICE)
        ->setString(holds ? std::to_string(record.priceValue) : "");
}

void UpdateCurrencyShopBalance(int shop) {
    const auto content = CurrencyShopContent(shop);
    if (!content) return;
    // Indexing without a check is fine here: content is non-null only for a valid shop number.
    ShowCurrencyBalances(*content->getChildByTag(SHOP_TAG_BALANCE),
                         kMembers[static_cast<std::size_t>(shop)].balances);
}

// Reads the count through the table's pointer, so the global must already hold the new value when
// this is called.
void UpdateCurrencyShopFlushNum(int shop) {
    const auto content = CurrencyShopContent(shop);
    if (!content) return;
    content->getChildByTag<engine::ui::Text>(SHOP_TAG_FLUSHNUM)
        ->setString(strTodayReflushNum + ": " +
                    std::to_string(*kMembers[static_cast<std::size_t>(shop)].refreshCount));
}

std::string ShopBuyConfirmText(const ShopSlot& record) {
    // A price type without a name yields an empty currency word, and the question is still shown.
    const std::string currency =
        strShopTypeName.Has(record.priceType) ? strShopTypeName[record.priceType] : "";
    // The argument order, price, currency, amount and goods name, has to match the placeholders in
    // the text.
    return FormatText(strMoneyShopBuyConfirm, record.priceValue, currency, record.goodsNum,
                      GoodsName(record.goodsID));
}

// An invalid shop number is priced as if no refresh had been made yet.
std::string ShopRefreshConfirmText(int shop) {
    const ShopMember* member = MemberOf(shop);
    return FormatText(strReflushConfirm,
                      game::ShopRefreshPrice(member ? *member->refreshCount : 0));
}

// Unlike Close, this does not detach the root. One still in the scene stays there but receives no
// further updates, and the next CreateCurrencyShop builds another.
void ForgetCurrencyShop(int shop) {
    if (MemberOf(shop)) s_shops[static_cast<std::size_t>(shop)].reset();
}
