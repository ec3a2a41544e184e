/*
 * Builds the treasure shop screen once and redraws its changing parts from global state. The draw
 * buttons only send a request. The price, the count and the prize change when
 * UpdateTreasureShopInfo reads g_treasureShopData again, and the balances when
 * UpdateTreasureShopMoney is called. Both updates find the screen through one weak pointer and do
 * nothing while it is not alive, so they may be called at any time.
 */
#include "client/GameScene/TreasureShopLayer.h"

#include <array>
#include <string>

#include "bridge/RichText.h"
#include "client/GameScene/CurrencyShop.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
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

// Counts whose limit reaches this are not shown.
constexpr int kNoLimitShown = 999;
// The draw kinds sent with SendCallBaowu. They are separate from the price types game::kPriceGold
// and game::kPriceDiamond, which choose the currency sign.
constexpr int kGoldDraw = 0;
constexpr int kDiamondDraw = 1;

constexpr float kTitleHeight = 110.0f;
constexpr engine::Size kPrizeSize{560.0f, 300.0f};
constexpr engine::Size kPropsSize{300.0f, 200.0f};
constexpr engine::Color3B kPropsColor{255, 213, 0};
constexpr int kPropsFontSize = 20;
constexpr int kNameFontSize = 24;
constexpr int kLabelFontSize = 20;
constexpr const char* kPriceDigits = "mainlayer/YellowNumber.png";
constexpr int kPriceDigitWidth = 14;
constexpr int kPriceDigitHeight = 17;

// Keeps the widgets that later updates change, so that they need no search by tag. They are also
// children of the screen's node tree; goodsCell alone comes and goes, and is null while no prize
// is shown.
class TreasureShopLayer : public engine::Layer {
public:
    std::shared_ptr<engine::ui::Panel> content;
    std::shared_ptr<engine::ui::Panel> prizeArea;
    std::shared_ptr<engine::ui::Panel> goodsCell;  // the goods last drawn, while shown
    std::shared_ptr<engine::ui::Text> goodsName;
    std::shared_ptr<RichText> props;
    std::shared_ptr<engine::LabelAtlas> goldPrice;
    std::shared_ptr<engine::ui::Text> count;
};

// Weak, so this unit does not keep the screen alive: once its last owner lets go, the updates do
// nothing and the next create call builds a new screen.
std::weak_ptr<TreasureShopLayer> s_screen;

// Used both to build the balance row and to refresh it, so the two calls agree on the entries.
constexpr std::array<int, 2> kBalances{game::kPriceGold, game::kPriceDiamond};

// ---------------------------------------------------------------------------------------------
// Prize area

void ClearPrize(TreasureShopLayer& screen) {
    // Null before the first prize and after a clear, so clearing twice is harmless. The name and
    // the attribute text are emptied and reused, while the cell is made anew for each prize.
    if (screen.goodsCell) screen.goodsCell->removeFromParent();
    screen.goodsCell.reset();
    screen.goodsName->setString("");
    RichTextClearText(screen.props);
}

// One attribute line: its name, ": " and its value.
void AddPropLine(const std::shared_ptr<RichText>& rich, const tables::PropBonus& bonus) {
    // An ID without a name still gets its line: a base of 50 then reads ": 50".
    const std::string name = HeroPropName.Has(bonus.propID) ? HeroPropName[bonus.propID] : "";
    RichTextAddText(rich, 0, kPropsColor, 255, name + ": " + std::to_string(bonus.base),
                    kPropsFontSize);
    // The call without text ends the line, so the next attribute starts on its own.
    RichTextAddText(rich);
}

// Clears first, so repeated calls never stack cells or attribute lines.
void ShowPrize(TreasureShopLayer& screen, int goodsID, int goodsNum) {
    ClearPrize(screen);
    auto cell = CreateSingleGoodsLayout(goodsID, goodsNum);
    cell->setAnchorPoint({0.5f, 0.5f});
    cell->setPosition({110.0f, kPrizeSize.height / 2.0f});
    screen.prizeArea->addChild(cell);
    screen.goodsCell = cell;
    // The cell is already in place here, so goods missing from the table still show one, with the
    // "unknown" name and the attributes left empty by ClearPrize.
    const auto goods = g_goodsInfo.find(goodsID);
    if (goods == g_goodsInfo.end()) {
        screen.goodsName->setString(strGoodsUnknown);
        return;
    }
    screen.goodsName->setString(goods->second.name);
    // The description stands in only when there is no attribute list at all; a list that is
    // present but empty leaves the text blank.
    if (goods->second.propList) {
        for (const tables::PropBonus& bonus : *goods->second.propList)
            AddPropLine(screen.props, bonus);
    } else {
        RichTextAddText(screen.props, 0, kPropsColor, 255, goods->second.desc, kPropsFontSize);
    }
}

