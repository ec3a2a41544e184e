/*
 * Computes each step of a battlefield run from the player, the run's state and the data tables. A
 * fight goes from CheckBattleFieldFight through BattleFieldEnemy and BattleFieldLineUp to
 * AfterBattleFieldFight; a win sets prizeWaiting, which blocks fights and resets until
 * AfterBattleFieldPrize moves on a stage. The enemy team is not part of the state but is built
 * again on demand, and the stored enemyHP refers to it by place. In stored hit points kUnhurt
 * means full health and 0 means fallen.
 */
#include "server/BattleField.h"

#include <algorithm>

#include "game/Vip.h"
#include "server/IdleBattle.h"
#include "server/rules/Progression.h"

namespace server {
namespace {

const std::string kCleared = "战场已经全部通关";
const std::string kPrizeWaiting = "请先领取本关的奖励";
const std::string kNoPrize = "没有可以领取的奖励";
const std::string kDeadHero = "阵亡的英雄不能出战";
const std::string kUnknownHero = "这个英雄不能出战";
const std::string kNoReset = "今天的重置次数已经用完了";
const std::string kEnemyName = "守关敌军";

constexpr int kBaseStageMoney = 500;
constexpr int kStageMoney = 200;     // more for each stage
constexpr int kMedalStageEvery = 3;  // every third stage pays medals
constexpr int kMedalsPerStage = 4;   // times the stage number
constexpr int kFirstLevelPercent = 65;
constexpr int kLevelPercentPerStage = 5;
constexpr int kHeroesEveryStages = 3;  // one enemy hero more every three stages

bool Doubled(const Player& player, const GameData& data) {
    int vipLevel = game::VipRankForPayValue(data.vip, player.actor.payValue);
    return game::VipInfoOf(data.vip, vipLevel).isDoubleBattleField > 0;
}

int BestHeroLevel(const Player& player) {
    int best = 1;
    for (const auto& [heroID, hero] : player.heroes)
        best = std::max(best, hero.level);
    return best;
}

// The run's hit points as a fighter starts with them.
void WithHP(Fighter& fighter, int hp) {
    // Hit points are kept as absolute numbers, so a hero whose maximum has grown does not regain
    // the difference, and one whose maximum fell below the stored value is cut down to it.
    if (hp != kUnhurt) fighter.hp = std::clamp(hp, 0, fighter.maxHP);
}

}  // namespace

void RollBattleFieldDay(BattleFieldState& state, std::int64_t now) {
    std::int64_t day = now / kSecondsPerDay;
    // Any different day counts as new, an earlier one included; within the same day the used
    // resets stay.
    if (day == state.day) return;
    state.day = day;
    state.resetsUsed = 0;
}

int BattleFieldResetLimit(const Player& player, const GameData& data) {
    int vipLevel = game::VipRankForPayValue(data.vip, player.actor.payValue);
    // A negative table value counts as no resets.
    return std::max(0, game::VipInfoOf(data.vip, vipLevel).resetBattleFieldNum);
}

int BattleFieldResetsLeft(const BattleFieldState& state, const Player& player,
                          const GameData& data) {
    return std::max(0, BattleFieldResetLimit(player, data) - state.resetsUsed);
}

BattleFieldState ResetBattleField(const BattleFieldState& state) {
    BattleFieldState fresh;
    fresh.day = state.day;
    // The reset being made is not counted here: resetsUsed is carried over unchanged, so adding
    // one is up to the caller.
    fresh.resetsUsed = state.resetsUsed;
    return fresh;
}

std::optional<std::string> CheckBattleFieldFight(const Team& team, const BattleFieldState& state,
                                                 const Player& player) {
    // Collecting the prize of stage 15 leaves the run at stage 16, which is how a cleared run is
    // recognised.
    if (state.stage > kBattleFieldStages) return kCleared;
    if (state.prizeWaiting) return kPrizeWaiting;
    if (auto refusal = CheckIdleTeam(team, player)) return refusal;
    for (int heroID : team) {
        if (heroID == 0) continue;
        // Has to come before the lookup below: heroHP has 25 entries, so hero 26 would index past
        // its end.
        if (heroID > kBattleFieldHeroes) return kUnknownHero;
        // Only 0 is refused here; kUnhurt is -1 and may fight.
        if (state.heroHP[static_cast<std::size_t>(heroID - 1)] == 0) return kDeadHero;
    }
    return std::nullopt;
}

std::optional<std::string> CheckBattleFieldPrize(const BattleFieldState& state) {
    if (!state.prizeWaiting) return kNoPrize;
    return std::nullopt;
}

std::optional<std::string> CheckBattleFieldReset(const BattleFieldState& state,
                                                 const Player& player, const GameData& data) {
    // A reset would throw the waiting prize away.
    if (state.prizeWaiting) return kPrizeWaiting;
    if (BattleFieldResetsLeft(state, player, data) <= 0) return kNoReset;
    return std::nullopt;
}

ArenaCard BattleFieldEnemy(int stage, const Player& player, const GameData& data) {
    ArenaCard enemy;
    int shown = std::clamp(stage, 1, kBattleFieldStages);
    enemy.name = kEnemyName;
    // The percentage runs from 65 at stage 1 to 135 at stage 15: with a best hero of level 40 the
    // enemy is level 26 at first and 54 at the end. A best level of 1 would round down to 0, hence
    // the floor of 1.
    enemy.level = std::max(1, BestHeroLevel(player) *
                                  (kFirstLevelPercent + (shown - 1) * kLevelPercentPerStage) / 100);
    std::vector<int> heroIDs;
    for (const auto& entry : data.heroes)
        heroIDs.push_back(entry.first);
    if (heroIDs.empty()) return enemy;
    // The seed depends on actor and stage alone, so repeated calls draw the same heroes while the
    // hero table is unchanged. The enemy hit points kept by place rely on this: a different seed
    // or order of draws would hand the damage of a run in progress to other heroes. The level is
    // not fixed by it and follows the player's best hero.
    BattleRng rng(static_cast<std::uint64_t>(player.actor.actorID) * 1000003ULL +
                  static_cast<std::uint64_t>(shown));
    // One hero for stages 1 to 3, two for 4 to 6, up to five for 13 to 15. The cap at the table
    // size keeps the draws below from running out of heroes.
    std::size_t size = static_cast<std::size_t>(
        std::min<int>(1 + (shown - 1) / kHeroesEveryStages, static_cast<int>(heroIDs.size())));
    std::size_t place = 0;
    while (place < size) {
        auto pick = static_cast<std::size_t>(rng.below(static_cast<int>(heroIDs.size())));
        int heroID = heroIDs[pick];
        // Removing the drawn hero keeps it from appearing twice in the team.
        heroIDs.erase(heroIDs.begin() + static_cast<std::ptrdiff_t>(pick));
        const auto& info = data.heroes.at(heroID);
        Hero hero = NewHero(heroID, info);
        hero.level = enemy.level;
        enemy.heroes[heroID] = hero;
        enemy.team[place++] = heroID;
        enemy.strength += ComputeHeroStats(hero, data).strength;
        if (place == 1) enemy.icon = info.resID;
    }
    return enemy;
}

BattleFieldPrize BattleFieldPrizeOf(int stage, const Player& player, const GameData& data) {
    BattleFieldPrize prize;
    int shown = std::clamp(stage, 1, kBattleFieldStages);
    // Stage 3 pays 500 + 200 * 3 = 1100 money and 4 * 3 = 12 medals, or 2200 and 24 when doubled;
    // stage 4 pays no medals.
    prize.money = kBaseStageMoney + kStageMoney * shown;
    if (shown % kMedalStageEvery == 0) prize.medal = kMedalsPerStage * shown;
    if (Doubled(player, data)) {
        prize.money *= 2;
        prize.medal *= 2;
    }
    return prize;
}

LineUp BattleFieldLineUp(const Team& team, const BattleFieldState& state, const Player& player,
                         const ArenaCard& enemy, const GameData& data) {
    LineUp lineUp;
    std::size_t k = 0;
    for (int heroID : team) {
        auto hero = player.heroes.find(heroID);
        if (heroID <= 0 || heroID > kBattleFieldHeroes || hero == player.heroes.end()) continue;
        Fighter fighter = HeroFighter(hero->second, data);
        WithHP(fighter, state.heroHP[static_cast<std::size_t>(heroID - 1)]);
        // The player's heroes close up over empty places: a team of 4, 0, 9 stands at positions 0
        // and 2. AfterBattleFieldFight counts the same way, so both must skip the same IDs.
        lineUp[2 * k++] = std::move(fighter);
    }
    for (std::size_t place = 0; place < enemy.team.size(); ++place) {
        auto hero = enemy.heroes.find(enemy.team[place]);
        if (hero == enemy.heroes.end()) continue;
        // A fallen enemy stays fallen: its place is empty.
        if (state.enemyHP[place] == 0) continue;
        Fighter fighter = HeroFighter(hero->second, data);
        WithHP(fighter, state.enemyHP[place]);
        // Unlike the player's side, enemies keep their own place even behind a gap, because
        // enemyHP is indexed by place.
        lineUp[2 * place + 1] = std::move(fighter);
    }
    return lineUp;
}

BattleFieldState AfterBattleFieldFight(const BattleFieldState& state, const Team& team,
                                       const std::array<int, kBattlePositions>& hp, bool won) {
    BattleFieldState next = state;
    std::size_t k = 0;
    for (int heroID : team) {
        if (heroID <= 0 || heroID > kBattleFieldHeroes) continue;
        // For a team of 4, 0, 9, hp[0] goes to hero 4 and hp[2] to hero 9. The team must be the
        // one that was lined up, with all its heroes owned, or the count shifts. The floor of 0
        // matters because a stored -1 would read as unhurt.
        next.heroHP[static_cast<std::size_t>(heroID - 1)] = std::max(0, hp[2 * k++]);
    }
    if (won) {
        next.prizeWaiting = true;
        next.enemyHP = UnhurtHP<kTeamSize>();
        return next;
    }
    for (std::size_t place = 0; place < next.enemyHP.size(); ++place) {
        // An enemy that had already fallen was not lined up, so its 0 is kept instead of reading
        // its empty position.
        if (next.enemyHP[place] != 0) next.enemyHP[place] = std::max(0, hp[2 * place + 1]);
    }
    return next;
}

BattleFieldState AfterBattleFieldPrize(const BattleFieldState& state) {
    BattleFieldState next = state;
    // Expects a waiting prize, which CheckBattleFieldPrize tests; without that check a call would
    // skip a stage.
    next.prizeWaiting = false;
    ++next.stage;
    return next;
}

BattleFieldView ViewOfBattleField(const BattleFieldState& state, const Player& player,
                                  const GameData& data) {
    BattleFieldView view;
    view.heroHP = state.heroHP;
    view.stage = state.stage;
    view.prizeWaiting = state.prizeWaiting;
    // Returning here is needed because BattleFieldEnemy and BattleFieldPrizeOf clamp the stage and
    // would show stage 15 again.
    if (state.stage > kBattleFieldStages) return view;
    view.enemy = BattleFieldEnemy(state.stage, player, data);
    view.prize = BattleFieldPrizeOf(state.stage, player, data);
    for (std::size_t place = 0; place < view.enemy.team.size(); ++place) {
        auto hero = view.enemy.heroes.find(view.enemy.team[place]);
        if (hero == view.enemy.heroes.end()) continue;
        int maxHP = HeroFighter(hero->second, data).maxHP;
        int hp = state.enemyHP[place];
        view.enemyMaxHP[place] = maxHP;
        // Enemy hit points are turned into real numbers for display, whereas view.heroHP still
        // carries kUnhurt for heroes that have not fought.
        view.enemyHP[place] = hp == kUnhurt ? maxHP : std::clamp(hp, 0, maxHP);
    }
    return view;
}

}  // namespace server
