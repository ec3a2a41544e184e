/*
 * Builds the main screen and keeps it in step with the player's data. CreateMainUILayer assembles
 * the background, centre panel, top bar and chat button once, and s_mainUILayer remembers the
 * result without owning it. Clicks travel by button tag to OnCenterButton or OnTopBarButton, which
 * switch the exclusive screen, open a popup or show a level tip. Data comes the other way: a
 * caller first changes the globals such as g_actorData, then calls an update function, which finds
 * the widget by its tag and redraws it from the global. Without a living screen these updates
 * change no widget here.
 */
#include "client/GameScene/MainUILayer.h"

#include <array>
#include <cstdint>
#include <string>

#include "bridge/RichText.h"
#include "client/GameScene/AttentionBadges.h"
#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ActorInfo.h"
#include "client/popup/BuyMoney.h"
#include "client/popup/ChatBox.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/MailBox.h"
#include "client/popup/SignIn.h"
#include "client/popup/VIPDesc.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "protocol/MessageIds.h"

namespace {

// The background starts this far below the top edge and the centre panel's band ends there, so a
// new height moves both.
constexpr float kTopBarHeight = 160.0f;
constexpr engine::Size kTopBarSize{640.0f, kTopBarHeight};
constexpr engine::Size kCenterSize{640.0f, 650.0f};
constexpr engine::Size kBackgroundSize{640.0f, 960.0f};  // the art's own size
constexpr float kBottomButtonRise = 29.0f;               // chat and event above the bottom menu
constexpr float kBottomButtonMargin = 10.0f;             // from the side edges

constexpr int kLabelFontSize = 24;
constexpr engine::Color3B kNameColor{0, 252, 255};
constexpr engine::Color3B kPartyMsgColor{255, 255, 255};
constexpr int kPartyMsgFontSize = 24;

// The image and the two cell sizes after it belong together: MakeDigits hands all three to the
// digit label, so a new image needs matching sizes. The same holds for the yellow digits.
constexpr const char* kBlueDigits = "mainlayer/BlueNumber.png";
constexpr int kBlueDigitWidth = 13;
constexpr int kBlueDigitHeight = 16;
constexpr const char* kYellowDigits = "mainlayer/YellowNumber.png";
constexpr int kYellowDigitWidth = 14;
constexpr int kYellowDigitHeight = 17;

// Places inside the top bar (its bottom-left corner is the origin).
constexpr engine::Vec2 kHeadPos{65.0f, 92.0f};
// The VIP digits, name, level and experience bar are placed by their centre and grow to both
// sides. The VIP digits share x 65 with the portrait, which keeps them centred under it.
constexpr engine::Vec2 kVipPos{65.0f, 24.0f};
constexpr engine::Vec2 kNamePos{245.0f, 128.0f};
constexpr engine::Vec2 kLevelPos{245.0f, 88.0f};
constexpr engine::Vec2 kExpBarPos{245.0f, 45.0f};
constexpr engine::Vec2 kMoneyPos{400.0f, 128.0f};  // left end of the digits
// Also a left end. At 13 units a digit, a ten-digit number starting at x 400 ends at 530, short of
// the plus button centred at x 600.
constexpr engine::Vec2 kDiamondPos{400.0f, 88.0f};

// A top bar button: its tag, node name, normal and pressed image (none: the normal one) and
// place (its centre, in the bar).
struct TopBarButton {
    // Serves as the child tag in the bar and as the value passed to OnTopBarButton, so a new entry
    // also needs a case there.
    int tag;
    const char* name;
    const char* normal;
    const char* pressed;
    engine::Vec2 pos;
};
// The two plus buttons repeat the heights of the numbers they belong to, 128 for gold and 88 for
// diamonds; move each pair together.
constexpr std::array<TopBarButton, 4> kTopBarButtons{{
    {MAINUI_TOP_MONEYPLUS, "goldPlus", "mainlayer/plusBtn.png", "", {600.0f, 128.0f}},
    {MAINUI_TOP_DIAMONDPLUS, "diamondPlus", "mainlayer/plusBtn.png", "", {600.0f, 88.0f}},
    {MAINUI_TOP_PAY, "pay", "mainlayer/PayBtn1.png", "mainlayer/PayBtn2.png", {455.0f, 38.0f}},
    {MAINUI_TOP_SIGNIN,
     "signIn",
     "mainlayer/SignBtn1.png",
     "mainlayer/SignBtn2.png",
     {575.0f, 38.0f}},
}};

// A centre panel button: its tag, node name, image (under "mainlayer/") and place (its centre,
// in the panel). Two rows of three and the mail button alone below, between the chat and event
// buttons.
struct CenterButton {
    // Serves as the child tag in the panel and as the value passed to OnCenterButton, where a tag
    // without a case does nothing.
    int tag;
    const char* name;
    const char* image;
    engine::Vec2 pos;
};
// The columns stand at x 110, 320 and 530, which is 210 apart and symmetrical in the 640 wide
// panel. The rows are 205 apart, at y 530, 325 and 120.
constexpr std::array<CenterButton, 7> kCenterButtons{{
    {MAINUI_BTN_ARENA, "arena", "MidBtnArena.png", {110.0f, 530.0f}},
    {MAINUI_BTN_SHOP, "shop", "MidBtnShop.png", {320.0f, 530.0f}},
    {MAINUI_BTN_ENCHANT, "enchant", "MidBtnEnchant.png", {530.0f, 530.0f}},
    {MAINUI_BTN_BOSS, "boss", "MidBtnBoss.png", {110.0f, 325.0f}},
    {MAINUI_BTN_CLAN, "clan", "MidBtnTreasure.png", {320.0f, 325.0f}},
    {MAINUI_BTN_BATTLEFIELD, "battlefield", "MidBtnBattlefield.png", {530.0f, 325.0f}},
    {MAINUI_BTN_MAIL, "mail", "MidBtnMail.png", {320.0f, 120.0f}},
}};

// The screen root; it owns the flag telling whether the event button exists.
class MainUILayer : public engine::Layer {
public:
    // Set by AddPartyButton and tested by UpdatePartyBtn, so repeated notices add one button only.
    // It lives in the screen, so a newly built screen starts without the button and with the flag
    // false.
    bool hasPartyBtn = false;
};

// The screen while it lives; it belongs to the game scene.
std::weak_ptr<MainUILayer> s_mainUILayer;

// Returns null when the screen, the bar or the child is missing. Casting a null pointer gives null
// again, so callers need a single check after their cast.
std::shared_ptr<engine::Node> TopBarChild(int tag) {
    const auto screen = s_mainUILayer.lock();
    if (!screen) return nullptr;
    const auto topBar = screen->getChildByTag(MAINUI_TAG_TOPBAR);
    return topBar ? topBar->getChildByTag(tag) : nullptr;
}

// Head 12 gives "head/12.png". Building and refreshing both use this, so the two cannot disagree
// on the path.
std::string HeadImage(int headID) {
    return "head/" + std::to_string(headID) + ".png";
}

std::string LevelText(int level) {
    return std::to_string(level) + strSingleLevel;
}

// 100 x exp / nextExp, computed wide so that large values cannot overflow; an unknown next
// level (nextExp 0 or less) shows an empty bar.
float ExpPercent(int exp, int nextExp) {
    // Both a missing next level and a division by zero end here. Otherwise 50 of 200 gives 25. In
    // int arithmetic, 100 times 30000000 would be 3000000000, beyond the limit of 2147483647; the
    // double factor avoids that.
    if (nextExp <= 0) return 0.0f;
    return static_cast<float>(100.0 * static_cast<double>(exp) / static_cast<double>(nextExp));
}

// A player without a VIP rank is shown as 0, the same value that AddTopBar uses when it builds the
// digits.
std::string VipText() {
    return std::to_string(g_actorData.vipRank.value_or(0));
}

// Works for the name and the level, which are text labels. A tag whose widget has another type
// fails the cast and is left unchanged.
void SetTextOf(int tag, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<engine::ui::Text>(TopBarChild(tag)))
        label->setString(text);
}

