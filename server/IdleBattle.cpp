/*
 * Works out what a player's team earns by fighting on a map over time. IdleLineUp builds one
 * battle, EstimateIdleStats simulates a fixed number of them to get a win rate and a mean
 * duration, IdleGainsOver turns a time span and those stats into prizes, and ApplyIdleGains writes
 * money, experience and goods to the player. The other functions check teams and maps, open maps
 * and count quick battles. Randomness comes from the BattleRng passed in, or from seeds derived
 * from the player, map and team.
 */
#include "server/IdleBattle.h"

#include <algorithm>
#include <limits>
#include <set>

#include "game/QuickBattle.h"
#include "game/Vip.h"
#include "server/rules/Progression.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

constexpr int kStatSamples = 16;

// Refusals from CheckIdleTeam and CheckIdleMap, in order: choose at least one hero, invalid team,
// hero not owned, same hero twice, no such map, map not open yet.
const std::string kTeamEmpty = "至少要选择一名英雄出战";
const std::string kTeamBad = "出战队伍无效";
const std::string kTeamNotOwned = "还没有拥有这个英雄";
const std::string kTeamDuplicate = "同一个英雄不能重复出战";
const std::string kMapUnknown = "没有这个地图";
const std::string kMapLocked = "这个地图还没有开放";

int MapCount(const GameData& data) {
    // Maps are numbered 1, 2, 3, ... in file order; the first gap ends the list.
    int count = 0;
    while (data.maps.count(count + 1) > 0)
        ++count;
    return count;
}

// Folds b into a seed. Multiplying only b makes the order of the arguments count, so the same
// heroes in other places generally give another seed.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    BattleRng rng(a ^ (b * 0x9E3779B97F4A7C15ULL));
    return rng.next();
}

}  // namespace

// Negative values become 0 and values above 2147483647 become 2147483647, so the result fits an
// int.
std::int64_t Clamp32(std::int64_t value) {
    return std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max());
}

// The next map opens once the level is at least 2 above that of the highest open map. With map
// levels 1, 5 and 10 and stored 1, level 6 opens map 2 (6 >= 3, but 6 < 7) and level 7 opens map
// 3. A stored value is never lowered except to the number of maps; with no maps the result is 0.
int OpenIdleMapFor(int level, int stored, const GameData& data) {
    int count = MapCount(data);
    if (count == 0) return 0;
    int open = std::clamp(stored, 1, count);
    while (open < count && level >= data.maps.at(open).level + 2)
        ++open;
    return open;
}

void OpenIdleMapAfterBoss(IdleState& state, int mapID, const GameData& data) {
    int count = MapCount(data);
    if (mapID < 1 || mapID > count) return;
    // The maximum keeps a repeat on an early map from closing later ones, and the last map opens
    // nothing beyond itself.
    state.openMapID = std::max(state.openMapID, std::min(count, mapID + 1));
}

// Nothing returned means the team is valid. A 0 marks an empty place, and once one is seen a later
// hero is refused, so 5, 0, 7 is invalid.
std::optional<std::string> CheckIdleTeam(const Team& team, const Player& player) {
    if (team[0] == 0) return kTeamEmpty;
    std::set<int> seen;
    bool ended = false;
    for (int heroID : team) {
        if (heroID == 0) {
            ended = true;
            continue;
        }
        if (heroID < 0 || ended) return kTeamBad;  // filled places come first
        if (player.heroes.count(heroID) == 0) return kTeamNotOwned;
        if (!seen.insert(heroID).second) return kTeamDuplicate;
    }
    return std::nullopt;
}

std::optional<std::string> CheckIdleMap(int mapID, const IdleState& state, const GameData& data) {
    if (mapID < 1 || mapID > MapCount(data)) return kMapUnknown;
    if (mapID > state.openMapID) return kMapLocked;
    return std::nullopt;
}

Team DefaultIdleTeam(const Player& player, const GameData& data) {
    std::vector<std::pair<int, int>> byStrength;  // (-strength, hero ID)
    for (const auto& [heroID, hero] : player.heroes) {
        // Strength is negated so that an ascending sort puts the strongest first, with ties going
        // to the lower hero ID.
        byStrength.emplace_back(-ComputeHeroStats(hero, data).strength, heroID);
    }
    std::sort(byStrength.begin(), byStrength.end());
    // Places without a hero stay 0 at the end, the form CheckIdleTeam expects. A player with no
    // heroes gets an all-zero team, which that check refuses.
    Team team{};
    for (std::size_t i = 0; i < team.size() && i < byStrength.size(); ++i) {
        team[i] = byStrength[i].second;
    }
    return team;
}

