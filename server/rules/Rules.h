#pragma once
// The rule modules. Each registers its request handlers with the dispatcher and, when it has
// state to send at login, its part of the login sequence.

#include <memory>
#include <vector>

#include "protocol/Codec.h"
#include "server/ClanStore.h"
#include "server/GameServer.h"
#include "server/Messages.h"

namespace server {

void RegisterLoginRules(GameServer& server);
void RegisterAccountRules(GameServer& server);
void RegisterHeroRules(GameServer& server);
void RegisterGoodsRules(GameServer& server);
void RegisterHeroDevelopRules(GameServer& server);
class IdleBattleService;
class ChallengeFights;
// Boss fights open maps of idle play, so they reach its state through the idle service; they
// are played by the shared challenge fights.
void RegisterBossRules(GameServer& server, std::shared_ptr<IdleBattleService> idle,
                       std::shared_ptr<ChallengeFights> fights);
// The arena ladder, its teams, challenges and fights.
void RegisterArenaRules(GameServer& server, std::shared_ptr<ChallengeFights> fights);
// The battlefield's runs, stage prizes, resets and fights.
void RegisterBattleFieldRules(GameServer& server, std::shared_ptr<ChallengeFights> fights);
// Daily tasks, achievements and sign-in.
void RegisterTaskRules(GameServer& server);
// Crediting paid recharge orders; also sets the server's store checkout.
void RegisterPayRules(GameServer& server);
// The currency shops, treasure draws, gold purchases and the counters sent at login.
void RegisterShopRules(GameServer& server);
// Experience goods fed to heroes and enchanting worn equipment.
void RegisterEnchantRules(GameServer& server);
void RegisterMailRules(GameServer& server);
class OnlineClans;
// Clans: founding, joining, management, welfare and prizes; the clan of every player online,
// which clan chat goes by. The clan battle supplies the members' kills.
std::shared_ptr<const OnlineClans> RegisterClanRules(GameServer& server, ClanBattleKills kills);
// The clan battle: the schedule, sign-ups, pairing, fights, results and log; members online
// hear of its phases through the clans. Returns the members' kills for the clan rules.
ClanBattleKills RegisterClanBattleRules(GameServer& server, std::shared_ptr<ChallengeFights> fights,
                                        std::shared_ptr<const OnlineClans> clans);
// World chat, and clan chat to the online members of the sender's clan.
void RegisterChatRules(GameServer& server, std::shared_ptr<const OnlineClans> clans);

// Sends a floating message (how every refusal reaches the player).
void SendFloat(Session& session, const std::string& text);
// The floating message of a request the database could not take now (locked or failing).
void SendBusy(Session& session);

// How many of a goods the player holds (0 for goods not in the bag).
int HeldGoods(const Player& player, int goodsID);
// Adds to a goods count, keeping it inside what the bag can hold; returns the new count.
int AddGoods(Player& player, int goodsID, int count);
// Sets a goods count as it was stored (a count of 0 or less leaves the goods out of the bag).
void SetHeldGoods(Player& player, int goodsID, int count);
// Adds to a currency without overflowing it.
int AddCapped(int value, int amount);

}  // namespace server
