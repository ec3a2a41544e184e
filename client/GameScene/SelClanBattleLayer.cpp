/*
 * Shows the state of the clan battle and its last result, drawn from globals and from the result
 * it is handed. CreateSelClanBattleLayer stacks the parts from the top down, the panel builders
 * returning the height at which the next part starts, and stores the screen in a weak reference
 * through which the redraws find it. ReflushFactionBatStatus picks images from a table by phase
 * and signed flag and runs the countdown while waiting. The other two redraws empty and refill the
 * lists with rows from CreateKillRow.
 */
#include "client/GameScene/SelClanBattleLayer.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "bridge/RichText.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/ModeScreen.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ClanBattleFight.h"
#include "client/popup/ClanBattleJoin.h"
#include "client/popup/ClanLog.h"
#include "client/popup/InfoBoxBig.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/render/Sprite.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "protocol/MessageIds.h"

namespace {

constexpr float kTitleBarHeight = 110.0f;
constexpr float kStatusHeight = 120.0f;
constexpr float kHeaderHeight = 50.0f;
constexpr float kResultHeight = 130.0f;
constexpr float kListTitleHeight = 40.0f;
constexpr float kListWidth = 600.0f;
constexpr engine::Size kRowSize{kListWidth, 50.0f};
constexpr float kEmblemSide = 90.0f;
constexpr float kHeadSide = 90.0f;
// The 90-unit portrait is drawn at half size, 45 units, and so fits the row's height of 50.
constexpr float kRowHeadScale = 0.5f;
constexpr int kCountdownFontSize = 30;
constexpr int kFontSize = 22;
constexpr engine::Color3B kCountdownColor{255, 230, 120};
const std::string kYellowDigits = "mainlayer/YellowNumber.png";
constexpr int kYellowDigitWidth = 14, kYellowDigitHeight = 17;
constexpr int kRuleFontSize = 20;
constexpr engine::Color3B kRuleColor{100, 255, 100};

// These are the values compared with g_clanBattleStatus, and they index kPhases, so the enum, the
// table's order and the range check in ReflushFactionBatStatus must change together.
enum Phase { kSignUp = 0, kWaiting = 1, kBattle = 2, kRest = 3 };

// One line of the phase display: the status image and the action button's image (null: the
// button is hidden), by signed flag.
struct PhaseRow {
    std::array<const char*, 2> statusImage;  // not signed, signed
    std::array<const char*, 2> actionImage;
};

// In the order of Phase. BuildStatusPanel also takes the first images of the sign-up row to create
// its widgets, so that action image must not be null. In the battle phase an unsigned player sees
// statusBattle1.png and no button, a signed one statusBattle2.png with fightBtn.png.
const std::array<PhaseRow, 4> kPhases{{
    {{"clanBattle/statusJoin1.png", "clanBattle/statusJoin2.png"},
     {"clanBattle/signUpBtn.png", "clanBattle/changeBtn.png"}},
    {{"clanBattle/statusWait.png", "clanBattle/statusWait.png"}, {nullptr, nullptr}},
    {{"clanBattle/statusBattle1.png", "clanBattle/statusBattle2.png"},
     {nullptr, "clanBattle/fightBtn.png"}},
    {{"clanBattle/statusRelax.png", "clanBattle/statusRelax.png"}, {nullptr, nullptr}},
}};

// Keeps handles to the widgets whose content changes after building, so the redraws need no search
// by name. The Build functions fill them; before that they are null.
class SelClanBattleLayer : public engine::Layer {
public:
    std::shared_ptr<engine::ui::ImageView> status;
    std::shared_ptr<engine::ui::Button> action;
    std::shared_ptr<engine::ui::Text> hours;
    std::shared_ptr<engine::ui::Text> minutes;
    std::shared_ptr<engine::Node> hoursUnit;
    std::shared_ptr<engine::Node> minutesUnit;
    std::shared_ptr<engine::ui::ImageView> emblem;
    std::shared_ptr<engine::ui::Text> clanName;
    std::shared_ptr<engine::ui::Text> leaderName;
    std::shared_ptr<engine::ui::ListView> topList;
    std::shared_ptr<engine::ui::ListView> clanList;
};

// Weak, so this unit does not keep the screen alive: once its last owner drops it, Screen() gives
// null and the next CreateSelClanBattleLayer builds a new one.
std::weak_ptr<SelClanBattleLayer> s_screen;

std::shared_ptr<SelClanBattleLayer> Screen() {
    return s_screen.lock();
}

// ---------------------------------------------------------------------------------------------
// Status and countdown

void ShowCountdown(SelClanBattleLayer& screen, std::optional<int> seconds) {
    const bool shown = seconds.has_value();
    // Leftover seconds are dropped, not rounded: 7384 seconds are 123 whole minutes, shown as 2
    // hours and 3 minutes, and 59 seconds show as 0 and 0. Without a value both numbers are
    // cleared and their units hidden.
    const int wholeMinutes = shown ? *seconds / 60 : 0;
    const int h = wholeMinutes / 60;
    screen.hours->setString(shown ? std::to_string(h) : "");
    screen.minutes->setString(shown ? std::to_string(wholeMinutes - 60 * h) : "");
    screen.hoursUnit->setVisible(shown);
    screen.minutesUnit->setVisible(shown);
}

// The count stops at zero, so no negative time is shown. The timer itself goes on at zero until
// the status is redrawn.
void CountdownTick() {
    if (g_clanBattleLeftTime > 0) --g_clanBattleLeftTime;
    if (auto screen = Screen()) ShowCountdown(*screen, g_clanBattleLeftTime);
}

// Reads the phase at the touch and not at the last redraw, so the popup follows the current
// globals. While waiting or resting, or in a battle without the signed flag, a touch does nothing.
void OnActionTouched() {
    if (g_clanBattleStatus == kSignUp) {
        AddPopupAboveScreens(CreateClanBattleJoinLayer(
            g_clanBattleSigned ? CLANBATTLEJOIN_MODE_CHANGE : CLANBATTLEJOIN_MODE_SIGNUP));
    } else if (g_clanBattleStatus == kBattle && g_clanBattleSigned) {
        AddPopupAboveScreens(CreateClanBattleFightLayer());
    }
}

void OnRulesTouched() {
    const std::array<const std::string*, 8> rules{
        &strClanBattleRule1, &strClanBattleRule2, &strClanBattleRule3, &strClanBattleRule4,
        &strClanBattleRule5, &strClanBattleRule6, &strClanBattleRule7, &strClanBattleRule8};
    auto box = CreateInfoBoxBigLayer(strBattleFieldRule);
    if (!box) return;
    const auto text = GetInfoBoxBigRichText(box);
    for (const std::string* rule : rules) {
        RichTextAddText(text, 0, kRuleColor, 255, *rule, kRuleFontSize);
        RichTextAddText(text);
    }
    ReflushInfoBoxLayer(box);
    AddPopupAboveScreens(box);
}

// ---------------------------------------------------------------------------------------------
// Rows of the two lists

std::shared_ptr<engine::ui::Text> AddRowText(engine::Node& row, const char* name,
                                             const std::string& text, float x) {
    auto label = AddModeText(row, 0, name, {x, kRowSize.height / 2.0f}, kFontSize);
    label->setString(text);
    return label;
}

// Builds a row for either list. The parts after the level are chained from left to right, each
// placed by the width of the one before, so they stay together however many digits the kills have.
std::shared_ptr<engine::ui::Panel> CreateKillRow(const std::string& rowName, int icon,
                                                 const std::string& name, int level, int kills) {
    const float middle = kRowSize.height / 2.0f;
    auto row = engine::ui::Panel::create(kRowSize);
    row->setName(rowName);
    row->setBackGroundImage("clanBattle/rowBase.png");
    auto head = engine::ui::ImageView::create("head/" + std::to_string(icon) + ".png");
    head->setName("head");
    head->setAnchorPoint({0.5f, 0.5f});
    head->setContentSize({kHeadSide, kHeadSide});
    head->setScale(kRowHeadScale);
    head->setPosition(35.0f, middle);
    row->addChild(head, 1);
    AddRowText(*row, "name", name, 70.0f);
    AddRowText(*row, "level", std::to_string(level) + strClanActorLv, 270.0f);
    auto sign = engine::Sprite::create("clanBattle/killSign.png");
    sign->setName("killSign");
    sign->setAnchorPoint({0.0f, 0.5f});
    sign->setPosition(370.0f, middle);
    row->addChild(sign, 1);
    // With a sign 40 wide the digits start at 370 + 40 + 6 = 416; digits 42 wide then put the unit
    // sign at 416 + 42 + 4 = 462.
    const float digitsX = 370.0f + sign->contentSize().width + 6.0f;
    auto digits = engine::LabelAtlas::create(std::to_string(kills), kYellowDigits,
                                             kYellowDigitWidth, kYellowDigitHeight);
    digits->setName("kills");
    digits->setAnchorPoint({0.0f, 0.5f});
    digits->setPosition(digitsX, middle);
    row->addChild(digits, 1);
    auto unit = engine::Sprite::create("clanBattle/killUnit.png");
    unit->setName("killUnit");
    unit->setAnchorPoint({0.0f, 0.5f});
    unit->setPosition(digitsX + digits->contentSize().width + SELCLANBATTLE_UNIT_AFTER_DIGITS,
                      middle);
    row->addChild(unit, 1);
    return row;
}

// ---------------------------------------------------------------------------------------------
// Building

std::shared_ptr<engine::ui::Text> AddCountdownText(engine::Node& panel, const char* name,
                                                   const std::string& text, float x) {
    auto label =
        CreateNamedText(text, name, kCountdownFontSize, {0.5f, 0.5f}, {x, kStatusHeight / 2.0f});
    label->setTextColor(kCountdownColor);
    panel.addChild(label, 1);
    return label;
}

// The panel is placed by its lower edge, hence the top minus its height, and that same edge is
// returned as the top of the next part.
float BuildStatusPanel(SelClanBattleLayer& screen, float top) {
    auto panel = engine::ui::Panel::create({VisibleRect::getSize().width, kStatusHeight});
    panel->setName("statusPanel");
    panel->setBackGroundImage("clanBattle/statusBase.png");
    panel->setPosition(VisibleRect::left().x, top - kStatusHeight);
    screen.status = engine::ui::ImageView::create(kPhases[kSignUp].statusImage[0]);
    screen.status->setName("status");
    screen.status->setAnchorPoint({0.5f, 0.5f});
    screen.status->setPosition(120.0f, kStatusHeight / 2.0f);
    panel->addChild(screen.status, 1);
    screen.hours = AddCountdownText(*panel, "hours", "", 270.0f);
    screen.hoursUnit = AddCountdownText(*panel, "hoursUnit", strClanBattleHours, 320.0f);
    screen.minutes = AddCountdownText(*panel, "minutes", "", 380.0f);
    screen.minutesUnit = AddCountdownText(*panel, "minutesUnit", strClanBattleMinutes, 430.0f);
    screen.action = AddModeButton(*panel, 0, "action", kPhases[kSignUp].actionImage[0],
                                  {540.0f, kStatusHeight / 2.0f}, OnActionTouched);
    screen.addChild(panel);
    return top - kStatusHeight;
}

// Takes the header and then the panel off the height: from a top of 800 the panel begins at 750
// and the returned edge is 620.
float BuildResultPanel(SelClanBattleLayer& screen, float top) {
    auto header = engine::Sprite::create("clanBattle/header.png");
    header->setName("header");
    header->setAnchorPoint({0.5f, 1.0f});
    header->setPosition(VisibleRect::center().x, top);
    screen.addChild(header);
    top -= kHeaderHeight;

    auto panel = engine::ui::Panel::create({VisibleRect::getSize().width, kResultHeight});
    panel->setName("resultPanel");
    panel->setBackGroundImage("clanBattle/resultBase.png");
    panel->setPosition(VisibleRect::left().x, top - kResultHeight);
    screen.emblem = engine::ui::ImageView::create();
    screen.emblem->setName("emblem");
    screen.emblem->setAnchorPoint({0.5f, 0.5f});
    screen.emblem->setPosition(75.0f, kResultHeight / 2.0f);
    // No image is loaded yet, so the emblem stays hidden until ReflushFactionBatResInfo gives it
    // one; the border shows from the start.
    screen.emblem->setVisible(false);
    panel->addChild(screen.emblem, 1);
    auto border = engine::Sprite::create("clan/clanIconBorder.png");
    border->setAnchorPoint({0.5f, 0.5f});
    border->setPosition(75.0f, kResultHeight / 2.0f);
    panel->addChild(border, 2);
    screen.clanName = AddModeText(*panel, 0, "clanName", {140.0f, 85.0f}, 26);
    screen.leaderName = AddModeText(*panel, 0, "leaderName", {140.0f, 45.0f}, kFontSize);
    AddModeButton(*panel, 0, "log", "clanBattle/logBtn.png", {450.0f, kResultHeight / 2.0f}, [] {
        AddPopupAboveScreens(CreateClanLogLayer(strClanBattleLog, MSG_CS_FACTIONBATLOG));
    });
    AddModeButton(*panel, 0, "rules", "clanBattle/ruleBtn.png", {570.0f, kResultHeight / 2.0f},
                  OnRulesTouched);
    screen.addChild(panel);
    return top - kResultHeight;
}

std::shared_ptr<engine::ui::ListView> BuildList(SelClanBattleLayer& screen, const char* titleName,
                                                const char* titleImage, const char* listName,
                                                float top, float height) {
    auto title = engine::Sprite::create(titleImage);
    title->setName(titleName);
    title->setAnchorPoint({0.5f, 1.0f});
    title->setPosition(VisibleRect::center().x, top);
    screen.addChild(title);
    // The title's 40 units come out of the given height, and a height below 40 gives an empty list
    // area rather than a negative size.
    const float listHeight = std::max(0.0f, height - kListTitleHeight);
    auto list = engine::ui::ListView::create({kListWidth, listHeight});
    list->setName(listName);
    list->setItemsMargin(static_cast<float>(SELCLANBATTLE_LIST_GAP));
    list->setPosition(VisibleRect::center().x - kListWidth / 2.0f, top - height);
    screen.addChild(list);
    return list;
}

void BuildLists(SelClanBattleLayer& screen, float top) {
    const float bottom = VisibleRect::bottom().y + static_cast<float>(BOTTOMMENU_HEIGHT);
    const float rest = std::max(0.0f, top - bottom);
    // Rounded down to a whole unit; the clan list takes the remainder, so the shares add up to the
    // rest. With 600 left, 400.2 becomes 400 for the top list and 200 stay for the clan list,
    // titles included.
    const float topShare = std::floor(rest * SELCLANBATTLE_TOP_SHARE);
    screen.topList =
        BuildList(screen, "topTitle", "clanBattle/topTitle.png", "topList", top, topShare);
    screen.clanList = BuildList(screen, "clanTitle", "clanBattle/clanTitle.png", "clanList",
                                top - topShare, rest - topShare);
}

}  // namespace

