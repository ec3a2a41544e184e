// The clan battle on the server: one cycle at a time, kept on the game thread and stored in the
// transaction of what changes it. The phases follow the game clock (a timer looks at it at
// least once a second); sign-ups are taken in the sign-up phase, the clans with entries are
// paired when the battle begins, attacks are taken in the battle phase and streamed as battle
// type 4, and the battle is settled (winners, clan prizes, log) when it ends. An attack is
// decided when it starts: its result is stored once it has played, or at once when the battle
// ends or the attacker leaves first, so leaving never undoes a fight. Both teams of a fight are
// held while it runs, so that no other fight starts from hit points about to change.

#include <asio.hpp>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "protocol/MessageIds.h"
#include "server/ChallengeFight.h"
#include "server/ClanBattle.h"
#include "server/ClanBattleStore.h"
#include "server/ClanStore.h"
#include "server/OnlineClans.h"
#include "server/ServerLog.h"
#include "server/rules/Progression.h"
#include "server/rules/Rules.h"
#include "server/rules/ServiceRequests.h"

namespace server {
namespace {

const std::string kNotReady = "公会战还没有开放";
const std::string kSettling = "公会战正在结算，请稍候";
const std::string kNotMember = "你还没有加入公会";
const std::string kBattleOnly = "现在不是公会战战斗时间";
const std::string kNotSigned = "你没有报名本次公会战";
const std::string kNoEnemyClan = "你的公会本次没有对手";
const std::string kNoSuchTeam = "这支队伍没有英雄";
const std::string kTeamFallen = "这支队伍已经全部阵亡";
const std::string kNoEnemy = "没有这个对手";
const std::string kEnemyFallen = "这支敌方队伍已经全部阵亡";
const std::string kTeamBusy = "这支队伍正在战斗中";
const std::string kFightRunning = "正在战斗中，请等战斗结束";
constexpr int kLogShown = 30;  // log entries one request answers

// "HH:MM" of the game clock (UTC): when a log entry happened.
std::string ClockText(std::int64_t now) {
    // The time is broken down in UTC into a local buffer, and seconds are cut off rather than
    // rounded: 3725 gives "01:02".
    std::time_t time = static_cast<std::time_t>(now);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour, parts.tm_min);
    return text;
}

using TeamKey = std::pair<std::int64_t, int>;  // actor ID, team

// The members cycle_, results_, cards_ and clanInfo_ belong to the game thread, and store_ and
// clans_ to the writer's. Nothing is locked; data crosses in objects held by shared pointers or in
// copies captured by value. A writer job fills such an object, and the job's completion moves it
// into the members. New code must keep to this split: a job that read cycle_ directly would race
// with the requests.
class ClanBattleService : public std::enable_shared_from_this<ClanBattleService> {
public:
    // Construction only wires the references. Loading is a separate call because load() uses
    // weak_from_this(), which is empty until a shared pointer owns the service.
    ClanBattleService(GameServer& server, std::shared_ptr<ChallengeFights> fights)
        : server_(server),
          ctx_(server.context()),
          fights_(std::move(fights)),
          schedule_(server.context().config),
          store_(server.context().store.database()),
          clans_(server.context().store.database()),
          timer_(server.io()) {}

    // Set before load(): without it clanOf() answers 0 for everyone, so broadcasts would find no
    // members.
    void setOnlineClans(std::shared_ptr<const OnlineClans> online) { online_ = std::move(online); }
    void load();
    // A member online entering a clan (at login too) learns the phase and its teams.
    void onEnter(std::int64_t actorID);
    void onSetTeams(Session& session, const protocol::Message& request);
    void onEnemies(Session& session);
    void onAttack(Session& session, const protocol::Message& request);
    void onResults(Session& session);
    void onLog(Session& session);
    void onClosed(Session& session);
    // On the database writer's thread: the member's kills of the battle running or last fought.
    int killsOf(std::int64_t actorID);

private:
    // One battle from sign-up to settlement. How far it has come is told by its marks: neither set
    // while signing up, matched once the pairs are stored, settled once the winners are.
    struct Cycle {
        ClanBattleCycleMarks marks;
        // The key allows one entry per player, so a second sign-up in the same cycle replaces the
        // first.
        std::map<std::int64_t, ClanBattleEntry> entries;  // by actor ID
        std::vector<ClanBattleMatch> matches;
    };
    // Filled by the writer job of load() and moved into the members of the same kind when that job
    // has succeeded, so that a failed read leaves none of them half set.
    struct Loaded {
        Cycle current;
        std::optional<Cycle> settled;
        std::map<std::int64_t, ClanBattleCard> cards;
        std::map<std::int64_t, ClanBattleResultClan> clanInfo;
    };
    // One attack, from the moment onAttack() holds its teams until its result is counted or it is
    // refused. The flags started and applied decide what must still be done when the fight
    // finishes, its player leaves or the battle is settled.
    struct PendingFight {
        std::weak_ptr<Session> session;
        // The battle the fight belongs to. It is compared with the current cycle before the fight
        // starts and again before its result is counted, because the cycle can change in between.
        std::int64_t cycle = 0;
        TeamKey attacker;
        TeamKey defender;
        BattleRecord battle;  // set once computed, on the game thread
        // Set once the fight is playing. Before that, a player who leaves only frees the teams;
        // after it, the result counts.
        bool started = false;
        // Keeps a result from being counted twice: settle() can apply a fight that finishFight()
        // or onClosed() comes across later.
        bool applied = false;
    };

