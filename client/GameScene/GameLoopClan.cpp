// Handlers of the clans and the clan battle (280 to 289). Each subject keeps its handlers in a
// block of its own.

#include "bridge/Net.h"
#include "client/GameScene/GameLoop.h"
#include "client/popup/ClanLog.h"
#include "protocol/MessageIds.h"

namespace {

// --- the clan home: the clan's details, the join requests and the log ---

constexpr int kLogFirstWidth = 32;
constexpr int kClanLogSecondWidth = 128;

void OnRecvFactionLog() {
    const std::string first = GetRecvString(kLogFirstWidth);
    const std::string second = GetRecvString(kClanLogSecondWidth);
    OnFactionLog(first, second);
}

}  // namespace

void RegisterClanMsgHandlers(MsgHandlerTable& table) {
    // The clan home.
    table[MSG_SC_FACTIONLOG] = OnRecvFactionLog;
}
