#pragma once
// The clan home screen, exclusive screen GAMELAYER_CLAN: the clan's emblem, name, ID, member
// count, funds (diamonds in blue digits, gold in yellow) and description, the four buttons
// (clan battle, welfare, log, and manage for the leader or leave for everyone else) and the
// member list. Every opening asks the server for the clan again; the screen redraws when the
// clan's details arrive, and only while it is shown.
//
// The player is the leader when their actor ID is the clan's leaderID; the leader's member rows
// all carry a prize and a kick button, the leader's own row included.
//
// Tags (and node names) on the screen root: 1 "title", 2 "upper", 3 "lower". In "upper": the
// framed emblem "icon" (its image "emblem"), "name", "id", "memNum", "diamond", "money", "desc" and
// the buttons "battle", "welfare", "log", "manage" (tags below). In "lower": the list "members"
// (tag 1), whose rows "member<actorID>" (tagged with the actor ID) hold "head", "name", "level",
// the leader mark "leader" and the buttons "prize" and "kick".

#include <memory>

namespace engine {
class Layer;
class Node;
}  // namespace engine

inline constexpr int CLANLAYER_TAG_TITLE = 1;
inline constexpr int CLANLAYER_TAG_UPPER = 2;
inline constexpr int CLANLAYER_TAG_LOWER = 3;
inline constexpr int CLANUPPER_TAG_ICON = 1;
inline constexpr int CLANUPPER_TAG_NAME = 2;
inline constexpr int CLANUPPER_TAG_ID = 3;
inline constexpr int CLANUPPER_TAG_MEMNUM = 4;
inline constexpr int CLANUPPER_TAG_DIAMOND = 5;
inline constexpr int CLANUPPER_TAG_MONEY = 6;
inline constexpr int CLANUPPER_TAG_DESC = 7;
inline constexpr int CLANUPPER_TAG_BATTLE = 8;
inline constexpr int CLANUPPER_TAG_WELFARE = 9;
inline constexpr int CLANUPPER_TAG_LOG = 10;
inline constexpr int CLANUPPER_TAG_MANAGE = 11;
inline constexpr int CLANLOWER_TAG_LIST = 1;
inline constexpr int CLANMEMBER_TAG_HEAD = 1;
inline constexpr int CLANMEMBER_TAG_NAME = 2;
inline constexpr int CLANMEMBER_TAG_LEVEL = 3;
inline constexpr int CLANMEMBER_TAG_LEADER = 4;
inline constexpr int CLANMEMBER_TAG_PRIZE = 5;
inline constexpr int CLANMEMBER_TAG_KICK = 6;

// Members shown against this fixed limit ("n/20").
inline constexpr int CLAN_MEMBER_LIMIT = 20;

// Builds the screen on the first call and returns the same screen while it lives.
std::shared_ptr<engine::Layer> CreateClanLayer();

// Redraws the screen from g_selfFactionID and g_selfFactionData. Does nothing while the screen
// is not built or not shown.
void ReflushClanInfo();

// Whether the player leads the clan (their actor ID is the clan's leaderID).
bool IsClanLeader();

// The welfare button, where the welfare badge sits (from the moment the screen is built, before
// it joins the scene); null while the screen is not built.
engine::Node* GetClanWelfareButton();

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitClanLayerUnit();
