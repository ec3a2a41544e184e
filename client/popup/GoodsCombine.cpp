/*
 * Shows how a goods is combined and lets the player walk down into materials that have recipes of
 * their own. The path and its counts are the state: touch handlers change them and call Draw,
 * which replaces the whole content node with one for the last path entry. A bag change only
 * refreshes the material texts and the button, unless enough of the shown goods is now held; then
 * the path loses its last entry, or the popup closes. Path and counts must keep the same length
 * and hold at least one entry while the popup is open.
 */
#include "client/popup/GoodsCombine.h"

#include <string>
#include <utility>

#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/GoodsSource.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "game/Combine.h"

namespace {

constexpr engine::Size kPanelSize{600, 640};
constexpr float kCellSide = 80;
constexpr float kPathTop = 40;
constexpr float kPathStep = 140;  // from one path cell to the next; the arrow sits between
constexpr float kNameTop = 165;
constexpr float kGoodsTop = 200;
constexpr float kPriceTop = 300;
constexpr float kRecipeTop = 330;
constexpr float kMaterialsTop = 370;  // the materials sit on the recipe picture
constexpr float kMaterialStep = 110;
constexpr float kMoneySignGap = 8;
constexpr float kButtonBottom = 55;
constexpr engine::Color3B kShortColor{255, 50, 50};

struct CombinePopup {
    std::shared_ptr<engine::Layer> root;
    std::shared_ptr<engine::Node> content;
    // The content drawn before: a touch on one of its cells draws anew while that cell's handler
    // still runs, so it is kept until the next drawing.
    std::shared_ptr<engine::Node> retired;
    std::vector<int> path;
    // Runs beside path, entry for entry: touching a material needed 3 times appends its id there
    // and 3 here.
    std::vector<int> counts;
};

CombinePopup s_popup;
// Returned by reference while no popup is open, so it has to outlive every caller.
const std::vector<int> kNone;

// The layer is moved into a local first: the state is already empty when the layer leaves its
// scene, and the layer itself lives until this function ends.
void ClosePopup() {
    const std::shared_ptr<engine::Layer> root = std::move(s_popup.root);
    s_popup = CombinePopup{};
    if (root) root->removeFromParent();
}

// Unknown goods and goods without a recipe both give an empty list, so callers test for empty and
// not for null. The list is static because a reference to it is returned.
const std::vector<tables::GoodsCount>& RecipeOf(int goodsID) {
    static const std::vector<tables::GoodsCount> none;
    const tables::GoodsInfo* goods = FindGoodsInfo(goodsID);
    return goods && goods->combineList ? *goods->combineList : none;
}

// Heights grow upwards, so the k...Top constants are distances subtracted from this corner's y.
engine::Vec2 PanelTopLeft() {
    const engine::Vec2 centre = VisibleRect::center();
    return {centre.x - kPanelSize.width / 2, centre.y + kPanelSize.height / 2};
}

// x of the centre of entry i of a row of n entries step apart, centred on the panel.
float RowX(std::size_t i, std::size_t n, float step) {
    // Three entries 110 apart span 220 and lie at -110, 0 and +110 from the centre. n must be at
    // least 1, as n - 1 is unsigned; the callers ask only from loops over the row's entries.
    const float width = step * static_cast<float>(n - 1);
    return VisibleRect::center().x - width / 2 + step * static_cast<float>(i);
}

std::shared_ptr<engine::ui::Panel> AddCell(engine::Node& parent, int goodsID, int tag,
                                           engine::Vec2 centre, std::function<void()> onTouch) {
    auto cell = CreateSingleGoodsLayout(goodsID, 0);
    cell->setAnchorPoint({0.5f, 0.5f});
    cell->setPosition(centre);
    cell->setTouchPriority(engine::kMenuTouchPriority);
    cell->addClickEventListener([onTouch = std::move(onTouch)](engine::ui::Widget&) { onTouch(); });
    parent.addChild(cell, 1, tag);
    return cell;
}

std::shared_ptr<engine::ui::Text> AddText(engine::Node& parent, const char* name,
                                          const std::string& text, int fontSize,
                                          engine::Vec2 position) {
    auto label = CreateNamedText(text, name, fontSize, {0.5f, 0.5f}, position);
    parent.addChild(label, 2);
    return label;
}

// Declared ahead because the touch handlers call it, while it draws the cells that carry those
// handlers.
void Draw();

// Cuts everything behind the touched entry: on a path of three, position 0 leaves one entry.
// Touching the last cell cuts nothing and only draws anew.
void OnPathCell(std::size_t position) {
    if (position + 1 < s_popup.path.size()) {
        s_popup.path.resize(position + 1);
        s_popup.counts.resize(position + 1);
    }
    Draw();
}

// A material without a recipe leaves the path alone and opens its source popup; any other becomes
// the new last entry. The material refers to the copy inside the touched cell's handler, which
// stays valid through Draw because the old content is only retired.
void OnMaterial(const tables::GoodsCount& material) {
    if (RecipeOf(material.goodsID).empty()) {
        AddPopupAboveScreens(CreateGoodsSourceLayer(material.goodsID));
        return;
    }
    s_popup.path.push_back(material.goodsID);
    s_popup.counts.push_back(material.count);
    Draw();
}

void DrawPath(engine::Node& content) {
    auto row = engine::Node::create();
    row->setName("path");
    content.addChild(row);
    const std::size_t n = s_popup.path.size();
    const float y = PanelTopLeft().y - kPathTop - kCellSide / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const engine::Vec2 at{RowX(i, n, kPathStep), y};
        // The handler keeps the index and not the goods. That holds because every change of the
        // path redraws the row.
        AddCell(*row, s_popup.path[i], static_cast<int>(i + 1), at, [i] { OnPathCell(i); });
        if (i + 1 == n) continue;
        auto arrow = engine::ui::ImageView::create("goodsDetail/pathArrow.png");
        arrow->setName("arrow");
        arrow->setAnchorPoint({0.5f, 0.5f});
        arrow->setPosition({at.x + kPathStep / 2, y});
        row->addChild(arrow);
    }
}

