/*
 * Builds the team popups from a table with one row per kind: BuildPopup copies the given places
 * into a TeamSelPopup, lays out panel, places, roster and buttons as the row says, and finishes
 * with a refresh. Touches edit the popup's working places through AddHeroToPlaces and RemovePlace,
 * and a successful edit ends in refresh, which redraws portraits, greying and strengths from those
 * places. Confirming removes the popup and passes a copy of the places to the opener's callback,
 * cut into teams. Hero, battlefield and clan battle data are read from globals and never written
 * here.
 */
#include "client/popup/HeroSel.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kCellSize{HEROSEL_LIST_STEP_X, HEROSEL_LIST_STEP_Y};
constexpr float kListHeight = 380.0f;
// Five columns of 91 make the list 455 wide, which leaves 72.5 on each side of a 600 wide panel.
constexpr engine::Size kListSize{HEROSEL_LIST_STEP_X * HEROSEL_LIST_COLUMNS, kListHeight};
constexpr float kPortraitSide = 80.0f;
constexpr float kPlaceStep = 100.0f;
constexpr float kButtonsY = 65.0f;  // from the panel's bottom
constexpr float kButtonsApart = 120.0f;
constexpr float kCloseInset = 35.0f;
constexpr int kStrengthFontSize = 22;
constexpr engine::Color3B kGreyColor{80, 80, 80};
constexpr engine::Color3B kStrengthColor{255, 220, 120};
constexpr std::uint8_t kFlyAwayOpacity = 60;

// BattleField looks hit points up by hero ID, Places takes them by place index from the popup's
// health array, and None builds no bar or dead mark.
enum class HpSource { None, BattleField, Places };

// What sets one team popup apart from the others. Heights are measured down from the panel's
// top edge.
struct KindRow {
    // Whole teams only: a multiple of HEROSEL_TEAM_PLACES, since rows, strengths and removal all
    // work team by team.
    int places = 0;
    const char* placeName = "";
    engine::Size panelSize{};
    const char* panelImage = "";
    const char* titleImage = "";
    float titleY = 0.0f;
    std::array<float, 2> rowY{};        // the place rows of team 1 and team 2
    std::array<float, 2> strengthY{};   // their strength labels; 0 for none
    const char* rosterTitle = nullptr;  // null: no roster
    float rosterTitleY = 0.0f;
    float rosterTop = 0.0f;
    HpSource hp = HpSource::None;
    bool placesTouchable = false;
    bool flies = false;            // portrait copies fly between the roster and the places
    bool needsFirstPlace = false;  // saving with place 1 empty is refused
    // Also picks the button layout: true gives a corner close button and an optional centred
    // confirm button, false gives confirm and cancel side by side.
    bool backdropCloses = false;
    const char* confirmName = nullptr;  // "save" beside "cancel", or "confirm" beside a close
    // May be null only where backdropCloses is set; the other button layout uses it unchecked.
    const char* confirmImage = nullptr;
};

constexpr engine::Size kTeamPanel{600.0f, 760.0f};
constexpr engine::Size kClanTeamPanel{600.0f, 920.0f};
constexpr engine::Size kClanFightPanel{620.0f, 1040.0f};

// The team popup and its battlefield variant: one team of five, save refused while slot 1 is
// empty, the backdrop only blocks touches.
KindRow TeamKind(HpSource hp) {
    KindRow row{};
    row.places = HEROSEL_TEAM_PLACES;
    row.placeName = "slot";
    row.panelSize = kTeamPanel;
    row.panelImage = "heroSel/base.png";
    row.titleImage = "heroSel/teamTitle.png";
    row.titleY = 45.0f;
    row.rowY = {135.0f, 0.0f};
    row.rosterTitle = "heroSel/heroTitle.png";
    row.rosterTitleY = 220.0f;
    row.rosterTop = 250.0f;
    // The one field in which the two team kinds differ.
    row.hp = hp;
    row.placesTouchable = true;
    row.flies = true;
    row.needsFirstPlace = true;
    row.confirmName = "save";
    row.confirmImage = "heroSel/saveBtn.png";
    return row;
}

