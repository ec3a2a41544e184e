/*
 * Lets the player spend bag materials on the enchant experience of one worn equipment slot and
 * previews the result before anything is sent. The single screen is found through a weak pointer,
 * so the message handlers and button callbacks look it up at each call and do nothing once it is
 * gone. Picking a hero, then a slot, then materials narrows the selection, and a change further up
 * empties what depends on it. Changes to the chosen materials update the pending experience with
 * them, and then the cell counts and the preview are redrawn from the selection and the global
 * tables.
 */
#include "client/GameScene/EnchantLayer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/GameScene/GameScene.h"
#include "client/GameScene/HeroLayer.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/HoldRepeat.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/SingleHeroSel.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/Enchant.h"

namespace {

constexpr float kTitleBarHeight = 110.0f;
constexpr int kFontSize = 22;
constexpr float kHeroRowHeight = 130.0f;
constexpr float kSlotRowHeight = 100.0f;
constexpr float kSlotLeft = 30.0f;
constexpr float kSlotStep = 100.0f;
constexpr float kLineHeight = 30.0f;
constexpr float kPropColumnWidth = 290.0f;
// Two columns of five for ten lines. ENCHANT_PROP_LINES must stay even: with 11, the last index 10
// / 5 would fall into a third column.
constexpr int kPropRows = ENCHANT_PROP_LINES / 2;
constexpr float kCellStep = 150.0f;
constexpr float kCellRowStep = 100.0f;
constexpr int kColumns = 4;
constexpr engine::Color3B kGoodsNameColour{255, 200, 60};
constexpr engine::Color3B kPropColour{140, 255, 120};
constexpr engine::Color3B kBarTrack{40, 40, 40};

class EnchantLayer : public engine::Layer {
public:
    int heroID = 0;
    int slot = 0;
    std::map<int, int> chosen;  // goods ID -> number chosen, above 0 only
    // The sum of MaterialExp times number over chosen, so both must change together. Three units
    // worth 50 and two worth 200 give 550.
    std::int64_t pendingExp = 0;

