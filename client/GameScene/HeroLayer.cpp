/*
 * Builds the scrolling grid of hero cells and keeps it in step with the player's data. Each cell
 * is created up front with the parts it may need, and a redraw then shows, hides or refills them
 * depending on whether the hero is owned. The redraw also records whether the call button is up,
 * which decides the hero's group when the grid is next laid out. Later changes go through a
 * delayed redraw, so bursts cost one. The update functions find the screen through one weak
 * pointer and do nothing while there is none.
 */
#include "client/GameScene/HeroLayer.h"

#include <algorithm>
#include <any>
#include <string>
#include <vector>

#include "bridge/UiHelpers.h"
#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/HeroStats.h"
#include "client/popup/InfoBoxSmall.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/HeroCall.h"
#include "protocol/MessageIds.h"

namespace {

constexpr int kColumns = 3;
constexpr engine::Size kCellSize{208.0f, 150.0f};
// With the left margin of 2 the columns start at x 2, 214 and 426, and the last cell ends at 634.
// What the steps exceed kCellSize by is the gap between cells, 4 across and 6 down.
constexpr float kColumnStep = 212.0f;
constexpr float kRowStep = 156.0f;
constexpr float kHeaderHeight = 40.0f;
constexpr float kListTopGap = 40.0f;
constexpr float kListLeft = 2.0f;

constexpr float kPortraitScale = 0.8f;
constexpr engine::Vec2 kPortraitOrigin{6.0f, 58.0f};
constexpr engine::Vec2 kTypeIconPos{20.0f, 130.0f};
constexpr float kTypeIconScale = 0.6f;
constexpr engine::Vec2 kNamePos{98.0f, 144.0f};
constexpr int kNameFontSize = 18;
constexpr engine::Vec2 kLevelPos{46.0f, 46.0f};
constexpr engine::Vec2 kUnactivePos{204.0f, 146.0f};
constexpr float kUnactiveScale = 0.8f;
constexpr engine::Vec2 kUpperLinePos{160.0f, 88.0f};
constexpr engine::Vec2 kLowerLinePos{104.0f, 18.0f};
constexpr int kLineFontSize = 18;
constexpr engine::Vec2 kCallButtonPos{158.0f, 70.0f};
constexpr float kCallButtonScale = 0.7f;
constexpr float kEquipScale = 0.36f;
constexpr engine::Vec2 kFirstEquipPos{120.0f, 128.0f};  // top-left of slot 1
constexpr float kEquipStep = 30.0f;
constexpr std::uint8_t kEquipCoverOpacity = 150;
constexpr engine::Color3B kNotOwnedName{127, 127, 127};
constexpr int kLastSoulGoodsID = 25;
constexpr int kRedrawActionTag = 1;

const std::string kCanEquipPlus = "sign/canEquipPlus.png";
const std::string kCannotEquipPlus = "sign/cannotEquipPlus.png";

// What a cell's last redraw left, for the badge and the arrangement.
struct CellState {
    std::shared_ptr<engine::ui::Panel> cell;
    // Written only by redraws of a hero who is not owned, so it keeps its last value afterwards;
    // the touch handler and the arrangement test IsOwned before they read it.
    bool callShown = false;
};

class HeroLayer : public engine::Layer {
public:
    std::shared_ptr<engine::ui::ScrollView> list;
    std::shared_ptr<engine::ui::Text> header;
    std::map<int, CellState> cells;  // by hero ID
};

std::weak_ptr<HeroLayer> s_heroLayer;

std::shared_ptr<HeroLayer> Screen() {
    return s_heroLayer.lock();
}

// The drawing functions use most results unchecked, so BuildCell has to create each part they look
// up.
template <typename T>
std::shared_ptr<T> Part(engine::Node& cell, int tag) {
    return cell.getChildByTag<T>(tag);
}

// A two-character name (6 bytes) gets the ideographic space between its characters.
std::string CellName(const std::string& name) {
    // Two characters of three bytes each in UTF-8, so the cut after byte 3 falls between them.
    if (name.size() != 6) return name;
    return name.substr(0, 3) + std::string(strBlank) + name.substr(3);
}

// A record alone is not enough: a hero with level 0 counts as not owned. RedrawCell applies the
// same test.
bool IsOwned(int heroID) {
    const auto hero = g_heroData.find(heroID);
    return hero != g_heroData.end() && hero->second.level > 0;
}

int BagCount(int goodsID) {
    const auto held = g_packageData.find(goodsID);
    return held != g_packageData.end() ? held->second : 0;
}

std::shared_ptr<engine::ui::Text> AddText(engine::Node& cell, int tag, const char* name,
                                          engine::Vec2 position, int fontSize) {
    auto text = engine::ui::Text::create("", fontSize);
    text->setName(name);
    text->setPosition(position);
    cell.addChild(text, 1, tag);
    return text;
}

std::shared_ptr<engine::ui::ImageView> AddImage(engine::Node& cell, int tag, const char* name,
                                                const std::string& image, engine::Vec2 position,
                                                float scale) {
    auto view = engine::ui::ImageView::create(image);
    view->setName(name);
    view->setPosition(position);
    view->setScale(scale);
    cell.addChild(view, 1, tag);
    return view;
}

// An equipment icon of slot 1..6: a holder tagged with the slot that keeps its tag while the
// goods cell "goods" inside it is bound to other goods, a dark cover (tag 3) over it and room
// for the plus sign (tag 1).
void AddEquipIcon(engine::Node& cell, int slot) {
    auto holder = engine::Node::create();
    holder->setName("equip" + std::to_string(slot));
    holder->setScale(kEquipScale);
    const int index = slot - 1;
    // The icons form two rows of three. Slot 1 has index 0 and lands at (120, 98); slot 5 has
    // index 4, so column 1 and row 1, and lands at (150, 68). The extra 1 takes the holder from
    // the top of its row to the bottom.
    holder->setPosition(kFirstEquipPos +
                        engine::Vec2{kEquipStep * static_cast<float>(index % 3),
                                     -kEquipStep * static_cast<float>(index / 3 + 1)});
    auto goods = CreateSingleGoodsLayout(0, 0);
    goods->setName("goods");
    goods->setTouchEnabled(false);
    goods->setAnchorPoint({0.0f, 0.0f});
    holder->setContentSize(goods->contentSize());
    holder->addChild(goods, 0);
    auto cover = engine::ui::ImageView::create("empty.png");
    cover->setAnchorPoint({0.0f, 0.0f});
    cover->setContentSize(goods->contentSize());
    cover->setColor(engine::Color3B::black());
    cover->setOpacity(kEquipCoverOpacity);
    holder->addChild(cover, 2, EQUIPCELL_TAG_COVER);
    cell.addChild(holder, 1, HEROCELL_TAG_EQUIP + slot);
}

void OnCellTouched(int heroID);

// Creates the parts for both states of a hero at once; the Draw functions only change what is
// here. Level, lines and stars stay blank until the first RedrawCell, so a new cell needs one
// redraw before it is complete.
std::shared_ptr<engine::ui::Panel> BuildCell(int heroID, const tables::HeroInfo& info) {
    auto cell = engine::ui::Panel::create(kCellSize);
    cell->setName("hero" + std::to_string(heroID));
    // Anchored at the top left, so a cell's position is its upper left corner; GridCursor computes
    // positions on that basis.
    cell->setAnchorPoint({0.0f, 1.0f});
    cell->setTouchEnabled(true);
    cell->addClickEventListener([heroID](engine::ui::Widget&) { OnCellTouched(heroID); });

    auto back = engine::ui::ImageView::create("heroLayer/herobaseDark.png");
    back->setName("back");
    back->setAnchorPoint({0.0f, 0.0f});
    back->setContentSize(kCellSize);
    cell->addChild(back, 0, HEROCELL_TAG_BACK);

    auto portrait = CreateSingleHeroItem();
    portrait->setName("portrait");
    portrait->setTouchEnabled(false);
    portrait->setAnchorPoint({0.0f, 0.0f});
    portrait->setScale(kPortraitScale);
    portrait->setPosition(kPortraitOrigin);
    SetHeroItemHead(portrait.get(), info.resID);
    auto stars = engine::Node::create();
    stars->setName("stars");
    portrait->addChild(stars, 2, 1);
    cell->addChild(portrait, 1, HEROCELL_TAG_PORTRAIT);

    // AddImage uses depth 1; the type icon is raised to 3 so that it lies over the portrait.
    AddImage(*cell, HEROCELL_TAG_TYPE, "type", HeroTypeIcon(info.heroType), kTypeIconPos,
             kTypeIconScale)
        ->setLocalZOrder(3);
    auto name = AddText(*cell, HEROCELL_TAG_NAME, "name", kNamePos, kNameFontSize);
    name->setAnchorPoint({0.5f, 1.0f});
    // An area one font size wide breaks the name after each full-width character, so it reads
    // downwards.
    name->setTextAreaSize({static_cast<float>(kNameFontSize), 0.0f});
    name->setString(CellName(info.name));
    AddText(*cell, HEROCELL_TAG_LEVEL, "level", kLevelPos, kLineFontSize);
    AddImage(*cell, HEROCELL_TAG_UNACTIVE, "unactive", "heroLayer/unactiveSign.png", kUnactivePos,
             kUnactiveScale)
        ->setAnchorPoint({1.0f, 1.0f});
    AddText(*cell, HEROCELL_TAG_UPPER, "upper", kUpperLinePos, kLineFontSize);
    AddText(*cell, HEROCELL_TAG_LOWER, "lower", kLowerLinePos, kLineFontSize);
    AddImage(*cell, HEROCELL_TAG_CALL, "call", "heroLayer/activeBtn.png", kCallButtonPos,
             kCallButtonScale);
    for (int slot = 1; slot <= 6; ++slot)
        AddEquipIcon(*cell, slot);
    return cell;
}

// Takes the goods from the g_jinjieInfo row for the hero and its present rank, so a new rank puts
// other goods into the same slots. A missing row gives goods ID 0 in each slot. With shown false
// the icons are only hidden and keep their goods.
void DrawEquipIcons(engine::Node& cell, int heroID, const HeroData& hero, bool shown) {
    const auto equipment = g_jinjieInfo.find(tables::JinJieKey(heroID, hero.rank));
    for (int slot = 1; slot <= 6; ++slot) {
        const auto icon = cell.getChildByTag(HEROCELL_TAG_EQUIP + slot);
        const auto goods = icon ? icon->getChildByName<engine::ui::Panel>("goods") : nullptr;
        if (!goods) continue;
        icon->setVisible(shown);
        if (!shown) continue;
        const int goodsID =
            equipment != g_jinjieInfo.end() ? equipment->second[SlotIndex(slot)] : 0;
        SetSingleGoodsLayout(*goods, goodsID, 0);
        const bool worn = hero.hasEquip[SlotIndex(slot)] > 0;
        if (const auto cover = icon->getChildByTag(EQUIPCELL_TAG_COVER)) cover->setVisible(!worn);
        SetSpriteGray(goods->getChildByTag(GOODSCELL_TAG_IMAGE).get(), worn ? 0 : 1);
    }
}

// The background art is wider than a cell of three in a row: it is stretched to the cell.
void SetCellBackground(engine::Node& cell, const std::string& image) {
    const auto back = Part<engine::ui::ImageView>(cell, HEROCELL_TAG_BACK);
    back->loadTexture(image);
    back->setContentSize(kCellSize);
}

enum class BadgeChange { None, Add, Remove };

// What a draw asks RedrawCell to do afterwards; the defaults ask for nothing, so returning {}
// leaves arrangement and badge alone.
struct Redraw {
    bool rearrange = false;
    BadgeChange badge = BadgeChange::None;
};

// Undoes what DrawNotOwned set: dark background, grey portrait and name, soul lines and call
// button. The lower line is shared by both states, with the strength here and the soul count
// there.
Redraw DrawOwned(engine::ui::Panel& cell, int heroID, const HeroData& hero) {
    SetCellBackground(cell, "heroLayer/herobase.png");
    const auto portrait = cell.getChildByTag(HEROCELL_TAG_PORTRAIT);
    SetHeroItemHeadGray(portrait.get(), 0);
    SetHeroItemStar(portrait->getChildByTag(1).get(), hero.star);
    Part<engine::ui::Text>(cell, HEROCELL_TAG_NAME)->setTextColor(engine::Color3B::white());
    const auto level = Part<engine::ui::Text>(cell, HEROCELL_TAG_LEVEL);
    level->setString("LV:" + std::to_string(hero.level));
    level->setVisible(true);
    cell.getChildByTag(HEROCELL_TAG_UNACTIVE)->setVisible(false);
    cell.getChildByTag(HEROCELL_TAG_UPPER)->setVisible(false);
    const auto lower = Part<engine::ui::Text>(cell, HEROCELL_TAG_LOWER);
    lower->setString(std::string(strHeroStrength) + std::to_string(hero.strength));
    lower->setVisible(true);
    cell.getChildByTag(HEROCELL_TAG_CALL)->setVisible(false);
    DrawEquipIcons(cell, heroID, hero, true);
    // At level 1 the grid is arranged again, which puts the hero among the owned, and the call
    // badge goes; at other levels both stay as they are.
    if (hero.level != 1) return {};
    return {true, BadgeChange::Remove};
}

// Chooses between soul progress and the call button. With 7 held of 10 needed the cell shows the
// goods name and 7/10; with 10 held both lines go and the button appears. The hero must be in
// g_heroInfo, as at() throws otherwise; the cells are built from that table.
Redraw DrawNotOwned(CellState& state, int heroID) {
    engine::ui::Panel& cell = *state.cell;
    const tables::HeroInfo& info = g_heroInfo.at(heroID);
    SetCellBackground(cell, "heroLayer/herobaseDark.png");
    const auto portrait = cell.getChildByTag(HEROCELL_TAG_PORTRAIT);
    SetHeroItemHeadGray(portrait.get(), 1);
    SetHeroItemStar(portrait->getChildByTag(1).get(), 0);
    Part<engine::ui::Text>(cell, HEROCELL_TAG_NAME)->setTextColor(kNotOwnedName);
    cell.getChildByTag(HEROCELL_TAG_LEVEL)->setVisible(false);
    cell.getChildByTag(HEROCELL_TAG_UNACTIVE)->setVisible(true);
    DrawEquipIcons(cell, heroID, HeroData{}, false);

    const int held = BagCount(info.goodsID);
    const int needed = game::SoulsToCall(info).value_or(0);
    const auto upper = Part<engine::ui::Text>(cell, HEROCELL_TAG_UPPER);
    const auto lower = Part<engine::ui::Text>(cell, HEROCELL_TAG_LOWER);
    const auto call = cell.getChildByTag(HEROCELL_TAG_CALL);
    // Read before either branch overwrites it, so that the last return can tell a new button from
    // one already up.
    const bool wasShown = state.callShown;
    if (held < needed) {
        const auto soul = g_goodsInfo.find(info.goodsID);
        upper->setString(soul != g_goodsInfo.end() ? soul->second.name : std::string{});
        lower->setString(std::to_string(held) + "/" + std::to_string(needed));
        upper->setVisible(true);
        lower->setVisible(true);
        call->setVisible(false);
        state.callShown = false;
        return {};
    }
    upper->setVisible(false);
    lower->setVisible(false);
    call->setVisible(true);
    state.callShown = true;
    // A button that has just appeared moves the hero to the first group, so the grid is arranged
    // again; while it stays up there is no need. The badge is requested each time.
    return {!wasShown, BadgeChange::Add};
}

void PlaceCellBadge(engine::Node& cell, bool show) {
    UpdateRedSign(MSG_SC_HEROINFO, show, &cell, {kCellSize.width, kCellSize.height});
}

// Common path of InitHeroData and UpdateHeroData: draw, carry out what the draw asked for, then
// post "UpdateHeroData" plus the hero ID, so that observers find the cell finished. Without a
// screen or cell nothing is posted.
void RedrawCell(int heroID, bool applyBadge) {
    const auto screen = Screen();
    if (!screen) return;
    const auto found = screen->cells.find(heroID);
    if (found == screen->cells.end()) {
        engine::Log("UpdateHeroData, layout==nil, id=" + std::to_string(heroID));
        return;
    }
    CellState& state = found->second;
    const auto hero = g_heroData.find(heroID);
    const Redraw redraw = hero != g_heroData.end() && hero->second.level > 0
                              ? DrawOwned(*state.cell, heroID, hero->second)
                              : DrawNotOwned(state, heroID);
    // Has to follow the draw, because the arrangement groups heroes by the callShown value just
    // set.
    if (redraw.rearrange) RejustHeroLayerPosition();
    if (applyBadge && redraw.badge != BadgeChange::None)
        PlaceCellBadge(*state.cell, redraw.badge == BadgeChange::Add);
    engine::NotificationCenter::instance().postNotification(
        "UpdateHeroData" + std::to_string(heroID), heroID);
}

void OnCellTouched(int heroID) {
    const auto screen = Screen();
    if (!screen) return;
    // Ownership comes first because callShown may still be true from before the hero was owned.
    // The whole cell reacts, not just the button image. When the soul goods are not in the table,
    // the box opens with an empty text.
    if (IsOwned(heroID)) return AddPopupAboveScreens(CreateHeroStatsLayer(heroID));
    if (screen->cells[heroID].callShown) return SendCallHero(heroID);
    const auto info = g_heroInfo.find(heroID);
    if (info == g_heroInfo.end()) return;
    const auto soul = g_goodsInfo.find(info->second.goodsID);
    AddPopupAboveScreens(
        CreateInfoBoxSmallLayer(soul != g_goodsInfo.end() ? soul->second.sourceDesc : ""));
}

std::shared_ptr<HeroLayer> BuildScreen() {
    auto screen = engine::Node::make<HeroLayer>();
    screen->setName("HeroLayer");
    const engine::Vec2 origin = VisibleRect::leftBottom();
    const float height =
        VisibleRect::getSize().height - static_cast<float>(BOTTOMMENU_HEIGHT) - kListTopGap;
    auto list = engine::ui::ScrollView::create({VisibleRect::getSize().width, height});
    list->setName("heroList");
    list->setPosition(origin + engine::Vec2{0.0f, static_cast<float>(BOTTOMMENU_HEIGHT)});
    screen->addChild(list, 0, HEROLAYER_TAG_LIST);
    screen->list = list;

    auto header = engine::ui::Text::create(std::string(strUnactiveHero), kLineFontSize + 4);
    header->setName("unactiveHeader");
    header->setAnchorPoint({0.0f, 0.5f});
    list->innerContainer()->addChild(header, 0, HEROLAYER_TAG_HEADER);
    screen->header = header;

    // Cells get no position here; RejustHeroLayerPosition places them once they have been drawn.
    for (const auto& [heroID, info] : g_heroInfo) {
        auto cell = BuildCell(heroID, info);
        list->innerContainer()->addChild(cell, 0, heroID);
        screen->cells[heroID] = CellState{cell, false};
    }
    ObserveScreenSwitch(*screen, GAMELAYER_HERO);
    return screen;
}

// Places cells left to right, rows downwards, from the given row and column.
struct GridCursor {
    float top = 0.0f;  // of the current row, from the content's top
    int column = 0;

