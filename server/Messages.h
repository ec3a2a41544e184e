#pragma once
// Every message the server sends, one encoder each, built by field name through the catalogue
// (protocol/MessageBuilder.h). The rules and services send what these return; a test builds
// each one with distinct values and reads it back by name, so a field written in another's
// place, a missing field or a misnamed one is found there and never reaches a client.

#include <array>
#include <cstdint>
#include <string>

#include "protocol/MessageBuilder.h"
#include "server/ArenaLadder.h"
#include "server/BattleField.h"
#include "server/BossBattle.h"
#include "server/ClanBattle.h"
#include "server/ClanStore.h"
#include "server/GameData.h"
#include "server/IdleBattle.h"
#include "server/MailStore.h"
#include "server/Player.h"
#include "server/ShopStore.h"
#include "server/TaskBook.h"

namespace server {

using protocol::MessageBuilder;

// Login, kicks and notices.
MessageBuilder LoginResultMessage(bool accepted, const std::string& reason);
MessageBuilder UserIDMessage(const std::string& userID);
MessageBuilder ServerNoticeMessage(const std::string& notice);
MessageBuilder KickedMessage(const std::string& reason);
MessageBuilder FloatMessage(const std::string& text);

// The account, the bag and the heroes.
MessageBuilder ActorInfoMessage(const Actor& actor);
MessageBuilder PackageInfoMessage(const Player& player);
MessageBuilder HeroInfoMessage(const Player& player, const GameData& data);
MessageBuilder ActorNameMessage(const std::string& name);
MessageBuilder ActorFaceMessage(int headID);
MessageBuilder ActorLevelMessage(int level);  // with the experience the next level needs
MessageBuilder ActorMoneyMessage(int money);
MessageBuilder ActorDiamondMessage(int diamond);
MessageBuilder ActorExpMessage(int exp);
MessageBuilder ActorGoodsMessage(int goodsID, int count);
MessageBuilder ActorHonorMessage(int honor);
MessageBuilder ActorMedalMessage(int medal);

// One hero's fields.
MessageBuilder HeroLevelMessage(const Hero& hero);  // with the experience the next level needs
MessageBuilder HeroStarMessage(const Hero& hero);
MessageBuilder HeroRankMessage(const Hero& hero);
MessageBuilder HeroSkillMessage(const Hero& hero);
// Which slots are worn (bit i: slot i + 1) and their enchant experience.
MessageBuilder HeroEquipMessage(const Hero& hero);
MessageBuilder HeroExpMessage(const Hero& hero);
MessageBuilder HeroPropMessage(const Hero& hero, const GameData& data);

// Idle play.
MessageBuilder OpenIdleMapMessage(int mapID);
MessageBuilder IdleMapMessage(int mapID);
MessageBuilder IdleTeamMessage(const Team& team);
MessageBuilder QuickBattlesBoughtMessage(int bought);
MessageBuilder IdleStatsMessage(const IdleStats& stats);
// The report of the battles fought while away; secondsAway is capped to what the field holds.
MessageBuilder OfflinePrizeMessage(std::int64_t secondsAway, const IdleGains& gains);
MessageBuilder QuickBattleResultMessage(const IdleGains& gains);

// The end of a battle (its start and actions: BattleInitMessage, BattleActionMessages).
MessageBuilder BattleResultMessage(int battleType, BattleOutcome outcome);
MessageBuilder BattlePrizeMessage(int battleType, int kind, int value);
MessageBuilder BattleWaitMessage(int battleType, int seconds);
MessageBuilder BattleRoundMessage(int battleType, int round);

// Boss challenges.
MessageBuilder BossTeamMessage(const Team& team);
MessageBuilder BossChallengesMessage(const BossState& state);
// The prize places hold the goods before the bonus; a lost fight has none.
MessageBuilder BossPrizeMessage(BattleOutcome outcome, const BossPrize& prize);

// The arena: the team, the own rank and the opponents offered (each with its rank of this
// moment; missing places go out blank) and the top of the ladder (blank places after its
// end); the challenges left go out with ArenaFightsMessage.
MessageBuilder ArenaTeamMessage(const Team& team);
MessageBuilder ArenaInfoMessage(int selfRank,
                                const std::vector<std::pair<int, const ArenaCard*>>& opponents);
MessageBuilder ArenaTopMessage(const std::vector<const ArenaCard*>& top);

// The battlefield run as its screen shows it (the resets left: BattleFieldResetsMessage).
MessageBuilder BattleFieldInfoMessage(const BattleFieldView& view);

// Tasks, achievements and sign-in: one entry's state (MSG_SC_TASKDATA for a daily task,
// MSG_SC_ACHIEVEDATA for an achievement), the notice of a reward just given, and the month's
// sign-in calendar (days beyond daysInMonth are sent empty).
MessageBuilder TaskEntryMessage(TaskKind kind, const TaskRow& row, const TaskEntryState& state);
MessageBuilder TaskPrizeMessage(TaskKind kind, const std::string& title,
                                const std::array<TaskReward, 2>& rewards, bool doubled);
MessageBuilder SignInMessage(int month, int daysInMonth, int signNum, bool canSign);
// The economy: a shop slot (shop 0 to 2, slot 0 to 5), the refreshes of the three shops, the
// treasure shop (the next gold draw's price and the goods just drawn, 0 for none), the
// diamond draws of the day and their limit, and the gold purchase (gold one gives, purchases
// made, whether the last was doubled).
MessageBuilder ShopSlotMessage(int shop, int slot, const ShopSlotState& offer);
MessageBuilder ShopRefreshesMessage(const std::array<int, game::kShopCount>& refreshes);
MessageBuilder TreasureMessage(int needMoney, int goodsID, int goodsNum);
MessageBuilder TreasureDrawsMessage(int made, int limit);
MessageBuilder BuyMoneyMessage(int moneyNum, int bought, int doubled);
// Counters of the battlefield resets and arena challenges left.
MessageBuilder BattleFieldResetsMessage(int left);
MessageBuilder ArenaFightsMessage(int left);

// Mail: the count of unopened mails, one line of the list (time is the text shown beside the
// title) and one mail's content.
MessageBuilder NewMailMessage(int unopened);
MessageBuilder MailTitleMessage(const Mail& mail, const std::string& time);
MessageBuilder MailContentMessage(const Mail& mail);

// One chat line, as every receiver of a channel gets it.
struct ChatLine {
    std::int64_t actorID = 0;
    std::string name;
    int headID = 0;
    int level = 0;
    std::string text;
};
enum class ChatChannel { World, Clan };
MessageBuilder ChatMessage(ChatChannel channel, const ChatLine& line);

// Payment: the total paid and the state of the recharge offers.
struct PayInfo {
    int payValue = 0;
    int canBuyTicket = 0;    // above 0: the ticket offer may be bought
    std::string ticketDesc;  // shown for the ticket offer when not empty
    std::array<int, 3> limitUsed{};
};
MessageBuilder PayInfoMessage(const PayInfo& info);

// Clans. Lists travel in fixed places, the used ones first and the rest zero. The player's clan
// (0 and no name for none) and whether the day's welfare waits; the clan's details with its
// members, leader first, and each member's clan battle kills in the same order; the clans that
// have room; the join requests; one log entry.
MessageBuilder ClanIDMessage(std::int64_t clanID, const std::string& name, bool canGetFuli);
MessageBuilder ClanInfoMessage(const Clan& clan, const std::vector<ClanPerson>& members,
                               const std::vector<int>& kills);
MessageBuilder ClanListMessage(const std::vector<ClanListing>& clans);
MessageBuilder ClanRequestsMessage(const std::vector<ClanPerson>& applicants);
MessageBuilder ClanLogMessage(const ClanLogEntry& entry);

// The clan battle: the phase and its seconds left, the player's two teams, the enemy teams
// offered (own and enemy standing teams), the result of the last battle, one log entry.
MessageBuilder ClanBattleStatusMessage(ClanBattlePhase phase, std::int64_t secondsLeft);
MessageBuilder ClanBattleHeroMessage(const std::array<ClanBattleTeamView, kClanBattleTeams>& teams);
MessageBuilder ClanBattleEnemyMessage(int selfNum, int enemyNum,
                                      const std::vector<ClanBattleEnemyRow>& enemies);
MessageBuilder ClanBattleResultMessage(const ClanBattleResultView& result);
MessageBuilder ClanBattleLogMessage(const std::string& first, const std::string& second);

}  // namespace server