// The clan battle popups: two teams of five with their strengths and hit points, closed by the
// backdrop and a close button. With a confirmation image they are the team popup (a roster and
// touchable places), without it the target popup's team part.
KindRow ClanKind(engine::Size panel, const char* panelImage, const char* title,
                 const char* confirmImage) {
    KindRow row{};
    row.places = CLANBATTLE_PLACES;
    row.placeName = "place";
    row.panelSize = panel;
    row.panelImage = panelImage;
    row.titleImage = title;
    row.titleY = 40.0f;
    row.rowY = {170.0f, 315.0f};
    row.strengthY = {95.0f, 240.0f};
    row.hp = HpSource::Places;
    row.backdropCloses = true;
    // Leaving here keeps rosterTitle null, so BuildPopup adds no hero list, and keeps the places
    // untouchable.
    if (!confirmImage) return row;
    row.rosterTitle = "heroSel/heroTitle.png";
    row.rosterTitleY = 395.0f;
    row.rosterTop = 425.0f;
    row.placesTouchable = true;
    row.confirmName = "confirm";
    row.confirmImage = confirmImage;
    return row;
}

// The kind is used directly as the index, so the rows must stand in the order of the TeamSelKind
// enumerators. The table is static, which keeps the row pointer held by each popup valid.
const KindRow& RowOf(TeamSelKind kind) {
    static const std::array<KindRow, 5> rows{
        TeamKind(HpSource::None),
        TeamKind(HpSource::BattleField),
        ClanKind(kClanTeamPanel, "clanBattle/teamBase.png", "clanBattle/joinTitle.png",
                 "clanBattle/signUpBtn.png"),
        ClanKind(kClanTeamPanel, "clanBattle/teamBase.png", "clanBattle/joinTitle.png",
                 "clanBattle/changeBtn.png"),
        ClanKind(kClanFightPanel, "clanBattle/fightBase.png", "clanBattle/fightTitle.png", nullptr),
    };
    return rows[static_cast<std::size_t>(kind)];
}

int StarsOf(int heroID) {
    const auto hero = g_heroData.find(heroID);
    return hero != g_heroData.end() ? hero->second.star : 0;
}

int StrengthOf(int heroID) {
    const auto hero = g_heroData.find(heroID);
    return hero != g_heroData.end() ? hero->second.strength : 0;
}

// Returns 0 for a hero without data; BattleFieldHeroHpPercent takes that as an unknown maximum and
// shows a full bar.
float HeroMaxHp(int heroID) {
    const auto hero = g_heroData.find(heroID);
    if (hero == g_heroData.end()) return 0.0f;
    return static_cast<float>(hero->second.prop[PropIndex(enPROP_HP_Max)]);
}

// An unhurt hero (-1) gives a full bar and no dead mark; only exactly 0 counts as fallen.
PlaceHealth BattleFieldHealth(int heroID) {
    return {BattleFieldHeroHpPercent(heroID), BattleFieldHeroHp(heroID) == 0};
}

// A portrait cell: portrait, star row and, where hit points are shown, a bar and a dead mark.
std::shared_ptr<engine::ui::Panel> CreatePortraitCell(engine::Size size, bool hitPoints) {
    auto cell = engine::ui::Panel::create(size);
    cell->setAnchorPoint({0.5f, 0.5f});
    auto head = engine::ui::ImageView::create();
    head->setAnchorPoint({0.5f, 0.5f});
    head->setPosition(size.width / 2.0f, size.height / 2.0f);
    cell->addChild(head, 0, HEROSEL_TAG_HEAD);
    auto stars = engine::Node::create();
    // The star row starts 4 units inside the portrait's lower left corner: in a 100 wide cell, 50
    // - 40 + 4 = 14.
    stars->setPosition(size.width / 2.0f - kPortraitSide / 2.0f + 4.0f,
                       size.height / 2.0f - kPortraitSide / 2.0f + 4.0f);
    cell->addChild(stars, 1, HEROSEL_TAG_STARS);
    if (hitPoints) {
        auto bar = engine::ui::LoadingBar::create("battleView/hpBar.png", 100.0f);
        bar->setAnchorPoint({0.5f, 0.5f});
        bar->setPosition(size.width / 2.0f, size.height / 2.0f - kPortraitSide / 2.0f);
        cell->addChild(bar, 2, HEROSEL_TAG_HPBAR);
        auto dead = engine::ui::ImageView::create("battleFieldLayer/deadMask.png");
        dead->setAnchorPoint({0.5f, 0.5f});
        dead->setPosition(size.width / 2.0f, size.height / 2.0f);
        dead->setContentSize({kPortraitSide, kPortraitSide});
        dead->setVisible(false);
        cell->addChild(dead, 3, HEROSEL_TAG_DEAD);
    }
    return cell;
}