    // 0 stands for no clan.
    std::int64_t clanOf(const Session& session) const {
        return online_ ? online_->clanOf(session) : 0;
    }
    std::vector<std::shared_ptr<Session>> onlineMembers() const;
    ClanBattleMoment now() const { return schedule_.at(ctx_.clock.nowSeconds()); }
    // Writer thread: the clans' names, emblems and leaders.
    void loadClanInfo(const std::set<std::int64_t>& clanIDs,
                      std::map<std::int64_t, ClanBattleResultClan>& into);
    void tick();
    void scheduleTick(const ClanBattleMoment& moment);
    void startCycle(std::int64_t cycle);
    void match();
    void settle();
    void broadcastStatus(const ClanBattleMoment& moment);
    // Refusal text of a request that needs the phase; nothing when the cycle is in it.
    std::optional<std::string> checkPhase(ClanBattlePhase phase);
    const ClanBattleCard& cardOf(std::int64_t actorID);
    std::array<ClanBattleTeamView, kClanBattleTeams> teamsOf(std::int64_t actorID);
    void sendTeams(Session& session);
    void startFight(Session& session, std::shared_ptr<PendingFight> fight);
    void finishFight(Session& session, BattleOutcome outcome);
    void applyFight(PendingFight& fight);
    void release(const PendingFight& fight);

    GameServer& server_;
    ServerContext& ctx_;
    std::shared_ptr<ChallengeFights> fights_;
    std::shared_ptr<const OnlineClans> online_;
    ClanBattleSchedule schedule_;
    ClanBattleStore store_;  // used on the database writer's thread only
    ClanStore clans_;        // the same
    asio::steady_timer timer_;

    std::optional<Cycle> cycle_;    // nothing until loaded
    std::optional<Cycle> results_;  // the last settled battle
    // Name, icon, level and heroes as last seen, so that entrants who are offline can still be
    // shown and fought. cardOf() refreshes a card while its player is online.
    std::map<std::int64_t, ClanBattleCard> cards_;
    std::map<std::int64_t, ClanBattleResultClan> clanInfo_;
    // While set, tick() starts no further step and checkPhase() refuses requests. The completion
    // of the writer job clears it on success and on failure alike; left set, it would stop the
    // battle for good.
    bool transition_ = false;  // pairing or settling is being stored
    std::optional<std::pair<std::int64_t, ClanBattlePhase>> shown_;   // last phase broadcast
    std::map<std::uint64_t, std::shared_ptr<PendingFight>> pending_;  // by session ID
    // Attacking and defending teams alike; a team found here can neither attack nor be attacked.
    std::set<TeamKey> busy_;
    std::uint64_t fightCounter_ = 0;
};

std::vector<std::shared_ptr<Session>> ClanBattleService::onlineMembers() const {
    std::vector<std::shared_ptr<Session>> members;
    // Sessions that have no player yet are passed over before their clan is looked up.
    for (auto& session : server_.playerSessions()) {
        if (session->player && clanOf(*session) > 0) members.push_back(session);
    }
    return members;
}

void ClanBattleService::loadClanInfo(const std::set<std::int64_t>& clanIDs,
                                     std::map<std::int64_t, ClanBattleResultClan>& into) {
    // ID 0, which a pair carries in place of a missing opponent, and clans no longer found are
    // skipped. Entries already in the map under other IDs stay. The leader's name is left empty if
    // no member has the leader's ID.
    for (std::int64_t clanID : clanIDs) {
        auto clan = clanID > 0 ? clans_.clan(clanID) : std::nullopt;
        if (!clan) continue;
        ClanBattleResultClan info{clan->name, clan->icon, {}};
        auto members = clans_.members(clanID);
        for (const ClanPerson& member : members) {
            if (member.actorID == clan->leaderID) info.leaderName = member.name;
        }
        into[clanID] = info;
    }
}

// Reads the latest stored cycle and the last settled one, with the cards and clans they mention,
// then hands over to tick(), which starts the timer. Until this has succeeded cycle_ is empty and
// checkPhase() answers kNotReady.
void ClanBattleService::load() {
    auto loaded = std::make_shared<Loaded>();
    // Taken here on the game thread and given to the job by value; it is used only when no cycle
    // has been stored yet.
    std::int64_t cycleNow = now().cycle;
    std::weak_ptr<ClanBattleService> self = weak_from_this();
    server_.writer().submit(
        [this, loaded, cycleNow](PlayerStore& store) {
            std::set<std::int64_t> actors, clans;
            // Both reads add to the same two sets, so a player or clan that appears in both cycles
            // is looked up once below.
            auto readCycle = [&](std::int64_t cycle) {
                Cycle read;
                read.marks = store_.marks(cycle);
                for (const ClanBattleEntry& entry : store_.entries(cycle)) {
                    read.entries[entry.actorID] = entry;
                    actors.insert(entry.actorID);
                }
                read.matches = store_.matches(cycle);
                for (const ClanBattleMatch& match : read.matches) {
                    clans.insert(match.clanA);
                    clans.insert(match.clanB);
                }
                return read;
            };
            // The stored cycle may be older than the clock's. If cycle 41 was paired but not
            // settled and the server starts during cycle 43, tick() first settles 41, and the tick
            // after that begins 43.
            loaded->current = readCycle(store_.latestCycle().value_or(cycleNow));
            // This may be the same cycle as the one above. It is read into an object of its own,
            // so replacing cycle_ later leaves the results shown untouched.
            if (auto settled = store_.latestSettledCycle()) loaded->settled = readCycle(*settled);
            for (std::int64_t actorID : actors) {
                if (auto player = store.loadByActorID(actorID))
                    loaded->cards[actorID] = ClanBattleCardOf(*player);
            }
            loadClanInfo(clans, loaded->clanInfo);
        },
        [self, loaded](const DbOutcome& outcome) {
            auto service = self.lock();
            if (!service) return;
            if (!outcome.ok) return ServerLog("clan battle not loaded: " + outcome.error);
            service->cycle_ = std::move(loaded->current);
            service->results_ = std::move(loaded->settled);
            service->cards_ = std::move(loaded->cards);
            service->clanInfo_ = std::move(loaded->clanInfo);
            // The first tick: it arms the timer and catches up with whatever the clock has passed
            // since the last run.
            service->tick();
        },
        DbPatience::Retry);
}

void ClanBattleService::scheduleTick(const ClanBattleMoment& moment) {
    // At the next phase, and at least once a second so that a clock that jumps is followed.
    double scale = ctx_.clock.scale() > 0 ? ctx_.clock.scale() : 1.0;
    // Game seconds become real seconds by dividing by the scale: 30 left at scale 60 waits 0.5 s,
    // and 3600 left at scale 1 is cut to 1 s. The lower bound of 0.05 s keeps the timer from
    // spinning when nothing is left of the phase.
    double seconds = std::clamp(static_cast<double>(moment.secondsLeft) / scale, 0.05, 1.0);
    // Setting a new expiry cancels the wait still pending, so the extra ticks made by requests and
    // completions don't add up to several timers.
    timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds)));
    std::weak_ptr<ClanBattleService> self = weak_from_this();
    timer_.async_wait([self](const std::error_code& error) {
        // A cancelled wait arrives here with an error and must not tick; the wait that replaced it
        // will.
        if (error) return;
        if (auto service = self.lock()) service->tick();
    });
}