// Heroes take the even positions and monsters the odd ones: two heroes stand at 0 and 2, their
// enemies at 1 and 3. Heroes the player does not own are skipped without leaving a gap.
LineUp IdleLineUp(const Player& player, const IdleState& state, const GameData& data,
                  const BattleTables& tables, BattleRng& rng) {
    LineUp lineUp;
    int heroes = 0;
    for (int heroID : state.team) {
        auto hero = player.heroes.find(heroID);
        if (heroID <= 0 || hero == player.heroes.end()) continue;
        lineUp[static_cast<std::size_t>(2 * heroes)] = HeroFighter(hero->second, data);
        ++heroes;
    }
    MapIdleInfo map = IdleInfoOfMap(state.mapID, data, tables);
    // Without monsters the line-up has one side only, which CanFight reports as no battle.
    if (map.monsters.empty()) return lineUp;
    for (int k = 0; k < heroes; ++k) {
        // Each enemy is drawn separately, so the same monster can appear more than once.
        int monsterID = map.monsters[static_cast<std::size_t>(
            rng.below(static_cast<int>(map.monsters.size())))];
        lineUp[static_cast<std::size_t>(2 * k + 1)] = MonsterFighter(monsterID, data, tables);
    }
    return lineUp;
}

bool CanFight(const LineUp& lineUp) {
    bool team = false;
    bool enemies = false;
    for (std::size_t pos = 0; pos < lineUp.size(); ++pos) {
        if (!lineUp[pos]) continue;
        (pos % 2 == 0 ? team : enemies) = true;
    }
    return team && enemies;
}

VipBonus VipBonusOf(const Player& player, const GameData& data) {
    VipBonus bonus;
    bonus.level = game::VipRankForPayValue(data.vip, player.actor.payValue);
    const tables::VIPInfo vip = game::VipInfoOf(data.vip, bonus.level);
    bonus.extraMoneyPercent = std::max(0, vip.extraMoneyPercent);
    bonus.doubleGoods = vip.isDoubleIdleItem > 0;
    return bonus;
}

BattlePrize WonBattlePrize(int mapID, const Player& player, const GameData& data,
                           const BattleTables& tables, BattleRng& rng) {
    BattlePrize prize;
    auto map = data.maps.find(mapID);
    if (map == data.maps.end()) return prize;
    VipBonus vip = VipBonusOf(player, data);
    // Computed in 64 bits and rounded down: 155 money with 10 percent extra is 155 * 110 / 100 =
    // 170. Experience gets no such bonus.
    prize.money = static_cast<int>(Clamp32(std::int64_t{std::max(0, map->second.money)} *
                                           (100 + vip.extraMoneyPercent) / 100));
    prize.exp = std::max(0, map->second.exp);
    MapIdleInfo idle = IdleInfoOfMap(mapID, data, tables);
    if (!idle.drops.empty() && rng.chance(idle.dropPercent)) {
        int goodsID =
            idle.drops[static_cast<std::size_t>(rng.below(static_cast<int>(idle.drops.size())))];
        // Doubling repeats the same goods ID; it is not a second draw.
        prize.goods.assign(vip.doubleGoods ? 2 : 1, goodsID);
    }
    return prize;
}

double IdleBattleSeconds(const BattleRecord& record) {
    // Nine actions count as ten action times, plus the wait.
    return kIdleActionSeconds * static_cast<double>(record.actions.size() + 1) + kIdleWaitSeconds;
}

// The seeds depend on the player, map and team places alone, so asking again with nothing changed
// gives the same figures.
IdleStats EstimateIdleStats(const Player& player, const IdleState& state, const GameData& data,
                            const BattleTables& tables) {
    IdleStats stats;
    std::uint64_t base = Mix(static_cast<std::uint64_t>(player.actor.actorID),
                             static_cast<std::uint64_t>(state.mapID));
    for (int heroID : state.team)
        base = Mix(base, static_cast<std::uint64_t>(heroID));
    double seconds = 0;
    for (int i = 0; i < kStatSamples; ++i) {
        BattleRng rng(Mix(base, static_cast<std::uint64_t>(i)));
        LineUp lineUp = IdleLineUp(player, state, data, tables, rng);
        // One side is missing, so default stats are returned without any averaging.
        if (!CanFight(lineUp)) return IdleStats{};
        BattleRecord record = SimulateBattle(lineUp, rng.next());
        seconds += IdleBattleSeconds(record);
        if (record.outcome == BattleOutcome::Won) ++stats.sampleWins;
    }
    stats.samples = kStatSamples;
    stats.secondsPerBattle = seconds / kStatSamples;
    // Rounded down, but at least 1 even when a battle lasts over an hour: 47 seconds a battle
    // gives 76.
    stats.battlesPerHour = std::max(1, static_cast<int>(3600 / stats.secondsPerBattle));
    stats.winRate = stats.sampleWins * 100 / kStatSamples;
    MapIdleInfo idle = IdleInfoOfMap(state.mapID, data, tables);
    int perDrop = VipBonusOf(player, data).doubleGoods ? 2 : 1;
    if (!idle.drops.empty()) {
        // Everything is multiplied in 64 bits before the one division, so rounding happens once.
        // With 76 battles an hour, 11 wins in 16, a 30 percent drop and double goods, 50160 / 1600
        // gives 31.
        stats.dropsPerHour =
            static_cast<int>(std::int64_t{stats.battlesPerHour} * stats.sampleWins *
                             idle.dropPercent * perDrop / (100LL * kStatSamples));
    }
    return stats;
}