// Cells are reused for other heroes as places shift, so the texture, size and stars are all set
// again. The size follows the texture load so that the portrait ends up 80 square whatever the
// image measures.
void ShowHeroInCell(engine::Node& cell, int heroID) {
    if (auto head = cell.getChildByTag<engine::ui::ImageView>(HEROSEL_TAG_HEAD)) {
        head->loadTexture(HeroHeadImage(heroID));
        head->setContentSize({kPortraitSide, kPortraitSide});
    }
    SetStarItem(cell.getChildByTag(HEROSEL_TAG_STARS).get(), StarsOf(heroID));
}

// Bar and dead mark exist only in cells created with hitPoints, hence the check on each.
void ShowHealthInCell(engine::Node& cell, const PlaceHealth& health) {
    if (auto bar = cell.getChildByTag<engine::ui::LoadingBar>(HEROSEL_TAG_HPBAR))
        bar->setPercent(health.percent);
    if (auto dead = cell.getChildByTag(HEROSEL_TAG_DEAD)) dead->setVisible(health.fallen);
}

// The popup root with its working places.
class TeamSelPopup : public engine::Layer {
public:
    // Points into RowOf's static table. BuildPopup must set it before any other method runs,
    // because they use it unchecked.
    const KindRow* row = nullptr;
    // Hero ID per place, 0 for empty. BuildPopup fixes the length to row->places, and placeCells
    // runs parallel to it.
    std::vector<int> places;
    // Holds full bars until ShowClanTeamsPlaces replaces it.
    ClanBattleHealth health{};  // by place, where the kind takes hit points from outside
    std::function<void(std::span<const int> places)> confirmCallback;
    std::shared_ptr<engine::ui::Panel> panel;
    std::vector<std::shared_ptr<engine::ui::Panel>> placeCells;
    // Null where the row gives no strength height; refresh skips those.
    std::array<std::shared_ptr<engine::ui::Text>, 2> strengths;
    std::shared_ptr<engine::ui::ScrollView> list;
    std::vector<std::pair<int, std::shared_ptr<engine::ui::Panel>>> cells;  // hero ID, cell

    bool battleField() const { return row->hp == HpSource::BattleField; }

    PlaceHealth placeHealth(std::size_t place, int heroID) const {
        if (battleField()) return BattleFieldHealth(heroID);
        return health[place];
    }

    // Brings all cells and labels in line with places and health without creating nodes. Run it
    // after every change to either, or the popup shows the old state.
    void refresh() {
        for (std::size_t i = 0; i < placeCells.size(); ++i) {
            auto& cell = *placeCells[i];
            const int heroID = places[i];
            cell.setVisible(heroID > 0);
            if (heroID <= 0) continue;
            ShowHeroInCell(cell, heroID);
            if (row->hp == HpSource::None) continue;
            const PlaceHealth shown = placeHealth(i, heroID);
            ShowHealthInCell(cell, shown);
            const bool greyed = battleField() && shown.fallen;
            // White has to be set back explicitly, as the same cell may have shown a fallen hero
            // before the places moved up.
            if (auto head = cell.getChildByTag(HEROSEL_TAG_HEAD))
                head->setColor(greyed ? kGreyColor : engine::Color3B::white());
        }
        for (auto& [heroID, cell] : cells) {
            const bool placed = std::find(places.begin(), places.end(), heroID) != places.end();
            const bool fallen = battleField() && BattleFieldHeroHp(heroID) == 0;
            const bool blocked = placed || fallen;
            cell->setColor(blocked ? kGreyColor : engine::Color3B::white());
            // AddHeroToPlaces refuses a hero already placed but knows nothing of hit points, so
            // switching off touch here is what keeps fallen heroes from being picked.
            cell->setTouchEnabled(!blocked);
        }
        for (std::size_t team = 0; team < strengths.size(); ++team) {
            if (!strengths[team]) continue;
            // Team 0 covers places 0 to 4 and team 1 places 5 to 9. The second label exists only
            // in the ten-place kinds, so the range stays inside the vector.
            const auto teamPlaces = std::span<const int>(places).subspan(team * HEROSEL_TEAM_PLACES,
                                                                         HEROSEL_TEAM_PLACES);
            strengths[team]->setString(strStrength + ":" +
                                       std::to_string(TeamStrength(teamPlaces)));
        }
    }