// Moves the battle on by at most one stored step a call. Pairing and settling return at once and
// call tick() again when they are stored, which then takes the next step or broadcasts the phase.
// The timer, checkPhase() and the completions all come through here, so a repeated call must find
// nothing left to do.
void ClanBattleService::tick() {
    ClanBattleMoment moment = now();
    // Armed before the checks below, since several of them return early and the clock must still
    // be looked at again.
    scheduleTick(moment);
    // Covers the time before loading is done as well as a step that is still being stored.
    if (!cycle_ || transition_) return;
    if (moment.cycle != cycle_->marks.cycle) {
        // A battle that was paired and not settled ended while nobody looked: settle it first.
        if (cycle_->marks.matched && !cycle_->marks.settled) return settle();
        // No return here: the new cycle may already be in its battle phase, and then it is paired
        // in this same call.
        startCycle(moment.cycle);
    }
    // The matched mark makes this happen once a cycle. It also returns before the broadcast, so
    // members hear of the battle phase only after the pairs are in place.
    if (moment.phase == ClanBattlePhase::Battle && !cycle_->marks.matched) return match();
    // A cycle that reaches its rest unpaired, for instance because the server was down during the
    // battle, has nothing to settle and is passed over.
    if (moment.phase == ClanBattlePhase::Rest && cycle_->marks.matched && !cycle_->marks.settled)
        return settle();
    // Compared by cycle and phase together, so the ticks within a phase send nothing more.
    if (!shown_ || shown_->first != moment.cycle || shown_->second != moment.phase)
        broadcastStatus(moment);
}

// Replaces the cycle in memory only; nothing is written until somebody signs up or the battle is
// paired.
void ClanBattleService::startCycle(std::int64_t cycle) {
    // Gathered before cycle_ is replaced. These players still see the teams of the old battle and
    // are sent their new, empty ones below.
    std::set<std::int64_t> signedBefore;
    for (const auto& [actorID, entry] : cycle_->entries)
        signedBefore.insert(actorID);
    cycle_ = Cycle{};
    cycle_->marks.cycle = cycle;
    busy_.clear();
    // Cards of entrants that no longer take part in what is shown are dropped.
    std::erase_if(cards_, [this](const auto& card) {
        // With no results to show, all cards go. A player who signs up again brings a new card
        // along.
        return !results_ || !results_->entries.count(card.first);
    });
    for (auto& session : onlineMembers()) {
        if (signedBefore.count(session->player->actor.actorID)) sendTeams(*session);
    }
}

void ClanBattleService::broadcastStatus(const ClanBattleMoment& moment) {
    // Remembered even when nobody is online; a member who enters later is told by onEnter().
    shown_ = std::make_pair(moment.cycle, moment.phase);
    for (auto& session : onlineMembers())
        session->send(ClanBattleStatusMessage(moment.phase, moment.secondsLeft));
}

// Pairs the clans in three steps: strengths are summed here, the writer checks memberships and
// makes the pairs on a copy of the cycle, and the completion puts the copy in place of cycle_. If
// storing fails the copy is dropped, the cycle stays unpaired and the step can be repeated.
void ClanBattleService::match() {
    transition_ = true;
    // Worked out before the job is submitted, because cardOf() reads sessions and cards_, which
    // the writer's thread must not touch.
    std::map<std::int64_t, int> strength;  // by actor, from the cards as last seen
    for (const auto& [actorID, entry] : cycle_->entries) {
        for (int team = 0; team < kClanBattleTeams; ++team)
            strength[actorID] +=
                ViewOfClanBattleTeam(entry, team, cardOf(actorID), ctx_.data).strength;
    }
    struct Paired {
        Cycle cycle;
        std::map<std::int64_t, ClanBattleResultClan> clanInfo;
    };
    auto paired = std::make_shared<Paired>();
    paired->cycle = *cycle_;
    std::weak_ptr<ClanBattleService> self = weak_from_this();
    server_.writer().submit(
        [this, paired, strength](PlayerStore&) {
            Cycle& cycle = paired->cycle;
            std::map<std::int64_t, int> clanStrength;
            // An entrant fights for the clan it is in when the battle begins.
            for (auto it = cycle.entries.begin(); it != cycle.entries.end();) {
                // Membership may have changed since the sign-up. Whoever has left without joining
                // another clan loses the entry, in the store and in the copy; whoever has moved is
                // saved again under the new clan. From here on the battle goes by the clan ID in
                // the entry, not by the membership.
                auto membership = clans_.membershipOf(it->first);
                if (!membership || membership->clanID <= 0) {
                    store_.removeEntry(cycle.marks.cycle, it->first);
                    it = cycle.entries.erase(it);
                    continue;
                }
                if (it->second.clanID != membership->clanID) {
                    it->second.clanID = membership->clanID;
                    store_.saveEntry(cycle.marks.cycle, it->second);
                }
                // A clan's strength is the sum over its entrants: two members with teams worth 500
                // and 700 make 1200. A clan without entrants never gets into the map and so is not
                // paired.
                clanStrength[membership->clanID] +=
                    strength.count(it->first) ? strength.at(it->first) : 0;
                ++it;
            }
            cycle.matches = MatchClans(clanStrength);
            std::set<std::int64_t> clanIDs;
            for (const ClanBattleMatch& match : cycle.matches) {
                store_.saveMatch(cycle.marks.cycle, match);
                clanIDs.insert(match.clanA);
                clanIDs.insert(match.clanB);
            }
            // Set even when no pairs came out, otherwise a cycle without sign-ups would be paired
            // again on every tick of the battle phase. It is saved in the same job as the pairs,
            // so the two are stored together.
            cycle.marks.matched = true;
            store_.saveMarks(cycle.marks);
            loadClanInfo(clanIDs, paired->clanInfo);
        },
        [self, paired](const DbOutcome& outcome) {
            auto service = self.lock();
            if (!service) return;
            service->transition_ = false;
            if (!outcome.ok) {
                ServerLog("clan battle pairing not stored: " + outcome.error);
                return;  // the next tick tries again
            }
            service->cycle_ = std::move(paired->cycle);
            // Merged rather than replaced, because results_ still needs the names of the clans
            // from the last settled battle.
            for (auto& [clanID, info] : paired->clanInfo)
                service->clanInfo_[clanID] = info;
            ServerLog("clan battle " + std::to_string(service->cycle_->marks.cycle) + ": " +
                      std::to_string(service->cycle_->matches.size()) + " pairs");
            service->tick();
        },
        DbPatience::Retry);
}