// Only adds up totals; the player is not changed. Stats without samples or duration give no gains,
// which also keeps the divisions below from dividing by zero.
IdleGains IdleGainsOver(std::int64_t seconds, const IdleStats& stats, const Player& player,
                        const IdleState& state, const GameData& data, const BattleTables& tables,
                        BattleRng& rng) {
    IdleGains gains;
    if (seconds <= 0 || stats.secondsPerBattle <= 0 || stats.samples <= 0) return gains;
    gains.battles = static_cast<int>(static_cast<double>(seconds) / stats.secondsPerBattle);
    // Uses the sample counts because winRate is already rounded: 1000 battles at 11 wins in 16
    // give 687, while 68 percent would give 680.
    gains.wins = static_cast<int>(std::int64_t{gains.battles} * stats.sampleWins / stats.samples);
    for (int i = 0; i < gains.wins; ++i) {
        BattlePrize prize = WonBattlePrize(state.mapID, player, data, tables, rng);
        gains.money += prize.money;
        gains.exp += prize.exp;
        for (int goodsID : prize.goods) {
            ++gains.goods[goodsID];
            ++gains.goodsCount;
        }
    }
    return gains;
}

AccountChanges ApplyIdleGains(Player& player, IdleState& state, std::int64_t money,
                              std::int64_t exp, const std::map<int, int>& goods,
                              const GameData& data) {
    AccountChanges changes;
    Actor& actor = player.actor;
    if (money > 0) {
        // Clamp32 comes before the cast, so a 64-bit sum too large for int is cut to the maximum
        // and cannot wrap.
        actor.money = AddCapped(actor.money, static_cast<int>(Clamp32(money)));
        changes.money = true;
    }
    if (exp > 0 && actor.level < kMaxActorLevel) {
        std::int64_t total = std::int64_t{actor.exp} + exp;
        // One gain can raise several levels. If levels 5 and 6 need 100 and 150, a level 5 player
        // with 80 who gains 200 has 280, pays both and reaches level 7 with 30 left.
        while (actor.level < kMaxActorLevel && total >= ActorNextExp(actor.level)) {
            total -= ActorNextExp(actor.level);
            ++actor.level;
            changes.level = true;
        }
        // At the top level experience stops growing.
        if (actor.level >= kMaxActorLevel) total = std::min<std::int64_t>(total, 0);
        actor.exp = static_cast<int>(total);
        changes.exp = true;
    }
    for (const auto& [goodsID, count] : goods) {
        changes.goods.emplace_back(goodsID, AddGoods(player, goodsID, count));
    }
    // Must follow the level loop, since a level gained above can open further maps.
    int open = OpenIdleMapFor(actor.level, state.openMapID, data);
    if (open != state.openMapID) {
        state.openMapID = open;
        changes.openMap = true;
    }
    return changes;
}

int QuickBattleLimit(const Player& player, const GameData& data) {
    // The game:: prefix is needed because this function bears the same name and hides the other.
    return game::QuickBattleLimit(data.vip,
                                  game::VipRankForPayValue(data.vip, player.actor.payValue));
}

// Has to run before quickBought is read, or the count of an earlier day would still stand. A day
// is a whole multiple of kSecondsPerDay with no time zone applied, and any change of day, even
// backwards, clears the count.
void RollQuickBattleDay(IdleState& state, std::int64_t now) {
    std::int64_t day = now / kSecondsPerDay;
    if (day != state.quickDay) {
        state.quickDay = day;
        state.quickBought = 0;
    }
}

}  // namespace server