    // Positions are offsets down from the content's top, hence negative, until the caller adds the
    // content height. Returns the lower edge of the row. Four cells go to (2, 0), (214, 0), (426,
    // 0) and (2, -156), and the fourth call returns 312.
    float Place(engine::Node& cell) {
        // The row changes when the next cell arrives, not after the third, so a full last row
        // leaves no empty one below it.
        if (column == kColumns) NewRow();
        cell.setPosition({kListLeft + kColumnStep * static_cast<float>(column), -top});
        ++column;
        return top + kRowStep;
    }
    void NewRow() {
        if (column == 0) return;
        top += kRowStep;
        column = 0;
    }
};

}  // namespace

std::shared_ptr<engine::Layer> CreateHeroLayer() {
    if (auto screen = Screen()) return screen;
    auto screen = BuildScreen();
    // Stored before the cells are drawn, because RedrawCell and the arrangement find the screen
    // through Screen().
    s_heroLayer = screen;
    for (const auto& entry : g_heroInfo)
        InitHeroData(entry.first);
    // The draws above ask for an arrangement only in some cases and before the later cells are
    // drawn, so the final one is made here.
    RejustHeroLayerPosition();
    return screen;
}

void InitHeroData(int heroID) {
    // The false holds back the badge only; the redraw may still arrange the grid.
    RedrawCell(heroID, false);
}