// Decides the winners on the game thread, has the writer store them together with prizes and log,
// and marks the cycle settled only when that has succeeded. After a failure cycle_ is still
// unsettled, and a later tick works everything out anew.
void ClanBattleService::settle() {
    // Fights still playing count as they were decided.
    for (auto& [sessionID, fight] : pending_) {
        // Fights still being computed are left out; startFight() refuses them afterwards. An
        // applied fight stays in pending_, so this loop's iterators hold and finishFight() can
        // still end it for the player. Its write is submitted before the settlement, and the
        // writer keeps that order.
        if (fight->started && !fight->applied && fight->cycle == cycle_->marks.cycle)
            applyFight(*fight);
    }
    transition_ = true;
    // Copied after the fights above were applied, so the copy has their final hit points and
    // kills.
    auto settled = std::make_shared<Cycle>(*cycle_);
    // Pointers into the copied map; they hold because nothing is added to or removed from it while
    // the winners are decided.
    std::vector<const ClanBattleEntry*> entries;
    for (const auto& [actorID, entry] : settled->entries)
        entries.push_back(&entry);
    // A winner of 0 means the pair was not decided: it is stored, but brings neither prize nor log
    // entry.
    for (ClanBattleMatch& match : settled->matches)
        match.winner = ClanBattleWinner(match, entries);
    settled->marks.settled = true;
    std::string when = ClockText(ctx_.clock.nowSeconds());
    std::weak_ptr<ClanBattleService> self = weak_from_this();
    // The clan names go along as a copy, since clanInfo_ may change on the game thread while the
    // job runs.
    server_.writer().submit(
        [this, settled, when, info = clanInfo_](PlayerStore&) {
            auto nameOf = [&info](std::int64_t clanID) {
                auto it = info.find(clanID);
                return it == info.end() ? std::string() : it->second.name;
            };
            for (const ClanBattleMatch& match : settled->matches) {
                store_.saveMatch(settled->marks.cycle, match);
                if (match.winner == 0) continue;
                // With clans 7 and 9 paired and 9 the winner, the loser is 7.
                std::int64_t loser = match.winner == match.clanA ? match.clanB : match.clanA;
                // Funds are read inside the job, so the prize is added to what the clan has now
                // and not to an older figure. A winner that no longer exists gets no prize, but
                // the log entry is still written.
                if (auto clan = clans_.clan(match.winner)) {
                    clans_.setFunds(match.winner, AddCapped(clan->diamond, kClanBattleWinDiamond),
                                    AddCapped(clan->money, kClanBattleWinMoney));
                }
                ClanBattleLogEntry entry{
                    when, "公会战结束：[" + nameOf(match.winner) + "] 战胜了 [" + nameOf(loser) +
                              "]，获得公会资金 " + std::to_string(kClanBattleWinDiamond) +
                              " 钻石、" + std::to_string(kClanBattleWinMoney) + " 金币"};
                store_.addLog(match.clanA, settled->marks.cycle, entry);
                store_.addLog(match.clanB, settled->marks.cycle, entry);
            }
            // Stored with the prizes in one job. If the mark were saved separately, a failure
            // between the two could pay a clan again when the settlement is repeated.
            store_.saveMarks(settled->marks);
        },
        [self, settled](const DbOutcome& outcome) {
            auto service = self.lock();
            if (!service) return;
            service->transition_ = false;
            if (!outcome.ok) {
                ServerLog("clan battle result not stored: " + outcome.error);
                return;  // the next tick tries again
            }
            // Only the mark is taken over. The winners are in the settled copy, which becomes
            // results_ below.
            if (service->cycle_ && service->cycle_->marks.cycle == settled->marks.cycle)
                service->cycle_->marks.settled = true;
            for (const ClanBattleMatch& match : settled->matches) {
                if (match.winner == 0) continue;
                ServerLog("clan battle " + std::to_string(settled->marks.cycle) + ": clan " +
                          std::to_string(match.winner) + " won");
            }
            // A cycle in which no two clans fought leaves the last battle's results shown.
            if (std::any_of(settled->matches.begin(), settled->matches.end(),
                            [](const ClanBattleMatch& match) { return match.clanB != 0; })) {
                // Last use of the copy: it is moved from here, so the log lines above have to come
                // first.
                service->results_ = std::move(*settled);
            }
            // Goes on to the broadcast of the rest phase, or to the next cycle if the clock is
            // already there.
            service->tick();
        },
        DbPatience::Retry);
}

