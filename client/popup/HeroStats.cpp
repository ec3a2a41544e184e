/*
 * Shows a hero's current state in a popup and turns touches into requests or further popups.
 * Opening creates or reuses one popup, lays out its widgets from the hero's table record and then
 * fills them from the hero's state record; a later notification runs the filling step again.
 * Drawing reaches the widgets through pointers kept in the popup, so layout has to come first.
 * Callbacks carry a hero ID or look up the open popup again through a module-wide pointer instead
 * of holding a reference to it. Sending a request changes no widget here: new values appear at the
 * next redraw.
 */
#include "client/popup/HeroStats.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "client/GameScene/GameScene.h"
#include "client/GameScene/HeroLayer.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/GoodsDetail.h"
#include "client/popup/InfoBoxSmall.h"
#include "client/popup/UseExpGoods.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/NotificationCenter.h"
#include "engine/TouchDispatcher.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "game/HeroDevelop.h"
#include "protocol/MessageIds.h"

namespace {

constexpr engine::Size kPanelSize{600.0f, 900.0f};
constexpr engine::Vec2 kClosePos{578.0f, 878.0f};
constexpr engine::Vec2 kPortraitOrigin{25.0f, 760.0f};
constexpr engine::Vec2 kTypePos{150.0f, 865.0f};
constexpr float kTypeScale = 0.6f;
constexpr engine::Vec2 kNamePos{175.0f, 865.0f};
constexpr int kNameFontSize = 26;
constexpr engine::Vec2 kLevelPos{140.0f, 825.0f};
constexpr engine::Vec2 kStrengthPos{140.0f, 795.0f};
constexpr engine::Vec2 kExpLabelPos{140.0f, 765.0f};
constexpr engine::Vec2 kExpBarPos{300.0f, 765.0f};
constexpr engine::Vec2 kExpPlusPos{393.0f, 765.0f};
constexpr int kHeaderFontSize = 20;
constexpr std::array<float, 2> kSlotColumns{415.0f, 500.0f};
constexpr std::array<float, 3> kSlotRowTops{845.0f, 760.0f, 675.0f};
constexpr engine::Vec2 kRankUpPos{250.0f, 700.0f};
constexpr engine::Vec2 kTabPropPos{100.0f, 575.0f};
constexpr engine::Vec2 kTabSkillPos{250.0f, 575.0f};
constexpr engine::Vec2 kSkillBadgePos{322.0f, 599.0f};
constexpr engine::Vec2 kPagesOrigin{20.0f, 20.0f};
constexpr engine::Size kPageSize{560.0f, 525.0f};

// Attributes page.
constexpr float kGrowthTop = 495.0f;
// The growth lines land at 495, 465 and 435, which leaves 40 units above the soul row at 395.
constexpr float kLineStep = 30.0f;
constexpr float kSoulY = 395.0f;
constexpr engine::Vec2 kSoulBarPos{130.0f, kSoulY};
constexpr engine::Vec2 kSoulTextPos{245.0f, kSoulY};
constexpr engine::Vec2 kSoulPlusPos{370.0f, kSoulY};
constexpr engine::Vec2 kStarUpPos{475.0f, kSoulY};
constexpr float kPropTop = 350.0f;
// Ten attribute lines run from 350 down to 350 - 9 * 34 = 44, so an eleventh would sit at 10,
// against the page's lower edge.
constexpr float kPropStep = 34.0f;
constexpr float kTextLeft = 24.0f;
constexpr int kPageFontSize = 20;

// Skills page: three rows from the top.
constexpr engine::Size kSkillRowSize{560.0f, 170.0f};
constexpr float kSkillRowStep = 174.0f;
constexpr engine::Vec2 kSkillIconPos{60.0f, 105.0f};
constexpr engine::Vec2 kSkillNamePos{120.0f, 150.0f};
constexpr engine::Vec2 kSkillLvPos{340.0f, 150.0f};
constexpr engine::Vec2 kSkillDescPos{120.0f, 125.0f};
constexpr engine::Size kSkillDescArea{420.0f, 70.0f};
constexpr float kCostRight = 360.0f;  // the cost grows leftwards; the sign follows it
constexpr float kCostY = 32.0f;
// Distance from the left edge of the cost number to the centre of the money sign.
constexpr float kMoneySignGap = 22.0f;
constexpr engine::Vec2 kLearnPos{475.0f, 32.0f};
constexpr engine::Vec2 kDescBoxOrigin{10.0f, 6.0f};
constexpr engine::Size kDescBoxSize{540.0f, 158.0f};
constexpr int kSkillFontSize = 18;

constexpr engine::Color3B kRankGreen{50, 255, 50};
constexpr int kStateSignDepth = 4;
constexpr int kPlusSignDepth = 5;

// Indexed by tip status. Entry 0 is a placeholder that keeps statuses 1 to 5 aligned with their
// index. These names lack the "sign/" folder, which DrawTips puts in front, while the plus signs
// below already contain it. Statuses 3 and 4 share a state sign and differ in the plus sign alone.
const std::array<const char*, 6> kStateSigns{
    "", "canEquip.png", "notEquip.png", "canCombine.png", "canCombine.png", "noEquip.png"};
// Indexed by the same status as kStateSigns. The empty last entry makes status 5 show a state sign
// without a plus sign.
const std::array<const char*, 6> kPlusSigns{"",
                                            "sign/canEquipPlus.png",
                                            "sign/cannotEquipPlus.png",
                                            "sign/canEquipPlus.png",
                                            "sign/cannotEquipPlus.png",
                                            ""};

using engine::ui::Button;
using engine::ui::Text;

// The widgets of one skill row that are needed after layout. BuildSkillRow fills every pointer,
// and DrawSkillRow relies on that without checking them.
struct SkillRow {
    std::shared_ptr<engine::ui::Panel> row;
    std::shared_ptr<Text> lv;
    std::shared_ptr<engine::LabelAtlas> cost;
    std::shared_ptr<engine::ui::ImageView> moneySign;
    std::shared_ptr<Button> learn;
    std::shared_ptr<Text> desc;
    std::shared_ptr<Text> boxText;  // the description box's text
};

// The popup's root layer with direct pointers to the widgets that get redrawn. All of them except
// the root itself hang below panel, so a rebuild replaces the panel and then assigns the pointers
// anew. The three arrays for slots, props and skills are indexed through SlotIndex and PropIndex,
// because slots, positions and property IDs count from 1.
class HeroStatsPopup : public engine::Layer {
public:
    // Key for every lookup and for the notification name, so it must be set before BuildContent
    // and Listen run.
    int heroID = 0;
    std::shared_ptr<engine::ui::Panel> panel;
    std::shared_ptr<Text> name, rank, level, strength;
    std::shared_ptr<engine::ui::Panel> portrait;
    std::shared_ptr<engine::ui::LoadingBar> expBar, soulBar;
    std::array<std::shared_ptr<engine::ui::Panel>, 6> slots;
    std::shared_ptr<Button> rankUp, tabProp, tabSkill, starUp;
    std::shared_ptr<engine::ui::PageView> pages;
    std::array<std::shared_ptr<Text>, 3> growth;
    std::shared_ptr<Text> soulText;
    std::array<std::shared_ptr<Text>, kPropCount> props;
    std::array<SkillRow, game::kHeroSkillCount> skills;
};

// Owns the popup together with its scene parent, so being non-null does not mean that it is on
// screen. Go through OpenPopup to learn that.
std::shared_ptr<HeroStatsPopup> s_popup;

// A popup counts as open once it has a parent. Between CreateHeroStatsLayer returning and the
// caller adding the layer this gives null, and it does so again when something other than Close
// takes the layer out of the scene.
std::shared_ptr<HeroStatsPopup> OpenPopup() {
    return s_popup && s_popup->parent() ? s_popup : nullptr;
}

// The pointer leads into g_heroData and is meant for immediate use. Touch handlers keep the ID and
// look the hero up again, since the entry may have changed or gone by then.
const HeroData* HeroOf(int heroID) {
    const auto hero = g_heroData.find(heroID);
    return hero != g_heroData.end() ? &hero->second : nullptr;
}

const tables::HeroInfo* InfoOf(int heroID) {
    const auto info = g_heroInfo.find(heroID);
    return info != g_heroInfo.end() ? &info->second : nullptr;
}

// Goods without an entry count as 0 held, so callers need no separate case for them.
int BagCount(int goodsID) {
    const auto held = g_packageData.find(goodsID);
    return held != g_packageData.end() ? held->second : 0;
}

std::string UpdateNotification(int heroID) {
    return "UpdateHeroData" + std::to_string(heroID);
}

// Moving the shared pointer into a local clears s_popup first, so OpenPopup already reports closed
// during the removal. The local also keeps the popup alive until the function ends, which matters
// because the click that leads here comes from one of its own children. A second call finds null
// and returns.
void Close() {
    const std::shared_ptr<HeroStatsPopup> popup = std::move(s_popup);
    if (!popup) return;
    engine::NotificationCenter::instance().removeAllObservers(popup.get());
    popup->removeFromParent();
}

// Returns the node with its concrete type kept, so that creating, naming and storing it fit in one
// expression.
template <typename T>
std::shared_ptr<T> Named(std::shared_ptr<T> node, const std::string& name) {
    node->setName(name);
    return node;
}

// Adds an empty label for a draw function to fill. The default anchor is the middle of the left
// edge, so text of any length starts at the given x.
std::shared_ptr<Text> AddLine(engine::Node& parent, const char* name, engine::Vec2 position,
                              int fontSize, engine::Vec2 anchor = {0.0f, 0.5f}) {
    auto text = Named(Text::create("", fontSize), name);
    text->setAnchorPoint(anchor);
    text->setPosition(position);
    parent.addChild(text, 1);
    return text;
}

// The button sits at depth 2, above the labels and bars at depth 1. The listener takes over the
// callback and tolerates an empty one.
std::shared_ptr<Button> AddButton(engine::Node& parent, const char* name, const std::string& image,
                                  engine::Vec2 position, std::function<void()> onClick) {
    auto button = Named(Button::create(image), name);
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(position);
    button->setTouchPriority(engine::kMenuTouchPriority);
    button->addClickEventListener([onClick = std::move(onClick)](engine::ui::Widget&) {
        if (onClick) onClick();
    });
    parent.addChild(button, 2);
    return button;
}

std::shared_ptr<engine::ui::LoadingBar> AddBar(engine::Node& parent, const char* name,
                                               const char* image, engine::Vec2 position) {
    auto bar = Named(engine::ui::LoadingBar::create(image, 0), name);
    bar->setAnchorPoint({0.5f, 0.5f});
    bar->setPosition(position);
    // A dark track shows how much of the bar is still to fill.
    auto track = engine::ui::ImageView::create("heroStats/barTrack.png");
    track->setAnchorPoint({0.5f, 0.5f});
    // Both images are centred on the same point, so 6 extra units in each direction leave a border
    // of 3 on every side.
    track->setContentSize({bar->contentSize().width + 6.0f, bar->contentSize().height + 6.0f});
    track->setPosition(position);
    // Track and bar share depth 1, so the track goes in first to lie beneath the bar.
    parent.addChild(track, 1);
    parent.addChild(bar, 1);
    return bar;
}

// ---------------------------------------------------------------------------------------------
// Drawing from the state records

void DrawHeader(HeroStatsPopup& popup, const HeroData& hero) {
    // The rank text is left as it was for rank 0 (a rank never falls back to 0).
    if (hero.rank > 0) popup.rank->setString("+" + std::to_string(hero.rank));
    // The rank follows the end of the name, whose width depends on the hero: a name 80 wide
    // starting at x 175 puts the rank at 259.
    popup.rank->setPosition(popup.name->position() +
                            engine::Vec2{popup.name->contentSize().width + 4.0f, 0.0f});
    // The stars node is found by the name BuildHeader gave it, so the two strings must stay equal.
    SetStarItem(popup.portrait->getChildByName("stars").get(), hero.star);
    popup.level->setString(std::string(strHeroLevel) + std::to_string(hero.level));
    popup.strength->setString(std::string(strHeroStrength) + std::to_string(hero.strength));
    // A hero without a next level (nextExp 0) has nothing left to fill: the bar shows full.
    const float percent =
        hero.nextExp > 0 ? static_cast<float>(hero.exp) * 100.0f / static_cast<float>(hero.nextExp)
                         : 100.0f;
    // With exp 30 and nextExp 120 the bar stands at 25. Multiplying by 100.0f makes the division a
    // float one, so small gains are not rounded away.
    popup.expBar->setPercent(percent);
}

void OnSlotTouched(int heroID, int slot);
void DrawTips(HeroStatsPopup& popup);

// Replaces all six cells on each call instead of updating them. The tip signs are children of the
// cells and vanish with them, so DrawTips has to run afterwards, as Refresh does. The panel and
// the rank-up button must already exist.
void DrawSlots(HeroStatsPopup& popup, const HeroData& hero) {
    for (int slot = 1; slot <= 6; ++slot) {
        auto& cell = popup.slots[SlotIndex(slot)];
        if (cell) cell->removeFromParent();
        cell =
            Named(CreateSingleHeroEquipLayout(popup.heroID, slot), "slot" + std::to_string(slot));
        const int index = slot - 1;
        // Slots fill two columns row by row: slot 4 has index 3, so column 3 % 2 = 1 and row 3 / 2
        // = 1 place it at (500, 760).
        cell->setPosition({kSlotColumns[static_cast<std::size_t>(index % 2)],
                           kSlotRowTops[static_cast<std::size_t>(index / 2)]});
        cell->setTouchPriority(engine::kMenuTouchPriority);
        cell->addClickEventListener(
            [heroID = popup.heroID, slot](engine::ui::Widget&) { OnSlotTouched(heroID, slot); });
        popup.panel->addChild(cell, 1);
    }
    popup.rankUp->setEnabled(game::AllSlotsWorn(hero.hasEquip));
}

// The table holds growth per star and the page shows it multiplied by the hero's stars: 1.5 at 3
// stars prints as 4.5.
void DrawGrowth(HeroStatsPopup& popup, const HeroData& hero, const tables::HeroInfo& info) {
    const std::array<std::pair<const std::string*, double>, 3> lines{
        {{&strHeroStrGrow, info.strGrow},
         {&strHeroIntGrow, info.intGrow},
         {&strHeroAgiGrow, info.agiGrow}}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        popup.growth[i]->setString(*lines[i].first + FormatHeroGrowth(lines[i].second * hero.star));
    }
}

// Compares the hero's soul goods in the bag with the number the next star needs. With 15 held and
// 20 needed the bar is at 75, the text reads "15/20" and the button is disabled; it becomes
// enabled at 20.
void DrawStarUp(HeroStatsPopup& popup, const HeroData& hero, const tables::HeroInfo& info) {
    const int held = BagCount(info.goodsID);
    const std::optional<int> need = game::StarUpSouls(hero.star);
    // No value means there is no further star to reach: the count is blanked, the bar is shown
    // full and the button is switched off.
    if (!need) {
        popup.soulText->setString("");
        popup.soulBar->setPercent(100);
        popup.starUp->setEnabled(false);
        return;
    }
    popup.soulBar->setPercent(static_cast<float>(held) * 100.0f / static_cast<float>(*need));
    popup.soulText->setString(std::to_string(held) + "/" + std::to_string(*need));
    popup.starUp->setVisible(true);
    popup.starUp->setEnabled(held >= *need);
}

void DrawProps(HeroStatsPopup& popup, const HeroData& hero) {
    // Property IDs start at 1 and enPROP_Max is one past the last. HeroPropName is indexed by the
    // ID itself, whereas the value and label arrays go through PropIndex.
    for (int propID = 1; propID < enPROP_Max; ++propID) {
        popup.props[PropIndex(propID)]->setString(HeroPropName[propID] + ":" +
                                                  std::to_string(hero.prop[PropIndex(propID)]));
    }
}

// Takes a position counted from 1. The result is null when the table has no such skill, and
// callers must handle that.
const tables::SkillInfo* SkillOf(const tables::HeroInfo& info, int position) {
    const auto skill = g_skillInfo.find(info.skill[SlotIndex(position)]);
    return skill != g_skillInfo.end() ? &skill->second : nullptr;
}

// The value grows linearly from level 1: with param1 100 and param2 20, level 3 gives 100 + 20 * 2
// = 140. Level 0 shows the level 1 value, so an unlearned skill describes what learning it would
// bring.
std::string SkillDescription(const tables::SkillInfo& skill, int lv) {
    const int value = lv > 0 ? skill.param1 + skill.param2 * (lv - 1) : skill.param1;
    return FormatText(skill.desc, value);
}

// Draws the row's level, cost and learn button; true when the button can be touched.
bool DrawSkillRow(SkillRow& row, int position, const HeroData& hero, const tables::HeroInfo& info,
                  bool withDescription) {
    const int lv = hero.skillLv[SlotIndex(position)];
    row.lv->setString("LV:" + std::to_string(lv));
    const std::int64_t cost = game::SkillLearnCost(position, lv);
    row.cost->setString(std::to_string(cost));
    // The cost is anchored at its right edge, so its left edge moves with the number of digits.
    // Three digits of 14 units are 42 wide and put the sign at 360 - 42 - 22 = 296. The cost
    // string must be set before its width is read.
    row.moneySign->setPosition(
        {kCostRight - row.cost->contentSize().width - kMoneySignGap, kCostY});
    const tables::SkillInfo* skill = SkillOf(info, position);
    // The pressed-icon box repeats the row's description, so both are written together. Without a
    // table record the existing text stays.
    if (withDescription && skill) {
        row.desc->setString(SkillDescription(*skill, lv));
        row.boxText->setString(row.desc->string());
    }

    // The two conditions act differently: a hero level that is too low hides button, cost and sign
    // altogether, while too little money leaves them visible and disables the button.
    const bool levelReached = hero.level >= game::SkillRequiredLevel(position, lv);
    const std::array<engine::Node*, 3> parts{row.learn.get(), row.cost.get(), row.moneySign.get()};
    for (engine::Node* part : parts)
        part->setVisible(levelReached);
    const bool affordable = g_actorData.money >= cost;
    row.learn->setEnabled(levelReached && affordable);
    return levelReached && affordable;
}

// The badge hangs on the panel rather than on the tab button, at an offset of (72, 24) from the
// skill tab's centre. Moving the tab means moving kSkillBadgePos too.
void PlaceSkillBadge(HeroStatsPopup& popup, bool show) {
    UpdateRedSign(MSG_SC_HEROSKILL, show, popup.panel.get(), kSkillBadgePos);
}

// Updates the tabs for the given page but does not scroll, so a swipe that has already changed the
// page can use it as well. Calling it twice with the same page gives the same result.
void SelectPage(HeroStatsPopup& popup, std::size_t page) {
    const bool skills = page == HEROSTATS_PAGE_SKILL;
    // The tab shown is drawn bright, the other in its darker pressed look.
    popup.tabProp->loadTextureNormal(skills ? "heroStats/tabProp2.png" : "heroStats/tabProp1.png");
    popup.tabSkill->loadTextureNormal(skills ? "heroStats/tabSkill1.png"
                                             : "heroStats/tabSkill2.png");
    // Just the tab of the hidden page takes touches.
    popup.tabProp->setTouchEnabled(skills);
    popup.tabSkill->setTouchEnabled(!skills);
    // Looking at the skills page clears the badge. Going back does not restore it; that takes a
    // rebuild through BuildContent.
    if (skills) PlaceSkillBadge(popup, false);
}

// Everything that follows the hero's values, as the refresh redraws it.
void Refresh(HeroStatsPopup& popup) {
    const HeroData* hero = HeroOf(popup.heroID);
    const tables::HeroInfo* info = InfoOf(popup.heroID);
    if (!hero || !info) return;
    DrawHeader(popup, *hero);
    DrawSlots(popup, *hero);
    DrawStarUp(popup, *hero, *info);
    DrawGrowth(popup, *hero, *info);
    DrawProps(popup, *hero);
    // An unlearned skill keeps the description written by BuildContent, so a redraw writes it for
    // learned skills alone. The returned flag is ignored, which leaves the badge as it was.
    for (int position = 1; position <= game::kHeroSkillCount; ++position) {
        DrawSkillRow(popup.skills[SlotIndex(position)], position, *hero, *info,
                     hero->skillLv[SlotIndex(position)] > 0);
    }
    // Last, because DrawSlots has just created new cells without signs.
    DrawTips(popup);
}

// ---------------------------------------------------------------------------------------------
// Touches

// The goods detail popup for the slot's goods at the hero's current rank: it wears the goods,
// leads to combining it or only describes it.
void OnSlotTouched(int heroID, int slot) {
    const HeroData* hero = HeroOf(heroID);
    if (!hero) return;
    // The goods depend on the rank, so they are looked up at touch time. Without goods for this
    // rank and slot no popup opens.
    const std::optional<int> goodsID = game::RankSlotGoods(g_jinjieInfo, heroID, hero->rank, slot);
    if (!goodsID) return;
    AddPopupAboveScreens(CreateGoodsDetailLayer(*goodsID, heroID, slot));
}

// The gold shown is worked out from the stars at the moment of the touch. The request goes out
// from the confirm callback, which carries the hero ID alone.
void OnStarUpTouched(int heroID) {
    const HeroData* hero = HeroOf(heroID);
    if (!hero) return;
    const std::string text = FormatText(strJinHuaConfirm, game::StarUpGold(hero->star));
    AddPopupAboveScreens(CreateConfirmBoxLayer([heroID] { SendJinhua(heroID); }, text));
}

void OnSoulPlusTouched(int heroID) {
    const tables::HeroInfo* info = InfoOf(heroID);
    // The end iterator stands for both a missing hero record and missing goods, and either case
    // opens the box with an empty text.
    const auto soul = info ? g_goodsInfo.find(info->goodsID) : g_goodsInfo.end();
    AddPopupAboveScreens(
        CreateInfoBoxSmallLayer(soul != g_goodsInfo.end() ? soul->second.sourceDesc : ""));
}

// The request names the skill's ID from the hero table, not its row position.
void OnLearnTouched(int heroID, int position) {
    const tables::HeroInfo* info = InfoOf(heroID);
    if (info) SendStudySkill(heroID, info->skill[SlotIndex(position)]);
}

// ---------------------------------------------------------------------------------------------
// Building

void BuildHeader(HeroStatsPopup& popup, const tables::HeroInfo& info) {
    engine::ui::Panel& panel = *popup.panel;
    auto type = Named(engine::ui::ImageView::create(HeroTypeIcon(info.heroType)), "type");
    type->setAnchorPoint({0.5f, 0.5f});
    type->setPosition(kTypePos);
    type->setScale(kTypeScale);
    panel.addChild(type, 1);
    popup.name = AddLine(panel, "name", kNamePos, kNameFontSize);
    popup.name->setString(info.name);
    // Starts at the name's position; DrawHeader moves it behind the name.
    popup.rank = AddLine(panel, "rank", kNamePos, kNameFontSize);
    popup.rank->setTextColor(kRankGreen);

    popup.portrait = Named(CreateSingleHeroItem(), "portrait");
    popup.portrait->setTouchEnabled(false);
    popup.portrait->setAnchorPoint({0.0f, 0.0f});
    popup.portrait->setPosition(kPortraitOrigin);
    SetHeroItemHead(popup.portrait.get(), info.resID);
    // An empty container that DrawHeader looks up by name and hands to SetStarItem, so it has to
    // exist before the first Refresh.
    auto stars = Named(engine::Node::create(), "stars");
    stars->setPosition({6.0f, 6.0f});
    popup.portrait->addChild(stars, 2);
    panel.addChild(popup.portrait, 1);

    popup.level = AddLine(panel, "level", kLevelPos, kHeaderFontSize);
    popup.strength = AddLine(panel, "strength", kStrengthPos, kHeaderFontSize);
    AddLine(panel, "expLabel", kExpLabelPos, kHeaderFontSize)->setString(strHeroExp);
    popup.expBar = AddBar(panel, "expBar", "heroStats/expBar.png", kExpBarPos);
    AddButton(panel, "expPlus", "mainlayer/plusBtn.png", kExpPlusPos,
              [heroID = popup.heroID] { AddPopupAboveScreens(CreateUseExpGoodsLayer(heroID)); });
}

// Creates the page with blank values and leaves adding it to the page view to the caller.
std::shared_ptr<engine::ui::Panel> BuildPropPage(HeroStatsPopup& popup) {
    auto page = Named(engine::ui::Panel::create(kPageSize), "propPage");
    page->setBackGroundImage("heroStats/pageBase.png");
    const std::array<const char*, 3> growthNames{"strGrow", "intGrow", "agiGrow"};
    for (std::size_t i = 0; i < growthNames.size(); ++i) {
        popup.growth[i] =
            AddLine(*page, growthNames[i],
                    {kTextLeft, kGrowthTop - kLineStep * static_cast<float>(i)}, kPageFontSize);
    }
    popup.soulBar = AddBar(*page, "soulBar", "heroStats/soulBar.png", kSoulBarPos);
    popup.soulText = AddLine(*page, "soulText", kSoulTextPos, kPageFontSize);
    // A local copy lets the listeners capture the number by value instead of a reference to the
    // popup.
    const int heroID = popup.heroID;
    AddButton(*page, "soulPlus", "mainlayer/plusBtn.png", kSoulPlusPos,
              [heroID] { OnSoulPlusTouched(heroID); });
    popup.starUp = AddButton(*page, "starUp", "heroStats/starUpBtn1.png", kStarUpPos,
                             [heroID] { OnStarUpTouched(heroID); });
    for (int propID = 1; propID < enPROP_Max; ++propID) {
        popup.props[PropIndex(propID)] = AddLine(
            *page, ("prop" + std::to_string(propID)).c_str(),
            {kTextLeft, kPropTop - kPropStep * static_cast<float>(propID - 1)}, kPageFontSize);
    }
    return page;
}

// The framed description box shown over the row while the skill's icon is pressed.
std::shared_ptr<engine::ui::Panel> AddDescriptionBox(engine::Node& row, SkillRow& skillRow) {
    auto box = Named(engine::ui::Panel::create(kDescBoxSize), "descBox");
    box->setBackGroundImage("heroStats/skillDescBase.png");
    // The box is 540 by 158 in a row of 560 by 170, so this origin leaves margins of 10 at the
    // sides and 6 above and below.
    box->setPosition(kDescBoxOrigin);
    box->setVisible(false);
    auto label = AddLine(*box, "text", {kDescBoxSize.width / 2, kDescBoxSize.height / 2},
                         kSkillFontSize, {0.5f, 0.5f});
    label->setTextAreaSize({kDescBoxSize.width - 30.0f, kDescBoxSize.height - 20.0f});
    skillRow.boxText = label;
    // Depth 10 puts the box over the row's labels at depth 1 and its button at depth 2.
    row.addChild(box, 10);
    return box;
}

void BuildSkillRow(HeroStatsPopup& popup, engine::Node& page, int position,
                   const tables::HeroInfo& info) {
    SkillRow& row = popup.skills[SlotIndex(position)];
    row.row = Named(engine::ui::Panel::create(kSkillRowSize), "skill" + std::to_string(position));
    // Rows are placed by their lower edge, counting down from the page top: 525 - 170 = 355 for
    // the first, then 181 and 7, so three rows just fit the page.
    row.row->setPosition({0.0f, kPageSize.height -
                                    kSkillRowStep * static_cast<float>(position - 1) -
                                    kSkillRowSize.height});
    page.addChild(row.row, 1);
    const tables::SkillInfo* skill = SkillOf(info, position);

    // A skill without a table record still gets a row, with icon 1 and an empty name.
    auto icon = Named(engine::ui::ImageView::create(
                          "skillIcon/" + std::to_string(skill ? skill->resID : 1) + ".png"),
                      "icon");
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setPosition(kSkillIconPos);
    icon->setTouchEnabled(true);
    icon->setTouchPriority(engine::kMenuTouchPriority);
    row.row->addChild(icon, 1);
    const std::shared_ptr<engine::ui::Panel> box = AddDescriptionBox(*row.row, row);
    // The listener lives in the icon, so it holds the box weakly and does not prolong its life.
    // Any event other than Began or Moved hides the box again.
    icon->addTouchEventListener([weakBox = std::weak_ptr<engine::ui::Panel>(box)](
                                    engine::ui::Widget&, engine::ui::TouchEventType type) {
        if (const auto shown = weakBox.lock())
            shown->setVisible(type == engine::ui::TouchEventType::Began ||
                              type == engine::ui::TouchEventType::Moved);
    });

    AddLine(*row.row, "name", kSkillNamePos, kSkillFontSize + 2)
        ->setString(skill ? skill->name : "");
    row.lv = AddLine(*row.row, "lv", kSkillLvPos, kSkillFontSize + 2);
    // Anchored at the top left, so longer descriptions grow downwards from a fixed first line.
    row.desc = AddLine(*row.row, "desc", kSkillDescPos, kSkillFontSize, {0.0f, 1.0f});
    row.desc->setTextAreaSize(kSkillDescArea);
    row.cost =
        Named(engine::LabelAtlas::create("0", "mainlayer/YellowNumber.png", 14, 17, '0'), "cost");
    row.cost->setAnchorPoint({1.0f, 0.5f});
    row.cost->setPosition({kCostRight, kCostY});
    row.row->addChild(row.cost, 1);
    // Gets no position here, because that depends on the width of the cost; DrawSkillRow sets it.
    row.moneySign = Named(engine::ui::ImageView::create("sign/moneySign.png"), "moneySign");
    row.moneySign->setAnchorPoint({0.5f, 0.5f});
    row.moneySign->setScale(0.7f);
    row.row->addChild(row.moneySign, 1);
    const int heroID = popup.heroID;
    row.learn = AddButton(*row.row, "learn", "heroStats/learnBtn1.png", kLearnPos,
                          [heroID, position] { OnLearnTouched(heroID, position); });
}

std::shared_ptr<engine::ui::Panel> BuildSkillPage(HeroStatsPopup& popup,
                                                  const tables::HeroInfo& info) {
    auto page = Named(engine::ui::Panel::create(kPageSize), "skillPage");
    page->setBackGroundImage("heroStats/pageBase.png");
    for (int position = 1; position <= game::kHeroSkillCount; ++position)
        BuildSkillRow(popup, *page, position, info);
    return page;
}

void BuildPages(HeroStatsPopup& popup, const tables::HeroInfo& info) {
    engine::ui::Panel& panel = *popup.panel;
    popup.pages = Named(engine::ui::PageView::create(kPageSize), "pages");
    popup.pages->setPosition(kPagesOrigin);
    popup.pages->setTouchPriority(engine::kMenuTouchPriority);
    // The order of the two addPage calls defines the page indexes, so it must match
    // HEROSTATS_PAGE_PROP (0) and HEROSTATS_PAGE_SKILL (1).
    popup.pages->addPage(BuildPropPage(popup));
    popup.pages->addPage(BuildSkillPage(popup, info));
    // Keeps the tabs in step when the page changes by swiping. Looking up the open popup avoids a
    // reference from the page view back to its owner.
    popup.pages->addPageChangedListener([](engine::ui::PageView&, std::size_t page) {
        if (const auto open = OpenPopup()) SelectPage(*open, page);
    });
    panel.addChild(popup.pages, 1);

    // Tab touches switch the tab look at once and then scroll. If the scroll reports the page
    // through the listener above, SelectPage merely repeats the same state.
    const auto showPage = [](std::size_t page) {
        const auto open = OpenPopup();
        if (!open) return;
        SelectPage(*open, page);
        open->pages->scrollToPage(page);
    };
    popup.tabProp = AddButton(panel, "tabProp", "heroStats/tabProp1.png", kTabPropPos,
                              [showPage] { showPage(HEROSTATS_PAGE_PROP); });
    popup.tabSkill = AddButton(panel, "tabSkill", "heroStats/tabSkill1.png", kTabSkillPos,
                               [showPage] { showPage(HEROSTATS_PAGE_SKILL); });
}

// Builds the panel's content for the popup's hero, on the attributes page.
void BuildContent(HeroStatsPopup& popup) {
    if (popup.panel) popup.panel->removeFromParent();
    // The old cells went with the old panel. Empty entries also let DrawTips skip the slots when
    // the early return below leaves the panel bare.
    popup.slots = {};
    popup.panel = AddPopupPanel(popup, kPanelSize, "heroStats/base.png");
    const HeroData* hero = HeroOf(popup.heroID);
    const tables::HeroInfo* info = InfoOf(popup.heroID);
    if (!hero || !info) return;

    BuildHeader(popup, *info);
    const int heroID = popup.heroID;
    popup.rankUp = AddButton(*popup.panel, "rankUp", "heroStats/rankUpBtn1.png", kRankUpPos,
                             [heroID] { SendJinjie(heroID); });
    BuildPages(popup, *info);
    AddButton(*popup.panel, "close", "closeBtn.png", kClosePos, Close);

    // Needs the rank-up button and both pages in place, since it writes to them unchecked.
    Refresh(popup);
    bool anyLearnable = false;
    for (int position = 1; position <= game::kHeroSkillCount; ++position) {
        // The call must stay on the left of the ||. The other way round, the first learnable skill
        // would cut off the calls for later rows, and unlearned skills there would get no
        // description.
        anyLearnable =
            DrawSkillRow(popup.skills[SlotIndex(position)], position, *hero, *info, true) ||
            anyLearnable;
    }
    // A new panel starts on the attributes page, so the badge placed next remains visible until
    // the skills page is opened.
    SelectPage(popup, HEROSTATS_PAGE_PROP);
    PlaceSkillBadge(popup, anyLearnable);
}

// Registers under the popup's address, which is what removeAllObservers uses in Close and on
// reopening. Call it after the hero ID is set and the earlier observer is gone, or the popup would
// follow two heroes.
void Listen(HeroStatsPopup& popup) {
    engine::NotificationCenter::instance().addObserver(&popup, UpdateNotification(popup.heroID),
                                                       [](const std::any&) {
                                                           if (const auto open = OpenPopup())
                                                               Refresh(*open);
                                                       });
}

// Puts sign image name at corner of the slot cell under tag name, or removes it (empty image).
void PutSign(engine::Node& slot, const char* name, const std::string& image, engine::Vec2 corner,
             engine::Vec2 anchor, int depth) {
    // An existing sign is reused and gets a new texture. Anchor, corner and depth take effect at
    // creation only.
    auto sign = slot.getChildByName<engine::ui::ImageView>(name);
    if (image.empty()) {
        if (sign) sign->removeFromParent();
        return;
    }
    if (!sign) {
        sign = Named(engine::ui::ImageView::create(), name);
        sign->setAnchorPoint(anchor);
        sign->setPosition(corner);
        slot.addChild(sign, depth);
    }
    sign->loadTexture(image);
}

// Updates the signs in place without rebuilding the cells, so it can run alone when just the tips
// change. A hero without an entry is treated as status 0 in every slot, which removes both signs.
void DrawTips(HeroStatsPopup& popup) {
    const auto states = g_heroEquipTipStatus.find(popup.heroID);
    for (int slot = 1; slot <= 6; ++slot) {
        const auto& cell = popup.slots[SlotIndex(slot)];
        if (!cell) continue;
        const int status =
            states != g_heroEquipTipStatus.end() ? states->second[SlotIndex(slot)] : 0;
        // The range check also guards the two array lookups. Status 3, for example, shows
        // "sign/canCombine.png" at the lower right and "sign/canEquipPlus.png" at the upper right.
        const bool known = status >= 1 && status <= 5;
        const engine::Size size = cell->contentSize();
        PutSign(*cell, "stateSign",
                known ? "sign/" + std::string(kStateSigns[static_cast<std::size_t>(status)]) : "",
                {size.width, 0.0f}, {1.0f, 0.0f}, kStateSignDepth);
        PutSign(*cell, "plusSign", known ? kPlusSigns[static_cast<std::size_t>(status)] : "",
                {size.width, size.height}, {1.0f, 1.0f}, kPlusSignDepth);
    }
}

}  // namespace

