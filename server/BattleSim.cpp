/*
 * Builds fighters from heroes and monsters, fights a line-up out and turns the recorded steps into
 * battle messages. Battle copies the line-up, and run() lets the living act by speed, round after
 * round, until a side has fallen or the rounds run out. takeTurn points events_ at its own action;
 * strike, heal, setPower and showEffects then change a fighter and emit what changed, so the
 * record follows the state. Random numbers come from one generator in a fixed order: an added,
 * dropped or moved draw can change the rest of the battle for a given seed.
 */
#include "server/BattleSim.h"

#include <algorithm>
#include <numeric>

#include "server/rules/Progression.h"

namespace server {
namespace {

constexpr int kMonsterMissPercent = 5;
constexpr int kMonsterCritPercent = 5;
constexpr int kStunTurns = 1;

// Attribute IDs, as the client numbers them.
constexpr int kHpMax = 1, kCloseA = 2, kMagicA = 3, kCloseD = 4, kMagicD = 5, kMinJie = 8,
              kMiss = 9, kBaoJi = 10;

int PropOf(const HeroStats& stats, int id) {
    return stats.prop[static_cast<std::size_t>(id - 1)];
}

// Dodge and critical values turn into chances that rise ever more slowly, with a ceiling.
int ChanceFrom(int value, int halfAt, int ceiling) {
    // Leaving early keeps the divisor above 0 and the chance from going negative. With halfAt 300
    // and ceiling 30, a value of 100 gives 10000 / 400 = 25, while 300 would give 50 and is cut to
    // 30.
    if (value <= 0) return 0;
    return std::min(ceiling, value * 100 / (value + halfAt));
}

bool IsTeam(int pos) {
    return pos % 2 == 0;
}

struct FighterState {
    Fighter fighter;
    int shield = 0;
    int stunnedTurns = 0;
    std::array<int, kEffectSlots> shownEffects{};
    bool alive() const { return fighter.hp > 0; }
};

class Battle {
public:
    Battle(const LineUp& lineUp, std::uint64_t seed, const BattleRules& rules)
        : rng_(seed), rules_(rules) {
        record_.seed = seed;
        for (int pos = 0; pos < kBattlePositions; ++pos) {
            const auto& slot = lineUp[static_cast<std::size_t>(pos)];
            if (!slot) continue;
            FighterState state{*slot};
            // Raised to 1 before hp is clamped: the clamp needs an upper bound not below 0, and
            // useSkill divides by maxHP.
            state.fighter.maxHP = std::max(1, state.fighter.maxHP);
            state.fighter.hp = std::clamp(state.fighter.hp, 0, state.fighter.maxHP);
            state.fighter.power = std::clamp(state.fighter.power, 0, kFullPower);
            auto i = static_cast<std::size_t>(pos);
            record_.ids[i] = state.fighter.id;
            record_.maxHP[i] = state.fighter.maxHP;
            record_.curHP[i] = state.fighter.hp;
            record_.power[i] = state.fighter.power;
            fighters_[i] = std::move(state);
        }
    }

    BattleRecord run() {
        // Checked before the first round too: a side with nobody alive ends the battle with 0
        // rounds and no actions.
        for (int round = 1; round <= rules_.maxRounds && !over(); ++round) {
            record_.rounds = round;
            round_ = round;
            // The order is fixed when the round starts, so a fighter in it may fall before its
            // turn comes; hence the alive check. Stopping once a side is down also guarantees
            // takeTurn a living enemy to pick.
            for (int pos : turnOrder()) {
                if (over()) break;
                if (at(pos).alive()) takeTurn(pos);
            }
        }
        bool enemiesStand = sideStands(false);
        bool teamStands = sideStands(true);
        record_.outcome = !enemiesStand && teamStands ? BattleOutcome::Won
                          : !teamStands               ? BattleOutcome::Lost
                                                      : BattleOutcome::Fled;
        return std::move(record_);
    }

private:
    FighterState& at(int pos) { return *fighters_[static_cast<std::size_t>(pos)]; }
    bool occupied(int pos) const { return fighters_[static_cast<std::size_t>(pos)].has_value(); }

    bool sideStands(bool team) const {
        for (int pos = 0; pos < kBattlePositions; ++pos) {
            const auto& f = fighters_[static_cast<std::size_t>(pos)];
            if (f && IsTeam(pos) == team && f->alive()) return true;
        }
        return false;
    }
    bool over() const { return !sideStands(true) || !sideStands(false); }