// Called first by the requests that depend on the phase. Once it has returned nothing, cycle_ is
// loaded and no step is being stored, so the caller may use cycle_ without checking it again.
std::optional<std::string> ClanBattleService::checkPhase(ClanBattlePhase phase) {
    if (!cycle_) return kNotReady;
    // This may itself begin pairing or settling, which is why transition_ is looked at after it
    // and not before.
    tick();  // a phase that began since the last look counts now
    if (transition_) return kSettling;
    // Read again, as the clock may have moved on during the tick.
    ClanBattleMoment moment = now();
    if (moment.cycle != cycle_->marks.cycle || moment.phase != phase) {
        if (phase == ClanBattlePhase::SignUp) return CheckClanBattleSignUp(moment.phase);
        return kBattleOnly;
    }
    if (phase == ClanBattlePhase::Battle && (!cycle_->marks.matched || cycle_->marks.settled))
        return kBattleOnly;
    return std::nullopt;
}

// The reference points into cards_ and stays good while other cards are added, since a std::map
// doesn't move its elements; callers hold two at once. A player who is offline and was never seen
// gets an empty card.
const ClanBattleCard& ClanBattleService::cardOf(std::int64_t actorID) {
    // A player online is shown and fights as it is now.
    if (auto online = server_.sessionOf(actorID); online && online->player)
        cards_[actorID] = ClanBattleCardOf(*online->player);
    return cards_[actorID];
}

// A player without an entry gets default views, which is how a client is told that it has no teams
// in this battle.
std::array<ClanBattleTeamView, kClanBattleTeams> ClanBattleService::teamsOf(std::int64_t actorID) {
    std::array<ClanBattleTeamView, kClanBattleTeams> views{};
    if (!cycle_) return views;
    auto entry = cycle_->entries.find(actorID);
    if (entry == cycle_->entries.end()) return views;
    for (int team = 0; team < kClanBattleTeams; ++team)
        views[static_cast<std::size_t>(team)] =
            ViewOfClanBattleTeam(entry->second, team, cardOf(actorID), ctx_.data);
    return views;
}

// The session must have its player loaded; callers check this or come from a request that needs
// it.
void ClanBattleService::sendTeams(Session& session) {
    session.send(ClanBattleHeroMessage(teamsOf(session.player->actor.actorID)));
}

// Nothing is sent before loading is done; the tick that follows loading tells everyone online the
// phase.
void ClanBattleService::onEnter(std::int64_t actorID) {
    auto session = server_.sessionOf(actorID);
    if (!cycle_ || !session || !session->player) return;
    ClanBattleMoment moment = now();
    session->send(ClanBattleStatusMessage(moment.phase, moment.secondsLeft));
    sendTeams(*session);
}

// Stores or withdraws a sign-up. The request is checked here, the writer looks up the clan and
// saves, and memory changes only after that has succeeded, so that cycle_ never has a sign-up the
// store lacks.
void ClanBattleService::onSetTeams(Session& session, const protocol::Message& request) {
    if (auto refusal = checkPhase(ClanBattlePhase::SignUp)) return SendFloat(session, *refusal);
    std::array<Team, kClanBattleTeams> teams{};
    bool any = false;
    for (std::size_t i = 0; i < kClanBattleTeams * kTeamSize; ++i) {
        // Clamped before it is narrowed to int: 4294967297 would otherwise wrap round to hero 1,
        // while now it becomes 1073741824. Negative values all become -1 and stay distinct from 0,
        // the empty place.
        int heroID = static_cast<int>(std::clamp<std::int64_t>(IntField(request, i), -1, 1 << 30));
        // The fields come as one flat row, team after team. If a team had 5 places, field 7 would
        // be team 1, place 2, both counted from 0.
        teams[i / kTeamSize][i % kTeamSize] = heroID;
        // Stays false only when every place is 0; such a request withdraws the entry instead of
        // saving it.
        any = any || heroID != 0;
    }
    if (auto refusal = CheckClanBattleTeams(teams, *session.player))
        return SendFloat(session, *refusal);
    // Built from nothing, so changing the teams replaces the earlier entry as a whole.
    ClanBattleEntry entry;
    entry.actorID = session.player->actor.actorID;
    entry.teams = teams;
    // Kept for the completion, which runs later and may find another cycle begun.
    std::int64_t cycle = cycle_->marks.cycle;
    // Shared by the job, which sets them, and the completion, which reads them. A player without a
    // clan is no database failure, so it needs this flag of its own.
    auto member = std::make_shared<bool>(false);
    auto stored = std::make_shared<ClanBattleEntry>(entry);
    server_.store(
        session,
        [this, cycle, any, member, stored](PlayerStore&) {
            // Only a member signs up, for the clan it is in now.
            auto membership = clans_.membershipOf(stored->actorID);
            if (!membership || membership->clanID <= 0) return;
            *member = true;
            stored->clanID = membership->clanID;
            if (any) {
                store_.saveEntry(cycle, *stored);
            } else {
                store_.removeEntry(cycle, stored->actorID);
            }
        },
        [this, cycle, any, member, stored](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            if (!*member) return SendFloat(s, kNotMember);
            // The entry was stored for a cycle that is over; put into the current one, it would
            // sign the player up for a battle not asked for.
            if (!cycle_ || cycle_->marks.cycle != cycle) return SendFloat(s, kNotReady);
            if (any) {
                cycle_->entries[stored->actorID] = *stored;
                // Kept now, so that the teams can be shown and fought after the player has gone
                // offline.
                cards_[stored->actorID] = ClanBattleCardOf(*s.player);
                s.log(Who(stored->actorID) + " signed up for the clan battle");
            } else {
                cycle_->entries.erase(stored->actorID);
                s.log(Who(stored->actorID) + " withdrew from the clan battle");
            }
            sendTeams(s);
        });
}