std::shared_ptr<engine::Layer> CreateSelClanBattleLayer() {
    if (auto screen = Screen()) return screen;
    auto screen = engine::Node::make<SelClanBattleLayer>();
    screen->setName("SelClanBattleLayer");
    AddModeScreenFrame(*screen, "clanBattle", 0);
    float top = VisibleRect::top().y - kTitleBarHeight;
    top = BuildStatusPanel(*screen, top);
    top = BuildResultPanel(*screen, top);
    BuildLists(*screen, top);
    ObserveScreenSwitch(*screen, GAMELAYER_SELCLANBATTLE, SendFactionBatResInfo);
    // Must come before the two calls below: they look the screen up through s_screen and would
    // return without drawing.
    s_screen = screen;
    ReflushFactionBatStatus();
    ReflushClanBattleClanInfo();
    return screen;
}

void ReflushFactionBatStatus() {
    const auto screen = Screen();
    if (!screen) return;
    // Stopped first whatever the status, so a second redraw while waiting replaces the timer and a
    // change to another phase ends it.
    screen->unschedule(SELCLANBATTLE_COUNTDOWN_KEY);
    ShowCountdown(*screen, std::nullopt);
    // A status outside the table leaves the image and the button as they were, with the countdown
    // blank. The check must stay ahead of the cast, which would turn -1 into a huge index.
    if (g_clanBattleStatus < kSignUp || g_clanBattleStatus > kRest) return;
    const PhaseRow& phase = kPhases[static_cast<std::size_t>(g_clanBattleStatus)];
    const std::size_t signedIndex = g_clanBattleSigned ? 1 : 0;
    screen->status->loadTexture(phase.statusImage[signedIndex]);
    const char* actionImage = phase.actionImage[signedIndex];
    screen->action->setVisible(actionImage != nullptr);
    if (actionImage) screen->action->loadTextures(actionImage);
    if (g_clanBattleStatus != kWaiting) return;
    // Fills the labels at once; they were cleared above and would otherwise stay blank until the
    // timer first fires.
    CountdownTick();
    screen->schedule(
        SELCLANBATTLE_COUNTDOWN_KEY, [](double) { CountdownTick(); }, 1.0);
}