    // A portrait copy that flies between two points of the popup and disappears.
    void fly(int heroID, engine::Vec2 from, engine::Vec2 to, bool fadeAway) {
        auto copy = engine::Sprite::create(HeroHeadImage(heroID));
        copy->setName("flyingHead");
        const float width = copy->contentSize().width;
        // Scales the image to the size of a cell's portrait: one 160 wide gets 80 / 160 = 0.5. The
        // check avoids dividing by zero for an image without width.
        if (width > 0.0f) copy->setScale(kPortraitSide / width);
        copy->setAnchorPoint({0.5f, 0.5f});
        copy->setPosition(from);
        engine::FiniteTimeActionPtr motion = engine::MoveTo::create(HEROSEL_FLY_TIME, to);
        // Move and fade run side by side for the same time, so RemoveSelf, next in the sequence,
        // comes when both are done.
        if (fadeAway)
            motion = engine::Spawn::create(
                motion, engine::FadeTo::create(HEROSEL_FLY_TIME, kFlyAwayOpacity));
        copy->runAction(engine::Sequence::create(motion, engine::RemoveSelf::create()));
        // Added to the popup itself and not to its panel, because centreOf gives points in the
        // popup's own space.
        addChild(copy, 10);
    }

    // Goes through world space because the nodes have different parents: places sit in the panel,
    // roster cells in the list's scrolling inner container.
    engine::Vec2 centreOf(const engine::Node& node) const {
        const engine::Size size = node.contentSize();
        return convertToNodeSpace(
            node.convertToWorldSpace({size.width / 2.0f, size.height / 2.0f}));
    }

    // When every place is taken or the hero is already placed, AddHeroToPlaces returns nothing,
    // and there is neither a flight nor a redraw.
    void onHeroTouched(int heroID, const engine::Node& cell) {
        const auto place = AddHeroToPlaces(places, heroID);
        if (!place) return;
        if (row->flies)
            fly(heroID, centreOf(cell), centreOf(*placeCells[static_cast<std::size_t>(*place)]),
                false);
        refresh();
    }

    void onPlaceTouched(int place) {
        // Read before RemovePlace, which overwrites this place with the hero behind it.
        const int heroID = places[static_cast<std::size_t>(place)];
        if (!RemovePlace(places, place)) return;
        // The copy flies to the middle of the list, not to the hero's own cell, which may be
        // scrolled out of view.
        if (row->flies && list)
            fly(heroID, centreOf(*placeCells[static_cast<std::size_t>(place)]), centreOf(*list),
                true);
        refresh();
    }

    void onConfirm() {
        // A refused save leaves the popup open with its places untouched. Since removal closes
        // gaps, place 1 can be empty after it only when the whole first team held no one behind
        // it.
        if (row->needsFirstPlace && places[0] <= 0) {
            FlowGameText(strHeroSelZeroFlow);
            return;
        }
        // Callback and places are copied out first so that nothing after removeFromParent relies
        // on this popup. The callback therefore runs with the popup already gone and may open
        // another one.
        const auto callback = confirmCallback;
        const std::vector<int> chosen = places;
        removeFromParent();
        if (callback) callback(chosen);
    }
};

// Tells popups built here from any other layer: the cast fails for foreign types, and a null row
// marks one that was never set up.
std::shared_ptr<TeamSelPopup> PopupOf(engine::Layer& layer) {
    auto popup = std::dynamic_pointer_cast<TeamSelPopup>(layer.shared_from_this());
    return popup && popup->row ? popup : nullptr;
}

