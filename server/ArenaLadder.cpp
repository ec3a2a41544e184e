/*
 * Answers the arena's questions from values handed in: whether a request is refused, what a
 * player's or bot's card holds, who stands at which rank. Cards for both sides go through
 * ArenaLineUp into a fight, and a challenger's win then goes to swapOnWin. The checks read the
 * counts as they stand and change nothing, so RollArenaDay has to run before them. ArenaLadder
 * keeps two views of one order, byRank_ and rankOf_, which must change together: byRank_[r - 1] is
 * e exactly when rankOf_[e] is r.
 */
#include "server/ArenaLadder.h"

#include <algorithm>

#include "server/ChallengeDay.h"
#include "server/IdleBattle.h"
#include "server/rules/Progression.h"

namespace server {
namespace {

const std::string kNoTeam = "请先设置竞技场的队伍";
const std::string kNoChallenge = "今天的挑战次数已经用完了";
const std::string kBuyLimit = "今天的购买次数已经用完了";
const std::string kNoDiamond = "钻石不足";
const std::string kBotName = "擂台守卫";

constexpr int kBotMaxLevel = 60;
constexpr int kBotHeroSpacing = 7;  // bots' heroes are spread over the hero table

// How far above its rank a player looks for opponents: further up the ladder, where ranks
// are far apart in strength, the window widens.
int OpponentWindow(int rank) {
    // The floor of kArenaOpponents + 2 is 5, so the window stays at 5 down to rank 59; rank 200
    // looks 20 ranks up.
    return std::max(kArenaOpponents + 2, rank / 10);
}

}  // namespace

void RollArenaDay(ArenaState& state, std::int64_t now) {
    RollChallengeDay(state, now, kDailyArenaChallenges);
}

std::optional<std::string> CheckArenaTeam(const Team& team, const Player& player) {
    return CheckIdleTeam(team, player);
}

std::optional<std::string> CheckArenaFight(const ArenaState& state, const Player& player) {
    // An empty first place stands for no team at all; testing it first gives that player the text
    // about setting a team.
    if (state.team[0] == 0) return kNoTeam;
    // A hero that left the account since the team was set fails here.
    if (auto refusal = CheckArenaTeam(state.team, player)) return refusal;
    if (state.left <= 0) return kNoChallenge;
    return std::nullopt;
}

std::optional<std::string> CheckArenaPurchase(const ArenaState& state, const Player& player) {
    if (state.bought >= kArenaPurchaseLimit) return kBuyLimit;
    if (player.actor.diamond < kArenaChallengePrice) return kNoDiamond;
    return std::nullopt;
}

ArenaCard PlayerArenaCard(const Player& player, const Team& team, const GameData& data) {
    ArenaCard card;
    card.name = player.actor.name;
    card.icon = player.actor.headID;
    card.level = player.actor.level;
    card.team = team;
    for (int heroID : team) {
        // A hero the player does not have, or an empty place, adds no strength. Its ID stays in
        // card.team, so readers of the card must look it up in card.heroes, as ArenaLineUp does.
        auto hero = player.heroes.find(heroID);
        if (hero == player.heroes.end()) continue;
        card.heroes[heroID] = hero->second;
        card.strength += ComputeHeroStats(hero->second, data).strength;
    }
    return card;
}

ArenaCard BotArenaCard(Entrant bot, const GameData& data) {
    ArenaCard card;
    // Entrant -7 is bot 7; the clamp keeps other values within 1 to kArenaBots, so the divisions
    // below stay in range.
    int number = static_cast<int>(std::clamp<Entrant>(-bot, 1, kArenaBots));
    int fromBottom = kArenaBots - number;  // 0 for the last bot
    card.name = kBotName + std::to_string(number);
    // Integer steps from level 1 for bot 50 to level 60 for bot 1; bot 25 gets 1 + 25 * 59 / 49 =
    // 31.
    card.level = 1 + fromBottom * (kBotMaxLevel - 1) / (kArenaBots - 1);
    std::vector<int> heroIDs;
    for (const auto& entry : data.heroes)
        heroIDs.push_back(entry.first);
    if (heroIDs.empty()) return card;
    std::size_t size = static_cast<std::size_t>(std::min<int>(
        1 + fromBottom * (kTeamSize - 1) / (kArenaBots - 1), static_cast<int>(heroIDs.size())));
    std::size_t place = 0;
    // Walks the hero table in steps of kBotHeroSpacing from the bot's number: with 25 heroes, bot
    // 1 takes indexes 1, 8, 15, 22 and 4. When the table size is a multiple of the step, the walk
    // comes back to the same few indexes, and the bound on k is what ends it.
    for (std::size_t k = 0; place < size && k < heroIDs.size() * kBotHeroSpacing; ++k) {
        int heroID =
            heroIDs[(static_cast<std::size_t>(number) + k * kBotHeroSpacing) % heroIDs.size()];
        if (card.heroes.count(heroID)) continue;
        const auto& info = data.heroes.at(heroID);
        Hero hero = NewHero(heroID, info);
        hero.level = card.level;
        card.heroes[heroID] = hero;
        card.team[place++] = heroID;
        card.strength += ComputeHeroStats(hero, data).strength;
        if (place == 1) card.icon = info.resID;
    }
    return card;
}

std::vector<Entrant> BotLadder() {
    std::vector<Entrant> bots;
    for (int n = 1; n <= kArenaBots; ++n)
        bots.push_back(-n);
    return bots;
}

LineUp ArenaLineUp(const ArenaCard& challenger, const ArenaCard& defender, const GameData& data) {
    LineUp lineUp;
    auto place = [&](const ArenaCard& card, std::size_t side) {
        std::size_t k = 0;
        for (int heroID : card.team) {
            auto hero = card.heroes.find(heroID);
            if (heroID <= 0 || hero == card.heroes.end()) continue;
            // k counts placed heroes only, so gaps in the team close up: a team of 3, 0, 7 fills
            // positions 0 and 2 for the challenger, 1 and 3 for the defender.
            lineUp[2 * k + side] = HeroFighter(hero->second, data);
            ++k;
        }
    };
    place(challenger, 0);
    place(defender, 1);
    return lineUp;
}

ArenaLadder::ArenaLadder(std::vector<Entrant> byRank) {
    for (Entrant entrant : byRank)
        join(entrant);
}

int ArenaLadder::rankOf(Entrant entrant) const {
    auto it = rankOf_.find(entrant);
    return it == rankOf_.end() ? kUnranked : it->second;
}

int ArenaLadder::join(Entrant entrant) {
    // The new rank is computed before byRank_ grows. An entrant already present is not added
    // again, so duplicates in the constructor's list keep their first, higher rank.
    auto [it, added] = rankOf_.emplace(entrant, size() + 1);
    if (added) byRank_.push_back(entrant);
    return it->second;
}

std::optional<std::pair<int, int>> ArenaLadder::swapOnWin(Entrant winner, Entrant loser) {
    int winnerRank = rankOf(winner);
    int loserRank = rankOf(loser);
    // A smaller number is a higher rank. Equal ranks mean winner and loser are the same entrant,
    // and nothing moves.
    if (winnerRank == kUnranked || loserRank == kUnranked || winnerRank <= loserRank)
        return std::nullopt;
    byRank_[static_cast<std::size_t>(loserRank - 1)] = winner;
    byRank_[static_cast<std::size_t>(winnerRank - 1)] = loser;
    rankOf_[winner] = loserRank;
    rankOf_[loser] = winnerRank;
    return std::make_pair(loserRank, winnerRank);
}

std::vector<Entrant> ArenaLadder::opponentsFor(Entrant entrant, BattleRng& rng) const {
    // kUnranked is cut down to one place below the last, so a newcomer to a ladder of 50 counts as
    // rank 51 and draws from ranks 46 to 50.
    int rank = std::min(rankOf(entrant), size() + 1);
    // The window above the rank, then the two below it, all on the ladder and not the player.
    std::vector<int> ranks;
    // For rank 1 this finds only ranks 2 and 3; the next loop then adds rank 4.
    for (int r = rank - OpponentWindow(rank); r <= rank + 2; ++r) {
        if (r >= 1 && r <= size() && r != rank) ranks.push_back(r);
    }
    // Too short near the top: widen downwards until three fit.
    for (int r = rank + 3; static_cast<int>(ranks.size()) < kArenaOpponents && r <= size(); ++r)
        ranks.push_back(r);
    std::vector<int> chosen;
    while (static_cast<int>(chosen.size()) < kArenaOpponents && !ranks.empty()) {
        auto pick = static_cast<std::size_t>(rng.below(static_cast<int>(ranks.size())));
        chosen.push_back(ranks[pick]);
        // Taking the drawn rank out keeps an opponent from being offered twice. A ladder with too
        // few others gives a shorter list.
        ranks.erase(ranks.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    std::sort(chosen.begin(), chosen.end());
    std::vector<Entrant> opponents;
    for (int r : chosen)
        opponents.push_back(at(r));
    return opponents;
}

std::vector<Entrant> ArenaLadder::top(int count) const {
    auto end = byRank_.begin() + std::min(count, size());
    return {byRank_.begin(), end};
}

}  // namespace server
