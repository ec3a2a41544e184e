/*
 * Builds the clan home screen once and redraws it from global clan state. BuildScreen lays out
 * widgets with placeholder values and registers SendMyFactionInfo to run on opening.
 * ReflushClanInfo later writes g_selfFactionID and g_selfFactionData into those widgets, finding
 * them by tag, so a tag used in building must match the one used in drawing. Button handlers send
 * a request, open a popup or switch screens, and leave the clan data here untouched. s_screen
 * links the building, drawing and lookup functions, so they do nothing useful until
 * CreateClanLayer has set it.
 */
#include "client/GameScene/ClanLayer.h"

#include <string>

#include "client/GameScene/AttentionBadges.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/ModeScreen.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ClanLog.h"
#include "client/popup/ClanManage.h"
#include "client/popup/ClanPrize.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/CreateClan.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "protocol/MessageIds.h"

namespace {

constexpr float kTitleBarHeight = 110.0f;
constexpr engine::Size kUpperSize{620.0f, 330.0f};
constexpr float kPanelGap = 10.0f;
constexpr float kListInset = 12.0f;
// Leaves room for the "members" heading, whose centre sits 30 below the panel's top edge.
constexpr float kListTopInset = 56.0f;
constexpr float kMemberGap = 20.0f;
constexpr engine::Size kMemberSize{580.0f, 70.0f};
constexpr float kHeadScale = 0.5f;
constexpr float kButtonRowY = 50.0f;
constexpr float kButtonStep = 150.0f;
constexpr float kFirstButtonX = 85.0f;
constexpr engine::Size kDescArea{560.0f, 84.0f};
constexpr int kNameFontSize = 30;
constexpr int kInfoFontSize = 22;
constexpr int kMemberFontSize = 22;
constexpr engine::Color3B kNameColor{0, 252, 255};
constexpr engine::Color3B kLabelColor{232, 216, 150};
const std::string kBlueDigits = "mainlayer/BlueNumber.png";
const std::string kYellowDigits = "mainlayer/YellowNumber.png";
constexpr int kBlueDigitWidth = 13, kBlueDigitHeight = 16;
constexpr int kYellowDigitWidth = 14, kYellowDigitHeight = 17;
constexpr float kDigitScale = 1.5f;

// Keeps direct handles to the two parts a redraw needs, so ReflushClanInfo need not search from
// the root. Both are set while the screen is being built, before anyone else can reach it.
class ClanLayer : public engine::Layer {
public:
    std::shared_ptr<engine::Node> upper;
    std::shared_ptr<engine::ui::ListView> members;
};

// Weak, so this unit never keeps the screen alive. Once its last owner lets go, lock() gives null
// and the next CreateClanLayer builds a new one.
std::weak_ptr<ClanLayer> s_screen;

// Looks among the direct children of the given parent. Tags are unique only within one parent: 1
// is the title on the root, the icon in the upper panel and the list in the lower one.
template <class T>
std::shared_ptr<T> Child(const engine::Node& parent, int tag) {
    return parent.getChildByTag<T>(tag);
}

// ---------------------------------------------------------------------------------------------
// Controls

void OnManageTouched() {
    // The role is checked at the tap and not taken from the picture on the button, so the action
    // follows the current IDs even if they changed after the last redraw.
    if (IsClanLeader()) return AddPopupAboveScreens(CreateClanManageLayer());
    AddPopupAboveScreens(CreateConfirmBoxLayer([] { SendTuichuFaction(); }, strClanQuitConfirm));
}

// The name serves just the question text; the request carries the actor ID alone. The ID is
// captured by value because the row may be gone when the player confirms.
void OnKickTouched(int actorID, const std::string& name) {
    AddPopupAboveScreens(CreateConfirmBoxLayer([actorID] { SendKickMember(actorID); },
                                               FormatText(strClanKickConfirm, name)));
}

// ---------------------------------------------------------------------------------------------
// Building

std::shared_ptr<engine::ui::Text> AddLabel(engine::Node& parent, const std::string& text,
                                           engine::Vec2 position) {
    auto label = engine::ui::Text::create(text, kInfoFontSize);
    label->setTextColor(kLabelColor);
    label->setAnchorPoint({0.0f, 0.5f});
    label->setPosition(position);
    parent.addChild(label);
    return label;
}

// The label starts as "0" and its first glyph is '0', so the atlas is read as a strip beginning
// with that digit. Scaling by 1.5 draws a 13 by 16 blue glyph at 19.5 by 24.
std::shared_ptr<engine::LabelAtlas> AddDigits(engine::Node& parent, int tag, const char* name,
                                              const std::string& atlas, int glyphWidth,
                                              int glyphHeight, engine::Vec2 position) {
    auto digits = engine::LabelAtlas::create("0", atlas, glyphWidth, glyphHeight, '0');
    digits->setName(name);
    digits->setAnchorPoint({0.0f, 0.5f});
    digits->setScale(kDigitScale);
    digits->setPosition(position);
    parent.addChild(digits, 0, tag);
    return digits;
}

void AddSign(engine::Node& parent, const std::string& image, engine::Vec2 position) {
    auto sign = engine::ui::ImageView::create(image);
    sign->setAnchorPoint({0.5f, 0.5f});
    sign->setPosition(position);
    parent.addChild(sign);
}

// Creates the info widgets with emblem 0 and placeholder texts; DrawInfo replaces them later.
// Positions are fixed for the 620 by 330 upper panel and must be revisited if kUpperSize changes.
void BuildInfo(engine::Node& upper) {
    auto icon = CreateFramedClanEmblem(0);
    icon->setName("icon");
    icon->setPosition({80.0f, 250.0f});
    upper.addChild(icon, 0, CLANUPPER_TAG_ICON);

    AddModeText(upper, CLANUPPER_TAG_NAME, "name", {145.0f, 290.0f}, kNameFontSize)
        ->setTextColor(kNameColor);
    AddLabel(upper, strClanIDLabel, {145.0f, 248.0f});
    AddModeText(upper, CLANUPPER_TAG_ID, "id", {250.0f, 248.0f}, kInfoFontSize);
    AddLabel(upper, strClanMemNumLabel, {390.0f, 248.0f});
    AddModeText(upper, CLANUPPER_TAG_MEMNUM, "memNum", {460.0f, 248.0f}, kInfoFontSize);

    AddSign(upper, "clanHome/diamondSign.png", {165.0f, 205.0f});
    AddDigits(upper, CLANUPPER_TAG_DIAMOND, "diamond", kBlueDigits, kBlueDigitWidth,
              kBlueDigitHeight, {192.0f, 205.0f});
    AddSign(upper, "clanHome/moneySign.png", {410.0f, 205.0f});
    AddDigits(upper, CLANUPPER_TAG_MONEY, "money", kYellowDigits, kYellowDigitWidth,
              kYellowDigitHeight, {437.0f, 205.0f});

    // What the leader wrote wraps inside its area.
    auto desc =
        AddModeText(upper, CLANUPPER_TAG_DESC, "desc", {30.0f, 178.0f}, kInfoFontSize, {0, 1});
    // The text hangs from its top left corner at (30, 178). It reaches x 590 of 620, leaving equal
    // side margins, and y 94, which keeps it above the button row centred at 50.
    desc->setTextAreaSize(kDescArea);
}

void BuildButtons(engine::Node& upper) {
    // Places 0 to 3 give x 85, 235, 385 and 535, so a fifth button at 685 would fall outside the
    // 620 wide panel.
    const auto x = [](int place) {
        return kFirstButtonX + kButtonStep * static_cast<float>(place);
    };
    AddModeButton(upper, CLANUPPER_TAG_BATTLE, "battle", "clanHome/battleBtn.png",
                  {x(0), kButtonRowY}, [] { ChangeMainMutexLayer(GAMELAYER_SELCLANBATTLE); });
    // Sends a request and opens nothing itself.
    AddModeButton(upper, CLANUPPER_TAG_WELFARE, "welfare", "clanHome/welfareBtn.png",
                  {x(1), kButtonRowY}, [] { SendFactionFuli(); });
    AddModeButton(upper, CLANUPPER_TAG_LOG, "log", "clanHome/logBtn.png", {x(2), kButtonRowY},
                  [] { AddPopupAboveScreens(CreateClanLogLayer(strClanLog, MSG_CS_FACTIONLOG)); });
    // Starts with the picture for leaving; DrawManageButton picks the right one at each redraw.
    // The handler stays the same for both roles.
    AddModeButton(upper, CLANUPPER_TAG_MANAGE, "manage", "clanHome/quitBtn1.png",
                  {x(3), kButtonRowY}, OnManageTouched);
}

// The panel takes whatever height is left between the two edges. With top 500 and bottom 120 it is
// 380 tall and the list gets 380 - 56 - 12 = 312. On a very short display both heights stop at 0
// instead of going negative.
void BuildLower(ClanLayer& screen, float top, float bottom) {
    const engine::Size size{kUpperSize.width, std::max(0.0f, top - bottom)};
    auto lower = engine::ui::Panel::create(size);
    lower->setName("lower");
    lower->setBackGroundImage("clanHome/lowerBase.png");
    lower->setAnchorPoint({0.5f, 0.0f});
    lower->setPosition({VisibleRect::center().x, bottom});
    screen.addChild(lower, 0, CLANLAYER_TAG_LOWER);

    AddLabel(*lower, strClanMember + ":", {30.0f, size.height - 30.0f});
    auto list = engine::ui::ListView::create(
        {kMemberSize.width, std::max(0.0f, size.height - kListTopInset - kListInset)});
    list->setName("members");
    list->setItemsMargin(kMemberGap);
    list->setAnchorPoint({0.5f, 0.0f});
    list->setPosition({size.width / 2.0f, kListInset});
    lower->addChild(list, 0, CLANLOWER_TAG_LIST);
    screen.members = list;
}

std::shared_ptr<ClanLayer> BuildScreen() {
    auto screen = engine::Node::make<ClanLayer>();
    screen->setName("ClanLayer");
    AddModeScreenFrame(*screen, "clanHome", CLANLAYER_TAG_TITLE);

    const float upperTop = VisibleRect::top().y - kTitleBarHeight;
    auto upper = engine::ui::Panel::create(kUpperSize);
    upper->setName("upper");
    upper->setBackGroundImage("clanHome/upperBase.png");
    upper->setAnchorPoint({0.5f, 1.0f});
    upper->setPosition({VisibleRect::center().x, upperTop});
    screen->addChild(upper, 0, CLANLAYER_TAG_UPPER);
    screen->upper = upper;
    BuildInfo(*upper);
    BuildButtons(*upper);

    // The upper panel hangs from upperTop, so subtracting its height gives its lower edge. The
    // lower panel then keeps a gap of 10 both below that edge and above the bottom menu.
    BuildLower(*screen, upperTop - kUpperSize.height - kPanelGap,
               VisibleRect::bottom().y + BOTTOMMENU_HEIGHT + kPanelGap);
    // Opening the screen merely sends the request. The widgets keep their previous contents until
    // ReflushClanInfo runs.
    ObserveScreenSwitch(*screen, GAMELAYER_CLAN, [] { SendMyFactionInfo(); });
    return screen;
}

// ---------------------------------------------------------------------------------------------
// Drawing

std::shared_ptr<engine::ui::Panel> BuildMemberRow(const ClanMember& member, bool isLeaderRow,
                                                  bool withLeaderButtons) {
    const float middle = kMemberSize.height / 2.0f;
    auto row = CreatePortraitRow("member" + std::to_string(member.id), member.id, kMemberSize,
                                 "clanHome/memberBase.png", CLANMEMBER_TAG_HEAD, member.icon,
                                 {40.0f, middle});
    // The head is created inside CreatePortraitRow, so it has to be fetched by its tag before it
    // can be shrunk.
    row->getChildByTag(CLANMEMBER_TAG_HEAD)->setScale(kHeadScale);
    AddModeText(*row, CLANMEMBER_TAG_NAME, "name", {80.0f, middle}, kMemberFontSize)
        ->setString(member.name);
    AddModeText(*row, CLANMEMBER_TAG_LEVEL, "level", {250.0f, middle}, kMemberFontSize)
        ->setString(std::to_string(member.level) + strClanActorLv);
    // The mark depends on whose row this is, while the buttons below depend on who is looking. The
    // two flags are independent.
    if (isLeaderRow) {
        auto mark = engine::ui::ImageView::create("clan/leaderSign.png");
        mark->setName("leader");
        mark->setAnchorPoint({0.5f, 0.5f});
        mark->setPosition({345.0f, middle});
        row->addChild(mark, 0, CLANMEMBER_TAG_LEADER);
    }
    if (withLeaderButtons) {
        // Copied because member refers into g_selfFactionData.memberInfo, which can be replaced
        // while the row's buttons still exist.
        const int actorID = member.id;
        const std::string name = member.name;
        AddModeButton(
            *row, CLANMEMBER_TAG_PRIZE, "prize", "clanHome/prizeBtn.png", {440.0f, middle},
            [actorID, name] { AddPopupAboveScreens(CreateClanPrizeLayer(actorID, name)); });
        AddModeButton(*row, CLANMEMBER_TAG_KICK, "kick", "clanHome/kickBtn.png", {530.0f, middle},
                      [actorID, name] { OnKickTouched(actorID, name); });
    }
    return row;
}

// Unset optional fields are drawn as 0 or as empty text. The looked-up widgets are used without a
// null check, so BuildInfo must have created every tag read here.
void DrawInfo(engine::Node& upper) {
    const SelfFactionData& clan = g_selfFactionData;
    upper.getChildByTag(CLANUPPER_TAG_ICON)
        ->getChildByName<engine::ui::ImageView>("emblem")
        ->loadTexture(ClanEmblemImage(clan.icon.value_or(0)));
    Child<engine::ui::Text>(upper, CLANUPPER_TAG_NAME)->setString(clan.name.value_or(""));
    Child<engine::ui::Text>(upper, CLANUPPER_TAG_ID)->setString(std::to_string(g_selfFactionID));
    // The count is the length of the received member list, so 7 entries read "7/20". It is not
    // capped at the limit.
    Child<engine::ui::Text>(upper, CLANUPPER_TAG_MEMNUM)
        ->setString(std::to_string(clan.memberInfo.size()) + "/" +
                    std::to_string(CLAN_MEMBER_LIMIT));
    Child<engine::LabelAtlas>(upper, CLANUPPER_TAG_DIAMOND)
        ->setString(std::to_string(clan.diamond.value_or(0)));
    Child<engine::LabelAtlas>(upper, CLANUPPER_TAG_MONEY)
        ->setString(std::to_string(clan.money.value_or(0)));
    Child<engine::ui::Text>(upper, CLANUPPER_TAG_DESC)->setString(clan.desc.value_or(""));
}

// Sets both button pictures on every redraw, in either direction, because leadership can change
// while the same screen lives on.
void DrawManageButton(engine::Node& upper) {
    const auto button = Child<engine::ui::Button>(upper, CLANUPPER_TAG_MANAGE);
    if (IsClanLeader())
        button->loadTextures("clanHome/manageBtn1.png", "clanHome/manageBtn2.png");
    else
        button->loadTextures("clanHome/quitBtn1.png", "clanHome/quitBtn2.png");
}

// Rebuilds all rows instead of patching them. Without the clearing step, a second redraw would
// append the members again.
void DrawMembers(engine::ui::ListView& list) {
    list.removeAllItems();
    const bool leader = IsClanLeader();
    // With no leader known this becomes 0, while IsClanLeader returns false, so no row gets the
    // prize and kick buttons.
    const int leaderID = g_selfFactionData.leaderID.value_or(0);
    for (const ClanMember& member : g_selfFactionData.memberInfo)
        list.pushBackCustomItem(BuildMemberRow(member, member.id == leaderID, leader));
    // Each redraw therefore loses the player's scroll position.
    list.jumpToTop();
}

}  // namespace