void ReflushFactionBatResInfo(const ClanBattleResultClan& clan,
                              const std::vector<ClanBattleTopPlayer>& players) {
    const auto screen = Screen();
    // A result that arrives while another screen is shown is dropped; the next opening asks for it
    // again.
    if (!screen || GetCurMainMutexLayerID() != GAMELAYER_SELCLANBATTLE) return;
    screen->emblem->loadTexture(ClanEmblemImage(clan.icon));
    screen->emblem->setContentSize({kEmblemSide, kEmblemSide});
    screen->emblem->setVisible(true);
    screen->clanName->setString(clan.name);
    screen->leaderName->setString(strClanBattleLeader + clan.leaderName);
    // Emptied first, so a shorter result leaves no old rows behind. Rows are named from 1, so
    // players[0] becomes "top1".
    screen->topList->removeAllItems();
    for (std::size_t i = 0; i < players.size(); ++i) {
        const ClanBattleTopPlayer& player = players[i];
        screen->topList->pushBackCustomItem(CreateKillRow(
            "top" + std::to_string(i + 1), player.icon, player.name, player.level, player.killNum));
    }
}

void ReflushClanBattleClanInfo() {
    // Unlike the result above, this draws from a global record that no opening of this screen asks
    // for again, so it must not be skipped while another screen is shown.
    const auto screen = Screen();
    if (!screen) return;
    screen->clanList->removeAllItems();
    for (const ClanMember& member : g_selfFactionData.memberInfo) {
        // Members without kills get no row, so the list can be empty although the clan has
        // members.
        if (member.battleKill <= 0) continue;
        screen->clanList->pushBackCustomItem(CreateKillRow("member" + std::to_string(member.id),
                                                           member.icon, member.name, member.level,
                                                           member.battleKill));
    }
}

void InitSelClanBattleLayerUnit() {
    // Drops only the weak reference. The redraws then return early until CreateSelClanBattleLayer
    // runs again, which builds a new screen even if the old one still lives.
    s_screen.reset();
}
