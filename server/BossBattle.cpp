/*
 * Decides the course of a boss challenge from state that the caller passes in: whether a fight or
 * a purchase is allowed, who stands in the fight, and what a win pays. RollBossDay changes the
 * counts that both checks read, so it has to run before them on a new day. A fight then goes
 * through CheckBossFight and BossLineUp, and a win through WonBossPrize and PaidBossGoods. None of
 * the checks takes a challenge or diamonds away; that is left to the caller.
 */
#include "server/BossBattle.h"

#include <algorithm>

#include "game/Vip.h"
#include "server/ChallengeDay.h"
#include "server/IdleBattle.h"

namespace server {
namespace {

const std::string kNoTeam = "请先设置挑战首领的队伍";
const std::string kNoBoss = "这个地图没有首领";
const std::string kNoChallenge = "今天的挑战次数已经用完了";
const std::string kBuyLimit = "今天的购买次数已经用完了";
const std::string kNoDiamond = "钻石不足";

constexpr int kFirstEnemyPos = 1;

// Map IDs count from 1 and the boss list from 0, so map 1 reads bosses[0]. A boss whose ID is not
// in the monster table counts as no boss.
std::optional<int> BossOfMap(int mapID, const GameData& data) {
    std::size_t index = static_cast<std::size_t>(mapID - 1);
    if (mapID < 1 || index >= data.bosses.size()) return std::nullopt;
    int monsterID = data.bosses[index].id;
    if (data.monsters.count(monsterID) == 0) return std::nullopt;
    return monsterID;
}

bool TeamIsEmpty(const Team& team) {
    return std::all_of(team.begin(), team.end(), [](int heroID) { return heroID == 0; });
}

// Repeated goods share one entry, so the limit is on different goods: with ten listed, an eleventh
// kind is dropped while a listed one still counts up.
void AddPrizeGoods(std::vector<std::pair<int, int>>& goods, int goodsID) {
    auto it = std::find_if(goods.begin(), goods.end(),
                           [goodsID](const auto& entry) { return entry.first == goodsID; });
    if (it != goods.end()) {
        ++it->second;
    } else if (goods.size() < static_cast<std::size_t>(kBossPrizePlaces)) {
        goods.emplace_back(goodsID, 1);
    }
}

// The list must not be empty; WonBossPrize tests that before its draws.
int Pick(const std::vector<int>& ids, BattleRng& rng) {
    return ids[static_cast<std::size_t>(rng.below(static_cast<int>(ids.size())))];
}

}  // namespace

void RollBossDay(BossState& state, std::int64_t now) {
    RollChallengeDay(state, now, kDailyBossChallenges);
}

std::optional<std::string> CheckBossTeam(const Team& team, const Player& player) {
    return CheckIdleTeam(team, player);
}

std::optional<std::string> CheckBossFight(int mapID, const BossState& boss, const Player& player,
                                          const IdleState& idle, const GameData& data) {
    if (auto refusal = CheckIdleMap(mapID, idle, data)) return refusal;
    if (!BossOfMap(mapID, data)) return kNoBoss;
    if (TeamIsEmpty(boss.team)) return kNoTeam;
    // The stored team is checked against the player's heroes as they are now, not as they were
    // when it was set.
    if (auto refusal = CheckBossTeam(boss.team, player)) return refusal;
    if (boss.left <= 0) return kNoChallenge;
    return std::nullopt;
}

std::optional<std::string> CheckBossPurchase(const BossState& boss, const Player& player,
                                             const GameData& data) {
    if (boss.bought >= BossPurchaseLimit(player, data)) return kBuyLimit;
    if (player.actor.diamond < BossChallengePrice(boss.bought)) return kNoDiamond;
    return std::nullopt;
}

int BossPurchaseLimit(const Player& player, const GameData& data) {
    return game::BossChallengeLimit(data.vip,
                                    game::VipRankForPayValue(data.vip, player.actor.payValue));
}

LineUp BossLineUp(const Player& player, const Team& team, int mapID, const GameData& data,
                  const BattleTables& tables) {
    LineUp lineUp;
    int heroes = 0;
    for (int heroID : team) {
        auto hero = player.heroes.find(heroID);
        if (heroID <= 0 || hero == player.heroes.end()) continue;
        // The position follows the count of heroes found, not the place in the team, so gaps close
        // up: a team of 7, 0, 9 stands at positions 0 and 2.
        lineUp[static_cast<std::size_t>(2 * heroes)] = HeroFighter(hero->second, data);
        ++heroes;
    }
    auto bossID = BossOfMap(mapID, data);
    if (!bossID) return lineUp;
    Fighter boss = MonsterFighter(*bossID, data, tables);
    boss.enrages = true;
    lineUp[kFirstEnemyPos] = std::move(boss);
    // The boss's guard grows with the team: one of the map's monsters for every hero after
    // the first.
    std::vector<int> monsters = IdleInfoOfMap(mapID, data, tables).monsters;
    // Adding 1 to k, rather than taking 1 from heroes, keeps the unsigned comparison right when no
    // hero was found. Three heroes bring guards at positions 3 and 5, fewer if the map lists fewer
    // monsters.
    for (std::size_t k = 0; k + 1 < static_cast<std::size_t>(heroes) && k < monsters.size(); ++k)
        lineUp[kFirstEnemyPos + 2 * (k + 1)] = MonsterFighter(monsters[k], data, tables);
    return lineUp;
}

BattleRules BossBattleRules() {
    BattleRules rules;
    rules.maxRounds = kBossMaxRounds;
    rules.enrageAfterRound = kBossEnrageAfterRound;
    rules.enragePercent = kBossEnragePercent;
    return rules;
}

int BoxLevelOf(int goodsID) {
    // Goods 1500 gives 1 and 1504 gives 5; 1499 gives 0 and 1505 gives 6, which both end up as 0.
    int level = goodsID - kFirstBoxGoodsID + 1;
    return level >= 1 && level <= kBoxLevels ? level : 0;
}

BossPrize WonBossPrize(int mapID, int rounds, const Player& player, const GameData& data,
                       const BattleTables& tables, BattleRng& rng) {
    BossPrize prize;
    BossPrizeInfo info = BossPrizeOfMap(mapID, data, tables);
    prize.money = info.money;
    prize.exp = info.exp;
    if (!info.mainGoods.empty()) {
        for (int i = 0; i < info.mainCount; ++i) {
            if (rng.chance(info.mainPercent)) AddPrizeGoods(prize.goods, Pick(info.mainGoods, rng));
        }
    }
    if (!info.sideGoods.empty()) {
        for (int i = 0; i < info.sideCount; ++i) {
            int goodsID = Pick(info.sideGoods, rng);
            // A box uses up one of the side draws, and the first one found is kept even if a later
            // one has a higher level.
            if (int level = BoxLevelOf(goodsID)) {
                // One box at most; it is opened for its bonus, not put into the bag.
                if (prize.boxLevel == 0) prize.boxLevel = level;
            } else {
                AddPrizeGoods(prize.goods, goodsID);
            }
        }
    }
    prize.boxOpened = prize.boxLevel > 0 && rounds <= kBoxOpenRounds;
    int vipLevel = game::VipRankForPayValue(data.vip, player.actor.payValue);
    // The bonuses add up rather than multiply: the VIP bonus and an opened level 3 box make 4, so
    // each goods is paid five times. Money and experience stay as they are.
    if (game::VipInfoOf(data.vip, vipLevel).isDoubleBossItem > 0) ++prize.bonus;
    if (prize.boxOpened) prize.bonus += prize.boxLevel;
    return prize;
}

std::map<int, int> PaidBossGoods(const BossPrize& prize) {
    std::map<int, int> goods;
    for (const auto& [goodsID, count] : prize.goods)
        goods[goodsID] += count * (1 + prize.bonus);
    return goods;
}

}  // namespace server