    std::shared_ptr<engine::Node> heroArea;
    std::shared_ptr<engine::ui::Text> goodsName;
    std::vector<std::shared_ptr<engine::ui::Text>> propLines;
    std::shared_ptr<engine::ui::Text> curLevel;
    std::shared_ptr<engine::ui::Text> nextLevel;
    std::shared_ptr<engine::ui::LoadingBar> bar;
    std::shared_ptr<engine::ui::Text> barText;
    std::shared_ptr<engine::ui::Text> cost;
    std::shared_ptr<engine::ui::ScrollView> materials;
    std::map<int, std::shared_ptr<engine::ui::Panel>> cells;  // by goods ID
};

// Weak, so this pointer does not keep the screen alive; whoever received it from
// CreateEnchantLayer does.
std::weak_ptr<EnchantLayer> s_enchantLayer;

std::shared_ptr<EnchantLayer> Screen() {
    return s_enchantLayer.lock();
}

// Uses find rather than the index operator, so that asking about goods the bag lacks gives 0
// without adding an entry to the map.
int BagCount(int goodsID) {
    const auto held = g_packageData.find(goodsID);
    return held != g_packageData.end() ? held->second : 0;
}

// Goods without an entry give 0, which IsMaterial takes as "not a material".
int MaterialExp(int goodsID) {
    const auto value = g_enchantGoodsInfo.enchantValue.find(goodsID);
    return value != g_enchantGoodsInfo.enchantValue.end() ? value->second : 0;
}

bool IsMaterial(int goodsID) {
    return MaterialExp(goodsID) > 0;
}

// The goods worn in the screen's slot, or null.
const tables::GoodsInfo* SlotGoods(const EnchantLayer& screen) {
    // The range check comes first because the slot number becomes an array index below. The goods
    // come from the row for the hero's present rank, so the same slot can name other goods after a
    // rank change. The result points into g_goodsInfo and is looked up afresh on each use rather
    // than stored.
    if (screen.slot < 1 || screen.slot > 6) return nullptr;
    const auto hero = g_heroData.find(screen.heroID);
    if (hero == g_heroData.end()) return nullptr;
    const auto equipment = g_jinjieInfo.find(tables::JinJieKey(screen.heroID, hero->second.rank));
    if (equipment == g_jinjieInfo.end()) return nullptr;
    const auto goods = g_goodsInfo.find(equipment->second[SlotIndex(screen.slot)]);
    return goods != g_goodsInfo.end() ? &goods->second : nullptr;
}

// Goods without a rank and a slot without goods both count as rank 0.
int SlotRank(const EnchantLayer& screen) {
    const tables::GoodsInfo* goods = SlotGoods(screen);
    return goods && goods->rank ? *goods->rank : 0;
}

int SlotExp(const EnchantLayer& screen) {
    const auto hero = g_heroData.find(screen.heroID);
    if (hero == g_heroData.end() || screen.slot < 1 || screen.slot > 6) return 0;
    return hero->second.equipExp[SlotIndex(screen.slot)];
}

// Here hasEquip decides, whereas SlotGoods only says which goods the hero's rank assigns to the
// slot. Slot 0, meaning none, is never worn.
bool IsWorn(int heroID, int slot) {
    const auto hero = g_heroData.find(heroID);
    return hero != g_heroData.end() && slot >= 1 && slot <= 6 &&
           hero->second.hasEquip[SlotIndex(slot)] > 0;
}

// The sum is made in 64 bits and capped before the cast: 2,000,000,000 stored plus 500,000,000
// pending becomes 2,147,483,647 instead of overflowing. The level is not limited to the slot's
// highest one here, so callers compare or clamp it themselves.
game::EnchantRank PreviewRank(const EnchantLayer& screen) {
    const std::int64_t exp = std::int64_t{SlotExp(screen)} + screen.pendingExp;
    return GetEnchantRankByExp(SlotRank(screen),
                               static_cast<int>(std::min<std::int64_t>(exp, INT32_MAX)));
}

std::shared_ptr<engine::ui::Text> AddText(engine::Node& parent, const char* name,
                                          engine::Vec2 position, engine::Vec2 anchor) {
    auto text = CreateNamedText("", name, kFontSize, anchor, position);
    parent.addChild(text, 1);
    return text;
}

// --- preview ---

void DrawPreview(EnchantLayer& screen) {
    // Without a slot or its goods the property lines are hidden, the bar is shown full and the
    // cost is 0. The goods name is not touched here; the callers that change the slot set it.
    const tables::GoodsInfo* goods = SlotGoods(screen);
    if (screen.slot == 0 || !goods) {
        for (const auto& line : screen.propLines)
            line->setVisible(false);
        screen.curLevel->setString("");
        screen.nextLevel->setString("");
        screen.bar->setPercent(100.0f);
        screen.barText->setString(strEnchantMax);
        screen.cost->setString("0");
        return;
    }
    const int rank = SlotRank(screen);
    const int highest = game::EnchantHighestLevel(rank);
    const game::EnchantRank preview = PreviewRank(screen);
    // What one request carries past the highest level is not kept by the server.
    const int level = std::min(preview.level, highest);
    // Goods without a property list show no lines. The loop runs over the text lines, so a list
    // longer than ENCHANT_PROP_LINES is cut off rather than read past the widgets.
    const std::size_t props = goods->propList ? goods->propList->size() : 0;
    for (std::size_t i = 0; i < screen.propLines.size(); ++i) {
        const auto& line = screen.propLines[i];
        line->setVisible(i < props);
        if (i >= props) continue;
        const tables::PropBonus& bonus = (*goods->propList)[i];
        // The bonus grows linearly with the previewed level: base 100 with 8 per enchant at level
        // 3 reads "100+24".
        line->setString(HeroPropName[bonus.propID] + ": " + std::to_string(bonus.base) + "+" +
                        std::to_string(level * bonus.perEnchant));
    }
    screen.curLevel->setString(FormatText(strEnchantLv, level));
    // Clamped as well, so at the highest level both labels show the same number.
    screen.nextLevel->setString(FormatText(strEnchantLv, std::min(level + 1, highest)));
    if (level >= highest) {
        screen.bar->setPercent(100.0f);
        screen.barText->setString(strEnchantMax);
    } else {
        // Progress and need are optional and count as 0 when absent; a need of 0 shows a full bar
        // instead of dividing by zero. Progress 30 of 120 fills 25 percent and reads "30/120".
        const int into = preview.progress.value_or(0);
        const int next = preview.need.value_or(0);
        screen.bar->setPercent(
            next > 0 ? static_cast<float>(into) * 100.0f / static_cast<float>(next) : 100.0f);
        screen.barText->setString(std::to_string(into) + "/" + std::to_string(next));
    }
    // The cost is asked for the whole pending experience, not just for the part up to the highest
    // level.
    screen.cost->setString(std::to_string(game::EnchantCost(rank, screen.pendingExp)));
}

// --- materials ---

void DrawMaterialCount(EnchantLayer& screen, engine::ui::Panel& cell, int goodsID) {
    // With 3 chosen of 12 held the text is "3/12", with none chosen "12". The count text and the
    // minus button are used without a null check, so the cell must come from CreateMaterialCell.
    const auto chosen = screen.chosen.find(goodsID);
    const int number = chosen != screen.chosen.end() ? chosen->second : 0;
    const std::string held = std::to_string(BagCount(goodsID));
    cell.getChildByTag<engine::ui::Text>(GOODSCELL_TAG_COUNT)
        ->setString(number > 0 ? std::to_string(number) + "/" + held : held);
    cell.getChildByTag(ENCHANT_CELL_TAG_MINUS)->setVisible(number > 0);
}

// Places the cells and redraws their counts, so it has to run after any change to the cells, the
// bag or the chosen numbers.
void LayOutMaterials(EnchantLayer& screen) {
    const engine::Size view = screen.materials->contentSize();
    const int count = static_cast<int>(screen.cells.size());
    // Rounds up: 9 cells need (9 + 3) / 4 = 3 rows, 300 units high. The content is never lower
    // than the view, so that a few cells still hang from its top edge.
    const int rows = (count + kColumns - 1) / kColumns;
    const float height = std::max(view.height, kCellRowStep * static_cast<float>(rows));
    screen.materials->setInnerContainerSize({view.width, height});
    int place = 0;
    // Walks the table's list because the cells map is ordered by goods ID. Materials without a
    // cell are skipped without advancing place, which leaves no gaps.
    for (const int goodsID : g_enchantGoodsInfo.goodsList) {
        const auto cell = screen.cells.find(goodsID);
        if (cell == screen.cells.end()) continue;
        // The cell's anchor is its top left corner. Place 5 is column 1 of row 1, hence x = 20 +
        // 150 = 170 and y = height - 110.
        cell->second->setPosition(
            {20.0f + kCellStep * static_cast<float>(place % kColumns),
             height - 10.0f - kCellRowStep * static_cast<float>(place / kColumns)});
        DrawMaterialCount(screen, *cell->second, goodsID);
        ++place;
    }
}

void AfterChange(EnchantLayer& screen) {
    LayOutMaterials(screen);
    DrawPreview(screen);
}

// One addition of `step` units of the material (the step may be lowered to what is left).
bool AddMaterial(int goodsID, int& step) {
    const auto screen = Screen();
    if (!screen || screen->slot == 0) return false;
    const int highest = game::EnchantHighestLevel(SlotRank(*screen));
    // Tests the level reached before this addition, and the step is not reduced to what the level
    // still needs. The last addition may therefore pass the highest level, which is why
    // DrawPreview clamps.
    if (PreviewRank(*screen).level >= highest) {
        FlowGameText(strExpIsFull);
        return false;
    }
    const auto chosen = screen->chosen.find(goodsID);
    const int number = chosen != screen->chosen.end() ? chosen->second : 0;
    const int left = BagCount(goodsID) - number;
    if (left <= 0) return false;
    // Only a new kind is held to the limit; a kind already chosen can still grow when all places
    // are taken.
    if (number == 0 && screen->chosen.size() >= kFumoMaterialSlots) {
        FlowGameText(strEnchantKindsFull);
        return false;
    }
    // With 12 held, 10 chosen and a step of 5, only 2 are added. The step is a reference, so the
    // caller sees the lowered value.
    step = std::min(step, left);
    screen->chosen[goodsID] = number + step;
    screen->pendingExp += std::int64_t{MaterialExp(goodsID)} * step;
    AfterChange(*screen);
    return true;
}

void RemoveOneMaterial(int goodsID) {
    const auto screen = Screen();
    if (!screen) return;
    const auto chosen = screen->chosen.find(goodsID);
    if (chosen == screen->chosen.end() || chosen->second <= 0) return;
    // Erasing at 0 keeps the rule that chosen holds positive numbers only, and frees a place for
    // another kind, since AddMaterial counts the entries.
    if (--chosen->second == 0) screen->chosen.erase(chosen);
    screen->pendingExp -= MaterialExp(goodsID);
    AfterChange(*screen);
}

// The cell starts with a count of 0; LayOutMaterials writes the real one. Both callbacks capture
// just the goods ID and find the screen when they run, so the cell holds no reference back to the
// screen that owns it.
std::shared_ptr<engine::ui::Panel> CreateMaterialCell(int goodsID) {
    auto cell = CreateSingleGoodsLayout(goodsID, 0);
    cell->setName("material" + std::to_string(goodsID));
    cell->setAnchorPoint({0.0f, 1.0f});
    AttachHoldRepeat(*cell, ENCHANT_REPEAT,
                     [goodsID](int& step) { return AddMaterial(goodsID, step); });
    auto minus = engine::ui::Button::create("enchant/minusBtn.png");
    minus->setName("minus");
    minus->setAnchorPoint({0.5f, 0.5f});
    // Inside the cell's corner, so that the list's edge never cuts it.
    minus->setPosition({cell->contentSize().width - 16.0f, cell->contentSize().height - 16.0f});
    minus->addClickEventListener([goodsID](engine::ui::Widget&) { RemoveOneMaterial(goodsID); });
    cell->addChild(minus, 2, ENCHANT_CELL_TAG_MINUS);
    return cell;
}

// The goods must not have a cell yet: the map entry would be replaced while the old widget stayed
// in the list. The new cell has no position until LayOutMaterials runs.
void AddMaterialCell(EnchantLayer& screen, int goodsID) {
    auto cell = CreateMaterialCell(goodsID);
    screen.materials->innerContainer()->addChild(cell, 0, goodsID);
    screen.cells[goodsID] = cell;
}

// Takes the cell out of both the scroll content and the map; goods without a cell are ignored.
void RemoveMaterialCell(EnchantLayer& screen, int goodsID) {
    const auto cell = screen.cells.find(goodsID);
    if (cell == screen.cells.end()) return;
    cell->second->removeFromParent();
    screen.cells.erase(cell);
}

// Clears the two together, as pendingExp would otherwise count materials no longer chosen.
void ClearChosen(EnchantLayer& screen) {
    screen.chosen.clear();
    screen.pendingExp = 0;
}

// --- the hero and its slots ---

void OnSlotTouched(int slot) {
    // The slot is set before SlotGoods and DrawPreview, which read it from the screen. The
    // materials are emptied because they were picked against another slot's experience and highest
    // level; tapping the same slot again empties them too.
    const auto screen = Screen();
    if (!screen || !IsWorn(screen->heroID, slot)) return;
    screen->slot = slot;
    ClearChosen(*screen);
    const tables::GoodsInfo* goods = SlotGoods(*screen);
    screen->goodsName->setString(goods ? goods->name : "");
    DrawPreview(*screen);
    LayOutMaterials(*screen);
}

// Rebuilds the children of the hero area from the global data; the area itself stays. For a hero
// missing from either table the area is left empty.
void DrawHero(EnchantLayer& screen) {
    engine::Node& area = *screen.heroArea;
    area.removeAllChildren();
    const auto info = g_heroInfo.find(screen.heroID);
    const auto data = g_heroData.find(screen.heroID);
    if (info == g_heroInfo.end() || data == g_heroData.end()) return;
    const float top = area.contentSize().height;

    auto portrait = CreateSingleHeroItem();
    portrait->setName("portrait");
    portrait->setTouchEnabled(false);
    portrait->setAnchorPoint({0.0f, 1.0f});
    portrait->setPosition({200.0f, top - 10.0f});
    SetHeroItemHead(portrait.get(), info->second.resID);
    auto stars = engine::Node::create();
    stars->setName("stars");
    portrait->addChild(stars, 2);
    SetHeroItemStar(stars.get(), data->second.star);
    area.addChild(portrait);

    auto type = engine::ui::ImageView::create(HeroTypeIcon(info->second.heroType));
    type->setName("type");
    type->setPosition({340.0f, top - 40.0f});
    area.addChild(type, 1);
    AddText(area, "name", {370.0f, top - 40.0f}, {0.0f, 0.5f})->setString(info->second.name);

    for (int slot = 1; slot <= 6; ++slot) {
        auto cell = CreateSingleHeroEquipLayout(screen.heroID, slot);
        cell->setName("slot" + std::to_string(slot));
        cell->setPosition(
            {kSlotLeft + kSlotStep * static_cast<float>(slot - 1), top - kHeroRowHeight});
        const bool worn = IsWorn(screen.heroID, slot);
        // Whether a slot can be tapped is fixed when its cell is made, so a change of equipment
        // takes effect only through another DrawHero.
        cell->setTouchEnabled(worn);
        if (worn) cell->addClickEventListener([slot](engine::ui::Widget&) { OnSlotTouched(slot); });
        area.addChild(cell, 1, ENCHANT_TAG_SLOT + slot);
    }
}

// --- building ---

void BuildHeroArea(EnchantLayer& screen, float top) {
    auto button = engine::ui::Button::create("enchant/heroBtn1.png", "enchant/heroBtn2.png");
    button->setName("heroBtn");
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition({VisibleRect::left().x + 100.0f, top - 60.0f});
    button->addClickEventListener([](engine::ui::Widget&) {
        AddPopupAboveScreens(CreateSingleHeroSelLayer(OnEnchantHeroChosen));
    });
    screen.addChild(button, 1);

    auto area = engine::Node::create();
    area->setName("hero");
    // DrawHero measures its rows down from this height, 130 + 100 = 230, so the size has to be set
    // before a hero is drawn.
    area->setContentSize({VisibleRect::getSize().width, kHeroRowHeight + kSlotRowHeight});
    area->setPosition({VisibleRect::left().x, top - kHeroRowHeight - kSlotRowHeight});
    screen.addChild(area, 1);
    screen.heroArea = area;
}

// Builds the widgets from top downwards and returns the height at which the next block starts, 310
// below: 30 for the name, 160 for the properties, 50 for the level row and 70 for the cost row.
float BuildPreview(EnchantLayer& screen, float top) {
    const float left = VisibleRect::left().x;
    screen.goodsName =
        AddText(screen, "goodsName", {left + 320.0f, top - kLineHeight / 2}, {0.5f, 0.5f});
    screen.goodsName->setTextColor(kGoodsNameColour);
    top -= kLineHeight;
    for (int i = 0; i < ENCHANT_PROP_LINES; ++i) {
        // Lines fill the left column first. Index 7 is column 1, row 2: x = left + 40 + 290 and y
        // = top - 75, the middle of its row.
        const float x = left + 40.0f + kPropColumnWidth * static_cast<float>(i / kPropRows);
        const float y = top - kLineHeight * (static_cast<float>(i % kPropRows) + 0.5f);
        auto line = AddText(screen, ("prop" + std::to_string(i + 1)).c_str(), {x, y}, {0.0f, 0.5f});
        line->setTextColor(kPropColour);
        screen.propLines.push_back(line);
    }
    top -= kLineHeight * kPropRows + 10.0f;

    const float levelY = top - kLineHeight / 2;
    screen.curLevel = AddText(screen, "curLevel", {left + 40.0f, levelY}, {0.0f, 0.5f});
    screen.nextLevel = AddText(screen, "nextLevel", {left + 600.0f, levelY}, {1.0f, 0.5f});
    screen.bar = engine::ui::LoadingBar::create("enchant/expBar.png", 100.0f);
    screen.bar->setName("expBar");
    screen.bar->setAnchorPoint({0.5f, 0.5f});
    screen.bar->setPosition({left + 320.0f, levelY});
    // A dark track under the bar shows how much of the level is still missing.
    auto track = engine::ui::ImageView::create("empty.png");
    track->setName("expTrack");
    track->setAnchorPoint({0.5f, 0.5f});
    track->setContentSize(screen.bar->contentSize());
    track->setColor(kBarTrack);
    track->setPosition({left + 320.0f, levelY});
    screen.addChild(track, 1);
    screen.addChild(screen.bar, 1);
    screen.barText = AddText(screen, "expText", {left + 320.0f, levelY}, {0.5f, 0.5f});
    // AddText adds at order 1, the same as the track and the bar; 2 keeps the numbers above both.
    screen.barText->setLocalZOrder(2);
    top -= kLineHeight + 20.0f;

    const float rowY = top - 35.0f;
    auto sign = engine::Sprite::create("sign/moneySign.png");
    sign->setName("moneySign");
    sign->setPosition({left + 70.0f, rowY});
    screen.addChild(sign, 1);
    screen.cost = AddText(screen, "cost", {left + 100.0f, rowY}, {0.0f, 0.5f});
    auto enchant = engine::ui::Button::create("enchant/enchantBtn1.png", "enchant/enchantBtn2.png");
    enchant->setName("enchantBtn");
    enchant->setAnchorPoint({0.5f, 0.5f});
    enchant->setPosition({left + 500.0f, rowY});
    enchant->addClickEventListener([](engine::ui::Widget&) {
        const auto s = Screen();
        // Nothing is sent without a slot and some pending experience. Sending leaves the selection
        // as it is; OnEnchantUpdateHeroEquip empties it.
        if (!s || s->slot == 0 || s->pendingExp <= 0) return;
        SendFumo(s->heroID, static_cast<int>(SlotIndex(s->slot)), s->chosen);
    });
    screen.addChild(enchant, 1);
    return top - 70.0f;
}

std::shared_ptr<EnchantLayer> BuildScreen() {
    auto screen = engine::Node::make<EnchantLayer>();
    screen->setName("EnchantLayer");
    auto back = engine::Sprite::create("enchant/back.png");
    back->setName("back");
    back->setAnchorPoint({0.5f, 0.0f});
    back->setPosition(VisibleRect::bottom() + engine::Vec2{0.0f, BOTTOMMENU_HEIGHT});
    screen->addChild(back, -1);
    auto title = engine::Sprite::create("enchant/titleBar.png");
    title->setName("title");
    title->setAnchorPoint({0.5f, 1.0f});
    title->setPosition(VisibleRect::top());
    screen->addChild(title, 0);

    float top = VisibleRect::top().y - kTitleBarHeight;
    BuildHeroArea(*screen, top);
    top -= kHeroRowHeight + kSlotRowHeight;
    top = BuildPreview(*screen, top);

    const float bottom = VisibleRect::bottom().y + BOTTOMMENU_HEIGHT;
    // The list takes the height left between the cost row and the bottom menu, or 0 when the
    // blocks above already use it up.
    auto list = engine::ui::ScrollView::create(
        {VisibleRect::getSize().width, std::max(0.0f, top - bottom)});
    list->setName("materials");
    list->setPosition({VisibleRect::left().x, bottom});
    screen->addChild(list, 1, ENCHANT_TAG_MATERIALS);
    screen->materials = list;

    ObserveScreenSwitch(*screen, GAMELAYER_ENCHANTSHOP);
    return screen;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateEnchantLayer() {
    if (auto screen = Screen()) return screen;
    auto screen = BuildScreen();
    // Must be set before InitEnchantGoodsView, which finds the screen through this pointer and
    // would otherwise return with the list still empty.
    s_enchantLayer = screen;
    DrawPreview(*screen);
    InitEnchantGoodsView();
    return screen;
}

// Chosen numbers are not touched, so a cell made anew shows its number again. The test for an
// existing cell keeps goods listed twice from getting two widgets.
void InitEnchantGoodsView() {
    const auto screen = Screen();
    if (!screen) return;
    for (const auto& [goodsID, cell] : screen->cells)
        cell->removeFromParent();
    screen->cells.clear();
    for (const int goodsID : g_enchantGoodsInfo.goodsList) {
        if (BagCount(goodsID) > 0 && !screen->cells.contains(goodsID))
            AddMaterialCell(*screen, goodsID);
    }
    LayOutMaterials(*screen);
}

// The count only decides whether the cell exists. The number shown is read from g_packageData,
// which must already hold the new count when this is called.
void OnEnchantUpdateGoods(int goodsID, int count) {
    const auto screen = Screen();
    if (!screen || !IsMaterial(goodsID)) return;
    if (count <= 0) {
        RemoveMaterialCell(*screen, goodsID);
    } else if (!screen->cells.contains(goodsID)) {
        AddMaterialCell(*screen, goodsID);
    }
    LayOutMaterials(*screen);
}

void OnEnchantUpdateHeroEquip() {
    const auto screen = Screen();
    if (!screen || screen->heroID == 0) return;
    // Also true for slot 0, where the reset changes nothing. It comes before the redraw so that
    // the preview does not use a slot that is no longer worn.
    if (!IsWorn(screen->heroID, screen->slot)) {
        screen->slot = 0;
        screen->goodsName->setString("");
    }
    DrawHero(*screen);
    ClearChosen(*screen);
    AfterChange(*screen);
}

void OnEnchantHeroChosen(int heroID) {
    const auto screen = Screen();
    if (!screen) return;
    // A picked slot belongs to one hero, so choosing another hero drops it. The hero ID is stored
    // before DrawHero, which reads it from the screen.
    if (heroID != screen->heroID) screen->slot = 0;
    screen->heroID = heroID;
    DrawHero(*screen);
    screen->goodsName->setString("");
    ClearChosen(*screen);
    AfterChange(*screen);
}

// Returns copies, so later changes on the screen do not show in the result; without a screen it is
// all zero and empty.
EnchantSelection GetEnchantSelection() {
    const auto screen = Screen();
    if (!screen) return {};
    return {screen->heroID, screen->slot, screen->chosen, screen->pendingExp};
}

// Drops only the weak pointer. A screen still held elsewhere lives on, but the handlers no longer
// reach it and the next CreateEnchantLayer builds another.
void InitEnchantLayerUnit() {
    s_enchantLayer.reset();
}