// Answers how many teams each side still has and a list of enemy teams to choose from. Both counts
// cover every standing team, even where the list is cut.
void ClanBattleService::onEnemies(Session& session) {
    if (auto refusal = checkPhase(ClanBattlePhase::Battle)) return SendFloat(session, *refusal);
    auto own = cycle_->entries.find(session.player->actor.actorID);
    if (own == cycle_->entries.end()) return SendFloat(session, kNotSigned);
    // Looked up by the clan in the entry, which was fixed at pairing; changing clans during the
    // battle does not change sides.
    auto enemyClan = EnemyClanOf(cycle_->matches, own->second.clanID);
    if (!enemyClan) return SendFloat(session, kNoEnemyClan);
    int selfNum = 0;
    int enemyNum = 0;
    std::vector<ClanBattleEnemyRow> rows;
    // Empty if the clan's details could not be read at pairing.
    std::string clanName = clanInfo_.count(*enemyClan) ? clanInfo_.at(*enemyClan).name : "";
    for (const auto& [actorID, entry] : cycle_->entries) {
        if (entry.clanID == own->second.clanID) selfNum += StandingTeams(entry);
        if (entry.clanID != *enemyClan) continue;
        enemyNum += StandingTeams(entry);
        const ClanBattleCard& card = cardOf(actorID);
        for (int team = 0; team < kClanBattleTeams; ++team) {
            if (!TeamStanding(entry, team)) continue;
            rows.push_back({actorID, card.name, clanName, card.icon, card.level, team,
                            ViewOfClanBattleTeam(entry, team, card, ctx_.data)});
        }
    }
    // The strongest teams still standing are offered first.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        // Teams of equal strength keep the order of actor ID and team, so asking again gives the
        // same list as long as nothing changed.
        return a.team.strength > b.team.strength;
    });
    // Cut after sorting; the other way round the strongest teams could be missing.
    if (rows.size() > kClanBattleEnemies) rows.resize(kClanBattleEnemies);
    session.send(ClanBattleEnemyMessage(selfNum, enemyNum, rows));
}

// Checks everything first, then holds both teams, then has the battle computed away from the game
// thread. Refusals come before the first insert into busy_, so they have nothing to undo. After
// it, each way out has to go through release().
void ClanBattleService::onAttack(Session& session, const protocol::Message& request) {
    if (auto refusal = checkPhase(ClanBattlePhase::Battle)) return SendFloat(session, *refusal);
    // Two checks are needed: a fight still being computed is only in pending_, while fights_ knows
    // of those already playing, other kinds of challenge included.
    if (fights_->running(session) || pending_.count(session.id()))
        return SendFloat(session, kFightRunning);
    std::int64_t actorID = session.player->actor.actorID;
    auto own = cycle_->entries.find(actorID);
    if (own == cycle_->entries.end()) return SendFloat(session, kNotSigned);
    std::int64_t ownTeam = IntField(request, 0);
    std::int64_t enemyID = IntField(request, 1);
    std::int64_t enemyTeam = IntField(request, 2);
    // Tests the range while the number is still 64 bits wide. The casts to int further down are
    // sound because they follow this check. A team counts as placed with a single hero in it.
    auto placed = [](const ClanBattleEntry& entry, std::int64_t team) {
        if (team < 0 || team >= kClanBattleTeams) return false;
        const Team& heroes = entry.teams[static_cast<std::size_t>(team)];
        return std::any_of(heroes.begin(), heroes.end(), [](int id) { return id > 0; });
    };
    if (!placed(own->second, ownTeam)) return SendFloat(session, kNoSuchTeam);
    // Asked after the check for heroes, so that an empty team and a fallen one get different
    // answers.
    if (!TeamStanding(own->second, static_cast<int>(ownTeam)))
        return SendFloat(session, kTeamFallen);
    auto enemyClan = EnemyClanOf(cycle_->matches, own->second.clanID);
    if (!enemyClan) return SendFloat(session, kNoEnemyClan);
    auto enemy = cycle_->entries.find(enemyID);
    if (enemy == cycle_->entries.end() || enemy->second.clanID != *enemyClan ||
        !placed(enemy->second, enemyTeam)) {
        return SendFloat(session, kNoEnemy);
    }
    if (!TeamStanding(enemy->second, static_cast<int>(enemyTeam)))
        return SendFloat(session, kEnemyFallen);
    auto fight = std::make_shared<PendingFight>();
    fight->session = session.weak_from_this();
    fight->cycle = cycle_->marks.cycle;
    fight->attacker = {actorID, static_cast<int>(ownTeam)};
    fight->defender = {enemyID, static_cast<int>(enemyTeam)};
    // Either team being held is enough to refuse. If two attackers met the same defender at once,
    // both fights would start from its full hit points and the later result would overwrite the
    // earlier.
    if (busy_.count(fight->attacker) || busy_.count(fight->defender))
        return SendFloat(session, kTeamBusy);
    busy_.insert(fight->attacker);
    busy_.insert(fight->defender);
    pending_[session.id()] = fight;

    // The counter goes up with every fight computed, so two attacks by one player within the same
    // second still have different inputs.
    std::uint64_t seed = ChallengeFightSeed(actorID, ++fightCounter_, ctx_.clock.nowSeconds());
    auto battle = std::make_shared<BattleRecord>();
    // The line-up is built in the capture list, which runs here on the game thread. The
    // computation works on that copy alone and never reads cycle_ or the cards.
    server_.compute(
        Lane::Answer, session,
        [battle, seed,
         lineUp = ClanBattleLineUp(own->second, fight->attacker.second, cardOf(actorID),
                                   enemy->second, fight->defender.second, cardOf(enemyID),
                                   ctx_.data)] { *battle = SimulateBattle(lineUp, seed); },
        [this, fight, battle](Session& s) {
            fight->battle = std::move(*battle);
            startFight(s, fight);
        });
}

