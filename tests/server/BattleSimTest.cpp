// The battle simulation: battles end with the outcome their hit points say, every step keeps
// hit points, power and positions valid, skills and effects behave, and a seed gives the same
// battle again. The records become catalogue messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <variant>

#include "protocol/Codec.h"
#include "server/BattleSim.h"

namespace {

using server::BattleOutcome;
using server::BattleRecord;
using server::Fighter;
using server::FighterSkill;
using server::LineUp;
using server::SkillKind;

// One attack figure fills both the physical and the magic attack, and one defence figure both
// defences, so expected damage does not depend on which kind a hit uses. Misses and criticals are
// on here; a test that measures exact hits has to turn the percentages down itself.
Fighter MakeFighter(int id, int hp, int attack, int defence, int speed = 10) {
    Fighter f;
    f.id = id;
    f.maxHP = hp;
    f.hp = hp;
    f.attack = attack;
    f.magicAttack = attack;
    f.defence = defence;
    f.magicDefence = defence;
    f.speed = speed;
    f.missPercent = 10;
    f.critPercent = 20;
    return f;
}

// Only the id, kind and value are set; whatever else a skill holds keeps its default.
FighterSkill Skill(int id, SkillKind kind, int value) {
    FighterSkill s;
    s.skillID = id;
    s.kind = kind;
    s.value = value;
    return s;
}

// A team of heroes with every kind of skill against monsters of a similar strength.
LineUp MixedLineUp(int heroes, int monsters) {
    // Both counts may be at most 5. A sixth hero would read past the end of kinds, and a sixth
    // hero or monster would get position 10 or 11 in a battle of ten positions, 0 to 9.
    LineUp lineUp;
    const SkillKind kinds[] = {SkillKind::AllEnemies, SkillKind::Heal, SkillKind::Shield,
                               SkillKind::Stun, SkillKind::Single};
    for (int k = 0; k < heroes; ++k) {
        // Later heroes are tougher and faster: five heroes have 600 to 800 hit points and speeds
        // 15 to 19, against monsters with 700 hit points and speeds 12 to 16. The speeds overlap,
        // so the sides mix in the turn order of the larger line-ups.
        Fighter hero = MakeFighter(k + 1, 600 + 50 * k, 60, 20, 15 + k);
        // Hero k gets the k-th kind plus a plain single-target skill, so a line-up of fewer than
        // five heroes covers only the first kinds. Two heroes bring AllEnemies and Heal, for
        // example, and no Stun.
        hero.skills.push_back(Skill(10 + k, kinds[k], 40));
        hero.skills.push_back(Skill(20 + k, SkillKind::Single, 30));
        // Heroes take the even positions and monsters the odd ones, so hero 2 stands at 4 and
        // monster 2 at 5. CheckRecord tells allies from enemies by this parity alone.
        lineUp[static_cast<std::size_t>(2 * k)] = hero;
    }
    for (int k = 0; k < monsters; ++k) {
        lineUp[static_cast<std::size_t>(2 * k + 1)] = MakeFighter(100 + k, 700, 55, 20, 12 + k);
    }
    return lineUp;
}

// Replays the record and checks every event against the state it leads to.
void CheckRecord(const LineUp& lineUp, const BattleRecord& record,
                 int maxRounds = server::kMaxBattleRounds) {
    // Running hit points by position, moved forward event by event. Empty positions stay at 0,
    // which also makes them count as not standing at the end.
    std::array<int, 10> hp{};
    std::array<int, 10> power{};
    for (int pos = 0; pos < 10; ++pos) {
        const auto& f = lineUp[static_cast<std::size_t>(pos)];
        // An empty position must carry id 0 in the record. A failed ASSERT leaves only this
        // helper, not the test that called it, so a caller that loops has to look for fatal
        // failures itself.
        ASSERT_EQ(record.ids[static_cast<std::size_t>(pos)], f ? f->id : 0);
        // The replay starts from the record's own hit points, so curHP has to hold the values
        // before the first action. If it held the final ones, the first damaging event would
        // already break the sum checked below.
        if (f) hp[static_cast<std::size_t>(pos)] = record.curHP[static_cast<std::size_t>(pos)];
    }
    // The range is tested before the index is used, so a wild position from an event fails the
    // assertion instead of reading outside the array.
    auto occupied = [&](int pos) {
        return pos >= 0 && pos < 10 && record.ids[static_cast<std::size_t>(pos)] > 0;
    };
    for (const auto& action : record.actions) {
        // The call to front() below needs at least one event, so an empty action has to stop the
        // check here.
        ASSERT_FALSE(action.events.empty());
        const auto* skill = std::get_if<server::SkillEvent>(&action.events.front());
        // An action that does not open with a skill event keeps actor at -1. Any hit point event
        // inside it then fails the source check, since an occupied position is never negative. A
        // turn that only clears a stun passes, because it holds nothing but an effect event.
        int actor = -1;
        if (skill) {
            actor = skill->pos;
            ASSERT_TRUE(occupied(actor));
            // Tested before this action's events are applied, so it looks at the hit points the
            // earlier actions left.
            EXPECT_GT(hp[static_cast<std::size_t>(actor)], 0) << "a fallen fighter does not act";
        }
        for (const auto& event : action.events) {
            if (const auto* e = std::get_if<server::HpEvent>(&event)) {
                ASSERT_TRUE(occupied(e->target));
                // A reference into the running array: it is compared first and overwritten with
                // the event's value at the end of the branch, so several hits on one target within
                // an action chain correctly.
                auto& before = hp[static_cast<std::size_t>(e->target)];
                EXPECT_GE(e->hp, 0);
                EXPECT_LE(e->hp, record.maxHP[static_cast<std::size_t>(e->target)]);
                // With 500 before and a change of -120 the event must say 380. Together with the
                // bounds above, this means the change is what really happened and not the raw
                // strength: a fighter with 80 left can lose at most 80, and a heal cannot go past
                // the maximum.
                EXPECT_EQ(before + e->change, e->hp) << "the change is the hit point difference";
                // The rule runs one way only. A change of 0 without a miss is valid too, for
                // instance when a shield takes the whole hit.
                if (e->miss) {
                    EXPECT_EQ(e->change, 0);
                }
                EXPECT_TRUE(occupied(e->source));
                EXPECT_EQ(e->source, actor) << "hits come from the fighter whose turn it is";
                // Only real changes are tied to a side. An event with change 0 passes both parity
                // checks whoever it targets.
                if (e->change < 0) {
                    EXPECT_NE(e->target % 2, e->source % 2) << "damage hits enemies";
                }
                if (e->change > 0) {
                    EXPECT_EQ(e->target % 2, e->source % 2) << "heals help allies";
                }
                before = e->hp;
            } else if (const auto* e = std::get_if<server::PowEvent>(&event)) {
                ASSERT_TRUE(occupied(e->pos));
                EXPECT_GE(e->power, 0);
                EXPECT_LE(e->power, server::kFullPower);
                power[static_cast<std::size_t>(e->pos)] = e->power;
            } else if (const auto* e = std::get_if<server::BuffEvent>(&event)) {
                ASSERT_TRUE(occupied(e->pos));
                // An effect slot holds 0 when empty, or one of the two effects the simulation
                // knows.
                for (int id : e->effects) {
                    EXPECT_TRUE(id == 0 || id == server::kShieldEffect ||
                                id == server::kStunEffect);
                }
                // The hit points here already include the earlier events of the same action, so an
                // effect event that follows a killing blow must show all eight slots empty.
                if (hp[static_cast<std::size_t>(e->pos)] == 0) {
                    EXPECT_EQ(e->effects, (std::array<int, 8>{})) << "the fallen lose effects";
                }
            }
        }
    }
    // Parity 0 asks about the heroes' side and parity 1 about the monsters', using the hit points
    // after the last event.
    auto stands = [&](int parity) {
        for (int pos = parity; pos < 10; pos += 2) {
            if (occupied(pos) && hp[static_cast<std::size_t>(pos)] > 0) return true;
        }
        return false;
    };
    // The outcome is compared with the replayed state, not with anything the simulation says about
    // survivors. A loss only requires that no hero stands. Fled requires both sides standing and
    // the round limit reached, so maxRounds must be the limit the battle was simulated with.
    switch (record.outcome) {
        case BattleOutcome::Won:
            EXPECT_TRUE(stands(0));
            EXPECT_FALSE(stands(1));
            break;
        case BattleOutcome::Lost:
            EXPECT_FALSE(stands(0));
            break;
        case BattleOutcome::Fled:
            EXPECT_TRUE(stands(0) && stands(1));
            EXPECT_EQ(record.rounds, maxRounds);
            break;
    }
}

// Five sizes with 60 seeds each give 300 battles. The outcomes are pooled over all of them, so the
// win and the loss asked for at the end may come from different sizes; a battle that runs out of
// rounds is allowed but not required.
TEST(BattleSimTest, EveryStepKeepsTheBattleValidAcrossSeedsAndLineUps) {
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 3}, {3, 1}, {5, 5}, {2, 4}};
    std::set<BattleOutcome> outcomes;
    for (auto [heroes, monsters] : sizes) {
        LineUp lineUp = MixedLineUp(heroes, monsters);
        for (std::uint64_t seed = 1; seed <= 60; ++seed) {
            BattleRecord record = server::SimulateBattle(lineUp, seed);
            SCOPED_TRACE("heroes " + std::to_string(heroes) + " monsters " +
                         std::to_string(monsters) + " seed " + std::to_string(seed));
            CheckRecord(lineUp, record);
            outcomes.insert(record.outcome);
            // An ASSERT inside CheckRecord returns only from there. Without this line the loop
            // would go on after a broken record and bury the first failure under later ones.
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_TRUE(outcomes.count(BattleOutcome::Won) && outcomes.count(BattleOutcome::Lost))
        << "the line-ups are even enough for both sides to win sometimes";
}

TEST(BattleSimTest, TheSameSeedGivesTheSameBattle) {
    LineUp lineUp = MixedLineUp(3, 3);
    BattleRecord a = server::SimulateBattle(lineUp, 42);
    BattleRecord b = server::SimulateBattle(lineUp, 42);
    // Fatal, because the loop below indexes both records with the length of the first.
    ASSERT_EQ(a.actions.size(), b.actions.size());
    EXPECT_EQ(a.outcome, b.outcome);
    for (std::size_t i = 0; i < a.actions.size(); ++i)
        EXPECT_EQ(a.actions[i].events, b.actions[i].events);
    bool differs = false;
    // Up to ten other seeds are tried, 43 to 52, and one that differs is enough, so a single seed
    // that happens to open the same way does not fail the test. Comparing the action count and the
    // first action is therefore sufficient.
    for (std::uint64_t seed = 43; seed < 53 && !differs; ++seed) {
        BattleRecord c = server::SimulateBattle(lineUp, seed);
        differs =
            c.actions.size() != a.actions.size() || c.actions[0].events != a.actions[0].events;
    }
    EXPECT_TRUE(differs) << "other seeds give other battles";
}

// Each case is one fighter against one, with numbers so far apart that a single fixed seed will
// do: 300 attack against 100 hit points, or 1 attack against a million. The line-ups with an empty
// side follow afterwards.
TEST(BattleSimTest, OutcomeFollowsStrength) {
    struct Case {
        const char* name;
        Fighter hero;
        Fighter monster;
        BattleOutcome expected;
    };
    const Case cases[] = {
        {"strong team", MakeFighter(1, 5000, 300, 50), MakeFighter(100, 100, 10, 5),
         BattleOutcome::Won},
        {"weak team", MakeFighter(1, 100, 10, 5), MakeFighter(100, 5000, 300, 50),
         BattleOutcome::Lost},
        {"nobody can fall in time", MakeFighter(1, 1000000, 1, 1000),
         MakeFighter(100, 1000000, 1, 1000), BattleOutcome::Fled},
    };
    for (const auto& c : cases) {
        LineUp lineUp;
        lineUp[0] = c.hero;
        lineUp[1] = c.monster;
        BattleRecord record = server::SimulateBattle(lineUp, 7);
        EXPECT_EQ(record.outcome, c.expected) << c.name;
        CheckRecord(lineUp, record);
    }
    // With no monsters the battle is won before anybody acts, so the record holds no actions at
    // all.
    LineUp noEnemies;
    noEnemies[0] = MakeFighter(1, 100, 10, 5);
    EXPECT_EQ(server::SimulateBattle(noEnemies, 1).outcome, BattleOutcome::Won);
    EXPECT_TRUE(server::SimulateBattle(noEnemies, 1).actions.empty());
    // The mirror case: without heroes the battle is lost, even though there are monsters to stand
    // against nobody.
    LineUp noTeam;
    noTeam[1] = MakeFighter(100, 100, 10, 5);
    EXPECT_EQ(server::SimulateBattle(noTeam, 1).outcome, BattleOutcome::Lost);
}

// A boss's rules: it flees at their round limit, and its hits grow by the enrage percent once
// the enrage round has passed (a hit varies by 10 percent either way, so every late hit is
// stronger than every early one). Each action knows its round.
TEST(BattleSimTest, BattleRulesLimitTheRoundsAndEnrageLateHits) {
    // A million hit points on each side keep both fighters standing through all 20 rounds, so the
    // battle ends by the limit and rounds 11 to 20 really take place.
    LineUp lineUp;
    Fighter hero = MakeFighter(1, 1000000, 1, 1000, 1);
    hero.missPercent = 0;
    lineUp[0] = hero;
    Fighter boss = MakeFighter(100, 1000000, 1000, 1000, 99);
    // Only the boss's hits are measured. A critical among the early ones could top the enraged
    // late hits and spoil the comparison.
    boss.critPercent = 0;
    boss.enrages = true;
    lineUp[1] = boss;
    server::BattleRules rules;
    rules.maxRounds = 20;
    rules.enrageAfterRound = 10;
    rules.enragePercent = 50;
    BattleRecord record = server::SimulateBattle(lineUp, 11, rules);
    EXPECT_EQ(record.outcome, BattleOutcome::Fled);
    EXPECT_EQ(record.rounds, 20);
    // The shorter limit must be passed on, because a fled battle is checked against the round it
    // was cut off at.
    CheckRecord(lineUp, record, rules.maxRounds);

    int lastRound = 1;
    int strongestEarly = 0;
    // Starts far above any damage. If no late hit were seen it would stay there, and the upper
    // bound below would fail instead of passing unnoticed.
    int weakestLate = 1 << 30;
    for (const auto& action : record.actions) {
        // Several actions share a round, so the number may repeat but must never go back.
        EXPECT_GE(action.round, lastRound);
        lastRound = action.round;
        for (const auto& event : action.events) {
            const auto* hp = std::get_if<server::HpEvent>(&event);
            // Position 1 is the boss; the hero's own hits are left out.
            if (!hp || hp->source != 1) continue;
            int damage = -hp->change;
            if (action.round <= 10) strongestEarly = std::max(strongestEarly, damage);
            // A minimum over every late hit, so a single one with change 0 would pull it down to 0
            // and fail the test.
            if (action.round > 10) weakestLate = std::min(weakestLate, damage);
        }
    }
    EXPECT_EQ(lastRound, 20);
    ASSERT_GT(strongestEarly, 0);
    // For a base hit of 100 the early hits lie between 90 and 110 and the late ones between 135
    // and 165. The weakest late hit, 135 at the least, beats 110, and it stays below the bound of
    // 110 * 3 / 2 + 1 = 166. The extra 1 leaves room for rounding.
    EXPECT_GT(weakestLate, strongestEarly);
    EXPECT_LE(weakestLate, strongestEarly * 3 / 2 + 1);

    // The same seed and rules run again with only the flag off, so the rules alone must not make
    // anybody stronger. The strongest late hit is held against the strongest early one of the
    // first run.
    boss.enrages = false;
    lineUp[1] = boss;
    int late = 0;
    for (const auto& action : server::SimulateBattle(lineUp, 11, rules).actions) {
        for (const auto& event : action.events) {
            const auto* hp = std::get_if<server::HpEvent>(&event);
            if (hp && hp->source == 1 && action.round > 10) late = std::max(late, -hp->change);
        }
    }
    EXPECT_LE(late, strongestEarly) << "only a fighter that enrages hits harder";
}

// A hero with full power acts first and uses its skill.
BattleRecord FirstSkillBattle(FighterSkill skill, int heroHP = 1000) {
    // Speeds 99, 98, 50 and 40 fix the turn order, which is why the tests may read the hero's turn
    // from the first action. The hero holds just the skill under test, so that is the only one it
    // can choose.
    LineUp lineUp;
    Fighter hero = MakeFighter(1, 1000, 50, 20, 99);
    hero.hp = heroHP;
    hero.power = server::kFullPower;
    hero.missPercent = 0;
    hero.skills = {skill};
    lineUp[0] = hero;
    Fighter ally = MakeFighter(2, 1000, 50, 20, 98);
    // Half its hit points are gone, which gives a heal a target that is clearly weaker than the
    // unhurt hero.
    ally.hp = 500;
    lineUp[2] = ally;
    lineUp[1] = MakeFighter(100, 2000, 40, 20, 50);
    lineUp[3] = MakeFighter(101, 2000, 40, 20, 40);
    return server::SimulateBattle(lineUp, 3);
}

// A skill turn is read by place: the skill event first, the power event second, the effects on
// targets from the third on. std::get and at() throw when an event is of another type or absent,
// so a changed order fails the test. Each block runs its own battle.
TEST(BattleSimTest, SkillsDoWhatTheirKindSays) {
    {
        auto first = FirstSkillBattle(Skill(7, SkillKind::AllEnemies, 100)).actions.at(0).events;
        EXPECT_EQ(std::get<server::SkillEvent>(first.at(0)).skillID, 7);
        EXPECT_EQ(std::get<server::PowEvent>(first.at(1)).power, 0) << "the skill spends the power";
        std::set<int> hit;
        for (const auto& e : first) {
            if (auto* hp = std::get_if<server::HpEvent>(&e)) {
                hit.insert(hp->target);
                // This also rules out a miss, whose change would be 0.
                EXPECT_LE(hp->change, -100) << "the skill's value comes on top";
            }
        }
        // Positions 1 and 3 are the two monsters: both were hit, and no ally was.
        EXPECT_EQ(hit, (std::set<int>{1, 3}));
    }
    {
        auto first = FirstSkillBattle(Skill(8, SkillKind::Heal, 200)).actions.at(0).events;
        const auto& heal = std::get<server::HpEvent>(first.at(2));
        EXPECT_EQ(heal.target, 2) << "the weakest ally";
        // The heal is the skill's 200 plus the hero's attack of 50, and 500 + 250 = 750 stays
        // under the ally's maximum of 1000, so no capping hides part of the sum.
        EXPECT_EQ(heal.change, 200 + 50);
        EXPECT_EQ(heal.hp, 750);
    }
    {
        // Nobody is hurt: the heal waits and the hero attacks normally.
        LineUp lineUp;
        Fighter hero = MakeFighter(1, 1000, 50, 20, 99);
        hero.power = server::kFullPower;
        hero.skills = {Skill(8, SkillKind::Heal, 200)};
        lineUp[0] = hero;
        lineUp[1] = MakeFighter(100, 2000, 40, 20, 50);
        auto first = server::SimulateBattle(lineUp, 3).actions.at(0).events;
        // Skill id 0 marks the normal attack, although power was full and a skill was at hand.
        EXPECT_EQ(std::get<server::SkillEvent>(first.at(0)).skillID, 0);
    }
    {
        // A shield of 5000 is far more than monsters with 40 attack can use up in the few turns
        // looked at.
        auto record = FirstSkillBattle(Skill(9, SkillKind::Shield, 5000));
        auto first = record.actions.at(0).events;
        int shielded = 0;
        for (const auto& e : first) {
            if (auto* buff = std::get_if<server::BuffEvent>(&e)) {
                EXPECT_EQ(buff->effects[server::kShieldSlot], server::kShieldEffect);
                ++shielded;
            }
        }
        EXPECT_EQ(shielded, 2) << "every living ally";
        // The shield takes the next hits on the heroes whole.
        for (std::size_t i = 1; i < record.actions.size() && i < 4; ++i) {
            for (const auto& e : record.actions[i].events) {
                // Even targets are the heroes, so the ally's own attack on a monster is passed
                // over.
                if (auto* hp = std::get_if<server::HpEvent>(&e); hp && hp->target % 2 == 0) {
                    EXPECT_EQ(hp->change, 0);
                }
            }
        }
    }
    {
        auto record = FirstSkillBattle(Skill(11, SkillKind::Stun, 10));
        auto first = record.actions.at(0).events;
        // The third event is the hit itself; its target is the monster to follow through the later
        // actions.
        const auto& hit = std::get<server::HpEvent>(first.at(2));
        bool stunned = false;
        for (const auto& e : first) {
            if (auto* buff = std::get_if<server::BuffEvent>(&e)) {
                EXPECT_EQ(buff->pos, hit.target);
                stunned = buff->effects[server::kStunSlot] == server::kStunEffect;
            }
        }
        // Without a stun the search below would have no turn to look for.
        ASSERT_TRUE(stunned);
        // The stunned monster's next turn only clears the mark.
        for (std::size_t i = 1; i < record.actions.size(); ++i) {
            const auto& events = record.actions[i].events;
            // A turn that opens with an effect event for the target is the one the stun cost it.
            // It must hold that event alone, with the stun slot emptied. Until then no action may
            // open with a skill of the target.
            if (auto* buff = std::get_if<server::BuffEvent>(&events.front());
                buff && buff->pos == hit.target) {
                EXPECT_EQ(events.size(), 1u);
                EXPECT_EQ(buff->effects[server::kStunSlot], 0);
                // This leaves the whole test, not just the block, so a block added after this one
                // would not run.
                return;
            }
            if (auto* skill = std::get_if<server::SkillEvent>(&events.front())) {
                ASSERT_NE(skill->pos, hit.target) << "a stunned fighter does not act";
            }
        }
        ADD_FAILURE() << "the stun never wore off";
    }
}

// The start message is decoded and compared value by value with the record. The action messages
// are only encoded and decoded again, to show that real events fit their layouts.
TEST(BattleSimTest, RecordsBecomeCatalogueMessages) {
    LineUp lineUp = MixedLineUp(2, 2);
    BattleRecord record = server::SimulateBattle(lineUp, 9);
    auto payload = server::BattleInitMessage(0, record, 7).payload();
    ASSERT_TRUE(payload) << payload.error;
    auto decoded = protocol::DecodePayload(*payload.value);
    ASSERT_TRUE(decoded);
    const protocol::Message& init = *decoded.value;
    const std::vector<std::string> names = protocol::ValueNames(init);
    // Looks a value up by its name, such as "maxHP[3]", so the test does not depend on where the
    // field lies in the message. An unknown name is reported and gives -1, and the remaining
    // comparisons still run.
    auto valueOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return std::get<std::int64_t>(init.values[i]);
        ADD_FAILURE() << "no value " << name;
        return std::int64_t{-1};
    };
    EXPECT_EQ(valueOf("round"), 7);
    // All ten positions are compared, the empty ones included, so a fighter cannot slip into a
    // neighbouring place.
    for (std::size_t k = 0; k < record.ids.size(); ++k) {
        const std::string at = "[" + std::to_string(k) + "]";
        EXPECT_EQ(valueOf("fighterID" + at), record.ids[k]) << k;
        EXPECT_EQ(valueOf("maxHP" + at), record.maxHP[k]) << k;
        EXPECT_EQ(valueOf("curHP" + at), record.curHP[k]) << k;
        EXPECT_EQ(valueOf("power" + at), record.power[k]) << k;
    }
    for (const auto& action : record.actions) {
        for (const auto& message : server::BattleActionMessages(0, action)) {
            auto encoded = message.payload();
            ASSERT_TRUE(encoded) << message.name() << ": " << encoded.error;
            auto back = protocol::DecodePayload(*encoded.value);
            ASSERT_TRUE(back);
            // Neither cut short nor with bytes left over: the encoder and the decoder agree on the
            // length of every action message.
            EXPECT_FALSE(back.value->truncated);
            EXPECT_EQ(back.value->trailingBytes, 0u);
        }
    }
}

}  // namespace
