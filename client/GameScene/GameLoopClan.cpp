// Handlers of the clans and the clan battle (280 to 289). Each subject keeps its handlers in a
// block of its own.

#include <string>
#include <vector>

#include "bridge/Net.h"
#include "client/GameScene/ClanLayer.h"
#include "client/GameScene/GameLoop.h"
#include "client/maindef.h"
#include "client/popup/ClanLog.h"
#include "client/popup/ClanManage.h"
#include "protocol/MessageIds.h"

namespace {

// --- the clan home: the clan's details, the join requests and the log ---

constexpr int kClanSlots = 20;
constexpr int kNameWidth = 32;
constexpr int kDescWidth = 64;
constexpr int kLogFirstWidth = 32;
constexpr int kClanLogSecondWidth = 128;

// The entries of the used slots: one per key above 0, in slot order, made by makeEntry.
template <class Entry, class MakeEntry>
std::vector<Entry> ReadSlotKeys(MakeEntry makeEntry) {
    std::vector<Entry> entries;
    for (int slot = 0; slot < kClanSlots; ++slot)
        if (const int key = GetRecvLong(); key > 0) entries.push_back(makeEntry(key));
    return entries;
}

// Reads a whole array of the slots' next field and gives its k-th value to the k-th entry; the
// values beyond the entries are read and dropped.
template <class Entry, class Read, class Store>
void ReadSlotValues(std::vector<Entry>& entries, Read read, Store store) {
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(kClanSlots); ++slot) {
        auto value = read();
        if (slot < entries.size()) store(entries[slot], std::move(value));
    }
}

std::string ReadName() {
    return GetRecvString(kNameWidth);
}

void OnRecvMyFactionInfo() {
    SelfFactionData& clan = g_selfFactionData;
    clan.icon = GetRecvLong();
    clan.leaderID = GetRecvLong();
    clan.leaderName = GetRecvString(kNameWidth);
    clan.desc = GetRecvString(kDescWidth);
    clan.diamond = GetRecvLong();
    clan.money = GetRecvLong();
    auto members = ReadSlotKeys<ClanMember>([](int id) { return ClanMember{.id = id}; });
    ReadSlotValues(members, ReadName, [](ClanMember& m, std::string v) { m.name = std::move(v); });
    ReadSlotValues(members, GetRecvLong, [](ClanMember& m, int v) { m.icon = v; });
    ReadSlotValues(members, GetRecvLong, [](ClanMember& m, int v) { m.level = v; });
    ReadSlotValues(members, GetRecvLong, [](ClanMember& m, int v) { m.battleKill = v; });
    clan.memberInfo = std::move(members);
    ReflushClanInfo();
}

void OnRecvShenqingList() {
    auto requests =
        ReadSlotKeys<ClanRequestEntry>([](int id) { return ClanRequestEntry{.id = id}; });
    ReadSlotValues(requests, ReadName,
                   [](ClanRequestEntry& r, std::string v) { r.name = std::move(v); });
    ReadSlotValues(requests, GetRecvLong, [](ClanRequestEntry& r, int v) { r.icon = v; });
    ReadSlotValues(requests, GetRecvLong, [](ClanRequestEntry& r, int v) { r.level = v; });
    ReflushFactionRequestList(requests);
}

void OnRecvFactionLog() {
    const std::string first = GetRecvString(kLogFirstWidth);
    const std::string second = GetRecvString(kClanLogSecondWidth);
    OnFactionLog(first, second);
}

}  // namespace

void RegisterClanMsgHandlers(MsgHandlerTable& table) {
    // The clan home.
    table[MSG_SC_MYFACTIONINFO] = OnRecvMyFactionInfo;
    table[MSG_SC_SHENQINGLIST] = OnRecvShenqingList;
    table[MSG_SC_FACTIONLOG] = OnRecvFactionLog;
}