std::shared_ptr<engine::Layer> CreateClanLayer() {
    if (auto screen = s_screen.lock()) return screen;
    auto screen = BuildScreen();
    // Must come before the badge update: GetClanWelfareButton reads s_screen and would still
    // return null. The local shared pointer keeps the new screen alive until the caller takes it
    // over.
    s_screen = screen;
    UpdateClanWelfareBadges();
    return screen;
}

void ReflushClanInfo() {
    const auto screen = s_screen.lock();
    // Skipping a hidden screen loses nothing: the data stays in the globals, and the next opening
    // requests it again.
    if (!screen || GetCurMainMutexLayerID() != GAMELAYER_CLAN) return;
    DrawInfo(*screen->upper);
    DrawManageButton(*screen->upper);
    DrawMembers(*screen->members);
}

// Both IDs must be known before they are compared, so two unset IDs do not make the player a
// leader.
bool IsClanLeader() {
    return g_actorData.actorID && g_selfFactionData.leaderID &&
           *g_actorData.actorID == *g_selfFactionData.leaderID;
}

engine::Node* GetClanWelfareButton() {
    const auto screen = s_screen.lock();
    // A plain pointer that owns nothing. It is valid while the screen keeps the button, so callers
    // should fetch it again instead of storing it.
    return screen ? screen->upper->getChildByTag(CLANUPPER_TAG_WELFARE).get() : nullptr;
}

// After this, CreateClanLayer builds a second screen even if the old object is still alive
// somewhere, and ReflushClanInfo no longer reaches the old one.
void InitClanLayerUnit() {
    s_screen.reset();
}