// ---------------------------------------------------------------------------------------------
// Building

void AddBalances(engine::Node& content, float bandY) {
    // UpdateTreasureShopMoney finds the row again by this tag.
    content.addChild(MakeCurrencyBalances(kBalances, bandY), 0, TREASURE_TAG_BALANCE);
}

// The anchor is the middle of the top edge, so top is where the area's upper edge lies in the
// panel. Needs screen.content to be set, and fills the three prize fields that ClearPrize and
// ShowPrize use.
void AddPrizeArea(TreasureShopLayer& screen, float top) {
    auto area = engine::ui::Panel::create(kPrizeSize);
    area->setName("prize");
    area->setBackGroundImage("treasure/prizeBase.png");
    area->setAnchorPoint({0.5f, 1.0f});
    area->setPosition({screen.content->contentSize().width / 2.0f, top});
    auto name = CreateNamedText("", "name", kNameFontSize, {0.5f, 0.5f}, {110.0f, 60.0f});
    area->addChild(name, 0, TREASURE_PRIZE_NAME);
    auto props = CreateRichText();
    props->setName("props");
    SetRichTextSize(props, kPropsSize.width, kPropsSize.height);
    props->setAnchorPoint({0.0f, 1.0f});
    // Anchored at its top-left corner, the 300 x 200 text box covers x 230 to 530 and y 60 to 260
    // of the 560 x 300 area, to the right of the cell and the name, which are both centred at x
    // 110.
    props->setPosition({230.0f, kPrizeSize.height - 40.0f});
    area->addChild(props, 0, TREASURE_PRIZE_PROPS);
    screen.content->addChild(area, 0, TREASURE_TAG_PRIZE);
    screen.prizeArea = area;
    screen.goodsName = name;
    screen.props = props;
}

// One draw: the currency sign and price, the text and the button that sends the draw.
std::shared_ptr<engine::Node> MakeDraw(const char* name, int priceType, const std::string& price,
                                       const std::string& desc, const char* button, int drawKind) {
    // A bare node whose origin is the middle of the draw: the sign ends 10 left of it, the price
    // starts at it, and the text and button are centred on it, lower down.
    auto draw = engine::Node::create();
    draw->setName(name);
    auto sign = engine::ui::ImageView::create(CurrencySignImage(priceType));
    sign->setName("sign");
    sign->setAnchorPoint({1.0f, 0.5f});
    sign->setPosition({-10.0f, 60.0f});
    draw->addChild(sign, 0, TREASURE_DRAW_SIGN);
    auto digits =
        engine::LabelAtlas::create(price, kPriceDigits, kPriceDigitWidth, kPriceDigitHeight, '0');
    digits->setName("price");
    digits->setAnchorPoint({0.0f, 0.5f});
    digits->setPosition({0.0f, 60.0f});
    draw->addChild(digits, 0, TREASURE_DRAW_PRICE);
    draw->addChild(CreateNamedText(desc, "desc", kLabelFontSize, {0.5f, 0.5f}, {0.0f, 20.0f}), 0,
                   TREASURE_DRAW_DESC);
    // The argument is the common start of two image names: "treasure/goldDrawBtn" gives
    // goldDrawBtn1.png and goldDrawBtn2.png.
    auto drawButton =
        engine::ui::Button::create(std::string(button) + "1.png", std::string(button) + "2.png");
    drawButton->setName("draw");
    drawButton->setAnchorPoint({0.5f, 0.5f});
    drawButton->setPosition({0.0f, -40.0f});
    // Captures only the draw kind, by value, so the listener holds no reference to the screen that
    // owns the button.
    drawButton->addClickEventListener([drawKind](engine::ui::Widget&) { SendCallBaowu(drawKind); });
    draw->addChild(drawButton, 0, TREASURE_DRAW_BUTTON);
    return draw;
}

