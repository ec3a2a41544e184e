// Handlers of the counters of the game's limited actions: quick battles bought so far (250),
// battlefield resets left (252), boss challenges left and bought (253), arena challenges left
// (255) and the highest idle map open to the player (257).

#include "bridge/Net.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/SelArenaLayer.h"
#include "client/GameScene/SelBattleFieldLayer.h"
#include "client/GameScene/SelBossLayer.h"
#include "client/maindef.h"
#include "protocol/MessageIds.h"

namespace {

// The idle battle screen reads it when the player asks for a quick battle.
void OnRecvBuyQuickBattle() {
    g_buyQuickBattle = GetRecvLong();
}

void OnRecvXfzcReset() {
    g_battleFieldCanResetNum = GetRecvLong();
    OnUpdateBattleFieldCanResetNum();
}

void OnRecvPkSortNum() {
    g_fightArenaLeftNum = GetRecvLong();
    UpdateFightArenaNum();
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
    table[MSG_SC_XFZCRESET] = OnRecvXfzcReset;
    table[MSG_SC_BOSSNUM] = OnRecvBossNum;
    table[MSG_SC_PKSORTNUM] = OnRecvPkSortNum;
    table[MSG_SC_CANGUAJIMAPID] = OnRecvCanGuajiMapID;
}
