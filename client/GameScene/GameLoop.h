#pragma once
// The message pump of the game scene and the table of server message handlers.
//
// GameLoop runs once a frame on the game scene's base layer. It reads the connection status;
// while connected it hands every waiting packet, in arrival order, to the handler of its message
// ID (an ID without a handler is logged as "GameLoop, unknown msgID, <id>" and skipped); when the
// link is lost it clears the battle flags and the event notice and stops its own scheduling.
//
// Handlers are grouped by subject; each group has a registration function that adds its handlers
// to the table, and BuildMsgHandlerTable (GameLoop.cpp) calls every group's function once, when
// the unit is initialised. A new group adds its registration function here and one line there.
//
// A handler is called after the pump has read the message ID; it reads the rest of the current
// packet through the bridge's typed reads. A count field of a packet is untrusted: use
// FitEntryCount so that a count larger than the packet can hold stops at the end of the packet.

#include <cstddef>
#include <functional>
#include <map>

namespace engine {
class Node;
}

using MsgHandler = std::function<void()>;
using MsgHandlerTable = std::map<int, MsgHandler>;

// One pass of the pump (see above). Does nothing while the game scene's menu layer does not
// exist.
void GameLoop();

// The key under which GameLoop is scheduled for every frame on the base layer, at priority 0.
inline constexpr const char* kGameLoopUpdateKey = "GameLoop";
// Schedules GameLoop on node for every frame (again: replaces the pending scheduling).
void ScheduleGameLoop(engine::Node& node);
// Stops GameLoop's per-frame scheduling on node.
void UnscheduleGameLoop(engine::Node& node);
bool IsGameLoopScheduled(const engine::Node& node);

// The handler table, built when the unit is initialised.
const MsgHandlerTable& GetMsgHandlerTable();
bool HasMsgHandler(int msgID);

// Size in bytes (message ID included) of the packet being dispatched; 0 outside a dispatch.
int GetCurPackSize();
// The number of entries of entryBytes bytes each that the current packet holds after its first
// headerBytes bytes (message ID included), at most `claimed` and 0 for a negative claim.
int FitEntryCount(int claimed, std::size_t headerBytes, std::size_t entryBytes);

// The handlers of the login answers, kicks, notices, account, bag and heroes (IDs 129 to 176).
void RegisterAccountMsgHandlers(MsgHandlerTable& table);
// The handlers of idle play, the challenge data and the battles (IDs 190 to 218).
void RegisterBattleMsgHandlers(MsgHandlerTable& table);
// The handlers of the counters (IDs 250, 252, 253, 255 and 257).
void RegisterCounterMsgHandlers(MsgHandlerTable& table);
// The handlers of the achievements, tasks, sign-in and their reward notices (233, 234, 236, 238,
// 239).
void RegisterTaskMsgHandlers(MsgHandlerTable& table);
// The handlers of the currency shops, the treasure shop and the gold purchase (IDs 235, 237,
// 251, 254 and 256).
void RegisterShopMsgHandlers(MsgHandlerTable& table);
// The handlers of mail and chat (IDs 230 to 232, 240 and 242).
void RegisterMailMsgHandlers(MsgHandlerTable& table);
// The handlers of the clans and the clan battle (IDs 280 to 289).
void RegisterClanMsgHandlers(MsgHandlerTable& table);

// The handler of the payment state (ID 241).
void RegisterPayMsgHandlers(MsgHandlerTable& table);

// Puts the unit back to its initial state and builds the handler table.
void InitGameLoopUnit();