    std::vector<int> turnOrder() const {
        std::vector<int> order;
        for (int pos = 0; pos < kBattlePositions; ++pos) {
            const auto& f = fighters_[static_cast<std::size_t>(pos)];
            if (f && f->alive()) order.push_back(pos);
        }
        // Equal speeds keep position order because the sort is stable: speeds 20, 30, 20 at
        // positions 0, 1, 2 act as 1, 0, 2. An unstable sort could order ties differently between
        // platforms.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return fighters_[static_cast<std::size_t>(a)]->fighter.speed >
                   fighters_[static_cast<std::size_t>(b)]->fighter.speed;
        });
        return order;
    }

    std::vector<int> living(bool team) const {
        std::vector<int> result;
        for (int pos = 0; pos < kBattlePositions; ++pos) {
            const auto& f = fighters_[static_cast<std::size_t>(pos)];
            if (f && IsTeam(pos) == team && f->alive()) result.push_back(pos);
        }
        return result;
    }

    void takeTurn(int pos) {
        BattleAction action;
        action.round = round_;
        // emit() writes through this pointer into the local action, so it is cleared before the
        // action is moved away.
        events_ = &action.events;
        FighterState& self = at(pos);
        // A stunned fighter gives up its turn and gains no power. With kStunTurns at 1 the count
        // drops to 0, and the action holds just the event that clears the stun slot.
        if (self.stunnedTurns > 0) {
            --self.stunnedTurns;
            showEffects(pos);
        } else {
            // No skill is found when there are none, or only heals with nobody hurt; the fighter
            // then attacks normally and its power stays at 100.
            const FighterSkill* skill =
                self.fighter.power >= kFullPower ? chooseSkill(pos) : nullptr;
            if (skill) {
                emit(SkillEvent{pos, skill->skillID});
                setPower(pos, 0);
                useSkill(pos, *skill);
            } else {
                emit(SkillEvent{pos, 0});
                setPower(pos, self.fighter.power + kPowerPerAction);
                auto enemies = living(!IsTeam(pos));
                int target =
                    enemies[static_cast<std::size_t>(rng_.below(static_cast<int>(enemies.size())))];
                strike(pos, target, 0, self.fighter.magic, true);
            }
        }
        events_ = nullptr;
        if (!action.events.empty()) record_.actions.push_back(std::move(action));
    }

    const FighterSkill* chooseSkill(int pos) {
        // The first usable skill in list order wins; a heal is usable only while some living ally,
        // the caster included, lacks hit points. The pointer leads into the fighter's own vector,
        // which nothing changes during the battle.
        for (const auto& skill : at(pos).fighter.skills) {
            if (skill.kind != SkillKind::Heal) return &skill;
            for (int ally : living(IsTeam(pos))) {
                if (at(ally).fighter.hp < at(ally).fighter.maxHP) return &skill;
            }
        }
        return nullptr;
    }

    void useSkill(int pos, const FighterSkill& skill) {
        bool team = IsTeam(pos);
        switch (skill.kind) {
            case SkillKind::AllEnemies:
                for (int target : living(!team))
                    strike(pos, target, skill.value, skill.magic, false);
                break;
            case SkillKind::Heal: {
                auto allies = living(team);
                // Compares the share of hit points in thousandths, not the amount: 50 of 100 (500)
                // is weaker than 40 of 50 (800). 1000LL forces 64-bit arithmetic, and a tie goes
                // to the lower position.
                int weakest = *std::min_element(allies.begin(), allies.end(), [&](int a, int b) {
                    return at(a).fighter.hp * 1000LL / at(a).fighter.maxHP <
                           at(b).fighter.hp * 1000LL / at(b).fighter.maxHP;
                });
                heal(pos, weakest, skill.value + at(pos).fighter.magicAttack);
                break;
            }
            case SkillKind::Shield:
                for (int ally : living(team)) {
                    // Shields add up and last until they are used up or the fighter falls. Topping
                    // one up sends no event, as the slot's effect ID stays the same.
                    at(ally).shield += skill.value;
                    showEffects(ally);
                }
                break;
            case SkillKind::Single:
            case SkillKind::Stun: {
                auto enemies = living(!team);
                int target =
                    enemies[static_cast<std::size_t>(rng_.below(static_cast<int>(enemies.size())))];
                strike(pos, target, skill.value, skill.magic, false);
                // The count is set, not added to, so a second stun before the target's turn does
                // not lengthen the first. A target that has already acted this round loses its
                // turn in the next one.
                if (skill.kind == SkillKind::Stun && at(target).alive()) {
                    at(target).stunnedTurns = kStunTurns;
                    showEffects(target);
                }
                break;
            }
        }
    }