// Table heights count down from the top edge while the engine's y grows upwards: 45 from the top
// of a 760 high panel is y 715.
engine::Vec2 PanelPoint(const TeamSelPopup& popup, float x, float fromTop) {
    return {x, popup.row->panelSize.height - fromTop};
}

void AddTitle(TeamSelPopup& popup, const char* image, float fromTop) {
    auto title = engine::Sprite::create(image);
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition(PanelPoint(popup, popup.row->panelSize.width / 2.0f, fromTop));
    popup.panel->addChild(title);
}

void BuildPlaces(TeamSelPopup& popup) {
    // The popup owns the cells and they own their listeners, so a shared pointer captured there
    // would form a cycle and keep the popup alive for good.
    const std::weak_ptr<TeamSelPopup> weak =
        std::static_pointer_cast<TeamSelPopup>(popup.shared_from_this());
    const KindRow& row = *popup.row;
    const bool hitPoints = row.hp != HpSource::None;
    for (int i = 0; i < row.places; ++i) {
        // Index 7 gives team 1, column 2: the middle of the second row. Names count from 1, so
        // this cell is "place8", while the listener keeps the 0-based index.
        const int team = i / HEROSEL_TEAM_PLACES;
        const int column = i % HEROSEL_TEAM_PLACES;
        auto cell = CreatePortraitCell({kPlaceStep, kPlaceStep}, hitPoints);
        cell->setName(row.placeName + std::to_string(i + 1));
        // Column 2 sits on the panel's centre line; on a 600 wide panel the columns fall at x 100,
        // 200, 300, 400 and 500.
        cell->setPosition(PanelPoint(
            popup, row.panelSize.width / 2.0f + kPlaceStep * static_cast<float>(column - 2),
            row.rowY[static_cast<std::size_t>(team)]));
        if (row.placesTouchable) {
            cell->setTouchEnabled(true);
            cell->setTouchPriority(engine::kMenuTouchPriority);
            cell->addClickEventListener([weak, i](engine::ui::Widget&) {
                if (auto p = weak.lock()) p->onPlaceTouched(i);
            });
        }
        popup.panel->addChild(cell, 1);
        popup.placeCells.push_back(cell);
    }
    for (std::size_t team = 0; team < popup.strengths.size(); ++team) {
        if (row.strengthY[team] <= 0.0f) continue;
        auto label = engine::ui::Text::create("", kStrengthFontSize);
        label->setName("strength" + std::to_string(team + 1));
        label->setTextColor(kStrengthColor);
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(PanelPoint(popup, row.panelSize.width / 2.0f, row.strengthY[team]));
        popup.panel->addChild(label, 1);
        popup.strengths[team] = label;
    }
}

void BuildHeroList(TeamSelPopup& popup) {
    const std::weak_ptr<TeamSelPopup> weak =
        std::static_pointer_cast<TeamSelPopup>(popup.shared_from_this());
    const KindRow& row = *popup.row;
    auto list = engine::ui::ScrollView::create(kListSize);
    list->setName("heroList");
    list->setTouchPriority(engine::kMenuTouchPriority);
    list->setPosition((row.panelSize.width - kListSize.width) / 2.0f,
                      row.panelSize.height - row.rosterTop - kListSize.height);
    // The order is settled here once; later edits grey cells but never move them.
    const std::vector<int> heroes = OwnedHeroesByStrength();
    // Rounds up to whole rows: 12 heroes give (12 + 4) / 5 = 3 rows, no heroes give 0.
    const int rows =
        (static_cast<int>(heroes.size()) + HEROSEL_LIST_COLUMNS - 1) / HEROSEL_LIST_COLUMNS;
    // Never lower than the visible list, so that a short roster still starts at its top: 3 rows
    // need 279 and get 380, while 5 rows get 465.
    const float innerHeight =
        std::max(kListSize.height, HEROSEL_LIST_STEP_Y * static_cast<float>(rows));
    list->setInnerContainerSize({kListSize.width, innerHeight});
    for (std::size_t i = 0; i < heroes.size(); ++i) {
        const int heroID = heroes[i];
        const int column = static_cast<int>(i) % HEROSEL_LIST_COLUMNS;
        const int line = static_cast<int>(i) / HEROSEL_LIST_COLUMNS;
        // Roster cells carry bars only on the battlefield, where hit points are known by hero;
        // clan battle health is known by place alone.
        auto cell = CreatePortraitCell(kCellSize, popup.battleField());
        cell->setName("hero" + std::to_string(heroID));
        cell->setTouchEnabled(true);
        cell->setTouchPriority(engine::kMenuTouchPriority);
        cell->setPosition(HEROSEL_LIST_STEP_X * (static_cast<float>(column) + 0.5f),
                          innerHeight - HEROSEL_LIST_STEP_Y * (static_cast<float>(line) + 0.5f));
        ShowHeroInCell(*cell, heroID);
        // Roster bars are filled in only here; refresh updates the greying and touch of these
        // cells but not their bars.
        if (popup.battleField()) ShowHealthInCell(*cell, BattleFieldHealth(heroID));
        cell->addClickEventListener([weak, heroID](engine::ui::Widget& sender) {
            if (auto p = weak.lock()) p->onHeroTouched(heroID, sender);
        });
        list->innerContainer()->addChild(cell);
        popup.cells.emplace_back(heroID, cell);
    }
    popup.panel->addChild(list, 1);
    popup.list = list;
}