// The counterpart for widgets drawn from a digit image, the gold and the diamonds.
void SetDigitsOf(int tag, int value) {
    if (auto digits = std::dynamic_pointer_cast<engine::LabelAtlas>(TopBarChild(tag)))
        digits->setString(std::to_string(value));
}

// The event notice in a big information box.
void OpenPartyMsgBox() {
    const auto box = CreateInfoBoxBigLayer(strPartyMsgTitle);
    if (!box) return;
    // The notice is read from g_partyMsg at each opening, so a later click shows the current text.
    // The box is filled and refreshed before it is added, so that it does not join the scene
    // empty.
    FormatRichText(GetInfoBoxBigRichText(box), g_partyMsg, kPartyMsgColor, kPartyMsgFontSize);
    ReflushInfoBoxLayer(box);
    AddPopupAboveScreens(box);
}

// ---------------------------------------------------------------------------------------------
// Centre panel actions

void OnArena() {
    // The arena and the clan share one minimum level. Below it the player gets a tip and the
    // screen stays as it is; a player exactly at that level passes.
    if (g_actorData.level < MAINUI_ARENA_CLAN_LEVEL) return FlowGameText(strArenaLevelTip);
    // While an arena fight is running the button leads back to that battle instead of the
    // selection screen. The boss and battlefield buttons follow the same pattern with their own
    // flags.
    ChangeMainMutexLayer(g_isFightingArena ? GAMELAYER_ARENABATTLE : GAMELAYER_SELARENA);
}

