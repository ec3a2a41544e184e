// Handlers of the counters that idle play and the boss challenge read: quick battles bought so
// far (250), boss challenges left and bought (253) and the highest idle map open to the player
// (257). The other counters join this file with the screens
// that show them.

#include "bridge/Net.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/SelBossLayer.h"
#include "client/maindef.h"
#include "protocol/MessageIds.h"

namespace {

// The idle battle screen reads it when the player asks for a quick battle.
void OnRecvBuyQuickBattle() {
    g_buyQuickBattle = GetRecvLong();
}

void OnRecvBossNum() {
    g_fightBossNum = GetRecvLong();
    g_buyFightBossNum = GetRecvLong();
    OnUpdateFightBossNum();
}

void OnRecvCanGuajiMapID() {
    g_canIdleMapID = GetRecvLong();
    OnUpdateIdleMapLevel();
    OnUpdateBossLevel();
}

}  // namespace

void RegisterCounterMsgHandlers(MsgHandlerTable& table) {
    table[MSG_SC_BUYQUICKBATTLE] = OnRecvBuyQuickBattle;
    table[MSG_SC_BOSSNUM] = OnRecvBossNum;
    table[MSG_SC_CANGUAJIMAPID] = OnRecvCanGuajiMapID;
}