// Runs when the battle is computed. Either the fight begins to play, or everything onAttack()
// reserved is given back.
void ClanBattleService::startFight(Session& session, std::shared_ptr<PendingFight> fight) {
    // Undoes both halves of the reservation. Were only the teams freed, the entry in pending_
    // would keep the player from attacking again.
    auto refuse = [&](const std::string& text) {
        release(*fight);
        pending_.erase(session.id());
        SendFloat(session, text);
    };
    // The battle may have ended while the fight was being computed.
    if (!cycle_ || cycle_->marks.cycle != fight->cycle || cycle_->marks.settled || transition_)
        return refuse(kBattleOnly);
    // Held weakly, so a fight that is playing does not keep the service alive.
    std::weak_ptr<ClanBattleService> self = weak_from_this();
    auto finished = [self](Session& s, const BattleRecord& played) {
        if (auto service = self.lock()) service->finishFight(s, played.outcome);
    };
    if (!fights_->start(session, kClanBattleType, fight->battle, finished))
        return refuse(kFightRunning);
    // From this point the result counts, whether the fight plays to its end or not.
    fight->started = true;
    // Teams are counted from 0 in the code and from 1 in the logs. The seed is logged with the
    // fight, as it is what the simulation was run with.
    session.log(Who(fight->attacker.first) + " attacks clan battle team " +
                std::to_string(fight->defender.second + 1) + " of " + Who(fight->defender.first) +
                ", seed " + std::to_string(fight->battle.seed));
}

// Counts the result unless settle() has done so, then ends the fight for the player and sends the
// teams with their new hit points.
void ClanBattleService::finishFight(Session& session, BattleOutcome outcome) {
    auto it = pending_.find(session.id());
    // No longer pending, so there is no result to count; the fight itself still has to be ended.
    if (it == pending_.end()) return fights_->end(session, outcome);
    std::shared_ptr<PendingFight> fight = it->second;
    pending_.erase(it);
    // Read before applyFight(), which sets the flag.
    bool stored = fight->applied;
    if (!fight->applied) applyFight(*fight);
    auto answer = [this, outcome](Session& s) {
        fights_->end(s, outcome);
        sendTeams(s);
    };
    // The settlement has already applied this fight, so there is no new write to wait for.
    if (stored) return answer(session);
    // The result goes out once it is durable: the writer runs jobs in order, so this one
    // commits after the fight's.
    server_.store(
        session, [](PlayerStore&) {}, [answer](Session& s, const DbOutcome&) { answer(s); },
        DbPatience::Retry);
}

// Puts the result into cycle_ at once and then has the writer store it. Later fights thus start
// from the new hit points without waiting for the database. The teams are freed even when the
// result is dropped.
void ClanBattleService::applyFight(PendingFight& fight) {
    // Set first, so a result dropped by the checks below counts as dealt with too.
    fight.applied = true;
    release(fight);
    // The fight's cycle is over; its result must not touch entries of the new one.
    if (!cycle_ || cycle_->marks.cycle != fight.cycle) return;
    auto attacker = cycle_->entries.find(fight.attacker.first);
    auto defender = cycle_->entries.find(fight.defender.first);
    if (attacker == cycle_->entries.end() || defender == cycle_->entries.end()) return;
    // The number of actions is passed as the point to look at, which gives the hit points after
    // the whole battle.
    ClanBattleFightResult result = ClanBattleAfterFight(
        attacker->second, fight.attacker.second, defender->second, fight.defender.second,
        fight.battle, HitPointsAfter(fight.battle, fight.battle.actions.size()));
    // Hit points are replaced, kills are added up: 2 from earlier fights and 3 from this one make
    // 5. The defender can gain kills as well, since its heroes fight back.
    attacker->second.hp[static_cast<std::size_t>(fight.attacker.second)] = result.attackerHP;
    attacker->second.kills += result.attackerKills;
    defender->second.hp[static_cast<std::size_t>(fight.defender.second)] = result.defenderHP;
    defender->second.kills += result.defenderKills;

    bool won = fight.battle.outcome == BattleOutcome::Won;
    const ClanBattleCard& attackerCard = cardOf(fight.attacker.first);
    const ClanBattleCard& defenderCard = cardOf(fight.defender.first);
    // The text is told from the attacker's side, so the defender's kills appear as the attacker's
    // losses.
    ClanBattleLogEntry entry{
        ClockText(ctx_.clock.nowSeconds()),
        attackerCard.name + " 的第" + std::to_string(fight.attacker.second + 1) + "队进攻 " +
            defenderCard.name + " 的第" + std::to_string(fight.defender.second + 1) + "队，" +
            (won ? "获胜" : "失败") + "，击杀 " + std::to_string(result.attackerKills) + "，阵亡 " +
            std::to_string(result.defenderKills)};
    std::int64_t cycle = fight.cycle;
    // The job takes copies of both entries as they are now. Both entries and the log lines of both
    // clans are written by this one job, so a fight is not stored for one side only.
    server_.writer().submit(
        [this, cycle, entry, a = attacker->second, d = defender->second](PlayerStore&) {
            store_.saveEntry(cycle, a);
            store_.saveEntry(cycle, d);
            store_.addLog(a.clanID, cycle, entry);
            store_.addLog(d.clanID, cycle, entry);
        },
        [self = weak_from_this(), cycle,
         defenderID = fight.defender.first](const DbOutcome& outcome) {
            if (!outcome.ok) {
                ServerLog("clan battle fight of cycle " + std::to_string(cycle) +
                          " not stored: " + outcome.error);
                return;
            }
            // The defender sees its team's loss at once; the attacker once the fight has played.
            auto service = self.lock();
            // Nothing is sent to a defender who is offline; onEnter() sends the teams when the
            // member comes back.
            auto defender = service ? service->server_.sessionOf(defenderID) : nullptr;
            if (defender && defender->player) service->sendTeams(*defender);
        },
        DbPatience::Retry);
}