// The "held/needed" text of each material and the combine button, from the bag.
void RefreshMaterials(engine::Node& content) {
    const int shown = s_popup.path.back();
    const auto row = content.getChildByName("materials");
    const std::vector<tables::GoodsCount>& recipe = RecipeOf(shown);
    // Cells are matched to recipe entries by tag, counted from 1, so DrawMaterials must tag them
    // in the same order. A missing row or text is passed over.
    for (std::size_t i = 0; row && i < recipe.size(); ++i) {
        const auto cell = row->getChildByTag(static_cast<int>(i + 1));
        const auto text = cell ? cell->getChildByName<engine::ui::Text>("count") : nullptr;
        if (!text) continue;
        const int held = GetPackageGoodsCount(recipe[i].goodsID);
        text->setString(std::to_string(held) + "/" + std::to_string(recipe[i].count));
        text->setTextColor(held >= recipe[i].count ? engine::Color3B::white() : kShortColor);
    }
    // The player's money is not passed in here: with too little of it the price turns red, yet the
    // button follows the materials alone.
    const auto made = game::CombinationOf(g_goodsInfo, shown);
    if (const auto button = content.getChildByName<engine::ui::Button>("combine"))
        button->setEnabled(made && game::HoldsMaterials(*made, g_packageData));
}

void DrawMaterials(engine::Node& content, int shown) {
    auto row = engine::Node::create();
    row->setName("materials");
    content.addChild(row);
    const std::vector<tables::GoodsCount>& recipe = RecipeOf(shown);
    const float y = PanelTopLeft().y - kMaterialsTop - kCellSide / 2;
    for (std::size_t i = 0; i < recipe.size(); ++i) {
        const tables::GoodsCount material = recipe[i];
        auto cell = AddCell(*row, material.goodsID, static_cast<int>(i + 1),
                            {RowX(i, recipe.size(), kMaterialStep), y},
                            [material] { OnMaterial(material); });
        // Starts empty; RefreshMaterials fills in the numbers and colour at the end of Draw and
        // again on bag changes.
        auto count = engine::ui::Text::create("", 20);
        count->setName("count");
        // The text stands on the recipe picture, which may be light.
        count->virtualRenderer()->setOutline(engine::Color3B::black());
        count->setAnchorPoint({0.5f, 1.0f});
        count->setPosition({kCellSide / 2, -4});
        cell->addChild(count, 2);
    }
}

