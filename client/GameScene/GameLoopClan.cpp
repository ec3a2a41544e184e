// Handlers of the clans and the clan battle (280 to 289). Each subject keeps its handlers in a
// block of its own; the slot lists are read with the packed-slot helpers of PackedSlots.h.

#include <string>
#include <vector>

#include "bridge/Net.h"
#include "client/GameScene/AttentionBadges.h"
#include "client/GameScene/ClanLayer.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/PackedSlots.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/maindef.h"
#include "client/popup/ClanLog.h"
#include "client/popup/ClanManage.h"
#include "protocol/MessageIds.h"

namespace {

constexpr int kClanSlots = 20;
constexpr int kNameWidth = 32;

std::string ReadName() {
    return GetRecvString(kNameWidth);
}

// --- membership and the clan list ---

// Joining, founding, leaving, a kick and disbanding all reach the screens through this message:
// a clan moves the player from the clan list to the clan home, no clan the other way.
void OnRecvMyFactionID() {
    g_selfFactionID = GetRecvLong();
    g_selfFactionData.name = ReadName();
    g_selfFactionData.canGetFuli = GetRecvLong();
    UpdateClanWelfareBadges();
    const int shown = GetCurMainMutexLayerID();
    if (g_selfFactionID > 0 && shown == GAMELAYER_SELCLAN) ChangeMainMutexLayer(GAMELAYER_CLAN);
    if (g_selfFactionID == 0 && shown == GAMELAYER_CLAN) ChangeMainMutexLayer(GAMELAYER_SELCLAN);
}

void OnRecvFactionList() {
    auto clans = ReadPackedKeys(kClanSlots, &ClanListEntry::id, GetRecvLong);
    ReadPackedValues(clans, kClanSlots, GetRecvLong, &ClanListEntry::icon);
    ReadPackedValues(clans, kClanSlots, ReadName, &ClanListEntry::name);
    ReadPackedValues(clans, kClanSlots, GetRecvLong, &ClanListEntry::memNum);
    ReflushClanList(clans);
}

// --- the clan home: the clan's details, the join requests and the log ---

constexpr int kDescWidth = 64;
constexpr int kLogFirstWidth = 32;
constexpr int kClanLogSecondWidth = 128;

void OnRecvMyFactionInfo() {
    SelfFactionData& clan = g_selfFactionData;
    clan.icon = GetRecvLong();
    clan.leaderID = GetRecvLong();
    clan.leaderName = GetRecvString(kNameWidth);
    clan.desc = GetRecvString(kDescWidth);
    clan.diamond = GetRecvLong();
    clan.money = GetRecvLong();
    auto members = ReadPackedKeys(kClanSlots, &ClanMember::id, GetRecvLong);
    ReadPackedValues(members, kClanSlots, ReadName, &ClanMember::name);
    ReadPackedValues(members, kClanSlots, GetRecvLong, &ClanMember::icon);
    ReadPackedValues(members, kClanSlots, GetRecvLong, &ClanMember::level);
    ReadPackedValues(members, kClanSlots, GetRecvLong, &ClanMember::battleKill);
    clan.memberInfo = std::move(members);
    ReflushClanInfo();
}

void OnRecvShenqingList() {
    auto requests = ReadPackedKeys(kClanSlots, &ClanRequestEntry::id, GetRecvLong);
    ReadPackedValues(requests, kClanSlots, ReadName, &ClanRequestEntry::name);
    ReadPackedValues(requests, kClanSlots, GetRecvLong, &ClanRequestEntry::icon);
    ReadPackedValues(requests, kClanSlots, GetRecvLong, &ClanRequestEntry::level);
    ReflushFactionRequestList(requests);
}

void OnRecvFactionLog() {
    const std::string first = GetRecvString(kLogFirstWidth);
    const std::string second = GetRecvString(kClanLogSecondWidth);
    OnFactionLog(first, second);
}

}  // namespace

void RegisterClanMsgHandlers(MsgHandlerTable& table) {
    // Membership and the clan list.
    table[MSG_SC_MYFACTIONID] = OnRecvMyFactionID;
    table[MSG_SC_FACTIONLIST] = OnRecvFactionList;
    // The clan home.
    table[MSG_SC_MYFACTIONINFO] = OnRecvMyFactionInfo;
    table[MSG_SC_SHENQINGLIST] = OnRecvShenqingList;
    table[MSG_SC_FACTIONLOG] = OnRecvFactionLog;
}