    // One hit: normal attacks may miss; skills add their value and never miss.
    void strike(int source, int target, int bonus, bool magic, bool mayMiss) {
        const Fighter& a = at(source).fighter;
        FighterState& t = at(target);
        if (mayMiss && rng_.chance(t.fighter.missPercent)) {
            emit(HpEvent{target, 0, t.fighter.hp, false, true, source});
            return;
        }
        int attack = magic ? a.magicAttack : a.attack;
        int defence = magic ? t.fighter.magicDefence : t.fighter.defence;
        // Defence has a diminishing effect: attack 100 against defence 50 gives 10000 / 150 = 66.
        // The product is 64-bit because attack squared can exceed an int, and the attack > 0 test
        // keeps the divisor above 0.
        std::int64_t base =
            attack > 0 ? std::int64_t{attack} * attack / (attack + std::max(0, defence)) : 0;
        // The roll spans 90 to 110 percent and leaves the bonus alone, but a critical hit doubles
        // both: base 66 at 100 percent with bonus 10 makes 76, or 152.
        std::int64_t damage = (base * (90 + rng_.below(21))) / 100 + bonus;
        bool crit = rng_.chance(a.critPercent);
        if (crit) damage *= 2;
        if (a.enrages && rules_.enrageAfterRound > 0 && round_ > rules_.enrageAfterRound) {
            damage = damage * (100 + rules_.enragePercent) / 100;
        }
        // The minimum of 1 applies before the shield, which may therefore still take the whole
        // hit: a shield of 30 reduces 50 to 20, and 10 to nothing.
        damage = std::max<std::int64_t>(1, damage);
        std::int64_t absorbed = std::min<std::int64_t>(t.shield, damage);
        t.shield -= static_cast<int>(absorbed);
        damage -= absorbed;
        int old = t.fighter.hp;
        t.fighter.hp = static_cast<int>(std::max<std::int64_t>(0, old - damage));
        emit(HpEvent{target, t.fighter.hp - old, t.fighter.hp, crit, false, source});
        if (absorbed > 0) showEffects(target);
        if (t.alive()) {
            setPower(target, t.fighter.power + kPowerPerHit);
        } else {
            t.shield = 0;
            t.stunnedTurns = 0;
            showEffects(target);
        }
    }

    void heal(int source, int target, int amount) {
        Fighter& t = at(target).fighter;
        int old = t.hp;
        // The sum is 64-bit so that a large amount cannot overflow before it is cut to maxHP; a
        // negative amount counts as 0.
        t.hp = static_cast<int>(
            std::min<std::int64_t>(t.maxHP, std::int64_t{old} + std::max(0, amount)));
        emit(HpEvent{target, t.hp - old, t.hp, false, false, source});
    }

    void setPower(int pos, int power) {
        // Clamped first, so a gain at full power changes nothing and emits nothing.
        power = std::clamp(power, 0, kFullPower);
        if (at(pos).fighter.power == power) return;
        at(pos).fighter.power = power;
        emit(PowEvent{pos, power});
    }

    // Sends the effect slots when they differ from what the client shows.
    void showEffects(int pos) {
        FighterState& f = at(pos);
        std::array<int, kEffectSlots> effects{};
        if (f.alive() && f.shield > 0) effects[kShieldSlot] = kShieldEffect;
        if (f.alive() && f.stunnedTurns > 0) effects[kStunSlot] = kStunEffect;
        if (effects == f.shownEffects) return;
        f.shownEffects = effects;
        emit(BuffEvent{pos, effects});
    }

    // events_ is set only while takeTurn runs, so nothing may emit outside a turn.
    void emit(BattleEvent event) { events_->push_back(std::move(event)); }

    BattleRng rng_;
    BattleRules rules_;
    int round_ = 1;
    std::array<std::optional<FighterState>, kBattlePositions> fighters_;
    BattleRecord record_;
    std::vector<BattleEvent>* events_ = nullptr;
};

}  // namespace

