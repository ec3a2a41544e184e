/*
 * Holds the rules of the clan battle: the phase at a given time, the pairing of clans, fights
 * between two entered teams and the winner of a match. Teams and hit points share the same team
 * and place indexes; a hit point value of 0 means fallen and kClanBattleUnhurt means nothing lost
 * so far. ClanBattleLineUp turns those values into fighters, and ClanBattleAfterFight turns the
 * played battle back into values. Entries are only read here, so the caller has to store the
 * returned hit points and kills before the next fight for damage to last.
 */
#include "server/ClanBattle.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "server/rules/Progression.h"

namespace server {
namespace {

const std::string kNotSignUp = "现在不是公会战报名时间";
const std::string kHeroNotOwned = "这个英雄不能出战";
const std::string kHeroTwice = "一个英雄只能在一支队伍里";

std::size_t Index(int team) {
    return static_cast<std::size_t>(team);
}

bool Placed(int heroID) {
    return heroID > 0;
}

// A placed hero's fighter at its lasting hit points; nothing when it has fallen or its hero is
// unknown to the card.
std::optional<Fighter> FighterAt(const ClanBattleEntry& entry, int team, std::size_t place,
                                 const ClanBattleCard& card, const GameData& data) {
    int heroID = entry.teams[Index(team)][place];
    auto hero = card.heroes.find(heroID);
    if (!Placed(heroID) || hero == card.heroes.end()) return std::nullopt;
    int hp = entry.hp[Index(team)][place];
    // Has to come before the clamp below, which would raise 0 to 1 and put a fallen hero back on
    // its feet.
    if (hp == 0) return std::nullopt;
    Fighter fighter = HeroFighter(hero->second, data);
    // The upper bound matters when the stored value exceeds the hero's maximum: 900 stored against
    // a maximum of 800 fights with 800.
    if (hp != kClanBattleUnhurt) fighter.hp = std::clamp(hp, 1, fighter.maxHP);
    return fighter;
}

// The team's hit points after a fight in which its standing heroes held these positions.
// A hero that lost nothing stays unhurt.
ClanBattleHP HitPointsAfterFight(const ClanBattleEntry& entry, int team, const BattleRecord& played,
                                 const std::array<int, kBattlePositions>& hp, std::size_t side,
                                 int& fallen) {
    ClanBattleHP next = entry.hp[Index(team)];
    for (std::size_t place = 0; place < kTeamSize; ++place) {
        // Must mirror ClanBattleLineUp: side 0, the attacker, holds positions 0, 2, 4 and so on,
        // side 1 the odd ones.
        std::size_t position = 2 * place + side;
        // Places that did not take part keep their value. Skipping heroes that had already fallen
        // also keeps them from being counted as kills a second time.
        if (!Placed(entry.teams[Index(team)][place]) || next[place] == 0 ||
            played.ids[position] == 0) {
            continue;
        }
        int now = std::max(0, hp[position]);
        if (now == 0) ++fallen;
        // The unhurt mark survives only if the hero had it before and ends at full hit points. An
        // unhurt hero ending at 700 of 800 stores 700, and one hurt earlier keeps a plain number
        // even if it ends at full.
        bool untouched = next[place] == kClanBattleUnhurt && now >= played.maxHP[position];
        next[place] = untouched ? kClanBattleUnhurt : now;
    }
    return next;
}

int StandingHeroes(const ClanBattleEntry& entry) {
    int standing = 0;
    for (std::size_t team = 0; team < kClanBattleTeams; ++team) {
        for (std::size_t place = 0; place < kTeamSize; ++place)
            standing += Placed(entry.teams[team][place]) && entry.hp[team][place] != 0 ? 1 : 0;
    }
    return standing;
}

}  // namespace

ClanBattleSchedule::ClanBattleSchedule(const std::array<int, 4>& lengths, int offset)
    : lengths_(lengths),
      cycle_(std::accumulate(lengths.begin(), lengths.end(), std::int64_t{0})),
      offset_(offset) {
    // Each phase lasts at least one second, so the cycle is at least 4 and the divisions by it
    // never meet zero. The sum is taken again because the first one used the lengths as given.
    for (int& length : lengths_)
        length = std::max(1, length);
    cycle_ = std::accumulate(lengths_.begin(), lengths_.end(), std::int64_t{0});
    // The remainder of a negative number is negative in C++, so the cycle is added and the
    // remainder taken again: an offset of -10 in a cycle of 100 becomes 90.
    offset_ = ((offset_ % cycle_) + cycle_) % cycle_;
}

ClanBattleSchedule::ClanBattleSchedule(const ServerConfig& config)
    : ClanBattleSchedule({config.clanBattleSignUpSeconds, config.clanBattleWaitSeconds,
                          config.clanBattleFightSeconds, config.clanBattleRestSeconds},
                         config.clanBattleOffsetSeconds) {}

ClanBattleMoment ClanBattleSchedule::at(std::int64_t now) const {
    std::int64_t since = now - offset_;
    // Floor division, so that a time before the origin still falls in its own cycle.
    std::int64_t cycle = since >= 0 ? since / cycle_ : -((-since + cycle_ - 1) / cycle_);
    std::int64_t into = since - cycle * cycle_;
    ClanBattleMoment moment;
    moment.cycle = cycle;
    for (std::size_t phase = 0; phase < lengths_.size(); ++phase) {
        // Walks through the phases, taking off each length passed. With lengths 10, 20, 30 and 40,
        // second 35 is 5 seconds into the third phase with 25 left.
        if (into < lengths_[phase] || phase + 1 == lengths_.size()) {
            moment.phase = static_cast<ClanBattlePhase>(phase);
            moment.secondsLeft = lengths_[phase] - into;
            return moment;
        }
        into -= lengths_[phase];
    }
    return moment;
}

ClanBattleHP ClanBattleEntry::UnhurtHP() {
    ClanBattleHP hp{};
    // The zeros of a fresh array would mean that every hero has fallen, so the mark has to be
    // filled in.
    hp.fill(kClanBattleUnhurt);
    return hp;
}

bool TeamStanding(const ClanBattleEntry& entry, int team) {
    if (team < 0 || team >= kClanBattleTeams) return false;
    for (std::size_t place = 0; place < kTeamSize; ++place) {
        if (Placed(entry.teams[Index(team)][place]) && entry.hp[Index(team)][place] != 0)
            return true;
    }
    return false;
}

int StandingTeams(const ClanBattleEntry& entry) {
    int standing = 0;
    for (int team = 0; team < kClanBattleTeams; ++team)
        standing += TeamStanding(entry, team) ? 1 : 0;
    return standing;
}

std::optional<std::string> CheckClanBattleTeams(const std::array<Team, kClanBattleTeams>& teams,
                                                const Player& player) {
    // One set spans all the teams, so a hero is refused whether it repeats within a team or across
    // two. Empty places are skipped, and teams with no hero at all pass.
    std::set<int> seen;
    for (const Team& team : teams) {
        for (int heroID : team) {
            if (heroID == 0) continue;
            auto hero = player.heroes.find(heroID);
            if (heroID < 0 || hero == player.heroes.end() || hero->second.level <= 0)
                return kHeroNotOwned;
            if (!seen.insert(heroID).second) return kHeroTwice;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckClanBattleSignUp(ClanBattlePhase phase) {
    if (phase != ClanBattlePhase::SignUp) return kNotSignUp;
    return std::nullopt;
}

ClanBattleCard ClanBattleCardOf(const Player& player) {
    ClanBattleCard card;
    card.name = player.actor.name;
    card.icon = player.actor.headID;
    card.level = player.actor.level;
    // A copy, so later changes to the player's heroes do not reach the card.
    card.heroes = player.heroes;
    return card;
}

ClanBattleTeamView ViewOfClanBattleTeam(const ClanBattleEntry& entry, int team,
                                        const ClanBattleCard& card, const GameData& data) {
    ClanBattleTeamView view;
    if (team < 0 || team >= kClanBattleTeams) return view;
    for (std::size_t place = 0; place < kTeamSize; ++place) {
        int heroID = entry.teams[Index(team)][place];
        auto hero = card.heroes.find(heroID);
        if (!Placed(heroID) || hero == card.heroes.end()) continue;
        int maxHP = HeroFighter(hero->second, data).maxHP;
        int hp = entry.hp[Index(team)][place];
        view.heroID[place] = heroID;
        view.maxHP[place] = maxHP;
        // The mark is passed on as it is; other values are held between 0 and the maximum of the
        // hero on the card.
        view.hp[place] = hp == kClanBattleUnhurt ? kClanBattleUnhurt : std::clamp(hp, 0, maxHP);
        // Fallen heroes count too, so a team's strength does not drop during the battle.
        view.strength += ComputeHeroStats(hero->second, data).strength;
    }
    return view;
}

std::vector<ClanBattleMatch> MatchClans(const std::map<std::int64_t, int>& strength) {
    std::vector<std::pair<std::int64_t, int>> clans(strength.begin(), strength.end());
    // The map lists clans by rising ID and the sort is stable, so equal strengths keep the lower
    // ID first. Clans 1, 2 and 3 with 50, 90 and 50 line up as 2, 1, 3: clan 2 meets clan 1 and
    // clan 3 is left without an opponent.
    std::stable_sort(clans.begin(), clans.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<ClanBattleMatch> matches;
    for (std::size_t i = 0; i < clans.size(); i += 2) {
        ClanBattleMatch match;
        match.clanA = clans[i].first;
        if (i + 1 < clans.size()) match.clanB = clans[i + 1].first;
        matches.push_back(match);
    }
    return matches;
}

std::optional<std::int64_t> EnemyClanOf(const std::vector<ClanBattleMatch>& matches,
                                        std::int64_t clanID) {
    if (clanID <= 0) return std::nullopt;
    for (const ClanBattleMatch& match : matches) {
        // A clan without an opponent gets nothing, rather than an enemy with ID 0.
        if (match.clanB == 0) continue;
        if (match.clanA == clanID) return match.clanB;
        if (match.clanB == clanID) return match.clanA;
    }
    return std::nullopt;
}

LineUp ClanBattleLineUp(const ClanBattleEntry& attacker, int attackerTeam,
                        const ClanBattleCard& attackerCard, const ClanBattleEntry& defender,
                        int defenderTeam, const ClanBattleCard& defenderCard,
                        const GameData& data) {
    LineUp lineUp;
    for (std::size_t place = 0; place < kTeamSize; ++place) {
        // Unlike in a boss fight, gaps are not closed: an empty or fallen place leaves its
        // position empty. HitPointsAfterFight depends on this to find the place that belongs to a
        // position.
        lineUp[2 * place] = FighterAt(attacker, attackerTeam, place, attackerCard, data);
        lineUp[2 * place + 1] = FighterAt(defender, defenderTeam, place, defenderCard, data);
    }
    return lineUp;
}

ClanBattleFightResult ClanBattleAfterFight(const ClanBattleEntry& attacker, int attackerTeam,
                                           const ClanBattleEntry& defender, int defenderTeam,
                                           const BattleRecord& played,
                                           const std::array<int, kBattlePositions>& hp) {
    ClanBattleFightResult result;
    // The counts cross over: heroes fallen on the attacker's side are the defender's kills, and
    // the other way round.
    result.attackerHP =
        HitPointsAfterFight(attacker, attackerTeam, played, hp, 0, result.defenderKills);
    result.defenderHP =
        HitPointsAfterFight(defender, defenderTeam, played, hp, 1, result.attackerKills);
    return result;
}

std::int64_t ClanBattleWinner(const ClanBattleMatch& match,
                              const std::vector<const ClanBattleEntry*>& entries) {
    if (match.clanB == 0) return 0;
    std::map<std::int64_t, std::pair<int, int>> score;  // clan -> kills, heroes standing
    for (const ClanBattleEntry* entry : entries) {
        if (entry->clanID != match.clanA && entry->clanID != match.clanB) continue;
        score[entry->clanID].first += entry->kills;
        score[entry->clanID].second += StandingHeroes(*entry);
    }
    // A clan with no entries gets a score of 0 kills and 0 standing from the map's operator[].
    auto a = score[match.clanA];
    auto b = score[match.clanB];
    // Pairs compare by kills first and heroes standing second: 5 kills with 2 standing beats 4
    // with 9, but loses to 5 with 3.
    if (a != b) return a > b ? match.clanA : match.clanB;
    // A complete tie goes to the lower clan ID, so a match between two clans never ends without a
    // winner.
    return std::min(match.clanA, match.clanB);
}

}  // namespace server
