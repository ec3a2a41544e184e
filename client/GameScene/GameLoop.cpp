#include "client/GameScene/GameLoop.h"

#include <string>

#include "bridge/Net.h"
#include "client/GameScene/GameScene.h"
#include "client/maindef.h"
#include "client/popup/ReConnecting.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"

namespace {

MsgHandlerTable handlerTable;
int curPackSize = 0;

MsgHandlerTable BuildMsgHandlerTable() {
    MsgHandlerTable table;
    RegisterAccountMsgHandlers(table);
    RegisterBattleMsgHandlers(table);
    RegisterCounterMsgHandlers(table);
    RegisterTaskMsgHandlers(table);
    RegisterPayMsgHandlers(table);
    RegisterShopMsgHandlers(table);
    RegisterMailMsgHandlers(table);
    RegisterClanMsgHandlers(table);
    return table;
}

// Hands every waiting packet to its handler, oldest first.
void DispatchWaitingPackets() {
    for (int size = GetNetPack(); size > 0; size = GetNetPack()) {
        curPackSize = size;
        const int msgID = GetRecvLong();
        const auto it = handlerTable.find(msgID);
        if (it == handlerTable.end()) {
            engine::Log("GameLoop, unknown msgID, " + std::to_string(msgID));
            continue;
        }
        it->second();
    }
    curPackSize = 0;
}

// The link is lost: the battles cannot go on and the event notice will be sent again after the
// next login; everything else is kept for the reconnection. The pump stops until the
// reconnection restarts it.
void OnLinkBreak() {
    engine::Log("link break");
    g_isFightingBoss = false;
    g_isFightingArena = false;
    g_isFightingBattleField = false;
    g_partyMsg.clear();
    AddPopupAboveScreens(CreateReconnectingLayer());
    if (gameBaseLayer) UnscheduleGameLoop(*gameBaseLayer);
}

}  // namespace

void GameLoop() {
    if (!gameMenuLayer) return;
    const int status = GetNetStatus();
    if (status == NET_STATUS_CONNECTED) {
        DispatchWaitingPackets();
    } else if (status < 0) {
        OnLinkBreak();
    }
    // Connecting, or any other status: nothing to do this frame.
}

void ScheduleGameLoop(engine::Node& node) {
    node.scheduleUpdate([](double) { GameLoop(); }, 0, kGameLoopUpdateKey);
}

void UnscheduleGameLoop(engine::Node& node) {
    node.unscheduleUpdate(kGameLoopUpdateKey);
}

bool IsGameLoopScheduled(const engine::Node& node) {
    return engine::Director::instance().scheduler().isUpdateScheduled(&node, kGameLoopUpdateKey);
}

const MsgHandlerTable& GetMsgHandlerTable() {
    return handlerTable;
}

bool HasMsgHandler(int msgID) {
    return handlerTable.contains(msgID);
}

int GetCurPackSize() {
    return curPackSize;
}

int FitEntryCount(int claimed, std::size_t headerBytes, std::size_t entryBytes) {
    if (claimed <= 0 || entryBytes == 0) return 0;
    const std::size_t size = curPackSize > 0 ? static_cast<std::size_t>(curPackSize) : 0;
    const std::size_t room = size > headerBytes ? (size - headerBytes) / entryBytes : 0;
    return room < static_cast<std::size_t>(claimed) ? static_cast<int>(room) : claimed;
}

void InitGameLoopUnit() {
    curPackSize = 0;
    handlerTable = BuildMsgHandlerTable();
}