std::shared_ptr<engine::ui::Button> AddButton(engine::Node& panel, const char* image,
                                              const char* name, float x) {
    auto button = engine::ui::Button::create(image);
    button->setName(name);
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(x, kButtonsY);
    button->setTouchPriority(engine::kMenuTouchPriority);
    panel.addChild(button, 1);
    return button;
}

void BuildButtons(TeamSelPopup& popup) {
    const std::weak_ptr<TeamSelPopup> weak =
        std::static_pointer_cast<TeamSelPopup>(popup.shared_from_this());
    const KindRow& row = *popup.row;
    const auto confirm = [weak](engine::ui::Widget&) {
        if (auto p = weak.lock()) p->onConfirm();
    };
    // Takes no argument, as the close button's handler wants it; the cancel button wraps it in a
    // listener. It never calls the confirm callback, so the edits are dropped.
    const auto close = [weak] {
        if (auto p = weak.lock()) p->removeFromParent();
    };
    const float middle = row.panelSize.width / 2.0f;
    // Confirm and cancel stand 120 to either side of the middle: x 180 and 420 on a 600 wide
    // panel.
    if (!row.backdropCloses) {
        AddButton(*popup.panel, row.confirmImage, row.confirmName, middle - kButtonsApart)
            ->addClickEventListener(confirm);
        AddButton(*popup.panel, "cancelBtn1.png", "cancel", middle + kButtonsApart)
            ->addClickEventListener([close](engine::ui::Widget&) { close(); });
        return;
    }
    if (row.confirmImage)
        AddButton(*popup.panel, row.confirmImage, row.confirmName, middle)
            ->addClickEventListener(confirm);
    AddPopupCloseButton(*popup.panel,
                        {row.panelSize.width - kCloseInset, row.panelSize.height - kCloseInset},
                        close);
}

// The order matters: the row is set first because all builders read it, the panel must exist
// before anything is added to it, and refresh comes last because it fills the cells and labels the
// builders made.
std::shared_ptr<TeamSelPopup> BuildPopup(TeamSelKind kind, const char* rootName,
                                         std::function<void(std::span<const int>)> onConfirm,
                                         std::span<const int> places) {
    auto popup = engine::Node::make<TeamSelPopup>();
    popup->setName(rootName);
    popup->row = &RowOf(kind);
    const KindRow& row = *popup->row;
    popup->places.assign(places.begin(), places.end());
    // Pads a short list with empty places and cuts a long one, so that places always matches the
    // cells BuildPlaces creates.
    popup->places.resize(static_cast<std::size_t>(row.places), 0);
    popup->confirmCallback = std::move(onConfirm);
    const std::weak_ptr<TeamSelPopup> weak = popup;
    if (row.backdropCloses)
        AddPopupBackdrop(*popup, [weak] {
            if (auto p = weak.lock()) p->removeFromParent();
        });
    else
        AddPopupBackdrop(*popup);
    popup->panel = AddPopupPanel(*popup, row.panelSize, row.panelImage);

    AddTitle(*popup, row.titleImage, row.titleY);
    if (row.rosterTitle) AddTitle(*popup, row.rosterTitle, row.rosterTitleY);
    BuildPlaces(*popup);
    if (row.rosterTitle) BuildHeroList(*popup);
    BuildButtons(*popup);
    popup->refresh();
    return popup;
}