void OnShop() {
    ChangeMainMutexLayer(GAMELAYER_MONEYSHOP);
}

void OnEnchant() {
    // Enchanting and the battlefield share this second level limit, so changing the constant moves
    // both.
    if (g_actorData.level < MAINUI_ENCHANT_BATTLEFIELD_LEVEL)
        return FlowGameText(strEnchantLevelTip);
    ChangeMainMutexLayer(GAMELAYER_ENCHANTSHOP);
}

void OnBoss() {
    // Unlike the arena, the boss has no level check here.
    ChangeMainMutexLayer(g_isFightingBoss ? GAMELAYER_BOSSBATTLE : GAMELAYER_SELBOSS);
}

void OnClan() {
    if (g_actorData.level < MAINUI_ARENA_CLAN_LEVEL) return FlowGameText(strClanLevelTip);
    // A faction ID of 0 or less counts as having no clan and opens the clan list; a positive one
    // opens the clan's own screen.
    ChangeMainMutexLayer(g_selfFactionID <= 0 ? GAMELAYER_SELCLAN : GAMELAYER_CLAN);
}

void OnBattleField() {
    if (g_actorData.level < MAINUI_ENCHANT_BATTLEFIELD_LEVEL)
        return FlowGameText(strBattleFieldLevelTip);
    ChangeMainMutexLayer(g_isFightingBattleField ? GAMELAYER_BATTLEFIELDBATTLE
                                                 : GAMELAYER_SELBATTLEFIELD);
}