// Centres the draws at one and three quarters of the width: 160 and 480 on a panel 640 wide.
void AddDraws(TreasureShopLayer& screen, float middleY) {
    engine::Node& content = *screen.content;
    const float width = content.contentSize().width;
    auto gold = MakeDraw("goldDraw", game::kPriceGold, "0", strTreasureMoneyDesc,
                         "treasure/goldDrawBtn", kGoldDraw);
    gold->setPosition({width / 4.0f, middleY});
    content.addChild(gold, 0, TREASURE_TAG_GOLDDRAW);
    // Only the gold price is kept, because UpdateTreasureShopInfo rewrites it; the "0" above
    // stands until then. The diamond price is a constant and is written once.
    screen.goldPrice = gold->getChildByTag<engine::LabelAtlas>(TREASURE_DRAW_PRICE);
    auto diamond =
        MakeDraw("diamondDraw", game::kPriceDiamond, std::to_string(game::kTreasureDiamondPrice),
                 strTreasureDiamondDesc, "treasure/diamondDrawBtn", kDiamondDraw);
    diamond->setPosition({width * 3.0f / 4.0f, middleY});
    content.addChild(diamond, 0, TREASURE_TAG_DIAMONDDRAW);
}

// The ID must be zeroed before the update, which then takes its clearing branch and also redraws
// the price and the count.
void OnOpened() {
    g_treasureShopData.goodsID = 0;
    UpdateTreasureShopInfo();
}

std::shared_ptr<TreasureShopLayer> BuildScreen() {
    auto screen = engine::Node::make<TreasureShopLayer>();
    screen->setName("TreasureShopLayer");
    auto content = engine::ui::Panel::create(
        {VisibleRect::getSize().width, VisibleRect::getSize().height - BOTTOMMENU_HEIGHT});
    content->setName("panel");
    content->setBackGroundImage("treasure/back.png");
    content->setPosition(VisibleRect::leftBottom() + engine::Vec2{0.0f, BOTTOMMENU_HEIGHT});
    screen->addChild(content);
    // Set before the helpers below run, since AddPrizeArea and AddDraws place their widgets
    // through this field.
    screen->content = content;

    const engine::Size size = content->contentSize();
    auto title = engine::ui::ImageView::create("treasure/title.png");
    title->setName("title");
    title->setAnchorPoint({0.5f, 1.0f});
    title->setPosition({size.width / 2.0f, size.height});
    content->addChild(title);
    // Everything is stacked downwards from the panel's height. At a height of 800 the balances are
    // at 660, the prize area runs from 620 to 320, the draws are at 190 and the count at 50. A
    // change to kPrizeSize.height moves the draws and the count with it.
    const float balanceY = size.height - kTitleHeight - 30.0f;
    AddBalances(*content, balanceY);
    AddPrizeArea(*screen, balanceY - 40.0f);
    const float prizeBottom = balanceY - 40.0f - kPrizeSize.height;
    AddDraws(*screen, prizeBottom - 130.0f);
    auto count = CreateNamedText("", "count", kLabelFontSize, {0.5f, 0.5f},
                                 {size.width / 2.0f, prizeBottom - 270.0f});
    content->addChild(count, 0, TREASURE_TAG_COUNT);
    screen->count = count;

    // OnOpened reaches the screen through s_screen, which is set only after this function has
    // returned.
    ObserveScreenSwitch(*screen, GAMELAYER_TREASURESHOP, OnOpened);
    return screen;
}

}  // namespace

// The caller must keep the returned pointer or add the screen to a scene, as nothing here owns it.
std::shared_ptr<engine::Layer> CreateTreasureShopLayer() {
    if (auto screen = s_screen.lock()) return screen;
    auto screen = BuildScreen();
    s_screen = screen;
    return screen;
}

void UpdateTreasureShopInfo() {
    const auto screen = s_screen.lock();
    if (!screen) return;
    screen->goldPrice->setString(std::to_string(g_treasureShopData.needMoney));
    // A limit of 999 or more leaves the label empty; with 3 draws and a limit of 10, both numbers
    // go into the text.
    screen->count->setString(
        g_treasureReflushMaxNum < kNoLimitShown
            ? FormatText(strTreasureFlushNum, g_treasureReflushNum, g_treasureReflushMaxNum)
            : "");
    // An ID of 0 or less means no prize. A missing goods count is passed on as 0.
    if (g_treasureShopData.goodsID > 0) {
        ShowPrize(*screen, g_treasureShopData.goodsID, g_treasureShopData.goodsNum.value_or(0));
    } else {
        ClearPrize(*screen);
    }
}

void UpdateTreasureShopMoney() {
    const auto screen = s_screen.lock();
    if (!screen) return;
    // The row is dereferenced without a check because BuildScreen adds it to every screen.
    ShowCurrencyBalances(*screen->content->getChildByTag(TREASURE_TAG_BALANCE), kBalances);
}

// Drops only the weak reference. A screen still in a scene stays there but gets no more updates,
// and the next create call builds another.
void InitTreasureShopLayerUnit() {
    s_screen.reset();
}