// Calls at 0.0 and 0.1 seconds cancel the first wait and give one redraw at 0.3. The action
// captures the hero ID rather than the cell or its data, so the redraw works with what the tables
// hold when it runs.
void UpdateHeroData(int heroID) {
    const auto screen = Screen();
    if (!screen) return;
    if (!screen->list) {
        engine::Log("UpdateHeroData, widget==nil, id=" + std::to_string(heroID));
        return;
    }
    const auto found = screen->cells.find(heroID);
    if (found == screen->cells.end()) {
        engine::Log("UpdateHeroData, layout==nil, id=" + std::to_string(heroID));
        return;
    }
    engine::Node& cell = *found->second.cell;
    cell.stopActionByTag(kRedrawActionTag);
    auto redraw =
        engine::Sequence::create(engine::DelayTime::create(HEROCELL_REDRAW_DELAY),
                                 engine::CallFunc::create([heroID] { RedrawCell(heroID, true); }));
    redraw->setTag(kRedrawActionTag);
    cell.runAction(redraw);
}

// Lays out the whole grid from scratch: split the heroes into three groups, place them as offsets
// from the top, then shift them by the final content height. The menu button's badge is on if at
// least one hero is callable.
void RejustHeroLayerPosition() {
    const auto screen = Screen();
    if (!screen) return;
    std::vector<int> callable;
    std::vector<int> owned;
    std::vector<int> rest;
    for (const auto& [heroID, state] : screen->cells) {
        if (IsOwned(heroID)) {
            owned.push_back(heroID);
        } else {
            (state.callShown ? callable : rest).push_back(heroID);
        }
    }
    // The groups were filled in ID order, and the stable sort keeps that order between equal
    // strengths. The at() calls find their records because IsOwned has just seen them.
    std::stable_sort(owned.begin(), owned.end(), [](int a, int b) {
        return g_heroData.at(a).strength > g_heroData.at(b).strength;
    });

    GridCursor cursor;
    float bottom = 0.0f;
    // Both groups share one cursor, so owned heroes follow the callable ones in the same row
    // without a break.
    for (const auto& group : {callable, owned})
        for (int heroID : group)
            bottom = cursor.Place(*screen->cells[heroID].cell);

    if (gameMenuLayer) {
        if (const auto button = gameMenuLayer->getChildByTag(GAMELAYER_HERO)) {
            const engine::Size size = button->contentSize();
            UpdateRedSign(MSG_SC_HEROINFO, !callable.empty(), button.get(),
                          {size.width, size.height});
        }
    }

    screen->header->setVisible(!rest.empty());
    float headerTop = 0.0f;
    if (!rest.empty()) {
        // The header starts on its own row. With four cells above, the cursor stands at 156 in
        // column 1; NewRow moves it to 312, the header takes 312 to 352, and the remaining cells
        // start at 352.
        cursor.NewRow();
        headerTop = cursor.top;
        cursor.top += kHeaderHeight;
        for (int heroID : rest)
            bottom = cursor.Place(*screen->cells[heroID].cell);
    }

    const float contentHeight = bottom;
    screen->list->setInnerContainerSize(
        {VisibleRect::getSize().width, std::max(contentHeight, 0.0f)});
    // Children hang from the content's top edge.
    const float top = screen->list->innerContainerSize().height;
    // Turns the offsets into coordinates from the content's bottom: at a height of 508 a cell at
    // -156 ends at 352. Each cell is in one of the three groups and got a fresh offset above, so
    // repeated calls do not add up the shift.
    for (const auto& [heroID, state] : screen->cells) {
        const engine::Vec2 p = state.cell->position();
        state.cell->setPosition({p.x, top + p.y});
    }
    screen->header->setPosition({kListLeft + 10.0f, top - headerTop - kHeaderHeight / 2});
}