// Turns a button's tag into its action. The tag is read at each click, while the level and fight
// checks use the globals as they stand at that moment, so the buttons need no refresh when those
// change.
void OnCenterButton(int tag) {
    switch (tag) {
        case MAINUI_BTN_ARENA:
            return OnArena();
        case MAINUI_BTN_SHOP:
            return OnShop();
        case MAINUI_BTN_ENCHANT:
            return OnEnchant();
        case MAINUI_BTN_BOSS:
            return OnBoss();
        case MAINUI_BTN_CLAN:
            return OnClan();
        case MAINUI_BTN_BATTLEFIELD:
            return OnBattleField();
        case MAINUI_BTN_MAIL:
            // Mail opens a popup above the screens, so the main screen remains the current one;
            // the other cases may switch to another screen.
            return AddPopupAboveScreens(CreateMailBoxLayer());
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Building

std::shared_ptr<engine::ui::Button> MakeButton(const std::string& normal,
                                               const std::string& pressed, const char* name) {
    auto button = engine::ui::Button::create(normal, pressed);
    button->setName(name);
    // The button tables give centres, which this anchor matches. The chat and event buttons
    // replace it with a corner.
    button->setAnchorPoint({0.5f, 0.5f});
    return button;
}

void AddBackground(engine::Node& root) {
    auto back = engine::ui::ImageView::create("MainBack.png");
    back->setName("MainBack");
    back->setAnchorPoint({0.0f, 1.0f});
    back->setPosition(VisibleRect::leftTop() - engine::Vec2{0.0f, kTopBarHeight});
    // What remains between the top bar and the bottom menu. The image is stretched only when this
    // exceeds its own 960, that is, when the visible height is more than 1120 plus
    // BOTTOMMENU_HEIGHT. The width stays 640, and on a shorter display the image keeps its size
    // and its lower end runs below the band.
    const float band = VisibleRect::getSize().height - kTopBarHeight - BOTTOMMENU_HEIGHT;
    if (band > kBackgroundSize.height) back->setContentSize({kBackgroundSize.width, band});
    root.addChild(back);
}

void AddCenterPanel(engine::Node& root) {
    auto center = engine::ui::Panel::create(kCenterSize);
    center->setName("center");
    center->setBackGroundImage("mainlayer/CenterBase.png");
    center->setAnchorPoint({0.5f, 0.5f});
    // The panel is centred in the band between bar and menu, not on the display. Its centre is
    // therefore off the middle of the display by half the difference between BOTTOMMENU_HEIGHT and
    // 160.
    const float bandBottom = VisibleRect::bottom().y + BOTTOMMENU_HEIGHT;
    const float bandTop = VisibleRect::top().y - kTopBarHeight;
    center->setPosition({VisibleRect::center().x, (bandBottom + bandTop) / 2.0f});
    for (const CenterButton& entry : kCenterButtons) {
        const std::string image = std::string("mainlayer/") + entry.image;
        // Both states use the same image, so the pressed action switched on next is what shows the
        // press.
        auto button = MakeButton(image, image, entry.name);
        button->setPressedActionEnabled(true);
        button->setPosition(entry.pos);
        // The listener outlives the loop, so it captures a copy of the tag and not a reference to
        // the loop's entry.
        const int tag = entry.tag;
        button->addClickEventListener([tag](engine::ui::Widget&) { OnCenterButton(tag); });
        // RedSignButton later finds the mail and clan buttons by these tags, so they must stay
        // direct children of the panel.
        center->addChild(button, 0, entry.tag);
    }
    root.addChild(center, 0, MAINUI_TAG_CENTER);
}

std::shared_ptr<engine::ui::Text> MakeLabel(const std::string& text, const char* name,
                                            engine::Vec2 pos) {
    return CreateNamedText(text, name, kLabelFontSize, {0.5f, 0.5f}, pos);
}

std::shared_ptr<engine::LabelAtlas> MakeDigits(int value, const char* image, int width, int height,
                                               const char* name, engine::Vec2 pos,
                                               engine::Vec2 anchor) {
    // '0' names the first character of the digit image, from which the others follow.
    auto digits = engine::LabelAtlas::create(std::to_string(value), image, width, height, '0');
    digits->setName(name);
    digits->setAnchorPoint(anchor);
    digits->setPosition(pos);
    return digits;
}

// The diamond plus button and the pay button share one case and open the same popup.
void OnTopBarButton(int tag) {
    switch (tag) {
        case MAINUI_TOP_MONEYPLUS:
            return AddPopupAboveScreens(CreateBuyMoneyLayer());
        case MAINUI_TOP_DIAMONDPLUS:
        case MAINUI_TOP_PAY:
            return AddPopupAboveScreens(CreateVIPDescLayer());
        case MAINUI_TOP_SIGNIN:
            return AddPopupAboveScreens(CreateSignInLayer());
        default:
            return;
    }
}

void AddTopBarButtons(engine::Node& topBar) {
    for (const TopBarButton& entry : kTopBarButtons) {
        auto button = MakeButton(entry.normal, entry.pressed, entry.name);
        button->setPosition(entry.pos);
        const int tag = entry.tag;
        button->addClickEventListener([tag](engine::ui::Widget&) { OnTopBarButton(tag); });
        topBar.addChild(button, 0, entry.tag);
    }
}

// Fills the bar with the values g_actorData holds at the time of building. Later changes reach it
// only through UpdateActorData, which depends on the tags and widget types chosen here.
void AddTopBar(engine::Node& root) {
    auto topBar = engine::ui::Panel::create(kTopBarSize);
    topBar->setName("topBar");
    topBar->setBackGroundImage("mainlayer/UpperBase.png");
    topBar->setAnchorPoint({0.0f, 1.0f});
    topBar->setPosition(VisibleRect::leftTop());

    auto name = MakeLabel(g_actorData.strName, "name", kNamePos);
    name->setTextColor(kNameColor);
    topBar->addChild(name, 0, MAINUI_TOP_NAME);

    auto head = engine::ui::ImageView::create(HeadImage(g_actorData.headID));
    head->setName("portrait");
    head->setAnchorPoint({0.5f, 0.5f});
    head->setPosition(kHeadPos);
    // Touch is switched on by hand because the portrait is an image and not a button; a click on
    // it opens the player's information.
    head->setTouchEnabled(true);
    head->addClickEventListener(
        [](engine::ui::Widget&) { AddPopupAboveScreens(CreateActorInfoLayer()); });
    topBar->addChild(head, 0, MAINUI_TOP_HEAD);

    topBar->addChild(MakeLabel(LevelText(g_actorData.level), "level", kLevelPos), 0,
                     MAINUI_TOP_LEVEL);
    // The anchor at the left edge keeps the first digit in place while the number gets longer.
    topBar->addChild(MakeDigits(g_actorData.money, kBlueDigits, kBlueDigitWidth, kBlueDigitHeight,
                                "gold", kMoneyPos, {0.0f, 0.5f}),
                     0, MAINUI_TOP_MONEY);
    topBar->addChild(MakeDigits(g_actorData.diamond, kBlueDigits, kBlueDigitWidth, kBlueDigitHeight,
                                "diamond", kDiamondPos, {0.0f, 0.5f}),
                     0, MAINUI_TOP_DIAMOND);

    auto expBar = engine::ui::LoadingBar::create("mainlayer/ExpBar.png", 0.0f);
    expBar->setName("expBar");
    expBar->setAnchorPoint({0.5f, 0.5f});
    expBar->setPosition(kExpBarPos);
    expBar->setPercent(ExpPercent(g_actorData.exp, g_actorData.nextExp));
    topBar->addChild(expBar, 0, MAINUI_TOP_EXPBAR);

    topBar->addChild(MakeDigits(g_actorData.vipRank.value_or(0), kYellowDigits, kYellowDigitWidth,
                                kYellowDigitHeight, "vip", kVipPos, {0.5f, 0.5f}),
                     0, MAINUI_TOP_VIP);

    AddTopBarButtons(*topBar);
    root.addChild(topBar, 0, MAINUI_TAG_TOPBAR);
}

// Both bottom buttons are anchored at their lower edge, so this is the height of that edge, 29
// above the menu.
float BottomButtonY() {
    return VisibleRect::bottom().y + BOTTOMMENU_HEIGHT + kBottomButtonRise;
}

void AddChatButton(engine::Node& root) {
    auto chat = MakeButton("mainlayer/chatBtn.png", "", "chat");
    // With the lower right corner as the anchor, the margin of 10 runs from the display's edge to
    // the button's edge, whatever the width of the image.
    chat->setAnchorPoint({1.0f, 0.0f});
    chat->setPosition({VisibleRect::right().x - kBottomButtonMargin, BottomButtonY()});
    // The chat box already belongs to the game scene and its create function shows it, so the
    // result is not passed to AddPopupAboveScreens as the popups are.
    chat->addClickEventListener([](engine::ui::Widget&) { CreateChatBoxLayer(); });
    root.addChild(chat, 0, MAINUI_TAG_CHAT);
}

// Takes the concrete screen type because it sets the flag. It does not test the flag itself, so
// the caller must, or a second button with the same tag would be added.
void AddPartyButton(MainUILayer& root) {
    auto party = MakeButton("mainlayer/partyBtn.png", "", "party");
    party->setAnchorPoint({0.0f, 0.0f});
    party->setPosition({VisibleRect::left().x + kBottomButtonMargin, BottomButtonY()});
    party->addClickEventListener([](engine::ui::Widget&) { OpenPartyMsgBox(); });
    root.addChild(party, 0, MAINUI_TAG_PARTY);
    root.hasPartyBtn = true;
}

// The background is added first, so that the panel, bar and button follow it among the children
// and lie over it. The event button is left out until UpdatePartyBtn asks for it.
std::shared_ptr<MainUILayer> BuildMainUILayer() {
    auto root = engine::Node::make<MainUILayer>();
    root->setName("MainUI");
    AddBackground(*root);
    AddCenterPanel(*root);
    AddTopBar(*root);
    AddChatButton(*root);

    // Nothing to refresh when the screen is shown or hidden: the handlers keep it up to date.
    ObserveScreenSwitch(*root, GAMELAYER_MAINUI);
    return root;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateMainUILayer() {
    if (auto screen = s_mainUILayer.lock()) return screen;
    auto screen = BuildMainUILayer();
    // Only a weak reference is kept. The caller must hold the returned pointer or add it to a
    // scene, or the screen is destroyed and the next call builds another.
    s_mainUILayer = screen;
    return screen;
}

// The kind only selects what to redraw; the value itself comes from g_actorData, which must be
// updated before the call.
void UpdateActorData(int kind) {
    if (s_mainUILayer.expired()) return;
    switch (kind) {
        case ACTORDATA_NAME:
            return SetTextOf(MAINUI_TOP_NAME, g_actorData.strName);
        case ACTORDATA_HEAD:
            if (auto head =
                    std::dynamic_pointer_cast<engine::ui::ImageView>(TopBarChild(MAINUI_TOP_HEAD)))
                head->loadTexture(HeadImage(g_actorData.headID));
            return;
        case ACTORDATA_LEVEL:
            // Redraws the label alone. The experience bar depends on nextExp, so a change of level
            // that alters it also needs a call with ACTORDATA_EXP.
            return SetTextOf(MAINUI_TOP_LEVEL, LevelText(g_actorData.level));
        case ACTORDATA_MONEY:
            return SetDigitsOf(MAINUI_TOP_MONEY, g_actorData.money);
        case ACTORDATA_DIAMOND:
            return SetDigitsOf(MAINUI_TOP_DIAMOND, g_actorData.diamond);
        case ACTORDATA_EXP:
            if (auto bar = std::dynamic_pointer_cast<engine::ui::LoadingBar>(
                    TopBarChild(MAINUI_TOP_EXPBAR)))
                bar->setPercent(ExpPercent(g_actorData.exp, g_actorData.nextExp));
            return;
        case ACTORDATA_VIP:
            if (auto digits =
                    std::dynamic_pointer_cast<engine::LabelAtlas>(TopBarChild(MAINUI_TOP_VIP)))
                digits->setString(VipText());
            return;
        default:
            // Honour (7) and medals (8) are not shown here.
            return;
    }
}

// The first notice adds the event button and opens the box; later ones only open the box again.
// g_partyMsg must hold the new text before the call.
void UpdatePartyBtn() {
    const auto screen = s_mainUILayer.lock();
    if (!screen) return;
    if (!screen->hasPartyBtn) AddPartyButton(*screen);
    OpenPartyMsgBox();
}

bool HasMainUIPartyBtn() {
    const auto screen = s_mainUILayer.lock();
    return screen && screen->hasPartyBtn;
}

// The button that carries the badge of a key, or null.
engine::Node* RedSignButton(MainUILayer& screen, int key) {
    // The keys are IDs of server messages. The mail and clan buttons sit in the centre panel, so
    // those two cases take an extra step; the chat button hangs directly on the root.
    switch (key) {
        case MSG_SC_NEWMAIL: {
            const auto center = screen.getChildByTag(MAINUI_TAG_CENTER);
            // The raw pointer owns nothing. It stays usable because UpdateMainUIRedSign holds the
            // screen, and with it the button, for the whole call.
            return center ? center->getChildByTag(MAINUI_BTN_MAIL).get() : nullptr;
        }
        case MSG_SC_WORLDCHAT:
            return screen.getChildByTag(MAINUI_TAG_CHAT).get();
        case MSG_SC_MYFACTIONID: {
            const auto center = screen.getChildByTag(MAINUI_TAG_CENTER);
            return center ? center->getChildByTag(MAINUI_BTN_CLAN).get() : nullptr;
        }
        default:
            return nullptr;
    }
}

void UpdateMainUIRedSign(int key, bool show) {
    const auto screen = s_mainUILayer.lock();
    // The call is made even when there is no screen or no button for the key, with null as the
    // button, so PlaceRedSign receives key and show in each case.
    PlaceRedSign(key, show, screen ? RedSignButton(*screen, key) : nullptr);
}

void InitMainUILayerUnit() {
    // Drops the reference but does not destroy the screen. If a scene still holds the old one, the
    // updates no longer reach it and CreateMainUILayer builds a second.
    s_mainUILayer.reset();
}