std::uint64_t BattleRng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int BattleRng::below(int n) {
    // With one choice no number is drawn, so picking a lone target does not advance the generator.
    if (n <= 1) return 0;
    return static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

Fighter HeroFighter(const Hero& hero, const GameData& data) {
    HeroStats stats = ComputeHeroStats(hero, data);
    Fighter f;
    f.id = hero.heroID;
    f.maxHP = std::max(1, PropOf(stats, kHpMax));
    f.hp = f.maxHP;
    f.attack = PropOf(stats, kCloseA);
    f.magicAttack = PropOf(stats, kMagicA);
    f.defence = PropOf(stats, kCloseD);
    f.magicDefence = PropOf(stats, kMagicD);
    f.speed = PropOf(stats, kMinJie);
    f.missPercent = ChanceFrom(PropOf(stats, kMiss), 300, 30);
    f.critPercent = ChanceFrom(PropOf(stats, kBaoJi), 200, 50);
    auto info = data.heroes.find(hero.heroID);
    if (info == data.heroes.end()) return f;
    f.magic = info->second.heroType == 2;
    // The later skills of a hero are its stronger ones: tried first.
    for (int k = kHeroSkills - 1; k >= 0; --k) {
        int level = hero.skillLv[static_cast<std::size_t>(k)];
        int skillID = info->second.skill[static_cast<std::size_t>(k)];
        auto skill = data.skills.find(skillID);
        if (level <= 0 || skill == data.skills.end()) continue;
        int type = skill->second.skillType.value_or(0);
        // useSkill's switch handles exactly the kinds 1 to 5, so other types, or none given, are
        // dropped before the cast.
        if (type < 1 || type > 5) continue;
        FighterSkill s;
        s.skillID = skillID;
        s.kind = static_cast<SkillKind>(type);
        s.magic = skill->second.damType ? *skill->second.damType == 2 : f.magic;
        // param1 is the value at level 1 and param2 the gain per further level: 50 and 20 at level
        // 3 give 50 + 20 * 2 = 90.
        s.value = skill->second.param1 + skill->second.param2 * (level - 1);
        f.skills.push_back(s);
    }
    return f;
}

// One attack and one defence value serve both damage kinds. Skills stay empty, so at full power a
// monster goes on with normal attacks.
Fighter MonsterFighter(int monsterID, const GameData& data, const BattleTables& tables) {
    MonsterStats stats = StatsOfMonster(monsterID, data, tables);
    int level = 1;
    if (auto it = data.monsters.find(monsterID); it != data.monsters.end()) {
        level = std::max(1, it->second.level);
    }
    Fighter f;
    f.id = monsterID;
    f.maxHP = std::max(1, stats.hp);
    f.hp = f.maxHP;
    f.attack = stats.attack;
    f.magicAttack = stats.attack;
    f.defence = stats.defence;
    f.magicDefence = stats.defence;
    f.speed = 10 + 2 * level;
    f.missPercent = kMonsterMissPercent;
    f.critPercent = kMonsterCritPercent;
    return f;
}

BattleRecord SimulateBattle(const LineUp& lineUp, std::uint64_t seed, const BattleRules& rules) {
    return Battle(lineUp, seed, rules).run();
}

// BattleFrames writes the same fields by position, so a field added or moved here must change
// there as well.
protocol::MessageBuilder BattleInitMessage(int battleType, const BattleRecord& record, int round) {
    protocol::MessageBuilder message("MSG_SC_BATTLEINIT");
    message.set("battleType", battleType)
        .setEach("fighterID", record.ids)
        .setEach("maxHP", record.maxHP)
        .setEach("curHP", record.curHP)
        .setEach("power", record.power)
        .set("round", round);
    return message;
}

std::vector<protocol::MessageBuilder> BattleActionMessages(int battleType,
                                                           const BattleAction& action) {
    std::vector<protocol::MessageBuilder> messages;
    for (const auto& event : action.events) {
        if (const auto* e = std::get_if<SkillEvent>(&event)) {
            auto& m = messages.emplace_back("MSG_SC_BATTLESKILL");
            m.set("battleType", battleType).set("pos", e->pos).set("skillID", e->skillID);
        } else if (const auto* e = std::get_if<HpEvent>(&event)) {
            auto& m = messages.emplace_back("MSG_SC_BATTLEHP");
            m.set("battleType", battleType)
                .set("target", e->target)
                .set("change", e->change)
                .set("hp", e->hp)
                .set("isCrit", e->crit ? 1 : 0)
                .set("isMiss", e->miss ? 1 : 0)
                .set("source", e->source);
        } else if (const auto* e = std::get_if<PowEvent>(&event)) {
            auto& m = messages.emplace_back("MSG_SC_BATTLEPOW");
            m.set("battleType", battleType).set("pos", e->pos).set("power", e->power);
        } else if (const auto* e = std::get_if<BuffEvent>(&event)) {
            auto& m = messages.emplace_back("MSG_SC_BATTLEBUFF");
            m.set("battleType", battleType).set("pos", e->pos).setEach("buffID", e->effects);
        }
    }
    return messages;
}

}  // namespace server
