/*
 * Builds the idle battle screen: the battle area on top, a band with two tabs and two buttons, and
 * below it two pages with the income figures and the map list. Choosing a map or a team here only
 * sends a request; the display follows when one of the update functions is called and reads the
 * shared game data again. Tabs and pages keep each other in step through SelectTab. The functions
 * reach the widgets through one weak pointer, which has to be set before the first refresh.
 */
#include "client/GameScene/IdleBattleLayer.h"

#include <algorithm>
#include <string>

#include "bridge/Net.h"
#include "client/GameScene/BattleStage.h"
#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/HeroSel.h"
#include "client/popup/InfoBoxSmall.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "game/QuickBattle.h"
#include "protocol/MessageIds.h"

namespace {

constexpr float kTitleBarHeight = 110.0f;
constexpr float kTabBandHeight = 45.0f;
constexpr float kPagesHeight = 182.0f;
constexpr engine::Size kPageSize{640.0f, kPagesHeight};
constexpr float kBattleBackHeight = 650.0f;  // the art's own height

constexpr std::array<float, 4> kTabBandX{75.0f, 200.0f, 440.0f, 570.0f};  // two tabs, two buttons

constexpr int kStatsFontSize = 20;
constexpr float kStatsLeft = 30.0f;
constexpr float kStatsFirstLine = 164.0f;  // from the page's bottom
// The seventh line lies at 164 - 6 * 24 = 20, still within the page height of 182.
constexpr float kStatsLineStep = 24.0f;

constexpr engine::Size kMapCellSize{120.0f, 170.0f};
constexpr float kMapIconY = 105.0f;
constexpr float kMapLevelY = 36.0f;
constexpr float kMapNameY = 14.0f;
constexpr int kMapTextFontSize = 18;

constexpr int kMaxLevel = 1000;
constexpr int kSecondsPerHour = 3600;
constexpr int kNoEstimateHours = 9999;

// The screen root; it owns the battle stage of idle battles.
class IdleBattleLayer : public engine::Layer {
public:
    std::shared_ptr<BattleStage> stage;
    std::shared_ptr<engine::ui::PageView> pages;
    std::shared_ptr<engine::ui::ListView> mapList;
    std::array<std::shared_ptr<engine::ui::Text>, IDLEBATTLE_STATS_LABELS> statsLabels;
};

std::weak_ptr<IdleBattleLayer> s_idleBattleLayer;

std::shared_ptr<IdleBattleLayer> Screen() {
    return s_idleBattleLayer.lock();
}

std::shared_ptr<engine::ui::CheckBox> Tab(int tag) {
    const auto screen = Screen();
    return screen ? screen->getChildByTag<engine::ui::CheckBox>(tag) : nullptr;
}

// Selects tab `selected`: it becomes untouchable and the other touchable; the pages follow when
// asked to.
void SelectTab(int selected, bool turnPage) {
    // The selected tab is made untouchable so that a second touch cannot clear its check mark.
    for (int tag : {IDLEBATTLE_TAG_TABSTATS, IDLEBATTLE_TAG_TABMAP}) {
        if (const auto tab = Tab(tag)) {
            tab->setSelected(tag == selected);
            tab->setTouchEnabled(tag != selected);
        }
    }
    const auto screen = Screen();
    // Page 0 holds the figures and page 1 the maps, the order in which BuildPages adds them.
    if (turnPage && screen && screen->pages)
        screen->pages->scrollToPage(selected == IDLEBATTLE_TAG_TABSTATS ? 0 : 1);
}

// ---------------------------------------------------------------------------------------------
// Map page

// The map shown at place `place` (from 1) of the list: the place-th map in ID order.
const tables::MapInfo* MapAtPlace(int place) {
    // Counts entries instead of looking up a key, so only the order matters. A place outside the
    // table gives null.
    if (place < 1 || place > static_cast<int>(g_mapInfo.size())) return nullptr;
    auto it = g_mapInfo.begin();
    std::advance(it, place - 1);
    return &it->second;
}

// g_bossInfo is indexed from 0, so map 1 uses entry 0; that entry's id then leads to the monster's
// name. A miss at either step gives an empty name.
std::string BossNameOfMap(int mapID) {
    if (mapID < 1 || mapID > static_cast<int>(g_bossInfo.size())) return "";
    const auto monster = g_monsterInfo.find(g_bossInfo[static_cast<std::size_t>(mapID - 1)].id);
    return monster != g_monsterInfo.end() ? monster->second.name : "";
}

// A map past g_canIdleMapID only brings up a hint about the last open one. If that is map 3 with
// level 20, touching map 4 names level 22 and the boss of map 3. For an open map the request goes
// out, but the frame stays put until UpdateSelMap is called.
void OnMapCellTouched(int mapID) {
    if (mapID > g_canIdleMapID) {
        const tables::MapInfo* open = MapAtPlace(g_canIdleMapID);
        const int level = (open ? open->level : 0) + 2;
        AddPopupAboveScreens(CreateInfoBoxSmallLayer(
            FormatText(strCannotSelMap, level, BossNameOfMap(g_canIdleMapID))));
        return;
    }
    if (mapID != g_curSelMapID) SendGuajiSetMap(mapID);
}

// Cells stand in the list by map ID without gaps, so map 1 is item 0. IDs below 1 are turned away
// first, since mapID - 1 would become a huge index as size_t.
std::shared_ptr<engine::Node> MapCellIcon(int mapID) {
    const auto screen = Screen();
    if (!screen || !screen->mapList || mapID < 1) return nullptr;
    engine::Node* cell = screen->mapList->item(static_cast<std::size_t>(mapID - 1));
    return cell ? cell->getChildByTag(IDLEBATTLE_MAPCELL_ICON) : nullptr;
}

// The tag check keeps a second call from adding another frame. The frame is a child of the icon,
// where UpdateSelMap looks for it.
void AddMapFrame(engine::Node& icon) {
    if (icon.getChildByTag(IDLEBATTLE_MAPCELL_FRAME)) return;
    auto frame = engine::Sprite::create("idleBattle/mapFrame.png");
    frame->setName("frame");
    frame->setAnchorPoint({0.5f, 0.5f});
    const engine::Size size = icon.contentSize();
    frame->setPosition(size.width / 2.0f, size.height / 2.0f);
    icon.addChild(frame, 1, IDLEBATTLE_MAPCELL_FRAME);
}

std::shared_ptr<engine::ui::Panel> CreateMapCell(int mapID, const tables::MapInfo& map) {
    auto cell = engine::ui::Panel::create(kMapCellSize);
    cell->setName("map" + std::to_string(mapID));
    cell->setTag(mapID);
    auto icon = engine::ui::Button::create("mapicon/" + std::to_string(map.resID) + ".png");
    icon->setName("icon");
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setPosition(kMapCellSize.width / 2.0f, kMapIconY);
    icon->addClickEventListener([mapID](engine::ui::Widget&) { OnMapCellTouched(mapID); });
    cell->addChild(icon, 0, IDLEBATTLE_MAPCELL_ICON);
    auto level = engine::ui::Text::create("LV:" + std::to_string(map.level), kMapTextFontSize);
    level->setName("level");
    level->setAnchorPoint({0.5f, 0.5f});
    level->setPosition(kMapCellSize.width / 2.0f, kMapLevelY);
    cell->addChild(level, 0, IDLEBATTLE_MAPCELL_LEVEL);
    auto name = engine::ui::Text::create(map.name, kMapTextFontSize);
    name->setName("name");
    name->setAnchorPoint({0.5f, 0.5f});
    name->setPosition(kMapCellSize.width / 2.0f, kMapNameY);
    cell->addChild(name, 0, IDLEBATTLE_MAPCELL_NAME);
    return cell;
}

// ---------------------------------------------------------------------------------------------
// Building

int VipLevel() {
    // An unset rank counts as 0.
    return g_actorData.vipRank.value_or(0);
}

// The text gives the price, the VIP level and what is left of the allowance: a limit of 5 with 2
// bought leaves 3. The request is handed to the box as its callback, so touching the button sends
// nothing by itself.
void OnQuickBattleTouched() {
    const int allowed = game::QuickBattleLimit(g_VIPInfo, VipLevel());
    const std::string text =
        FormatText(strFastBattleConfirm, game::QuickBattlePrice(g_buyQuickBattle), VipLevel(),
                   allowed - g_buyQuickBattle);
    AddPopupAboveScreens(CreateConfirmBoxLayer([] { SendQuickBattle(); }, text));
}

// The popup starts from the current team and its callback sends the chosen one; g_curSelHero is
// not changed here.
void OnTeamTouched() {
    AddPopupAboveScreens(
        CreateHeroSelLayer([](const Team& team) { SendGuajiSetHero(team); }, g_curSelHero));
}

// The idle newbie badge sits on the bottom menu's idle battle button until this screen opens.
void OnOpened() {
    // The flag is cleared even when there is no menu to take the badge from, and later openings
    // end here.
    if (g_isIdleNewbie <= 0) return;
    g_isIdleNewbie = 0;
    if (!gameMenuLayer) return;
    if (const auto button = gameMenuLayer->getChildByTag(GAMELAYER_IDLEBATTLE))
        UpdateRedSign(MSG_SC_USERLOGINRET, false, button.get(), {});
}

void BuildTopPart(IdleBattleLayer& screen, engine::Vec2 centre, float battleBand) {
    auto title = engine::Sprite::create("idleBattle/titleBar.png");
    title->setName("title");
    title->setAnchorPoint({0.5f, 1.0f});
    title->setPosition(VisibleRect::top());
    screen.addChild(title, 0, IDLEBATTLE_TAG_TITLE);

    auto back = engine::Sprite::create("idleBattle/battleBack.png");
    back->setName("battleBack");
    back->setAnchorPoint({0.5f, 0.5f});
    back->setPosition(centre);
    // Stretches the art to the free band: a band of 520 gives 520 / 650 = 0.8. On a screen too low
    // for a band the scale is left alone, as zero or a negative value would flatten or flip the
    // art.
    if (battleBand > 0.0f) back->setScaleY(battleBand / kBattleBackHeight);
    screen.addChild(back, 0, IDLEBATTLE_TAG_BATTLEBACK);
}

void BuildTabBand(IdleBattleLayer& screen, float bandY) {
    const float left = VisibleRect::left().x;
    struct TabSpec {
        int tag;
        const char* name;
        const char* stem;
    };
    for (const TabSpec& spec : {TabSpec{IDLEBATTLE_TAG_TABSTATS, "tabStats", "idleBattle/tabStats"},
                                TabSpec{IDLEBATTLE_TAG_TABMAP, "tabMap", "idleBattle/tabMap"}}) {
        auto tab = engine::ui::CheckBox::create(std::string(spec.stem) + "1.png",
                                                std::string(spec.stem) + "2.png");
        tab->setName(spec.name);
        tab->setAnchorPoint({0.5f, 0.5f});
        const float x = kTabBandX[spec.tag == IDLEBATTLE_TAG_TABSTATS ? 0 : 1];
        tab->setPosition(left + x, bandY);
        const int tag = spec.tag;
        // The event type is ignored: whether the touch set or cleared the box, SelectTab leaves
        // this tab selected. The tag is captured by value because the handler outlives the loop.
        tab->addEventListener(
            [tag](engine::ui::CheckBox&, engine::ui::CheckBoxEventType) { SelectTab(tag, true); });
        screen.addChild(tab, 1, spec.tag);
    }
    auto quick = engine::ui::Button::create("idleBattle/quickBattleBtn.png");
    quick->setName("quickBattle");
    quick->setAnchorPoint({0.5f, 0.5f});
    quick->setPosition(left + kTabBandX[2], bandY);
    quick->addClickEventListener([](engine::ui::Widget&) { OnQuickBattleTouched(); });
    screen.addChild(quick, 1, IDLEBATTLE_TAG_QUICKBATTLE);

    auto team = engine::ui::Button::create("idleBattle/teamBtn.png");
    team->setName("team");
    team->setAnchorPoint({0.5f, 0.5f});
    team->setPosition(left + kTabBandX[3], bandY);
    team->addClickEventListener([](engine::ui::Widget&) { OnTeamTouched(); });
    screen.addChild(team, 1, IDLEBATTLE_TAG_TEAM);
}

void BuildPages(IdleBattleLayer& screen) {
    auto pages = engine::ui::PageView::create(kPageSize);
    pages->setName("pages");
    pages->setPosition(VisibleRect::leftBottom() + engine::Vec2{0.0f, BOTTOMMENU_HEIGHT});

    auto stats = engine::ui::Panel::create(kPageSize);
    stats->setName("stats");
    stats->setBackGroundImage("idleBattle/pageBase.png");
    for (int i = 0; i < IDLEBATTLE_STATS_LABELS; ++i) {
        auto label = engine::ui::Text::create("", kStatsFontSize);
        label->setAnchorPoint({0.0f, 0.5f});
        label->setPosition(kStatsLeft, kStatsFirstLine - kStatsLineStep * static_cast<float>(i));
        stats->addChild(label, 0, i + 1);
        screen.statsLabels[static_cast<std::size_t>(i)] = label;
    }
    pages->addPage(stats);

    auto maps = engine::ui::Panel::create(kPageSize);
    maps->setName("maps");
    maps->setBackGroundImage("idleBattle/pageBase.png");
    // Starts empty; OnUpdateIdleMapLevel adds the cells.
    auto list = engine::ui::ListView::create(kPageSize, engine::ui::ScrollDirection::Horizontal);
    list->setName("mapList");
    maps->addChild(list, 0, IDLEBATTLE_TAG_MAPLIST);
    pages->addPage(maps);
    screen.mapList = list;

    // The page view has already turned when this runs, so false keeps SelectTab from scrolling it
    // again.
    pages->addPageChangedListener([](engine::ui::PageView&, std::size_t page) {
        SelectTab(page == 0 ? IDLEBATTLE_TAG_TABSTATS : IDLEBATTLE_TAG_TABMAP, false);
    });
    screen.addChild(pages, 0, IDLEBATTLE_TAG_PAGES);
    screen.pages = pages;
}

std::shared_ptr<IdleBattleLayer> BuildScreen() {
    auto screen = engine::Node::make<IdleBattleLayer>();
    screen->setName("IdleBattleLayer");
    const engine::Size visible = VisibleRect::getSize();
    const engine::Vec2 centre =
        ComputeIdleBattleCenterPos(VisibleRect::leftBottom(), visible.width, visible.height);
    IDLEBATTLE_CENTERPOS = centre;
    // The height left between title bar and tab band: with 960 visible it is 623 less the bottom
    // menu.
    const float battleBand = visible.height - kTitleBarHeight - kTabBandHeight - kPagesHeight -
                             static_cast<float>(BOTTOMMENU_HEIGHT);

    BuildTopPart(*screen, centre, battleBand);
    // The band sits directly on the pages; half its height is added because tabs and buttons are
    // anchored at their centres.
    const float bandY =
        VisibleRect::bottom().y + BOTTOMMENU_HEIGHT + kPagesHeight + kTabBandHeight / 2.0f;
    BuildTabBand(*screen, bandY);
    BuildPages(*screen);

    screen->stage = AddBattleStage(*screen, BATTLE_TYPE_IDLE, IDLEBATTLE_TAG_BATTLELAYER);

    ObserveScreenSwitch(*screen, GAMELAYER_IDLEBATTLE, OnOpened);
    return screen;
}

}  // namespace

