/*
 * Turns the server's state into the messages it sends. Each public function starts a
 * MessageBuilder for one named message, fills its fields from the arguments and returns it;
 * sending is left to the caller, and nothing is stored between calls. Lists with a fixed number of
 * places are filled to the last place with blanks, and entries beyond the last place are dropped.
 * Small helpers shared by several messages turn rows of people, cards or rewards into the columns
 * or groups that such lists need. Message and field names are plain text, so a changed name has to
 * match the message's definition.
 */
#include "server/Messages.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>

#include "server/rules/Progression.h"

namespace server {

namespace {

// Builds a message with a single number. The value is taken as 64 bits, so int arguments widen
// without loss.
MessageBuilder One(const char* message, const char* field, std::int64_t value) {
    MessageBuilder builder(message);
    builder.set(field, value);
    return builder;
}

// The counterpart of One for a message with a single text.
MessageBuilder OneText(const char* message, const char* field, const std::string& text) {
    MessageBuilder builder(message);
    builder.set(field, text);
    return builder;
}

}  // namespace

// The reason is set in both cases, so the caller chooses what it holds when the login is accepted.
MessageBuilder LoginResultMessage(bool accepted, const std::string& reason) {
    MessageBuilder builder("MSG_SC_USERLOGINRET");
    builder.set("result", accepted ? 1 : 0).set("reason", reason);
    return builder;
}

MessageBuilder UserIDMessage(const std::string& userID) {
    return OneText("MSG_SC_USERID", "userID", userID);
}

MessageBuilder ServerNoticeMessage(const std::string& notice) {
    return OneText("MSG_SC_SERVERMSG", "notice", notice);
}

MessageBuilder KickedMessage(const std::string& reason) {
    return OneText("MSG_SC_BEKICKED", "reason", reason);
}

MessageBuilder FloatMessage(const std::string& text) {
    return OneText("MSG_SC_FLOATMSG", "message", text);
}

// The whole account at once; ActorLevelMessage, ActorMoneyMessage and the others like them carry
// single values after a change. nextExp is worked out from the level and is not a field of the
// actor.
MessageBuilder ActorInfoMessage(const Actor& actor) {
    MessageBuilder builder("MSG_SC_ACTORINFO");
    builder.set("actorID", actor.actorID)
        .set("name", actor.name)
        .set("headID", actor.headID)
        .set("level", actor.level)
        .set("money", actor.money)
        .set("diamond", actor.diamond)
        .set("exp", actor.exp)
        .set("nextExp", ActorNextExp(actor.level))
        .set("honor", actor.honor)
        .set("medal", actor.medal)
        .set("payValue", actor.payValue);
    return builder;
}

// Adds one goods group for each bag entry, so an empty bag gives a message without groups. A count
// above kMaxGoodsCount is shown as that maximum while the bag keeps the real number.
MessageBuilder PackageInfoMessage(const Player& player) {
    MessageBuilder builder("MSG_SC_PACKAGEINFO");
    for (const auto& [goodsID, count] : player.bag) {
        builder.add("goods")
            .set("goodsID", goodsID)
            .set("goodsNum", std::min(count, kMaxGoodsCount));
    }
    return builder;
}

// Adds one group for each hero the player owns. The attributes and the strength are computed here
// from the hero and the game data, so the message reflects the hero as it is at the time of the
// call.
MessageBuilder HeroInfoMessage(const Player& player, const GameData& data) {
    MessageBuilder builder("MSG_SC_HEROINFO");
    for (const auto& [heroID, hero] : player.heroes) {
        const HeroStats stats = ComputeHeroStats(hero, data);
        builder.add("hero")
            .set("heroID", hero.heroID)
            .set("level", hero.level)
            .set("exp", hero.exp)
            .set("nextExp", HeroNextExp(hero.level))
            .set("star", hero.star)
            .set("rank", hero.rank)
            .set("equipBits", hero.equipBits)
            .setEach("equipExp", hero.equipExp)
            .setEach("skillLv", hero.skillLv)
            .set("prop0", 0)  // attribute 0 is not used
            .setEach("prop", stats.prop)
            .set("strength", stats.strength);
    }
    return builder;
}

MessageBuilder ActorNameMessage(const std::string& name) {
    return OneText("MSG_SC_ACTORNAME", "name", name);
}

MessageBuilder ActorFaceMessage(int headID) {
    return One("MSG_SC_ACTORFACE", "headID", headID);
}

// Carries the next level's threshold along with the level, because ActorNextExp depends on the
// level and the old threshold no longer holds after a rise.
MessageBuilder ActorLevelMessage(int level) {
    MessageBuilder builder("MSG_SC_ACTORLEVEL");
    builder.set("level", level).set("nextExp", ActorNextExp(level));
    return builder;
}

MessageBuilder ActorMoneyMessage(int money) {
    return One("MSG_SC_ACTORMONEY", "money", money);
}

MessageBuilder ActorDiamondMessage(int diamond) {
    return One("MSG_SC_ACTORDIAMOND", "diamond", diamond);
}

MessageBuilder ActorExpMessage(int exp) {
    return One("MSG_SC_ACTOREXP", "exp", exp);
}

MessageBuilder ActorGoodsMessage(int goodsID, int count) {
    MessageBuilder builder("MSG_SC_ACTORGOODS");
    builder.set("goodsID", goodsID).set("goodsNum", count);
    return builder;
}

// Sends the level with its new threshold but not the hero's experience, which HeroExpMessage
// carries.
MessageBuilder HeroLevelMessage(const Hero& hero) {
    MessageBuilder builder("MSG_SC_HEROLEVEL");
    builder.set("heroID", hero.heroID)
        .set("level", hero.level)
        .set("nextExp", HeroNextExp(hero.level));
    return builder;
}

MessageBuilder HeroStarMessage(const Hero& hero) {
    MessageBuilder builder("MSG_SC_HEROSTAR");
    builder.set("heroID", hero.heroID).set("star", hero.star);
    return builder;
}

MessageBuilder HeroRankMessage(const Hero& hero) {
    MessageBuilder builder("MSG_SC_HEROJINJIE");
    builder.set("heroID", hero.heroID).set("rank", hero.rank);
    return builder;
}

MessageBuilder HeroSkillMessage(const Hero& hero) {
    MessageBuilder builder("MSG_SC_HEROSKILL");
    builder.set("heroID", hero.heroID).setEach("skillLv", hero.skillLv);
    return builder;
}

// The bits and the experience of the equipment go out together, so a change to either one sends
// both.
MessageBuilder HeroEquipMessage(const Hero& hero) {
    MessageBuilder builder("MSG_SC_HEROEQUIP");
    builder.set("heroID", hero.heroID)
        .set("equipBits", hero.equipBits)
        .setEach("equipExp", hero.equipExp);
    return builder;
}

MessageBuilder HeroExpMessage(const Hero& hero) {
    MessageBuilder builder("MSG_SC_HEROEXP");
    builder.set("heroID", hero.heroID).set("exp", hero.exp);
    return builder;
}

// Computes the same statistics as HeroInfoMessage, but for one hero. Whatever changes an input of
// ComputeHeroStats, such as the level or the equipment, makes the values sent earlier out of date.
MessageBuilder HeroPropMessage(const Hero& hero, const GameData& data) {
    const HeroStats stats = ComputeHeroStats(hero, data);
    MessageBuilder builder("MSG_SC_HEROPROP");
    builder.set("heroID", hero.heroID)
        .set("prop0", 0)  // attribute 0 is not used
        .setEach("prop", stats.prop)
        .set("strength", stats.strength);
    return builder;
}

// This is the highest map the player may choose; IdleMapMessage carries the one the team fights
// on.
MessageBuilder OpenIdleMapMessage(int mapID) {
    return One("MSG_SC_CANGUAJIMAPID", "mapID", mapID);
}

MessageBuilder IdleMapMessage(int mapID) {
    return One("MSG_SC_GUAJIMAP", "mapID", mapID);
}

// Sends the five places in order, with 0 for an empty one, so a hero keeps its place.
MessageBuilder IdleTeamMessage(const Team& team) {
    MessageBuilder builder("MSG_SC_GUAJIHERO");
    builder.setEach("heroID", team);
    return builder;
}

MessageBuilder QuickBattlesBoughtMessage(int bought) {
    return One("MSG_SC_BUYQUICKBATTLE", "buyNum", bought);
}

MessageBuilder IdleStatsMessage(const IdleStats& stats) {
    MessageBuilder builder("MSG_SC_GUAJICOUNT");
    builder.set("battlePerHour", stats.battlesPerHour)
        .set("winRate", stats.winRate)
        .set("dropPerHour", stats.dropsPerHour);
    return builder;
}

// The time away comes in 64 bits and goes through Clamp32 before it is set. The gains are those of
// the whole absence, not of one battle.
MessageBuilder OfflinePrizeMessage(std::int64_t secondsAway, const IdleGains& gains) {
    MessageBuilder builder("MSG_SC_OFFLINEPRIZE");
    builder.set("seconds", Clamp32(secondsAway))
        .set("battleNum", gains.battles)
        .set("winNum", gains.wins)
        .set("money", gains.money)
        .set("exp", gains.exp)
        .set("goodsNum", gains.goodsCount);
    return builder;
}

// Has the same counts as the offline report but no time. Money and experience go through Clamp32
// first.
MessageBuilder QuickBattleResultMessage(const IdleGains& gains) {
    MessageBuilder builder("MSG_SC_QUICKBATTLERET");
    builder.set("battleNum", gains.battles)
        .set("winNum", gains.wins)
        .set("money", Clamp32(gains.money))
        .set("exp", Clamp32(gains.exp))
        .set("goodsNum", gains.goodsCount);
    return builder;
}

// The outcome goes out as its enum number, so renumbering BattleOutcome would change what the
// receiver reads. battleType tells which kind of battle has ended; idle battles use 0.
MessageBuilder BattleResultMessage(int battleType, BattleOutcome outcome) {
    MessageBuilder builder("MSG_SC_BATTLERES");
    builder.set("battleType", battleType).set("result", static_cast<int>(outcome));
    return builder;
}

// Carries one prize, told apart by kind, so a battle that pays several kinds needs one message for
// each.
MessageBuilder BattlePrizeMessage(int battleType, int kind, int value) {
    MessageBuilder builder("MSG_SC_BATTLEPRIZE");
    builder.set("battleType", battleType).set("kind", kind).set("value", value);
    return builder;
}

MessageBuilder BattleWaitMessage(int battleType, int seconds) {
    MessageBuilder builder("MSG_SC_BATTLEWAIT");
    builder.set("battleType", battleType).set("seconds", seconds);
    return builder;
}

MessageBuilder BattleRoundMessage(int battleType, int round) {
    MessageBuilder builder("MSG_SC_BATTLEROUND");
    builder.set("battleType", battleType).set("round", round);
    return builder;
}

MessageBuilder BossTeamMessage(const Team& team) {
    MessageBuilder builder("MSG_SC_PKBOSSHERO");
    builder.setEach("heroID", team);
    return builder;
}

MessageBuilder BossChallengesMessage(const BossState& state) {
    MessageBuilder builder("MSG_SC_BOSSNUM");
    builder.set("fightBossNum", state.left).set("buyFightBossNum", state.bought);
    return builder;
}

// Goods IDs and counts travel as two columns in which the same index means the same prize. Both
// start at zero, so unused places read as ID 0 with count 0.
MessageBuilder BossPrizeMessage(BattleOutcome outcome, const BossPrize& prize) {
    std::array<int, kBossPrizePlaces> goodsIDs{};
    std::array<int, kBossPrizePlaces> counts{};
    // Stops at the shorter of the prize list and the message's places: two goods fill places 0 and
    // 1, and goods beyond kBossPrizePlaces are left out.
    for (std::size_t i = 0; i < prize.goods.size() && i < goodsIDs.size(); ++i) {
        goodsIDs[i] = prize.goods[i].first;
        counts[i] = prize.goods[i].second;
    }
    MessageBuilder builder("MSG_SC_PKBOSSPRIZE");
    builder.set("result", static_cast<int>(outcome))
        .setEach("goodsID", goodsIDs)
        .setEach("goodsNum", counts)
        .set("haveBox", prize.boxLevel)
        .set("openBox", prize.boxOpened ? 1 : 0);
    return builder;
}

namespace {

// Stands in for every place without a card. It lives as long as the program, so references to it
// stay valid.
const ArenaCard kBlankCard{"", 0, 0, 0, {}, {}};

template <std::size_t N>
struct CardColumns {
    // One array for each field of a card, because the message wants all names, then all icons and
    // so on; index i is the same card in all of them.
    std::array<std::string, N> names;
    std::array<int, N> icons{};
    std::array<int, N> levels{};
    std::array<int, N> strengths{};
    std::array<Team, N> teams{};
};

template <std::size_t N>
CardColumns<N> ColumnsOf(const std::vector<const ArenaCard*>& cards) {
    // Gives exactly N entries whatever the length of cards: longer lists are cut, shorter ones are
    // filled up with the blank card.
    CardColumns<N> columns;
    for (std::size_t i = 0; i < N; ++i) {
        // The size is tested before the pointer is read, and a null pointer counts as a missing
        // card. With N at 3 and two cards of which the second is null, places 1 and 2 are both
        // blank.
        const ArenaCard& card = i < cards.size() && cards[i] ? *cards[i] : kBlankCard;
        columns.names[i] = card.name;
        columns.icons[i] = card.icon;
        columns.levels[i] = card.level;
        columns.strengths[i] = card.strength;
        columns.teams[i] = card.team;
    }
    return columns;
}

template <std::size_t N>
void SetCardColumns(MessageBuilder& builder, const CardColumns<N>& columns,
                    std::string_view teamGroup) {
    // The four plain fields go out as columns, while the teams, being lists themselves, need a
    // group each.
    builder.setEach("name", columns.names)
        .setEach("icon", columns.icons)
        .setEach("level", columns.levels)
        .setEach("strength", columns.strengths);
    // Adds N groups even for blank cards, so group i belongs to entry i of the columns above.
    for (const Team& team : columns.teams)
        builder.add(teamGroup).setEach("heroID", team);
}

}  // namespace

MessageBuilder ArenaTeamMessage(const Team& team) {
    MessageBuilder builder("MSG_SC_PKSORTHERO");
    builder.setEach("heroID", team);
    return builder;
}

// Each opponent is a rank and a card pointer, which may be null: the rank is then sent with blank
// card fields.
MessageBuilder ArenaInfoMessage(int selfRank,
                                const std::vector<std::pair<int, const ArenaCard*>>& opponents) {
    std::array<int, kArenaOpponents> ranks{};
    std::vector<const ArenaCard*> cards;
    // Ranks and cards are filled in the same pass, so they share their index. Ranks past the last
    // opponent stay 0.
    for (std::size_t i = 0; i < opponents.size() && i < ranks.size(); ++i) {
        ranks[i] = opponents[i].first;
        cards.push_back(opponents[i].second);
    }
    MessageBuilder builder("MSG_SC_PKSORTINFO");
    builder.set("selfRank", selfRank).setEach("rank", ranks);
    SetCardColumns(builder, ColumnsOf<kArenaOpponents>(cards), "enemy");
    return builder;
}

// The position in the list is the place in the ranking, as the message has no rank column; top
// must be sorted and hold a null pointer where a place is empty.
MessageBuilder ArenaTopMessage(const std::vector<const ArenaCard*>& top) {
    MessageBuilder builder("MSG_SC_PKSORTTOP");
    SetCardColumns(builder, ColumnsOf<kArenaTopCount>(top), "player");
    return builder;
}

// Joins three parts of the view: the player's hero health, the enemy's card with its health, and
// the prize. The money and medal amounts are sent even while canGetPrize is 0.
MessageBuilder BattleFieldInfoMessage(const BattleFieldView& view) {
    MessageBuilder builder("MSG_SC_XFZCINFO");
    builder.setEach("selfHeroHp", view.heroHP)
        .set("stageID", view.stage)
        .set("enemyName", view.enemy.name)
        .set("enemyIcon", view.enemy.icon)
        .set("enemyLv", view.enemy.level)
        .set("enemyStr", view.enemy.strength)
        .setEach("enemyHeroID", view.enemy.team)
        .setEach("enemyMaxHp", view.enemyMaxHP)
        .setEach("enemyCurHp", view.enemyHP)
        .set("canGetPrize", view.prizeWaiting ? 1 : 0)
        .set("moneyPrize", view.prize.money)
        .set("medalPrize", view.prize.medal);
    return builder;
}

namespace {

// Adds both rewards as they are, so an unused one still takes its group and the message has two.
void SetRewards(MessageBuilder& builder, const std::array<TaskReward, 2>& rewards) {
    for (const TaskReward& reward : rewards)
        builder.add("goods").set("goodsID", reward.goodsID).set("goodsNum", reward.count);
}

}  // namespace

// Daily tasks and achievements share one layout and differ only in the message name. Any kind
// other than Daily is sent as an achievement. The texts and rewards come from the table row, and
// the progress and the mark for a claimable prize from the player's state.
MessageBuilder TaskEntryMessage(TaskKind kind, const TaskRow& row, const TaskEntryState& state) {
    MessageBuilder builder(kind == TaskKind::Daily ? "MSG_SC_TASKDATA" : "MSG_SC_ACHIEVEDATA");
    builder.set("id", row.id)
        .set("title", row.title)
        .set("desc", row.desc)
        .set("proc", state.proc)
        .set("canGet", state.canGet ? 1 : 0);
    SetRewards(builder, row.rewards);
    return builder;
}

// The rewards are sent exactly as passed, and doubled only sets the mark: the counts are not
// multiplied here.
MessageBuilder TaskPrizeMessage(TaskKind kind, const std::string& title,
                                const std::array<TaskReward, 2>& rewards, bool doubled) {
    MessageBuilder builder(kind == TaskKind::Daily ? "MSG_SC_TASKPRIZE" : "MSG_SC_ACHIEVEPRIZE");
    builder.set("title", title).set("isDouble", doubled ? 1 : 0);
    SetRewards(builder, rewards);
    return builder;
}

// Sends the month's whole reward calendar with the player's progress. signNum and canSign come
// from the caller, and no date is worked out here.
MessageBuilder SignInMessage(int month, int daysInMonth, int signNum, bool canSign) {
    MessageBuilder builder("MSG_SC_QIANDAO");
    builder.set("month", month).set("signNum", signNum).set("canSign", canSign ? 1 : 0);
    const auto& rewards = SignInRewards();
    // Adds a group for each of the kMaxMonthDays places, however short the month is.
    for (int day = 1; day <= kMaxMonthDays; ++day) {
        // Days count from 1 and the table from 0. In a 30-day month, day 30 reads rewards[29], and
        // any later place gets a default TaskReward. The table must have an entry for each day up
        // to daysInMonth.
        const TaskReward reward =
            day <= daysInMonth ? rewards[static_cast<std::size_t>(day - 1)] : TaskReward{};
        builder.add("goods").set("goodsID", reward.goodsID).set("goodsNum", reward.count);
    }
    return builder;
}

MessageBuilder PayInfoMessage(const PayInfo& info) {
    MessageBuilder builder("MSG_SC_PAYINFO");
    // The limit marks count from 0 in PayInfo and from 1 in the message, so limitUsed[0] goes to
    // isLimitPay1.
    builder.set("payValue", info.payValue)
        .set("canBuyTicket", info.canBuyTicket)
        .set("ticketDesc", info.ticketDesc)
        .set("isLimitPay1", info.limitUsed[0])
        .set("isLimitPay2", info.limitUsed[1])
        .set("isLimitPay3", info.limitUsed[2]);
    return builder;
}

MessageBuilder ActorHonorMessage(int honor) {
    return One("MSG_SC_ACTORHONOR", "honor", honor);
}

MessageBuilder ActorMedalMessage(int medal) {
    return One("MSG_SC_ACTORMEDAL", "medal", medal);
}

// Describes one place of one shop, so showing a whole shop takes one message for each slot.
// isDiscount and isGone are set as the offer holds them.
MessageBuilder ShopSlotMessage(int shop, int slot, const ShopSlotState& offer) {
    MessageBuilder builder("MSG_SC_SHOPDATA");
    builder.set("shopType", shop)
        .set("slot", slot)
        .set("goodsID", offer.goodsID)
        .set("goodsNum", offer.goodsNum)
        .set("priceType", offer.priceType)
        .set("priceValue", offer.priceValue)
        .set("isDiscount", offer.isDiscount)
        .set("isGone", offer.isGone);
    return builder;
}

// The counts are picked by the shop constants rather than by position, so the array must be filled
// with the same constants as indexes.
MessageBuilder ShopRefreshesMessage(const std::array<int, game::kShopCount>& refreshes) {
    MessageBuilder builder("MSG_SC_SHOPNUM");
    builder.set("moneyShopReflushNum", refreshes[game::kGoldShop])
        .set("honorShopReflushNum", refreshes[game::kHonorShop])
        .set("medalShopReflushNum", refreshes[game::kMedalShop]);
    return builder;
}

MessageBuilder TreasureMessage(int needMoney, int goodsID, int goodsNum) {
    MessageBuilder builder("MSG_SC_BAOWUDATA");
    builder.set("needMoney", needMoney).set("goodsID", goodsID).set("goodsNum", goodsNum);
    return builder;
}

MessageBuilder TreasureDrawsMessage(int made, int limit) {
    MessageBuilder builder("MSG_SC_SGZTNUM");
    builder.set("reflushNum", made).set("reflushMaxNum", limit);
    return builder;
}

// doubled is a number and is set as given, not turned into 0 or 1 like the bool marks in other
// messages.
MessageBuilder BuyMoneyMessage(int moneyNum, int bought, int doubled) {
    MessageBuilder builder("MSG_SC_BUYMONEY");
    builder.set("moneyNum", moneyNum).set("buyNum", bought).set("isCrti", doubled);
    return builder;
}

MessageBuilder BattleFieldResetsMessage(int left) {
    return One("MSG_SC_XFZCRESET", "canResetNum", left);
}

MessageBuilder ArenaFightsMessage(int left) {
    return One("MSG_SC_PKSORTNUM", "fightArenaLeftNum", left);
}

MessageBuilder NewMailMessage(int unopened) {
    return One("MSG_SC_NEWMAIL", "count", unopened);
}

// The time is text made by the caller, as the mail itself holds only seconds. hasPack turns to 0
// once the attachments are taken, though the mail keeps their amounts.
MessageBuilder MailTitleMessage(const Mail& mail, const std::string& time) {
    MessageBuilder builder("MSG_SC_MAILTITLE");
    builder.set("mailID", mail.mailID)
        .set("title", mail.content.title)
        .set("time", time)
        .set("isOpened", mail.opened ? 1 : 0)
        .set("hasPack", mail.hasPack() ? 1 : 0);
    return builder;
}

MessageBuilder MailContentMessage(const Mail& mail) {
    // A mail whose attachments were taken shows none.
    const MailAttachments none;
    // Both choices are const objects of the same type, so pack refers to one of them without a
    // copy; none has to live as long as pack is used.
    const MailAttachments& pack = mail.hasPack() ? mail.content.pack : none;
    MessageBuilder builder("MSG_SC_MAILCONTENT");
    builder.set("mailID", mail.mailID)
        .set("title", mail.content.title)
        .set("body", mail.content.body)
        .set("footer", mail.content.footer)
        .set("money", pack.money)
        .set("diamond", pack.diamond)
        .set("honor", pack.honor)
        .set("medal", pack.medal)
        .set("bossNum", pack.bossNum)
        .set("reserved", 0);
    // Sends all ten places: with three goods, slots 3 to 9 go out with ID 0 and count 0. A longer
    // list would be cut at ten.
    for (std::size_t slot = 0; slot < kMailGoodsSlots; ++slot) {
        const MailGoods goods = slot < pack.goods.size() ? pack.goods[slot] : MailGoods{};
        builder.add("goods").set("goodsID", goods.goodsID).set("goodsNum", goods.count);
    }
    return builder;
}

// Any channel other than World is sent as clan chat. The speaker's name, portrait and level go
// with each line, so the receiver needs no other message to show it.
MessageBuilder ChatMessage(ChatChannel channel, const ChatLine& line) {
    MessageBuilder builder(channel == ChatChannel::World ? "MSG_SC_WORLDCHAT"
                                                         : "MSG_SC_FACTIONCHAT");
    builder.set("actorID", line.actorID)
        .set("name", line.name)
        .set("icon", line.headID)
        .set("level", line.level)
        .set("message", line.text);
    return builder;
}

namespace {

// One column of a fixed list: the value of each used place in order, then blanks.
template <std::size_t N, class Row, class Get>
auto SlotColumn(const std::vector<Row>& rows, Get get) {
    using Value = std::remove_cvref_t<decltype(get(rows.front()))>;
    // The braces zero numbers and empty texts, which makes the blanks. rows.front() above is only
    // used to find the type and is never run, so an empty list is fine.
    std::array<Value, N> column{};
    // Rows beyond N are dropped, and places beyond the rows keep their blank value.
    for (std::size_t i = 0; i < N && i < rows.size(); ++i)
        column[i] = get(rows[i]);
    return column;
}

// The places in the member, request and clan lists; it sizes each column, so a change has to match
// the messages' definitions.
constexpr std::size_t kClanSlots = 20;

// The people columns of the member and request lists, under their catalogue names.
void SetPeople(MessageBuilder& builder, const std::vector<ClanPerson>& people, const char* id,
               const char* name, const char* icon, const char* level) {
    // Four passes over the same list keep index i on the same person in each column. The field
    // names are arguments because the two messages name these columns differently.
    builder
        .setEach(id, SlotColumn<kClanSlots>(people, [](const ClanPerson& p) { return p.actorID; }))
        .setEach(name, SlotColumn<kClanSlots>(people, [](const ClanPerson& p) { return p.name; }))
        .setEach(icon, SlotColumn<kClanSlots>(people, [](const ClanPerson& p) { return p.headID; }))
        .setEach(level,
                 SlotColumn<kClanSlots>(people, [](const ClanPerson& p) { return p.level; }));
}

}  // namespace

// Clan ID, name and the canGetFuli mark belong to the player who receives the message, so it has
// to be built for each player.
MessageBuilder ClanIDMessage(std::int64_t clanID, const std::string& name, bool canGetFuli) {
    MessageBuilder builder("MSG_SC_MYFACTIONID");
    builder.set("factionID", clanID).set("name", name).set("canGetFuli", canGetFuli ? 1 : 0);
    return builder;
}

MessageBuilder ClanInfoMessage(const Clan& clan, const std::vector<ClanPerson>& members,
                               const std::vector<int>& kills) {
    // Found by searching the members, since the clan stores only the leader's ID. It stays empty
    // when the leader is not in the list.
    std::string leaderName;
    for (const ClanPerson& member : members)
        if (member.actorID == clan.leaderID) leaderName = member.name;
    std::array<int, kClanSlots> killColumn{};
    // kills[i] belongs to members[i], so both lists need the same order. With three members and
    // two kill counts, the third member shows 0; counts without a member are ignored.
    for (std::size_t i = 0; i < kClanSlots && i < kills.size() && i < members.size(); ++i)
        killColumn[i] = kills[i];
    MessageBuilder builder("MSG_SC_MYFACTIONINFO");
    builder.set("icon", clan.icon)
        .set("leaderID", clan.leaderID)
        .set("leaderName", leaderName)
        .set("desc", clan.desc)
        .set("diamond", clan.diamond)
        .set("money", clan.money)
        .setEach("memberBattleKill", killColumn);
    SetPeople(builder, members, "memberID", "memberName", "memberIcon", "memberLevel");
    return builder;
}

// Takes at most 20 clans from the front of the list, so the caller's order decides which are
// shown. The member count comes from the listing, not from the clan.
MessageBuilder ClanListMessage(const std::vector<ClanListing>& clans) {
    MessageBuilder builder("MSG_SC_FACTIONLIST");
    builder
        .setEach("id",
                 SlotColumn<kClanSlots>(clans, [](const ClanListing& c) { return c.clan.clanID; }))
        .setEach("icon",
                 SlotColumn<kClanSlots>(clans, [](const ClanListing& c) { return c.clan.icon; }))
        .setEach("name",
                 SlotColumn<kClanSlots>(clans, [](const ClanListing& c) { return c.clan.name; }))
        .setEach("memNum",
                 SlotColumn<kClanSlots>(clans, [](const ClanListing& c) { return c.members; }));
    return builder;
}

// Has the same columns as the member list but under shorter names; unused places have ID 0 and an
// empty name.
MessageBuilder ClanRequestsMessage(const std::vector<ClanPerson>& applicants) {
    MessageBuilder builder("MSG_SC_SHENQINGLIST");
    SetPeople(builder, applicants, "id", "name", "icon", "level");
    return builder;
}

MessageBuilder ClanLogMessage(const ClanLogEntry& entry) {
    MessageBuilder builder("MSG_SC_FACTIONLOG");
    builder.set("first", entry.first).set("second", entry.second);
    return builder;
}

MessageBuilder ClanBattleStatusMessage(ClanBattlePhase phase, std::int64_t secondsLeft) {
    MessageBuilder builder("MSG_SC_FACTIONBATSTATUS");
    // The phase goes out as its enum number, so the order of ClanBattlePhase is part of the
    // message. The time left is held between 0 and the largest 32-bit value: a phase that ended 5
    // seconds ago, at -5, shows 0.
    builder.set("status", static_cast<int>(phase))
        .set("leftTime",
             std::clamp<std::int64_t>(secondsLeft, 0, std::numeric_limits<std::int32_t>::max()));
    return builder;
}

// Sends both teams in full, with hero IDs, maximum health and current health as columns sharing
// their index. teams[0] becomes team 1 and teams[1] becomes team 2.
MessageBuilder ClanBattleHeroMessage(
    const std::array<ClanBattleTeamView, kClanBattleTeams>& teams) {
    MessageBuilder builder("MSG_SC_FACTIONBATHERO");
    builder.setEach("team1HeroID", teams[0].heroID)
        .setEach("team1MaxHp", teams[0].maxHP)
        .setEach("team1Hp", teams[0].hp)
        .setEach("team2HeroID", teams[1].heroID)
        .setEach("team2MaxHp", teams[1].maxHP)
        .setEach("team2Hp", teams[1].hp);
    return builder;
}

// The two totals are taken as passed and are not counted from the enemies list, which may be
// shorter or cut at kClanBattleEnemies.
MessageBuilder ClanBattleEnemyMessage(int selfNum, int enemyNum,
                                      const std::vector<ClanBattleEnemyRow>& enemies) {
    constexpr std::size_t kSlots = kClanBattleEnemies;
    std::array<std::int64_t, kSlots> ids{};
    std::array<std::string, kSlots> names{};
    std::array<std::string, kSlots> clanNames{};
    std::array<int, kSlots> icons{}, levels{}, strengths{}, teamIDs{};
    // Spreads each enemy over the columns at one index. Places past the last enemy keep ID 0 and
    // empty names.
    for (std::size_t i = 0; i < enemies.size() && i < kSlots; ++i) {
        ids[i] = enemies[i].actorID;
        names[i] = enemies[i].name;
        clanNames[i] = enemies[i].clanName;
        icons[i] = enemies[i].icon;
        levels[i] = enemies[i].level;
        strengths[i] = enemies[i].team.strength;
        teamIDs[i] = enemies[i].teamID;
    }
    MessageBuilder builder("MSG_SC_FACTIONBATENEMY");
    builder.set("selfNum", selfNum)
        .set("enemyNum", enemyNum)
        .setEach("id", ids)
        .setEach("name", names)
        .setEach("clanName", clanNames)
        .setEach("icon", icons)
        .setEach("level", levels)
        .setEach("strength", strengths)
        .setEach("teamID", teamIDs);
    // The empty team for unused places. teamOf returns a reference to it, so it has to outlive the
    // loops below.
    const ClanBattleTeamView none;
    auto teamOf = [&](std::size_t i) -> const ClanBattleTeamView& {
        return i < enemies.size() ? enemies[i].team : none;
    };
    // Hero IDs, maximum health and current health each get a full run of kSlots groups of their
    // own. Unused places are sent too, so the group at position i in all three runs is the same
    // enemy as entry i of the columns above.
    for (std::size_t i = 0; i < kSlots; ++i)
        builder.add("enemyHero").setEach("heroID", teamOf(i).heroID);
    for (std::size_t i = 0; i < kSlots; ++i)
        builder.add("enemyHeroMaxHp").setEach("maxHp", teamOf(i).maxHP);
    for (std::size_t i = 0; i < kSlots; ++i)
        builder.add("enemyHeroCurHp").setEach("curHp", teamOf(i).hp);
    return builder;
}

// Combines the clans of the battle with its top killers; the two lists are independent and do not
// share an index.
MessageBuilder ClanBattleResultMessage(const ClanBattleResultView& result) {
    constexpr std::size_t kSlots = kClanBattleTopKillers;
    std::array<std::string, 3> clanNames{}, leaderNames{};
    std::array<int, 3> clanIcons{};
    // Runs to the end of result.clans, so that list must not exceed the three places of these
    // columns.
    for (std::size_t i = 0; i < result.clans.size(); ++i) {
        clanNames[i] = result.clans[i].name;
        clanIcons[i] = result.clans[i].icon;
        leaderNames[i] = result.clans[i].leaderName;
    }
    std::array<int, kSlots> kills{}, icons{}, levels{};
    std::array<std::string, kSlots> names{};
    // The killers keep the order they come in, so they have to arrive sorted. Those beyond kSlots
    // are left out, and unused places show 0 kills and no name.
    for (std::size_t i = 0; i < result.top.size() && i < kSlots; ++i) {
        kills[i] = result.top[i].kills;
        names[i] = result.top[i].name;
        // The portrait travels as a byte and the level as a word.
        icons[i] = std::clamp(result.top[i].icon, 0, 255);
        // Clamping keeps a value that is too large at the field's maximum: a level of 70000 is
        // sent as 65535, and a negative one as 0.
        levels[i] = std::clamp(result.top[i].level, 0, 65535);
    }
    MessageBuilder builder("MSG_SC_FACTIONBATRESINFO");
    builder.setEach("clanName", clanNames)
        .setEach("clanIcon", clanIcons)
        .setEach("leaderName", leaderNames)
        .setEach("killNum", kills)
        .setEach("name", names)
        .setEach("icon", icons)
        .setEach("level", levels);
    return builder;
}

// Takes two finished texts, unlike ClanLogMessage, which reads them from a log entry.
MessageBuilder ClanBattleLogMessage(const std::string& first, const std::string& second) {
    MessageBuilder builder("MSG_SC_FACTIONBATLOG");
    builder.set("first", first).set("second", second);
    return builder;
}

}  // namespace server
