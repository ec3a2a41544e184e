// The arena on the server: the one ladder (loaded when the server starts, kept on the game
// thread, every change stored in the transaction of the request that made it), each player's
// arena team and challenges, the opponents offered, the top of the ladder, and the fights,
// streamed as battle type 2. A challenge is spent when the fight starts; the ranks swap at the
// result, against the ranks of that moment, so two players who challenge each other at once
// both end on a ladder where every rank is held once.

#include <memory>
#include <unordered_map>

#include "protocol/MessageIds.h"
#include "server/ArenaLadder.h"
#include "server/ArenaStore.h"
#include "server/ChallengeFight.h"
#include "server/ServerLog.h"
#include "server/rules/Rules.h"
#include "server/rules/ServiceRequests.h"
#include "server/rules/SessionAccounts.h"

namespace server {
namespace {

const std::string kNotReady = "竞技场还没有开放";
const std::string kFightRunning = "正在战斗中，请等战斗结束";
const std::string kNoOpponent = "没有这个对手";
const std::string kTopLevelTip = "等级达到300级才能查看排行榜";
// The text of kTopLevelTip names this level too, so the two must be changed together.
constexpr int kTopLevel = 300;

// Ranks that changed hands, as the rows to store.
using RankRows = std::vector<std::pair<int, Entrant>>;

// Keeps the ladder, the cards and the accounts of the sessions in memory for the game thread,
// while store_ is used in jobs on the writer's thread. A request checks and changes a copy of the
// player's state, stores it and adopts it in the answer. The ladder works the other way round:
// joinLadder() and finishFight() change it at once and hand the changed rows to a store that is
// retried, because later requests already build on the new ranks.
class ArenaService : public std::enable_shared_from_this<ArenaService> {
public:
    ArenaService(GameServer& server, std::shared_ptr<ChallengeFights> fights)
        : server_(server),
          ctx_(server.context()),
          fights_(std::move(fights)),
          store_(server.context().store.database()) {}

    void loadLadder();
    // Once the login's earlier parts have answered, with the state read with the login.
    void onLogin(Session& session, std::optional<ArenaState> stored);
    // On the database writer's thread, inside the login's job.
    std::optional<ArenaState> loadAtLogin(std::int64_t actorID) { return store_.load(actorID); }
    void onSetTeam(Session& session, const protocol::Message& request);
    void onFight(Session& session, const protocol::Message& request);
    void onRefresh(Session& session);
    void onBuy(Session& session);
    void onTop(Session& session);
    // A new game day's challenges go out unasked.
    void onDayStart(Session& session) {
        accounts_.rollDay(
            session,
            [now = ctx_.clock.nowSeconds()](ArenaState& state) { RollArenaDay(state, now); },
            [](Session& s, const Account& account) {
                s.send(ArenaFightsMessage(account.state.left));
            });
    }
    void forget(Session& session) { accounts_.forget(session); }

private:
    struct Account {
        std::int64_t actorID = 0;
        ArenaState state;
        // onFight() takes an index into this list, so it must stay the one the client was shown: a
        // redraw is followed by sendInfo() in the same handler.
        std::vector<Entrant> opponents;  // the ones last offered
    };

    Account* accountOf(Session& session) { return accounts_.find(session); }
    // The card others see: a player online is shown as they are now.
    const ArenaCard& cardOf(Entrant entrant);
    void drawOpponents(Account& account);
    void sendInfo(Session& session, Account& account);
    // Puts the player on the ladder if it is not yet; the row to store.
    RankRows joinLadder(std::int64_t actorID);
    void storeState(Session& session, const ArenaState& state, const std::optional<Player>& player,
                    RankRows ranks, std::function<void(Session&, Account&)> answer);
    void startFight(Session& session, Entrant opponent, const BattleRecord& battle);
    void finishFight(Session& session, Entrant opponent, const BattleRecord& battle);