// Cuts out one team, counted from 0: with teams of five, team 1 takes places 5 to 9. Places beyond
// the end of the span stay empty.
Team TeamAt(std::span<const int> places, std::size_t team) {
    Team chosen{};
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const std::size_t place = team * chosen.size() + i;
        if (place < places.size()) chosen[i] = places[place];
    }
    return chosen;
}

}  // namespace

std::optional<int> AddHeroToPlaces(std::span<int> places, int heroID) {
    // The search covers the whole span, so a hero placed in one team cannot be added to the other.
    if (heroID <= 0 || std::find(places.begin(), places.end(), heroID) != places.end())
        return std::nullopt;
    // The first gap is filled even when heroes stand behind it: adding 9 to {3, 0, 7, 0, 0} gives
    // {3, 9, 7, 0, 0} and returns 1.
    const auto empty = std::find_if(places.begin(), places.end(), [](int id) { return id <= 0; });
    if (empty == places.end()) return std::nullopt;
    *empty = heroID;
    return static_cast<int>(empty - places.begin());
}

bool RemovePlace(std::span<int> places, int place) {
    if (place < 0 || place >= static_cast<int>(places.size())) return false;
    const auto at = static_cast<std::size_t>(place);
    if (places[at] <= 0) return false;
    // One past the last place of the team that holds this place: place 6 gives (6 / 5 + 1) * 5 =
    // 10, place 1 gives 5. The loop stops there, so heroes of team 2 never slide into team 1. The
    // minimum keeps it inside a shorter span.
    const std::size_t teamEnd =
        std::min(places.size(), (at / HEROSEL_TEAM_PLACES + 1) * HEROSEL_TEAM_PLACES);
    for (std::size_t i = at; i + 1 < teamEnd; ++i)
        places[i] = places[i + 1];
    // The last place still holds its old hero after the shift; without clearing it that hero would
    // stand in two places.
    places[teamEnd - 1] = 0;
    return true;
}

// The span refers to the caller's team, so the edit happens in place.
std::optional<int> AddHeroToTeam(Team& team, int heroID) {
    return AddHeroToPlaces(team, heroID);
}

bool RemoveTeamSlot(Team& team, int slot) {
    return RemovePlace(team, slot);
}

std::string HeroHeadImage(int heroID) {
    const auto info = g_heroInfo.find(heroID);
    return "head/" + std::to_string(info != g_heroInfo.end() ? info->second.resID : 1) + ".png";
}

std::vector<int> OwnedHeroesByStrength() {
    std::vector<int> heroes;
    for (const auto& [heroID, hero] : g_heroData)
        if (hero.IsOwned()) heroes.push_back(heroID);
    // The stable sort leaves heroes of equal strength in the order g_heroData lists them. The
    // lookups cannot fail, since the IDs were just taken from that map.
    std::stable_sort(heroes.begin(), heroes.end(), [](int a, int b) {
        return g_heroData.at(a).strength > g_heroData.at(b).strength;
    });
    return heroes;
}

// A placed hero missing from g_heroData adds 0.
int TeamStrength(std::span<const int> places) {
    return std::accumulate(places.begin(), places.end(), 0, [](int sum, int heroID) {
        return heroID > 0 ? sum + StrengthOf(heroID) : sum;
    });
}

// Hero IDs count from 1 and the list from 0, so hero 1 reads entry 0. An ID outside the list gives
// -1 and is thus shown as unhurt.
int BattleFieldHeroHp(int heroID) {
    if (!g_battleFieldData || heroID < 1 ||
        heroID > static_cast<int>(g_battleFieldData->selfHeroList.size()))
        return -1;
    return g_battleFieldData->selfHeroList[static_cast<std::size_t>(heroID - 1)];
}

