#pragma once
// The main screen, exclusive screen GAMELAYER_MAINUI: the top bar with the player's name,
// portrait, level, gold, diamonds, experience and VIP level; the centre panel's seven buttons
// (arena, gold shop, enchanting, bosses, clan, battlefield, mail: the mail box); the chat button
// (shows the chat box) and, once the server has sent an event notice, the event button. Message
// handlers redraw it through UpdateActorData, UpdatePartyBtn and UpdateMainUIRedSign, which do
// nothing while the screen does not exist.
//
// Tags (found again by the handlers and the attention badges) and node names (for tools that
// walk the tree by name):
//   screen root "MainUI"; background "MainBack" (no tag)
//   centre panel tag 1 "center": buttons tags 1 to 7 "arena", "shop", "enchant", "boss",
//     "clan", "battlefield", "mail"
//   top bar tag 2 "topBar": name label 1 "name", portrait 2 "portrait", level label 3 "level",
//     gold 4 "gold", diamonds 5 "diamond", experience bar 6 "expBar", VIP level 7 "vip",
//     plus beside the gold 8 "goldPlus", plus beside the diamonds 9 "diamondPlus",
//     recharge 10 "pay", sign-in 11 "signIn"
//   on the root: chat button tag 3 "chat", event button tag 4 "party" (once created)

#include <memory>

namespace engine {
class Layer;
}

// Tags on the screen root.
inline constexpr int MAINUI_TAG_CENTER = 1;
inline constexpr int MAINUI_TAG_TOPBAR = 2;
inline constexpr int MAINUI_TAG_CHAT = 3;
inline constexpr int MAINUI_TAG_PARTY = 4;

// Tags in the centre panel.
inline constexpr int MAINUI_BTN_ARENA = 1;
inline constexpr int MAINUI_BTN_SHOP = 2;
inline constexpr int MAINUI_BTN_ENCHANT = 3;
inline constexpr int MAINUI_BTN_BOSS = 4;
inline constexpr int MAINUI_BTN_CLAN = 5;
inline constexpr int MAINUI_BTN_BATTLEFIELD = 6;
inline constexpr int MAINUI_BTN_MAIL = 7;

// Tags in the top bar.
inline constexpr int MAINUI_TOP_NAME = 1;
inline constexpr int MAINUI_TOP_HEAD = 2;
inline constexpr int MAINUI_TOP_LEVEL = 3;
inline constexpr int MAINUI_TOP_MONEY = 4;
inline constexpr int MAINUI_TOP_DIAMOND = 5;
inline constexpr int MAINUI_TOP_EXPBAR = 6;
inline constexpr int MAINUI_TOP_VIP = 7;
inline constexpr int MAINUI_TOP_MONEYPLUS = 8;
inline constexpr int MAINUI_TOP_DIAMONDPLUS = 9;
inline constexpr int MAINUI_TOP_PAY = 10;
inline constexpr int MAINUI_TOP_SIGNIN = 11;

// Level from which the arena and the clan open, and from which enchanting and the battlefield
// open.
inline constexpr int MAINUI_ARENA_CLAN_LEVEL = 50;
inline constexpr int MAINUI_ENCHANT_BATTLEFIELD_LEVEL = 100;

// Kinds of UpdateActorData: the field of g_actorData to redraw.
inline constexpr int ACTORDATA_NAME = 1;
inline constexpr int ACTORDATA_HEAD = 2;
inline constexpr int ACTORDATA_LEVEL = 3;
inline constexpr int ACTORDATA_MONEY = 4;
inline constexpr int ACTORDATA_DIAMOND = 5;
inline constexpr int ACTORDATA_EXP = 6;
inline constexpr int ACTORDATA_HONOR = 7;  // not shown on this screen
inline constexpr int ACTORDATA_MEDAL = 8;  // not shown on this screen
inline constexpr int ACTORDATA_VIP = 999;

// Builds the screen on the first call (showing g_actorData as it stands) and returns the same
// instance while it lives. The caller adds it to the game scene with the tag GAMELAYER_MAINUI.
// Its "OpenLayer1" and "CloseLayer1" observers do nothing.
std::shared_ptr<engine::Layer> CreateMainUILayer();

// Redraws one item of the top bar from g_actorData (kinds above); 7, 8 and unknown kinds change
// nothing. The experience bar shows 100 x exp / nextExp per cent, and stays empty while nextExp
// is 0 or less.
void UpdateActorData(int kind);

// The event notice g_partyMsg is complete: creates the event button on the first call (never a
// second one) and opens the notice box, as a tap on the event button does.
void UpdatePartyBtn();

// Whether the screen shows the event button.
bool HasMainUIPartyBtn();

// Adds or removes the attention badge keyed by a message ID at the top-right corner of the
// button it belongs to: MSG_SC_NEWMAIL the mail button, MSG_SC_WORLDCHAT the chat button,
// MSG_SC_MYFACTIONID the clan button. Other keys, and a screen not built, change nothing.
void UpdateMainUIRedSign(int key, bool show);

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitMainUILayerUnit();
