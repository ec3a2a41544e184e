#pragma once
// The battle simulation: up to ten fighters at positions 0 to 9 (even: the player's team, odd:
// the enemies) fight in rounds until one side has fallen or the round limit is reached. It is
// deterministic for a given line-up and seed, and it records every step as the actions the
// battle messages play back: skill uses, hit point changes, power and effect slots.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/MessageBuilder.h"
#include "server/BattleSimTables.h"
#include "server/GameData.h"
#include "server/Player.h"

namespace server {

inline constexpr int kBattlePositions = 10;
inline constexpr int kEffectSlots = 8;
inline constexpr int kFullPower = 100;
inline constexpr int kMaxBattleRounds = 30;
inline constexpr int kPowerPerAction = 25;
inline constexpr int kPowerPerHit = 10;

// Effect IDs the client knows, and the fixed slot each one shows in (so that a label never
// has to change its text).
inline constexpr int kShieldEffect = 26;
inline constexpr int kStunEffect = 100;
inline constexpr int kShieldSlot = 0;
inline constexpr int kStunSlot = 1;

// Skill types of the skill table.
enum class SkillKind { Single = 1, AllEnemies = 2, Heal = 3, Shield = 4, Stun = 5 };

// A small, fully specified generator (SplitMix64), so that a seed gives the same battle on
// every platform.
class BattleRng {
public:
    explicit BattleRng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // A number from 0 to n - 1 (n above 0).
    int below(int n);
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

struct FighterSkill {
    int skillID = 0;
    SkillKind kind = SkillKind::Single;
    bool magic = false;  // damage type 2
    int value = 0;       // the skill's number at its level
};

struct Fighter {
    int id = 0;  // hero ID (1..99) or monster ID (100 and more)
    int maxHP = 1;
    int hp = 1;
    int power = 0;
    int attack = 0;
    int magicAttack = 0;
    int defence = 0;
    int magicDefence = 0;
    int speed = 0;  // higher acts first
    int missPercent = 0;
    int critPercent = 0;
    bool magic = false;                // normal attacks deal magic damage
    std::vector<FighterSkill> skills;  // tried in this order when the power is full
    bool enrages = false;              // hits harder late in the battle (BattleRules)
};

// A hero as it fights: its attributes, its normal attack type and its learnt skills.
Fighter HeroFighter(const Hero& hero, const GameData& data);
Fighter MonsterFighter(int monsterID, const GameData& data, const BattleTables& tables);

using LineUp = std::array<std::optional<Fighter>, kBattlePositions>;

struct SkillEvent {
    int pos = 0;
    int skillID = 0;  // 0: normal attack
    bool operator==(const SkillEvent&) const = default;
};
struct HpEvent {
    int target = 0;
    int change = 0;  // new hit points minus old ones
    int hp = 0;      // never below 0
    bool crit = false;
    bool miss = false;
    int source = -1;  // -1: no source
    bool operator==(const HpEvent&) const = default;
};
struct PowEvent {
    int pos = 0;
    int power = 0;
    bool operator==(const PowEvent&) const = default;
};
struct BuffEvent {
    int pos = 0;
    std::array<int, kEffectSlots> effects{};
    bool operator==(const BuffEvent&) const = default;
};
using BattleEvent = std::variant<SkillEvent, HpEvent, PowEvent, BuffEvent>;

// What one fighter's turn shows; the stream sends one action at a time.
struct BattleAction {
    int round = 1;
    std::vector<BattleEvent> events;
};

enum class BattleOutcome { Lost = 0, Won = 1, Fled = 2 };

struct BattleRecord {
    std::uint64_t seed = 0;
    std::array<int, kBattlePositions> ids{};
    std::array<int, kBattlePositions> maxHP{};
    std::array<int, kBattlePositions> curHP{};
    std::array<int, kBattlePositions> power{};
    std::vector<BattleAction> actions;
    BattleOutcome outcome = BattleOutcome::Lost;
    int rounds = 0;
};

// What differs between the kinds of battle: how long the enemy stays, and whether fighters
// that enrage deal more damage from some round on.
struct BattleRules {
    int maxRounds = kMaxBattleRounds;
    int enrageAfterRound = 0;  // 0: nobody enrages
    int enragePercent = 0;     // extra damage of an enraged fighter
};

// Fights the battle out. Won: every odd position has fallen; Lost: every even one; Fled: both
// sides still stand after rules.maxRounds rounds (the enemy flees, a loss for the team). A
// side without fighters has lost at once.
BattleRecord SimulateBattle(const LineUp& lineUp, std::uint64_t seed,
                            const BattleRules& rules = {});

// The battle messages, ready for Session::send.
protocol::MessageBuilder BattleInitMessage(int battleType, const BattleRecord& record, int round);
std::vector<protocol::MessageBuilder> BattleActionMessages(int battleType,
                                                           const BattleAction& action);

}  // namespace server
