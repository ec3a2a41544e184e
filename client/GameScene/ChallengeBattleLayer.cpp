/*
 * Builds the four challenge battle screens from one table row per mode and reacts to the battles
 * played on them. Create lays out the title, background, heading band and panel, then gives the
 * battle stage three hooks that carry just the mode number. Start, round and result events come
 * back through these hooks, which find the row, and where needed the screen, by that number. The
 * screens are held here by weak pointers, so a round update does nothing once its screen is gone.
 * The boss prize takes its own path: it waits in g_curBossPrize until ShowBossPrize writes it into
 * an information box and clears it.
 */
#include "client/GameScene/ChallengeBattleLayer.h"

#include <array>
#include <optional>
#include <string>

#include "bridge/RichText.h"
#include "client/GameScene/BattleStage.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/VisibleRect.h"
#include "client/maindef.h"
#include "client/popup/ArenaPrize.h"
#include "client/popup/BattleFieldPrize.h"
#include "client/popup/InfoBoxBig.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "game/Vip.h"

namespace {

// Heights of the bands stacked on the screen. BuildTop subtracts these three and the bottom menu
// from the screen height to get the battle band, so changing one resizes the background as well.
constexpr float kTitleBarHeight = 110.0f;
constexpr float kHeadingBandHeight = 45.0f;
constexpr float kPanelHeight = 182.0f;
constexpr float kBattleBackHeight = 650.0f;  // the art's own height
constexpr float kHeadingX = 90.0f;           // from the left and, for the leave button, the right
constexpr float kLineLeft = 30.0f;
// Indexed by line tag minus 1: the round line (tag 1) sits at 150, the second fixed line (tag 4)
// at 40.
constexpr std::array<float, 4> kLineY{150.0f, 115.0f, 75.0f, 40.0f};  // from the panel's bottom
constexpr int kLineFontSize = 22;
// First round of each warning: rounds 11 to 20 show the first text, 21 and up the second.
constexpr int kFirstWarningRound = 11;
constexpr int kSecondWarningRound = 21;

// Indexes both kModes and s_screens, so the order here must match the order of the table rows.
enum Mode : std::size_t { kBoss, kArena, kBattleField, kClan, kModeCount };

// What sets one challenge battle screen apart from the others.
struct ModeRow {
    int battleType;
    int screenID;
    int modeScreenID;      // the mode's own screen, from which a battle start switches here
    const char* nodeName;  // the screen root's name
    const char* titleArt;  // the title bar
    // A pointer to the global itself, so the start and result reactions can write it without
    // knowing the mode.
    bool* fightingFlag;    // set while the mode's fight runs; null when the mode has none
    // Read through the pointer at each redraw, so the line shows the counter's value at that
    // moment.
    int* round;            // the mode's round counter
    const char* startLog;  // the debug line of a battle start
    // Without a value BuildHeadingBand adds no leave button.
    std::optional<int> leaveBattleType;  // the leave button ends battles of this type
    bool bossPanel;                      // the round warning and the two fixed lines
    // False for the boss, whose flag stays set after the result until OnPKBossPrize clears it.
    bool resultClearsFlag;
    // Shown while the screen is in front, with the result (null: none).
    std::shared_ptr<engine::Layer> (*resultPopup)(int result);
    bool resultReturnsToModeScreen;  // while the screen is in front
};

// Rows in Mode order: boss, arena, battlefield, clan.
const std::array<ModeRow, kModeCount> kModes{{
    {BATTLE_TYPE_BOSS, GAMELAYER_BOSSBATTLE, GAMELAYER_SELBOSS, "BossBattleLayer",
     "challengeBattle/titleBoss.png", &g_isFightingBoss, &g_curBossRound,
     "OnRecvBossBattleInitData", BATTLE_TYPE_BOSS, true, false, nullptr, false},
    {BATTLE_TYPE_ARENA, GAMELAYER_ARENABATTLE, GAMELAYER_SELARENA, "ArenaBattleLayer",
     "challengeBattle/titleArena.png", &g_isFightingArena, &g_curArenaRound,
     "OnRecvArenaBattleInitData", std::nullopt, false, true, CreateArenaPrizeLayer, false},
    {BATTLE_TYPE_BATTLEFIELD, GAMELAYER_BATTLEFIELDBATTLE, GAMELAYER_SELBATTLEFIELD,
     "BattleFieldBattleLayer", "challengeBattle/titleBattleField.png", &g_isFightingBattleField,
     &g_curBattleFieldRound, "OnRecvBattleFieldBattleInitData", BATTLE_TYPE_BATTLEFIELD, false,
     true, CreateBattleFieldPrizeLayer, false},
    {BATTLE_TYPE_CLAN, GAMELAYER_CLANBATTLE, GAMELAYER_SELCLANBATTLE, "ClanBattleLayer",
     "challengeBattle/titleClan.png", nullptr, &g_curClanRound, "OnRecvClanBattleInitData",
     std::nullopt, false, false, nullptr, true},
}};

class ChallengeBattleLayer : public engine::Layer {
public:
    std::shared_ptr<BattleStage> stage;
    std::shared_ptr<engine::ui::Text> roundLine;
    // Null in the other modes, which is how UpdateRound knows to stop after the round line.
    std::shared_ptr<engine::ui::Text> warningLine;  // the boss only
};

// Weak, so this table keeps no screen alive: whoever receives a screen from Create must hold it,
// and after it dies the next Create builds a new one.
std::array<std::weak_ptr<ChallengeBattleLayer>, kModeCount> s_screens;

std::shared_ptr<ChallengeBattleLayer> Screen(Mode mode) {
    return s_screens[mode].lock();
}

bool IsShown(const ModeRow& row) {
    return GetCurMainMutexLayerID() == row.screenID;
}

// ---------------------------------------------------------------------------------------------
// Reactions

void UpdateRound(Mode mode) {
    const auto screen = Screen(mode);
    if (!screen) return;
    const int round = *kModes[mode].round;
    screen->roundLine->setString(strBattleRoundNum + std::to_string(round));
    if (!screen->warningLine) return;
    // The higher limit is tested first because a round such as 25 passes both tests. Below 11 the
    // text is emptied, which removes an old warning when the counter starts over.
    if (round >= kSecondWarningRound)
        screen->warningLine->setString(strRoundOver20);
    else if (round >= kFirstWarningRound)
        screen->warningLine->setString(strRoundOver10);
    else
        screen->warningLine->setString("");
}

// Switches screens only from the mode's own screen, so a player who is elsewhere is left there.
// The fighting flag is set in either case.
void OnBattleStart(Mode mode) {
    const ModeRow& row = kModes[mode];
    if (GetCurMainMutexLayerID() == row.modeScreenID) ChangeMainMutexLayer(row.screenID);
    engine::Log(row.startLog);
    if (row.fightingFlag) *row.fightingFlag = true;
}

void OnBattleResult(Mode mode, int result) {
    const ModeRow& row = kModes[mode];
    // Done before the screen test, so a result that arrives while another screen is in front still
    // ends the fight.
    if (row.resultClearsFlag && row.fightingFlag) *row.fightingFlag = false;
    if (!IsShown(row)) return;
    if (row.resultPopup) AddPopupAboveScreens(row.resultPopup(result));
    if (row.resultReturnsToModeScreen) ChangeMainMutexLayer(row.modeScreenID);
}

// ---------------------------------------------------------------------------------------------
// Building

std::shared_ptr<engine::ui::Text> AddLine(engine::Node& panel, int tag, const std::string& text) {
    // The tag serves both as the child's tag and as the index into kLineY, so it must be 1 to 4.
    auto line = engine::ui::Text::create(text, kLineFontSize);
    line->setAnchorPoint({0.0f, 0.5f});
    line->setPosition(kLineLeft, kLineY[static_cast<std::size_t>(tag - 1)]);
    panel.addChild(line, 0, tag);
    return line;
}

void BuildPanel(ChallengeBattleLayer& screen, const ModeRow& row) {
    const engine::Size size{VisibleRect::getSize().width, kPanelHeight};
    auto panel = engine::ui::Panel::create(size);
    panel->setName("panel");
    panel->setBackGroundImage("challengeBattle/panelBase.png");
    panel->setPosition(VisibleRect::leftBottom() + engine::Vec2{0.0f, BOTTOMMENU_HEIGHT});
    // The 0 is a placeholder: Create calls UpdateRound once the screen is registered.
    screen.roundLine = AddLine(*panel, CHALLENGEBATTLE_LINE_ROUND, strBattleRoundNum + "0");
    if (row.bossPanel) {
        screen.warningLine = AddLine(*panel, CHALLENGEBATTLE_LINE_WARNING, "");
        AddLine(*panel, CHALLENGEBATTLE_LINE_DESC1, strBossFightDesc1);
        AddLine(*panel, CHALLENGEBATTLE_LINE_DESC2, strBossFightDesc2);
    }
    screen.addChild(panel, 0, CHALLENGEBATTLE_TAG_PANEL);
}

void BuildHeadingBand(ChallengeBattleLayer& screen, const ModeRow& row) {
    // Middle of the band directly above the panel: 182 + 22.5 = 204.5 above the top of the bottom
    // menu.
    const float bandY =
        VisibleRect::bottom().y + BOTTOMMENU_HEIGHT + kPanelHeight + kHeadingBandHeight / 2.0f;
    auto heading = engine::Sprite::create("challengeBattle/heading.png");
    heading->setName("heading");
    heading->setAnchorPoint({0.5f, 0.5f});
    heading->setPosition(VisibleRect::left().x + kHeadingX, bandY);
    screen.addChild(heading, 1, CHALLENGEBATTLE_TAG_HEADING);
    if (!row.leaveBattleType) return;
    auto leave = engine::ui::Button::create("challengeBattle/leaveBtn.png");
    leave->setName("leave");
    leave->setAnchorPoint({0.5f, 0.5f});
    leave->setPosition(VisibleRect::right().x - kHeadingX, bandY);
    // Copied out so that the click listener holds a plain number and no reference to the row or
    // the screen.
    const int type = *row.leaveBattleType;
    leave->addClickEventListener([type](engine::ui::Widget&) { SendEndBattle(type); });
    screen.addChild(leave, 1, CHALLENGEBATTLE_TAG_LEAVE);
}

void BuildTop(ChallengeBattleLayer& screen, const ModeRow& row) {
    auto title = engine::Sprite::create(row.titleArt);
    title->setName("title");
    title->setAnchorPoint({0.5f, 1.0f});
    title->setPosition(VisibleRect::top());
    screen.addChild(title, 0, CHALLENGEBATTLE_TAG_TITLE);

    const float battleBand = VisibleRect::getSize().height - kTitleBarHeight - kHeadingBandHeight -
                             kPanelHeight - static_cast<float>(BOTTOMMENU_HEIGHT);
    auto back = engine::Sprite::create("idleBattle/battleBack.png");
    back->setName("battleBack");
    back->setAnchorPoint({0.5f, 0.5f});
    // Uses the centre set by the idle battle screen when there is one, else the centre of the
    // visible area.
    back->setPosition(IDLEBATTLE_CENTERPOS.value_or(VisibleRect::center()));
    // Stretches the height alone: a band of 780 gives 780 / 650 = 1.2. On a screen too short to
    // leave a band the scale is not touched, since zero would flatten the art and a negative value
    // would flip it.
    if (battleBand > 0.0f) back->setScaleY(battleBand / kBattleBackHeight);
    screen.addChild(back, 0, CHALLENGEBATTLE_TAG_BATTLEBACK);
}

// Returns the living screen of the mode if there is one, so repeated calls do not build a second
// stage.
std::shared_ptr<engine::Layer> Create(Mode mode) {
    if (auto screen = Screen(mode)) return screen;
    const ModeRow& row = kModes[mode];
    auto screen = engine::Node::make<ChallengeBattleLayer>();
    screen->setName(row.nodeName);
    BuildTop(*screen, row);
    BuildHeadingBand(*screen, row);
    BuildPanel(*screen, row);
    BattleStageHooks hooks;
    // The hooks capture the mode and not the screen. A captured shared pointer would make the
    // screen, which holds its stage, keep itself alive.
    hooks.onStart = [mode] { OnBattleStart(mode); };
    hooks.onRound = [mode] { UpdateRound(mode); };
    hooks.onResult = [mode](int result) { OnBattleResult(mode, result); };
    screen->stage =
        AddBattleStage(*screen, row.battleType, CHALLENGEBATTLE_TAG_BATTLELAYER, std::move(hooks));

    ObserveScreenSwitch(*screen, row.screenID);
    // Must come before UpdateRound, which finds the screen through this table and would otherwise
    // return without drawing.
    s_screens[mode] = screen;
    UpdateRound(mode);
    return screen;
}

// ---------------------------------------------------------------------------------------------
// The boss prize box

constexpr int kPrizeFontSize = 24;
// Size of the single space that WriteLoss writes as a spacer line.
constexpr int kBlankFontSize = 16;
constexpr engine::Color3B kWhite = engine::Color3B::white();
constexpr engine::Color3B kGreen{50, 255, 50};
constexpr engine::Color3B kRed{255, 50, 50};
constexpr engine::Color3B kLightGreen{127, 255, 127};

// Writes coloured runs into one rich text. Run returns the writer so that runs can be chained;
// EndLine returns nothing and so closes the chain.
class PrizeWriter {
public:
    explicit PrizeWriter(std::shared_ptr<RichText> text) : text_(std::move(text)) {}
    PrizeWriter& Run(engine::Color3B color, std::string_view s, int size = kPrizeFontSize) {
        RichTextAddText(text_, 0, color, 255, s, size);
        return *this;
    }
    void EndLine() { RichTextAddText(text_); }

private:
    std::shared_ptr<RichText> text_;
};

// Falls back to the number itself, so goods missing from the table still show as, for example,
// "1203".
std::string GoodsName(int goodsID) {
    const auto goods = g_goodsInfo.find(goodsID);
    return goods != g_goodsInfo.end() ? goods->second.name : std::to_string(goodsID);
}

void WriteWin(PrizeWriter& out, const BossPrize& prize) {
    out.Run(kWhite, strBossFightWin1)
        .Run(kGreen, std::to_string(g_curBossRound))
        .Run(kWhite, strBossFightWin2)
        .EndLine();
    // An actor without a VIP rank counts as level 0.
    const int vipLevel = g_actorData.vipRank.value_or(0);
    const bool vipDouble = game::VipInfoOf(g_VIPInfo, vipLevel).isDoubleBossItem > 0;
    const bool boxOpened = prize.haveBox > 0 && prize.openBox > 0;
    // Counts whole hundreds of percent: VIP doubling adds 1 and an opened box adds its haveBox
    // value. With both and haveBox 2 the bonus is 3, shown as "(+300%)"; a box left closed adds
    // nothing.
    const int bonus = (vipDouble ? 1 : 0) + (boxOpened ? prize.haveBox : 0);
    for (const std::optional<GoodsCount>& goods : prize.goods) {
        // The goods are filled from the front: the first empty slot ends the list, and anything
        // after it is not shown.
        if (!goods) break;
        out.Run(kGreen, GoodsName(goods->goodsID) + "x" + std::to_string(goods->count));
        if (bonus > 0) out.Run(kRed, "(+" + std::to_string(bonus) + "00%)");
        out.EndLine();
    }
    if (vipDouble) out.Run(kRed, FormatText(strVIPDoubleGoods, vipLevel)).EndLine();
    if (prize.haveBox > 0) {
        // Has is asked first so that a haveBox value without a text gives an empty beginning; the
        // sentence about the box's fate is still written.
        const std::string found =
            strBossFightFindBox.Has(prize.haveBox) ? strBossFightFindBox[prize.haveBox] : "";
        const std::string fate = prize.openBox > 0 ? FormatText(strBossFightBoxPrize, prize.haveBox)
                                                   : strBossFightBoxLeave;
        out.Run(kGreen, found + fate).EndLine();
    }
}

// Handles every result but 1: 0 gives the defeat text, any other value the timeout text.
void WriteLoss(PrizeWriter& out, int result) {
    out.Run(kWhite, result == 0 ? strBossFightLose : strBossFightTimeout).EndLine();
    out.Run(kWhite, " ", kBlankFontSize).EndLine();
    out.Run(kWhite, strBossLoseHelp1).EndLine();
    for (const std::string* help :
         {&strBossLoseHelp2, &strBossLoseHelp3, &strBossLoseHelp4, &strBossLoseHelp5})
        out.Run(kLightGreen, *help).EndLine();
}

void ReturnToBossSelection() {
    // The box can also be opened over another screen, and closing it there must not switch
    // screens.
    if (IsShown(kModes[kBoss])) ChangeMainMutexLayer(GAMELAYER_SELBOSS);
}

}  // namespace