// The count is not needed, as the delayed redraw reads g_packageData itself.
void OnHeroUpdateGoods(int goodsID, int /*count*/) {
    if (goodsID < 1 || goodsID > kLastSoulGoodsID) return;
    UpdateHeroData(goodsID);
}

// Statuses 0 and 5 remove the plus sign, 1 and 3 show canEquipPlus, other values cannotEquipPlus.
// A sign already there only gets a new image, so repeated calls do not stack signs.
void OnUpdateHeroLayerGoodsTip() {
    const auto screen = Screen();
    if (!screen) return;
    for (const auto& [heroID, states] : g_heroEquipTipStatus) {
        const auto found = screen->cells.find(heroID);
        if (found == screen->cells.end()) continue;
        for (int slot = 1; slot <= 6; ++slot) {
            const auto icon = found->second.cell->getChildByTag(HEROCELL_TAG_EQUIP + slot);
            if (!icon) continue;
            const int status = states[SlotIndex(slot)];
            const auto plus = icon->getChildByTag<engine::ui::ImageView>(HEROEQUIP_TAG_PLUS);
            if (status == 0 || status == 5) {
                if (plus) plus->removeFromParent();
                continue;
            }
            const std::string& image =
                status == 1 || status == 3 ? kCanEquipPlus : kCannotEquipPlus;
            if (plus) {
                plus->loadTexture(image);
                continue;
            }
            auto sign = engine::ui::ImageView::create(image);
            sign->setName("plus");
            // Cancels the holder's scale of 0.36 so that the sign appears at half size in the
            // cell: 1 / 0.36 * 0.5 is about 1.39, and 1.39 * 0.36 is 0.5.
            sign->setScale(1.0f / kEquipScale * 0.5f);
            sign->setPosition({icon->contentSize().width / 2, icon->contentSize().height / 2});
            icon->addChild(sign, 3, HEROEQUIP_TAG_PLUS);
        }
    }
}

// The pointer is borrowed from the screen, so look the cell up again for each use instead of
// keeping it.
engine::Node* GetHeroLayerCell(int heroID) {
    const auto screen = Screen();
    if (!screen) return nullptr;
    const auto found = screen->cells.find(heroID);
    return found != screen->cells.end() ? found->second.cell.get() : nullptr;
}

void InitHeroLayerUnit() {
    // The next CreateHeroLayer then builds a new screen, even if the old one is still held
    // elsewhere.
    s_heroLayer.reset();
}

std::string HeroTypeIcon(int heroType) {
    if (heroType == 1) return "heroLayer/heroTypeStr.png";
    if (heroType == 2) return "heroLayer/heroTypeInt.png";
    return "heroLayer/heroTypeAgi.png";
}