    GameServer& server_;
    ServerContext& ctx_;
    std::shared_ptr<ChallengeFights> fights_;
    ArenaStore store_;  // used on the database writer's thread only
    // Empty until the answer in loadLadder() arrives, and it stays empty if the load fails.
    // Setting a team, fighting, refreshing and the top list are refused until then; buying a
    // challenge does not need the ladder.
    std::optional<ArenaLadder> ladder_;
    std::map<Entrant, ArenaCard> cards_;
    SessionAccounts<Account> accounts_;
    // Mixed into the seeds of opponent draws and battles, so that two within the same second
    // differ.
    std::uint64_t drawCounter_ = 0;
};

// The job fills `loaded` on the writer's thread and the answer moves it into the service, so
// ladder_ and cards_ are not touched from there.
void ArenaService::loadLadder() {
    struct Loaded {
        std::vector<Entrant> ladder;
        std::map<Entrant, ArenaCard> cards;
    };
    auto loaded = std::make_shared<Loaded>();
    // Needs a shared_ptr that already owns the service, so loadLadder() cannot be called from the
    // constructor. The weak pointer lets the answer do nothing if the service is gone by then.
    std::weak_ptr<ArenaService> self = weak_from_this();
    server_.writer().submit(
        [this, loaded](PlayerStore& store) {
            loaded->ladder = store_.loadLadder();
            if (loaded->ladder.empty()) {
                // A new server: the bots hold the ladder until players climb it.
                loaded->ladder = BotLadder();
                // Position 0 of the list is rank 1.
                for (std::size_t i = 0; i < loaded->ladder.size(); ++i)
                    store_.setRank(static_cast<int>(i) + 1, loaded->ladder[i]);
            }
            for (Entrant entrant : loaded->ladder) {
                // Bots have negative numbers and get a card from the game data; a positive number
                // is a player's actorID.
                if (entrant < 0) {
                    loaded->cards[entrant] = BotArenaCard(entrant, ctx_.data);
                    continue;
                }
                auto player = store.loadByActorID(entrant);
                auto state = store_.load(entrant);
                // A player without a stored actor or arena state keeps the rank but gets no card
                // here; cardOf() then creates an empty one.
                if (player && state)
                    loaded->cards[entrant] = PlayerArenaCard(*player, state->team, ctx_.data);
            }
        },
        [self, loaded](const DbOutcome& outcome) {
            auto service = self.lock();
            if (!service) return;
            if (!outcome.ok) return ServerLog("arena ladder not loaded: " + outcome.error);
            service->ladder_.emplace(loaded->ladder);
            service->cards_ = std::move(loaded->cards);
        },
        DbPatience::Retry);
}

// An online player's card is rebuilt at this call; a bot or an offline player is shown with the
// last card kept. The reference points into a std::map, whose entries do not move when others are
// added, so sendInfo() and onTop() can collect pointers over several calls.
const ArenaCard& ArenaService::cardOf(Entrant entrant) {
    if (entrant > 0) {
        auto online = server_.sessionOf(entrant);
        if (const Account* account = online ? accountOf(*online) : nullptr)
            cards_[entrant] = PlayerArenaCard(*online->player, account->state.team, ctx_.data);
    }
    return cards_[entrant];
}

void ArenaService::drawOpponents(Account& account) {
    if (!ladder_) return account.opponents.clear();
    // The counter is shifted above the low 20 bits: draw 1 contributes 1048576 and draw 2
    // contributes 2097152, so repeated draws by one player in one second get different seeds.
    BattleRng rng(static_cast<std::uint64_t>(account.actorID) ^ (++drawCounter_ << 20) ^
                  static_cast<std::uint64_t>(ctx_.clock.nowSeconds()));
    account.opponents = ladder_->opponentsFor(account.actorID, rng);
}

// A player who logs in before the ladder is loaded is sent kUnranked and no opponents; a refresh
// later draws them.
void ArenaService::sendInfo(Session& session, Account& account) {
    std::vector<std::pair<int, const ArenaCard*>> shown;
    for (Entrant opponent : account.opponents)
        shown.emplace_back(ladder_ ? ladder_->rankOf(opponent) : kUnranked, &cardOf(opponent));
    int rank = ladder_ ? ladder_->rankOf(account.actorID) : kUnranked;
    session.send(ArenaInfoMessage(rank, shown));
}

// Changes the ladder in memory at once, so the caller must pass the returned row on to be stored.
// The result is empty when the player already has a rank or there is no ladder.
RankRows ArenaService::joinLadder(std::int64_t actorID) {
    if (!ladder_ || ladder_->rankOf(actorID) != kUnranked) return {};
    int rank = ladder_->join(actorID);
    return {{rank, actorID}};
}

void ArenaService::onLogin(Session& session, std::optional<ArenaState> stored) {
    // Rolled to the day it is now, which may have started while the login was worked out
    // (stored with the next change; rolling again changes nothing).
    ArenaState state = stored.value_or(ArenaState{});
    RollArenaDay(state, ctx_.clock.nowSeconds());
    Account& account = accounts_.put(session, Account{session.player->actor.actorID, state, {}});
    drawOpponents(account);
    session.send(ArenaTeamMessage(account.state.team));
    sendInfo(session, account);
    session.send(ArenaFightsMessage(account.state.left));
}

// Writes the arena state, the actor when `player` is given, and the changed ranks in one job, so
// that a purchase and its price are stored together. Until adoptWhenStored() takes `state` over,
// the account keeps the old one, which is why callers pass a changed copy.
void ArenaService::storeState(Session& session, const ArenaState& state,
                              const std::optional<Player>& player, RankRows ranks,
                              std::function<void(Session&, Account&)> answer) {
    std::int64_t actorID = session.player->actor.actorID;
    server_.store(
        session,
        [this, actorID, state, player, ranks](PlayerStore& store) {
            if (player) store.saveActor(player->actor);
            store_.save(actorID, state);
            for (const auto& [rank, entrant] : ranks)
                store_.setRank(rank, entrant);
        },
        accounts_.adoptWhenStored(state, player, answer),
        // A rank taken on the ladder must reach the database.
        ranks.empty() ? DbPatience::Refuse : DbPatience::Retry);
}

void ArenaService::onSetTeam(Session& session, const protocol::Message& request) {
    Account* account = accountOf(session);
    if (!account || !ladder_) return SendFloat(session, kNotReady);
    Team team{};
    // Clamped before the cast: 5000000000 becomes 1073741824, where a plain cast would cut it to
    // 705032704, a different number that might name a hero. CheckArenaTeam() then judges the
    // result.
    for (std::size_t i = 0; i < team.size(); ++i)
        team[i] = static_cast<int>(std::clamp<std::int64_t>(IntField(request, i), -1, 1 << 30));
    if (auto refusal = CheckArenaTeam(team, *session.player)) return SendFloat(session, *refusal);
    ArenaState state = account->state;
    state.team = team;
    // Comes after the check, so that a refused team does not put the player on the ladder.
    RankRows joined = joinLadder(account->actorID);
    // Kept for when the player is offline and cardOf() has no account to build a card from.
    cards_[account->actorID] = PlayerArenaCard(*session.player, team, ctx_.data);
    storeState(session, state, std::nullopt, joined, [this, joined](Session& s, Account& changed) {
        s.send(ArenaTeamMessage(changed.state.team));
        // A first place on the ladder changes the player's rank, so new opponents are drawn for
        // it. A later change of team sends the team alone.
        if (!joined.empty()) {
            s.log(Who(changed.actorID) + " joined the arena at rank " +
                  std::to_string(joined.front().first));
            drawOpponents(changed);
            sendInfo(s, changed);
        }
    });
}

// Costs nothing and stores nothing: the opponents offered live in the account in memory.
void ArenaService::onRefresh(Session& session) {
    Account* account = accountOf(session);
    if (!account || !ladder_) return SendFloat(session, kNotReady);
    drawOpponents(*account);
    sendInfo(session, *account);
}

void ArenaService::onBuy(Session& session) {
    Account* account = accountOf(session);
    if (!account) return SendFloat(session, kNotReady);
    ArenaState state = account->state;
    // Rolled before the check, so that the purchase is judged and counted on the present day.
    RollArenaDay(state, ctx_.clock.nowSeconds());
    if (auto refusal = CheckArenaPurchase(state, *session.player))
        return SendFloat(session, *refusal);
    // CheckArenaPurchase() has to have made sure that the price can be paid; the subtraction below
    // does not test it again.
    Player next = *session.player;
    next.actor.diamond -= kArenaChallengePrice;
    ++state.bought;
    ++state.left;
    storeState(session, state, next, {}, [](Session& s, Account& changed) {
        s.log(Who(changed.actorID) + " bought arena challenge " +
              std::to_string(changed.state.bought));
        s.send(ActorDiamondMessage(s.player->actor.diamond));
        s.send(ArenaFightsMessage(changed.state.left));
    });
}

void ArenaService::onTop(Session& session) {
    if (!ladder_) return SendFloat(session, kNotReady);
    if (session.player->actor.level < kTopLevel) return SendFloat(session, kTopLevelTip);
    std::vector<const ArenaCard*> top;
    for (Entrant entrant : ladder_->top(kArenaTopCount))
        top.push_back(&cardOf(entrant));
    session.send(ArenaTopMessage(top));
}

// Spends the challenge on a copy of the state, works out the whole battle through compute(),
// stores the state and then starts the stream. The outcome is thus fixed before the client sees
// the fight begin, while the ranks are decided when it ends.
void ArenaService::onFight(Session& session, const protocol::Message& request) {
    Account* account = accountOf(session);
    if (!account || !ladder_) return SendFloat(session, kNotReady);
    if (fights_->running(session)) return SendFloat(session, kFightRunning);
    std::int64_t index = IntField(request, 0);
    // The index comes from the client. With three opponents offered, 0 to 2 are accepted; with an
    // empty list any index is refused.
    if (index < 0 || index >= static_cast<std::int64_t>(account->opponents.size()))
        return SendFloat(session, kNoOpponent);
    ArenaState state = account->state;
    RollArenaDay(state, ctx_.clock.nowSeconds());
    if (auto refusal = CheckArenaFight(state, *session.player)) return SendFloat(session, *refusal);
    --state.left;
    // Copied out of the list, which a refresh may replace before the fight starts.
    Entrant opponent = account->opponents[static_cast<std::size_t>(index)];
    // A player who fights without a rank joins here, so that there is a rank to swap on a win.
    RankRows joined = joinLadder(account->actorID);

    std::uint64_t seed =
        ChallengeFightSeed(account->actorID, ++drawCounter_, ctx_.clock.nowSeconds());
    auto battle = std::make_shared<BattleRecord>();
    // The battle gets copies of both cards, because the ones in cards_ can be rebuilt by other
    // requests before it is worked out.
    server_.compute(
        Lane::Answer, session,
        [this, battle, challenger = PlayerArenaCard(*session.player, state.team, ctx_.data),
         defender = cardOf(opponent),
         seed] { *battle = SimulateBattle(ArenaLineUp(challenger, defender, ctx_.data), seed); },
        [this, battle, state, joined, opponent](Session& s) {
            // The fight starts from the answer of this store, so the spent challenge is written
            // before the battle is streamed.
            storeState(s, state, std::nullopt, joined,
                       [this, battle, opponent](Session& s2, Account& changed) {
                           s2.send(ArenaFightsMessage(changed.state.left));
                           startFight(s2, opponent, *battle);
                       });
        });
}

void ArenaService::startFight(Session& session, Entrant opponent, const BattleRecord& battle) {
    std::weak_ptr<ArenaService> self = weak_from_this();
    // Holds a weak pointer, so that a running fight does not keep the service alive.
    auto finished = [self, opponent](Session& s, const BattleRecord& played) {
        if (auto service = self.lock()) service->finishFight(s, opponent, played);
    };
    if (!fights_->start(session, kArenaBattleType, battle, finished)) return;
    session.log(Who(session.player->actor.actorID) + " challenges arena entrant " +
                std::to_string(opponent) + ", seed " + std::to_string(battle.seed));
}

// Swaps the ranks in memory first, then stores honor and ranks together, and reports the result to
// the client from the answer. Without an account or a ladder the fight ends as lost and nothing is
// stored.
void ArenaService::finishFight(Session& session, Entrant opponent, const BattleRecord& battle) {
    Account* account = accountOf(session);
    if (!account || !ladder_) return fights_->end(session, BattleOutcome::Lost);
    BattleOutcome outcome = battle.outcome;
    bool won = outcome == BattleOutcome::Won;
    // Decided here, on the game thread, against the ranks of this moment.
    RankRows swapped;
    if (won) {
        if (auto ranks = ladder_->swapOnWin(account->actorID, opponent)) {
            // The ladder has already swapped when at() is read, so the rows name the new holders.
            // If the player at rank 9 beats rank 4, they are rank 4 with the challenger and rank 9
            // with the opponent. When swapOnWin() returns nothing, `swapped` stays empty and no
            // rank is written or announced.
            swapped = {{ranks->first, ladder_->at(ranks->first)},
                       {ranks->second, ladder_->at(ranks->second)}};
        }
    }
    Player next = *session.player;
    // A lost or undecided fight earns honor too, at the loss rate; AddCapped() stops the sum at
    // the largest int.
    next.actor.honor = AddCapped(next.actor.honor, won ? kArenaWinHonor : kArenaLossHonor);
    std::int64_t actorID = account->actorID;
    server_.store(
        session,
        [this, next, swapped](PlayerStore& store) {
            store.saveActor(next.actor);
            for (const auto& [rank, entrant] : swapped)
                store_.setRank(rank, entrant);
        },
        [this, next, outcome, swapped, opponent, actorID](Session& s, const DbOutcome& stored) {
            // Looked up again, since the account found before the store may be gone by the time of
            // the answer.
            Account* account = accountOf(s);
            if (!account) return;
            if (!stored.ok) {
                s.log("arena result of " + Who(actorID) + " not stored: " + stored.error);
                SendBusy(s);
                return fights_->end(s, BattleOutcome::Lost);
            }
            s.player = next;
            fights_->end(s, outcome);
            s.send(ActorHonorMessage(next.actor.honor));
            if (!swapped.empty()) {
                s.log(Who(actorID) + " took arena rank " + std::to_string(swapped.front().first));
            }
            // The rank may have changed, so the opponents are drawn anew before the list goes out.
            drawOpponents(*account);
            sendInfo(s, *account);
            // The one who lost the rank sees it at once when online.
            if (auto other = opponent > 0 ? server_.sessionOf(opponent) : nullptr;
                other && !swapped.empty()) {
                // The other player's offered opponents are not redrawn, so an index already on its
                // way still means the same one; sendInfo() reads the ranks afresh.
                if (Account* theirs = accountOf(*other)) sendInfo(*other, *theirs);
            }
        },
        DbPatience::Retry);
}

}  // namespace

// The handlers registered below hold the service by shared_ptr and so keep it alive. The ladder
// load is submitted first, and requests that need the ladder are refused until it has been
// answered.
void RegisterArenaRules(GameServer& server, std::shared_ptr<ChallengeFights> fights) {
    auto service = std::make_shared<ArenaService>(server, std::move(fights));
    service->loadLadder();
    ServiceRequests requests(server.dispatcher(), service);
    requests.on(MSG_CS_PKSORTSETHERO, &ArenaService::onSetTeam);
    requests.on(MSG_CS_PKSORTSETENEMY, &ArenaService::onFight);
    requests.on(MSG_CS_PKSORTREFRESH, &ArenaService::onRefresh);
    requests.on(MSG_CS_BUYPKSORT, &ArenaService::onBuy);
    requests.on(MSG_CS_PKSORTTOP, &ArenaService::onTop);
    // The first function reads the stored state on the writer's thread within the login's job; the
    // second passes it to onLogin(), which creates the account the other handlers look up.
    LoadWithLogin<ArenaState>(
        server, [service](std::int64_t actorID) { return service->loadAtLogin(actorID); },
        [service](Session& s, std::optional<ArenaState> stored) {
            service->onLogin(s, std::move(stored));
        });
    server.dayStart().add([service](Session& s) { service->onDayStart(s); });
    // Drops the session's account; the player's card stays in cards_ for others to see.
    server.onSessionClosed([service](Session& s) { service->forget(s); });
}

}  // namespace server