std::shared_ptr<engine::Layer> CreateHeroStatsLayer(int heroID) {
    auto popup = OpenPopup();
    if (popup) {
        // Drops the subscription to the previous hero, whose ID is part of the notification name;
        // Listen subscribes for the new one below.
        engine::NotificationCenter::instance().removeAllObservers(popup.get());
    } else {
        popup = engine::Node::make<HeroStatsPopup>();
        popup->setName("HeroStats");
        // Added once per popup: the backdrop belongs to the root and not to the panel, so it
        // outlives later rebuilds.
        AddPopupBackdrop(*popup, Close);
    }
    popup->heroID = heroID;
    // Also drops the last reference held here to an earlier popup that has left the scene without
    // Close.
    s_popup = popup;
    BuildContent(*popup);
    Listen(*popup);
    return popup;
}

void OnUpdateHeroStatsGoodsTip() {
    if (const auto popup = OpenPopup()) DrawTips(*popup);
}

std::optional<int> HeroStatsHeroID() {
    const auto popup = OpenPopup();
    if (!popup) return std::nullopt;
    return popup->heroID;
}

std::string FormatHeroGrowth(double value) {
    char text[32];
    // Fourteen digits hide binary rounding: 1.1 * 3 is stored as 3.3000000000000003 and prints as
    // 3.3. Sign, point, leading zeros or exponent included, the result stays well below 32
    // characters.
    std::snprintf(text, sizeof text, "%.14g", value);
    return text;
}

// Releases this unit's reference without touching observers or the scene. Callbacks that go
// through OpenPopup then find nothing, and the next CreateHeroStatsLayer makes a new popup.
void InitHeroStatsUnit() {
    s_popup.reset();
}