float BattleFieldHeroHpPercent(int heroID) {
    const int hp = BattleFieldHeroHp(heroID);
    if (hp < 0) return 100.0f;
    if (hp == 0) return 0.0f;
    // The maximum comes from the hero's own data, not the battlefield's: 50 left of 200 gives 25,
    // and a value above the maximum is capped at 100. Without a known maximum the bar is full.
    const float maxHp = HeroMaxHp(heroID);
    if (maxHp <= 0.0f) return 100.0f;
    return std::min(100.0f, static_cast<float>(hp) / maxHp * 100.0f);
}

float HitPointPercent(int hp, int maxHp) {
    if (maxHp <= 0) return 0.0f;
    // So -1 of 500 shows 100 and 250 of 1000 shows 25. Multiplying as float keeps the fraction and
    // cannot overflow an int.
    const int shown = hp < 0 ? maxHp : hp;
    return std::clamp(static_cast<float>(shown) * 100.0f / static_cast<float>(maxHp), 0.0f, 100.0f);
}

ClanBattlePlaces ClanBattlePlacesFromServer() {
    ClanBattlePlaces places{};
    if (!g_clanBattleData.selfHero) return places;
    const ClanBattleTeams& teams = *g_clanBattleData.selfHero;
    for (std::size_t i = 0; i < teams.team1.size(); ++i) {
        places[i] = teams.team1[i].id;
        // Team 2 follows straight after team 1: with five each, its first hero lands at index 5.
        // ClanBattleHealthFromServer uses the same layout, so both arrays can be read with one
        // index.
        places[i + teams.team1.size()] = teams.team2[i].id;
    }
    return places;
}

ClanBattleHealth ClanBattleHealthFromServer() {
    ClanBattleHealth health{};
    if (!g_clanBattleData.selfHero) return health;
    const ClanBattleTeams& teams = *g_clanBattleData.selfHero;
    const auto of = [](const ClanBattlePlace& place) {
        // Only exactly 0 is fallen; a negative value is a full bar, as in HitPointPercent.
        return PlaceHealth{HitPointPercent(place.hp, place.maxhp), place.hp == 0};
    };
    for (std::size_t i = 0; i < teams.team1.size(); ++i) {
        health[i] = of(teams.team1[i]);
        health[i + teams.team1.size()] = of(teams.team2[i]);
    }
    return health;
}

std::shared_ptr<engine::Layer> CreateTeamSelPopup(TeamSelKind kind, TeamCallback onSave,
                                                  const Team& team) {
    auto confirm = [onSave = std::move(onSave)](std::span<const int> places) {
        // Only the first team is handed over, so this function suits the five-place kinds. An
        // empty callback is allowed: confirming then just closes.
        if (onSave) onSave(TeamAt(places, 0));
    };
    return BuildPopup(kind, "HeroSel", std::move(confirm), team);
}

std::shared_ptr<engine::Layer> CreateClanTeamsPopup(TeamSelKind kind, const char* rootName,
                                                    ClanTeamsCallback onConfirm,
                                                    const ClanBattlePlaces& places) {
    auto confirm = [onConfirm = std::move(onConfirm)](std::span<const int> chosen) {
        // Both teams go over in a single call, and either may contain empty places, as the clan
        // kinds do not insist on a first hero.
        if (onConfirm) onConfirm(TeamAt(chosen, 0), TeamAt(chosen, 1));
    };
    return BuildPopup(kind, rootName, std::move(confirm), places);
}

void ShowClanTeamsPlaces(engine::Layer& layer, const ClanBattlePlaces& places,
                         const ClanBattleHealth& health) {
    const auto popup = PopupOf(layer);
    // A team popup has five places, not ten, and is left as it is. For a clan popup the new places
    // replace the working copy, including edits not yet confirmed.
    if (!popup || popup->places.size() != places.size()) return;
    popup->places.assign(places.begin(), places.end());
    popup->health = health;
    popup->refresh();
}

std::shared_ptr<engine::ui::Panel> GetTeamSelPanel(engine::Layer& layer) {
    const auto popup = PopupOf(layer);
    return popup ? popup->panel : nullptr;
}

std::shared_ptr<engine::Layer> CreateHeroSelLayer(TeamCallback onSave, const Team& team) {
    return CreateTeamSelPopup(TeamSelKind::Team, std::move(onSave), team);
}
