// The handler of the payment state (241): the total paid, from which the VIP level follows,
// and the state of the recharge offers.

#include "bridge/Net.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/MainUILayer.h"
#include "client/maindef.h"
#include "client/popup/VIPDesc.h"
#include "protocol/MessageIds.h"

namespace {

void OnRecvPayInfo() {
    const int payValue = GetRecvLong();
    PayData pay;
    pay.canBuyTicket = GetRecvLong();
    pay.ticketDesc = GetRecvString(128);
    pay.isLimitPay1 = GetRecvLong();
    pay.isLimitPay2 = GetRecvLong();
    pay.isLimitPay3 = GetRecvLong();
    SetActorPayValue(g_actorData, payValue);
    g_payData = std::move(pay);
    UpdateActorData(ACTORDATA_VIP);
    FlushVipDescLayer();
}

}  // namespace

void RegisterPayMsgHandlers(MsgHandlerTable& table) {
    table[MSG_SC_PAYINFO] = OnRecvPayInfo;
}
