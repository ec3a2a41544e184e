// Handlers of the counters that idle play reads: quick battles bought so far (250) and the
// highest idle map open to the player (257). The other counters join this file with the screens
// that show them.

#include "bridge/Net.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/maindef.h"
#include "protocol/MessageIds.h"

namespace {

// The idle battle screen reads it when the player asks for a quick battle.
void OnRecvBuyQuickBattle() {
    g_buyQuickBattle = GetRecvLong();
}

void OnRecvCanGuajiMapID() {
    g_canIdleMapID = GetRecvLong();
    OnUpdateIdleMapLevel();
}

}  // namespace

void RegisterCounterMsgHandlers(MsgHandlerTable& table) {
    table[MSG_SC_BUYQUICKBATTLE] = OnRecvBuyQuickBattle;
    table[MSG_SC_CANGUAJIMAPID] = OnRecvCanGuajiMapID;
}