// The weak pointer is set first because the refreshes after it look the screen up through it. The
// map cells have to exist before UpdateSelMap can frame one; its old map of 0 means that there is
// no frame to remove and no scrolling.
std::shared_ptr<engine::Layer> CreateIdleBattleLayer() {
    if (auto screen = Screen()) return screen;
    auto screen = BuildScreen();
    s_idleBattleLayer = screen;
    SelectTab(IDLEBATTLE_TAG_TABSTATS, false);
    UpdateIdleStatsData();
    OnUpdateIdleMapLevel();
    UpdateSelMap(0, g_curSelMapID);
    return screen;
}

// Derives hourly income from the chosen map, the battles per hour and the win rate in percent.
// With 50 exp a battle, 120 battles and 80 percent the rate is 50 * 120 * 80 * 0.01 = 4800. A map
// that is not in the table gives rates of 0.
void UpdateIdleStatsData() {
    // Corrected in the shared data even without a screen; at least 1 is needed because 3600 is
    // divided by it below.
    if (g_curIdleStats.battlePerHour <= 0) g_curIdleStats.battlePerHour = 1;
    const auto screen = Screen();
    if (!screen) return;
    const int perHour = g_curIdleStats.battlePerHour;
    const int winRate = g_curIdleStats.winRate;
    const auto map = g_mapInfo.find(g_curSelMapID);
    // Held as double so that the products below cannot overflow an int.
    const double mapExp = map != g_mapInfo.end() ? map->second.exp : 0;
    const double mapMoney = map != g_mapInfo.end() ? map->second.money : 0;
    const auto expRate = static_cast<std::int64_t>(mapExp * perHour * winRate * 0.01);
    const auto moneyRate = static_cast<std::int64_t>(mapMoney * perHour * winRate * 0.01);

    std::string nextLevel = strBattleNextLvMax;
    if (g_actorData.level < kMaxLevel) {
        const std::int64_t missing =
            static_cast<std::int64_t>(g_actorData.nextExp) - g_actorData.exp;
        // Whole hours with the fraction dropped: 12000 missing at 4800 an hour gives 2. A rate of
        // 0 cannot be a divisor and shows 9999 instead.
        const std::int64_t hours = expRate > 0 ? missing / expRate : kNoEstimateHours;
        nextLevel = FormatText(strBattleNextLvTime, g_actorData.level + 1, missing, hours);
    }
    // The order of these texts is the order of the labels from top to bottom.
    const std::array<std::string, IDLEBATTLE_STATS_LABELS> texts{
        FormatText(strBattlePerHour, perHour),
        FormatText(strBattleAvgTime, kSecondsPerHour / perHour),
        FormatText(strBattleWinRate, winRate),
        FormatText(strBattleDropRate, g_curIdleStats.dropPerHour),
        FormatText(strBattleExpRate, expRate),
        FormatText(strBattleMoneyRate, moneyRate),
        nextLevel,
    };
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (screen->statsLabels[i]) screen->statsLabels[i]->setString(texts[i]);
}