// Gives back the two teams onAttack() held. Called when a fight is refused, when its result is
// applied, and when its player leaves before it has started.
void ClanBattleService::release(const PendingFight& fight) {
    busy_.erase(fight.attacker);
    busy_.erase(fight.defender);
}

void ClanBattleService::onClosed(Session& session) {
    auto it = pending_.find(session.id());
    if (it == pending_.end()) return;
    // Held here because erasing the map entry drops the reference that pending_ had.
    std::shared_ptr<PendingFight> fight = it->second;
    pending_.erase(it);
    // A fight that was computed counts even when its player leaves before it has played.
    if (!fight->started) return release(*fight);
    // A fight already applied by the settlement needs nothing more once it is out of pending_.
    if (!fight->applied) applyFight(*fight);
}

// Shows one pair of the last settled battle with its best fighters. If nothing has been settled or
// no pair was decided, an empty view is sent, so the client still gets an answer.
void ClanBattleService::onResults(Session& session) {
    ClanBattleResultView view;
    if (results_) {
        std::int64_t clanID = clanOf(session);
        const ClanBattleMatch* shown = nullptr;
        for (const ClanBattleMatch& match : results_->matches) {
            if (match.winner == 0) continue;
            // The first decided pair is the fallback, and the asker's own pair takes its place.
            // With pairs 3-4 and 7-8 decided and 5-6 not, a member of clan 8 sees 7-8 and a member
            // of clan 5 sees 3-4.
            if (!shown || match.clanA == clanID || match.clanB == clanID) shown = &match;
            if (match.clanA == clanID || match.clanB == clanID) break;
        }
        if (shown) {
            std::int64_t loser = shown->winner == shown->clanA ? shown->clanB : shown->clanA;
            // The winner goes first and the loser second.
            if (clanInfo_.count(shown->winner)) view.clans[0] = clanInfo_.at(shown->winner);
            if (clanInfo_.count(loser)) view.clans[1] = clanInfo_.at(loser);
            for (const auto& [actorID, entry] : results_->entries) {
                if (entry.kills <= 0 ||
                    (entry.clanID != shown->clanA && entry.clanID != shown->clanB))
                    continue;
                // Taken from the cards kept for these entrants, without the refresh that cardOf()
                // would make.
                const ClanBattleCard& card = cards_[actorID];
                view.top.push_back({entry.kills, card.name, card.icon, card.level});
            }
            // Equal kills keep the order of actor IDs. The list is sorted before it is cut, so the
            // best remain.
            std::stable_sort(view.top.begin(), view.top.end(),
                             [](const auto& a, const auto& b) { return a.kills > b.kills; });
            if (view.top.size() > kClanBattleTopKillers) view.top.resize(kClanBattleTopKillers);
        }
    }
    session.send(ClanBattleResultMessage(view));
}

// Needs no phase and does not use cycle_, so it answers at any time. The clan is looked up inside
// the job, which gives the log of the clan the player is in now.
void ClanBattleService::onLog(Session& session) {
    auto log = std::make_shared<std::vector<ClanBattleLogEntry>>();
    auto member = std::make_shared<bool>(false);
    std::int64_t actorID = session.player->actor.actorID;
    server_.store(
        session,
        [this, log, member, actorID](PlayerStore&) {
            auto membership = clans_.membershipOf(actorID);
            if (!membership || membership->clanID <= 0) return;
            *member = true;
            *log = store_.log(membership->clanID, kLogShown);
        },
        [log, member](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            if (!*member) return SendFloat(s, kNotMember);
            // One message for each entry, in the order the store gives them; an empty log sends
            // none.
            for (const ClanBattleLogEntry& entry : *log)
                s.send(ClanBattleLogMessage(entry.first, entry.second));
        });
}

int ClanBattleService::killsOf(std::int64_t actorID) {
    ClanBattleMoment moment = now();
    // During sign-up the current cycle has no fights yet, so the one before it counts: in cycle 12
    // that is 11 while signing up, and 12 from the battle on.
    bool fought = moment.phase == ClanBattlePhase::Battle || moment.phase == ClanBattlePhase::Rest;
    return store_.killsOf(actorID, fought ? moment.cycle : moment.cycle - 1);
}

}  // namespace

ClanBattleKills RegisterClanBattleRules(GameServer& server, std::shared_ptr<ChallengeFights> fights,
                                        std::shared_ptr<const OnlineClans> clans) {
    auto service = std::make_shared<ClanBattleService>(server, std::move(fights));
    std::weak_ptr<ClanBattleService> weak = service;
    // Held weakly because the service owns the online clans in turn; a strong pointer here would
    // make a circle that is never freed.
    clans->onEnter([weak](std::int64_t actorID) {
        if (auto live = weak.lock()) live->onEnter(actorID);
    });
    // The pointer is moved away, so the registration above has to come first. It must also precede
    // load(), whose first tick may broadcast.
    service->setOnlineClans(std::move(clans));
    service->load();
    ServiceRequests requests(server.dispatcher(), service);
    requests.on(MSG_CS_SETFACTIONBATHERO, &ClanBattleService::onSetTeams);
    requests.on(MSG_CS_GETFACTIONBATENEMY, &ClanBattleService::onEnemies);
    requests.on(MSG_CS_SETFACTIONBATENEMY, &ClanBattleService::onAttack);
    requests.on(MSG_CS_FACTIONBATRESINFO, &ClanBattleService::onResults);
    requests.on(MSG_CS_FACTIONBATLOG, &ClanBattleService::onLog);
    // This handler and the function returned below hold the service strongly and keep it alive;
    // its timer and database completions hold it only weakly.
    server.onSessionClosed([service](Session& s) { service->onClosed(s); });
    return [service](PlayerStore&, std::int64_t actorID) { return service->killsOf(actorID); };
}

}  // namespace server
