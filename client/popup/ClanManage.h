#pragma once
// The clan management popup, the leader's: a settings button (the clan settings popup), a
// disband button (after confirmation, MSG_CS_DISMISSFACTION) and the players asking to join,
// each row with an accept and a reject button. Building it asks the server for the requests; a
// row stays until the server sends the list again. On a dark backdrop that closes it; at most one
// is shown.
//
// Node names: root "ClanManage"; its "panel", "title", the buttons "set" and "disband", the list
// "requests" (tag CLANMANAGE_TAG_LIST), whose rows "request<actorID>" (tagged with the actor ID)
// hold "head", "name", "level" and the buttons "accept" and "reject".

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Layer;
}

inline constexpr int CLANMANAGE_TAG_LIST = 1;
inline constexpr int CLANREQUEST_TAG_HEAD = 1;
inline constexpr int CLANREQUEST_TAG_NAME = 2;
inline constexpr int CLANREQUEST_TAG_LEVEL = 3;

// One player asking to join the clan.
struct ClanRequestEntry {
    int id = 0;  // the applicant's actor ID
    std::string name;
    int icon = 0;  // portrait number
    int level = 0;
};

// Opens the popup (the caller adds it at popup level) and sends MSG_CS_SHENQINGLIST; while one is
// open, returns it and sends nothing.
std::shared_ptr<engine::Layer> CreateClanManageLayer();

// Redraws the request list of the open popup with entries, in their order. Does nothing while
// no management popup is open.
void ReflushFactionRequestList(const std::vector<ClanRequestEntry>& entries);

// Forgets the open popup. Creates no widget.
void InitClanManageUnit();