// Shows the open maps and the next locked one. With g_canIdleMapID at 3 of 20 maps there are 4
// cells; at 20 the clamp keeps it to 20. Cells already there stay, and only the end of the list is
// cut or extended, so positions keep matching map IDs.
void OnUpdateIdleMapLevel() {
    const auto screen = Screen();
    if (!screen || !screen->mapList) return;
    engine::ui::ListView& list = *screen->mapList;
    const std::size_t wanted = static_cast<std::size_t>(
        std::clamp(g_canIdleMapID + 1, 0, static_cast<int>(g_mapInfo.size())));
    while (list.items().size() > wanted)
        list.removeLastItem();
    for (std::size_t place = list.items().size() + 1; place <= wanted; ++place) {
        const int mapID = static_cast<int>(place);
        // MapAtPlace cannot return null here, as wanted does not exceed the size of g_mapInfo.
        auto cell = CreateMapCell(mapID, *MapAtPlace(mapID));
        // A cell that appears after the current map was chosen gets its frame at once.
        if (mapID == g_curSelMapID) AddMapFrame(*cell->getChildByTag(IDLEBATTLE_MAPCELL_ICON));
        list.pushBackCustomItem(cell);
    }
}

// Moves the frame but does not set g_curSelMapID. When the new map has no cell yet, no frame is
// added; OnUpdateIdleMapLevel adds it with the cell if that map is the current one by then.
void UpdateSelMap(int oldMapID, int newMapID) {
    if (oldMapID > 0) {
        if (const auto icon = MapCellIcon(oldMapID))
            icon->removeChildByTag(IDLEBATTLE_MAPCELL_FRAME);
    }
    const auto icon = MapCellIcon(newMapID);
    if (!icon) return;
    AddMapFrame(*icon);
    // A change away from map 1 also scrolls the list: map 5 of 10 jumps to 50 percent. The icon
    // found above proves that the screen exists and the list has cells, so neither is tested
    // again.
    if (oldMapID == 1) {
        const auto screen = Screen();
        const auto count = static_cast<float>(screen->mapList->items().size());
        screen->mapList->jumpToPercentHorizontal(static_cast<float>(newMapID) / count * 100.0f);
    }
}

// BuildScreen sets the stage before the weak pointer is stored, so a screen found here has one.
std::shared_ptr<engine::Node> GetIdleBattleLayer() {
    const auto screen = Screen();
    return screen ? screen->stage->layer() : nullptr;
}

// Points into the stage, so fetch it again for each use instead of keeping it beyond the screen's
// life.
FlowTextView* GetIdleBattleFlowText() {
    const auto screen = Screen();
    return screen ? &screen->stage->flowText() : nullptr;
}

std::shared_ptr<const BattleRecord> GetIdleBattleRecord() {
    const auto screen = Screen();
    return screen ? screen->stage->record() : nullptr;
}

void InitIdleBattleLayerUnit() {
    // The next CreateIdleBattleLayer builds a new screen; shared values such as
    // IDLEBATTLE_CENTERPOS are not reset here.
    s_idleBattleLayer.reset();
}