void Draw() {
    if (!s_popup.root || s_popup.path.empty()) return;
    // Moving the current content here also lets go of the one retired by the previous drawing, so
    // at most one old node is kept.
    s_popup.retired = std::move(s_popup.content);
    if (s_popup.retired) s_popup.retired->removeFromParent();
    auto content = engine::Node::create();
    content->setName("content");
    s_popup.root->addChild(content, 1);
    s_popup.content = content;

    const int shown = s_popup.path.back();
    const tables::GoodsInfo* goods = FindGoodsInfo(shown);
    const engine::Vec2 topLeft = PanelTopLeft();
    const float centreX = VisibleRect::center().x;
    DrawPath(*content);
    AddText(*content, "name", goods ? goods->name : std::string(strGoodsUnknown), 24,
            {centreX, topLeft.y - kNameTop});
    auto cell = CreateSingleGoodsLayout(shown, 0);
    cell->setName("goods");
    cell->setTouchEnabled(false);
    cell->setAnchorPoint({0.5f, 1.0f});
    cell->setPosition({centreX, topLeft.y - kGoodsTop});
    content->addChild(cell, 1);

    // Unknown goods or a missing price count as 0.
    const int price = goods ? goods->combinePrize.value_or(0) : 0;
    auto priceText =
        AddText(*content, "price", std::to_string(price), 22, {centreX, topLeft.y - kPriceTop});
    priceText->setTextColor(g_actorData.money < price ? kShortColor : engine::Color3B::white());
    auto moneySign = engine::ui::ImageView::create("sign/moneySign.png");
    moneySign->setName("moneySign");
    moneySign->setAnchorPoint({1.0f, 0.5f});
    moneySign->setScale(0.8f);
    // The sign stands left of the centred price, so it needs the finished text's width: a price 60
    // wide puts the sign's right edge 30 + 8 = 38 left of the centre.
    moneySign->setPosition(
        {centreX - priceText->contentSize().width / 2 - kMoneySignGap, topLeft.y - kPriceTop});
    content->addChild(moneySign, 2);
    const std::size_t materials = RecipeOf(shown).size();
    // The picture is chosen by the number of materials, so three load combinePath3.png; a recipe
    // of a new length needs a picture of its own.
    auto recipe = engine::ui::ImageView::create("goodsDetail/combinePath" +
                                                std::to_string(materials) + ".png");
    recipe->setName("recipe");
    recipe->setAnchorPoint({0.5f, 1.0f});
    recipe->setPosition({centreX, topLeft.y - kRecipeTop});
    content->addChild(recipe, 0);
    DrawMaterials(*content, shown);

    const engine::Vec2 centre = VisibleRect::center();
    // Only sends the request. The popup moves on when the bag change arrives in
    // OnGoodsCombineUpdateGoods.
    AddPopupButton(*content, "combine", "goodsDetail/combineBtn",
                   {centre.x, centre.y - kPanelSize.height / 2 + kButtonBottom},
                   [] { SendComGoods(s_popup.path.back()); });
    // Has to come last, since it finds the count texts and the button by name in the content just
    // built.
    RefreshMaterials(*content);
}

}  // namespace

std::shared_ptr<engine::Layer> CreateGoodsCombineLayer(int goodsID) {
    // A popup taken away with its scene no longer counts as open.
    if (s_popup.root && s_popup.root->parent() != nullptr) return s_popup.root;
    s_popup = CombinePopup{};
    auto root = engine::Layer::create();
    root->setName("GoodsCombine");
    AddPopupBackdrop(*root, ClosePopup);
    AddPopupPanel(*root, kPanelSize, "tipBox/infoBoxBigBase.png");
    // Root, path and counts are all set before Draw, which returns at once without a root or a
    // path.
    s_popup.root = root;
    s_popup.path = {goodsID};
    s_popup.counts = {1};
    Draw();
    return root;
}

void OnGoodsCombineUpdateGoods() {
    if (!s_popup.root || s_popup.path.empty()) return;
    // With counts {1, 3}, holding 2 of the second goods only refreshes the texts; holding 3 goes
    // back to the first. Each call steps up one level at most, even if the goods above is held as
    // well.
    if (GetPackageGoodsCount(s_popup.path.back()) >= s_popup.counts.back()) {
        if (s_popup.path.size() == 1) return ClosePopup();
        s_popup.path.pop_back();
        s_popup.counts.pop_back();
        return Draw();
    }
    if (s_popup.content) RefreshMaterials(*s_popup.content);
}

// The reference is to the live path, so its contents change with the next touch or bag change.
const std::vector<int>& GoodsCombinePath() {
    return s_popup.root ? s_popup.path : kNone;
}

const std::vector<int>& GoodsCombineCounts() {
    return s_popup.root ? s_popup.counts : kNone;
}

void InitGoodsCombineUnit() {
    s_popup = CombinePopup{};
}