std::shared_ptr<engine::Layer> CreateBossBattleLayer() {
    return Create(kBoss);
}
std::shared_ptr<engine::Layer> CreateArenaBattleLayer() {
    return Create(kArena);
}
std::shared_ptr<engine::Layer> CreateBattleFieldBattleLayer() {
    return Create(kBattleField);
}
std::shared_ptr<engine::Layer> CreateClanBattleLayer() {
    return Create(kClan);
}

void UpdateBossRound() {
    UpdateRound(kBoss);
}
void UpdateArenaRound() {
    UpdateRound(kArena);
}
void UpdateBattleFieldRound() {
    UpdateRound(kBattleField);
}
void UpdateClanRound() {
    UpdateRound(kClan);
}

void OnPKBossPrize() {
    // Cleared whichever screen is in front; only the box depends on the boss screen being shown.
    // Otherwise the prize stays in g_curBossPrize for a later ShowBossPrize.
    g_isFightingBoss = false;
    if (IsShown(kModes[kBoss])) ShowBossPrize();
}

void ShowBossPrize() {
    if (!g_curBossPrize) return;
    auto box = CreateInfoBoxBigLayer(strBossFight, ReturnToBossSelection);
    // Leaving here or at the next test keeps the prize, so a later call can still show it.
    if (!box) return;
    const auto text = GetInfoBoxBigRichText(box);
    if (!text) return;
    PrizeWriter out(text);
    if (g_curBossPrize->result == 1)
        WriteWin(out, *g_curBossPrize);
    else
        WriteLoss(out, g_curBossPrize->result);
    ReflushInfoBoxLayer(box);
    // Only after the writers are done, as they read the prize by reference. Clearing it also keeps
    // a second call from showing the same prize again.
    g_curBossPrize.reset();
    AddPopupAboveScreens(box);
}

// Drops only the weak pointer, so a screen still held elsewhere lives on. UpdateBossRound then
// finds no screen until CreateBossBattleLayer builds a new one; the three functions below do the
// same for their modes.
void InitBossBattleLayerUnit() {
    s_screens[kBoss].reset();
}
void InitArenaBattleLayerUnit() {
    s_screens[kArena].reset();
}
void InitBattleFieldBattleLayerUnit() {
    s_screens[kBattleField].reset();
}
void InitClanBattleLayerUnit() {
    s_screens[kClan].reset();
}
