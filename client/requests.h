#pragma once
// Every request the client sends to the game server, one function each. A request is built
// through the bridge (ClearSendBuffer, the message ID, the fields in order, SendNetPack) and sent
// at once; nothing waits for an answer, which arrives as the server's own messages.
//
// Codes shared by several requests: shop type 0 gold, 1 honour, 2 medal; battle type 0 idle,
// 1 boss, 2 arena, 3 battlefield, 4 clan battle; an equipment slot travels as 0 to 5 for a
// hero's slots 1 to 6; a team is five hero IDs in place order, 0 for an empty place.

#include <cstddef>
#include <map>
#include <string_view>

#include "client/maindef.h"

// Goods IDs and counts that fit in one enchant request.
inline constexpr std::size_t kFumoMaterialSlots = 42;

// --- account, heroes and goods ---
// The login: the store account code (GetUserCode), an empty second text and the constant 4.
void SendUserLogin();
void SendRename(std::string_view name);
void SendSetFace(int headID);
void SendCallHero(int heroID);
void SendStudySkill(int heroID, int skillID);
// slot: 0 to 5 for the hero's equipment slots 1 to 6.
void SendEquip(int heroID, int slot);
void SendComGoods(int goodsID);
void SendJinjie(int heroID);
void SendJinhua(int heroID);
// Enchants the piece in slot (0 to 5) with the materials, goods ID -> count. The IDs and the
// counts travel as two lists of 42 in the map's order, padded with 0. More than 42 different
// materials do not fit: nothing is sent and the result is false.
bool SendFumo(int heroID, int slot, const std::map<int, int>& materials);
void SendExpGoods(int heroID, int goodsID, int count);

// --- idle play and challenges ---
void SendGuajiSetMap(int mapID);
void SendGuajiSetHero(const Team& team);
void SendPkBossSetMap(int mapID);
void SendPkBossSetHero(const Team& team);
// enemyIndex: 0 to 2, among the three opponents of the arena record.
void SendPkSortSetEnemy(int enemyIndex);
void SendPkSortSetHero(const Team& team);
void SendXfzcSetHero(const Team& team);
void SendXfzcPrize();
void SendQuickBattle();
void SendPkSortRefresh();
void SendXfzcRefresh();
void SendBuyBoss();
void SendBuyPkSort();
// battleType: 1 boss or 3 battlefield.
void SendEndBattle(int battleType);
void SendPkSortTop();

// --- mail, tasks, shops, chat and payment ---
void SendRecvMail();
void SendOpenMail(int mailID);
void SendCloseMail();
void SendAchievePrize(int achieveID);
void SendTaskPrize(int taskID);
// slot: 0 to 5.
void SendBuyShopGoods(int shopType, int slot);
// drawKind: 0 paid with money, 1 paid with diamonds.
void SendCallBaowu(int drawKind);
void SendWorldChat(std::string_view message);
void SendPayOver();
void SendGetGift(std::string_view giftCode);
void SendFactionChat(std::string_view message);
void SendFactionFuli();
void SendQiandao();
void SendBuyMoney();
void SendRefreshShop(int shopType);

// --- clans ---
void SendMyFactionInfo();
void SendFactionList();
void SendCreateFaction(std::string_view name, int icon);
void SendJoinFaction(int factionID);
void SendSetFactionInfo(int icon, std::string_view desc);
void SendDismissFaction();
void SendShenqingList();
void SendAnswerShenqing(int actorID, bool accept);
void SendKickMember(int actorID);
void SendFenpeiPrize(int actorID, int amount1, int amount2);
void SendFactionLog();
void SendTuichuFaction();
void SendFactionBatResInfo();
void SendFactionBatLog();
void SendSetFactionBatHero(const Team& team1, const Team& team2);
void SendGetFactionBatEnemy();
// selfTeam: 0 first, 1 second; enemyTeamID as the clan battle enemy list gave it.
void SendSetFactionBatEnemy(int selfTeam, int enemyID, int enemyTeamID);
// A request of no values, for screens whose opener picks the request (the clan log popup).
void SendBareRequest(int msgID);
