/*
 * Stores the clan battle's cycles in SQLite and reads them back as records. The statements are
 * built once with the store and shared by its methods, so a call resets its statement before
 * binding and running it, and two calls must not overlap. An entry's two teams travel as one
 * joined list of places per column: Flatten and JoinInts on the way in, SplitInts and Unflatten on
 * the way out. Saves write whole rows and open no transaction themselves; the caller groups those
 * that belong together.
 */
#include "server/ClanBattleStore.h"

#include <algorithm>

#include "server/IntList.h"

namespace server {
namespace {

using Places = std::array<int, kClanBattleTeams * kTeamSize>;

// Lays the teams end to end. With five places per team, the first place of the second team lands
// at index 1 * 5 = 5. Unflatten has to cut by the same rule, or stored heroes and hit points would
// come back in other places.
template <typename Row>
Places Flatten(const std::array<Row, kClanBattleTeams>& teams) {
    Places places{};
    for (std::size_t team = 0; team < kClanBattleTeams; ++team)
        std::copy(teams[team].begin(), teams[team].end(), places.begin() + team * kTeamSize);
    return places;
}

// Row cannot be deduced from the flat list, so callers name it: Team for heroes, ClanBattleHP for
// hit points. The second team takes indexes 5 to 9.
template <typename Row>
std::array<Row, kClanBattleTeams> Unflatten(const Places& places) {
    std::array<Row, kClanBattleTeams> teams{};
    for (std::size_t team = 0; team < kClanBattleTeams; ++team) {
        std::copy(places.begin() + team * kTeamSize, places.begin() + (team + 1) * kTeamSize,
                  teams[team].begin());
    }
    return teams;
}

}  // namespace

struct ClanBattleStore::Statements {
    explicit Statements(sqlite3* db)
        : latestCycle(db,
                      "SELECT MAX(cycle) FROM (SELECT cycle FROM clan_battle_entries "
                      "UNION SELECT cycle FROM clan_battle_cycles)"),
          latestSettled(db,
                        "SELECT MAX(c.cycle) FROM clan_battle_cycles c WHERE c.settled = 1 AND "
                        "EXISTS (SELECT 1 FROM clan_battle_matches m WHERE m.cycle = c.cycle "
                        "AND m.clan_b <> 0)"),
          marks(db, "SELECT matched, settled FROM clan_battle_cycles WHERE cycle = ?1"),
          entries(db,
                  "SELECT actor_id, clan_id, heroes, hp, kills FROM clan_battle_entries "
                  "WHERE cycle = ?1 ORDER BY actor_id"),
          matches(db,
                  "SELECT clan_a, clan_b, winner FROM clan_battle_matches WHERE cycle = ?1 "
                  "ORDER BY rowid"),
          kills(db, "SELECT kills FROM clan_battle_entries WHERE cycle = ?1 AND actor_id = ?2"),
          log(db,
              "SELECT first, second FROM (SELECT log_id, first, second FROM clan_battle_log "
              "WHERE clan_id = ?1 ORDER BY log_id DESC LIMIT ?2) ORDER BY log_id"),
          saveEntry(db,
                    "INSERT OR REPLACE INTO clan_battle_entries (cycle, actor_id, clan_id, "
                    "heroes, hp, kills) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          removeEntry(db, "DELETE FROM clan_battle_entries WHERE cycle = ?1 AND actor_id = ?2"),
          saveMarks(db,
                    "INSERT OR REPLACE INTO clan_battle_cycles (cycle, matched, settled) "
                    "VALUES (?1, ?2, ?3)"),
          saveMatch(db,
                    "INSERT OR REPLACE INTO clan_battle_matches (cycle, clan_a, clan_b, winner) "
                    "VALUES (?1, ?2, ?3, ?4)"),
          addLog(db,
                 "INSERT INTO clan_battle_log (clan_id, cycle, first, second) "
                 "VALUES (?1, ?2, ?3, ?4)") {}
    // MAX over no rows still yields one row, holding NULL, which MaybeInt has to tell from a cycle
    // number. The UNION also finds a cycle that has entries but no marks yet.
    Statement latestCycle;
    // A settled cycle whose matches all have clan_b 0 (a lone clan resting) is passed over for an
    // older one with a real pair.
    Statement latestSettled;
    Statement marks;
    Statement entries;
    // Rowid order is the order in which the rows were written. A REPLACE that meets an existing
    // row deletes it and inserts a new one, so saving a single match again can move it behind the
    // others.
    Statement matches;
    Statement kills;
    // The inner query picks the newest rows, the outer one turns them round: of IDs 1 to 5 with a
    // limit of 3 it picks 5, 4, 3 and returns 3, 4, 5.
    Statement log;
    Statement saveEntry;
    Statement removeEntry;
    Statement saveMarks;
    Statement saveMatch;
    Statement addLog;
};

ClanBattleStore::ClanBattleStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

// Defined here because the unique_ptr can only delete Statements where that type is complete; the
// header just declares it.
ClanBattleStore::~ClanBattleStore() = default;

namespace {

std::optional<std::int64_t> MaybeInt(Statement& query) {
    query.reset();
    std::optional<std::int64_t> value;
    // NULL reads as empty text but cycle 0 as "0", so the text decides; the number would be 0 for
    // both.
    if (query.step() && !query.columnText(0).empty()) value = query.columnInt(0);
    // Ends the query now, so that it does not hold a read open on the database until the next
    // call.
    query.reset();
    return value;
}

// An entry row, or nothing when its teams or hit points do not read as the places they fill.
std::optional<ClanBattleEntry> ReadEntry(const Statement& q) {
    // The column numbers follow the SELECT list of the entries statement; a change to one needs
    // the same change in the other.
    auto heroes = SplitInts<kClanBattleTeams * kTeamSize>(q.columnText(2), 0);
    auto hp = SplitInts<kClanBattleTeams * kTeamSize>(q.columnText(3), kClanBattleUnhurt);
    if (!heroes || !hp) return std::nullopt;
    ClanBattleEntry entry;
    entry.actorID = q.columnInt(0);
    entry.clanID = q.columnInt(1);
    entry.teams = Unflatten<Team>(*heroes);
    entry.hp = Unflatten<ClanBattleHP>(*hp);
    entry.kills = static_cast<int>(q.columnInt(4));
    return entry;
}

}  // namespace

std::optional<std::int64_t> ClanBattleStore::latestCycle() {
    return MaybeInt(sql_->latestCycle);
}

std::optional<std::int64_t> ClanBattleStore::latestSettledCycle() {
    return MaybeInt(sql_->latestSettled);
}

ClanBattleCycleMarks ClanBattleStore::marks(std::int64_t cycle) {
    const auto marks = sql_->marks.reset().bind(1, cycle).row([cycle](const Statement& q) {
        return ClanBattleCycleMarks{cycle, q.columnInt(0) != 0, q.columnInt(1) != 0};
    });
    // A cycle without a row counts as neither matched nor settled.
    return marks.value_or(ClanBattleCycleMarks{cycle});
}

std::vector<ClanBattleEntry> ClanBattleStore::entries(std::int64_t cycle) {
    const auto rows = sql_->entries.reset().bind(1, cycle).rows(ReadEntry);
    std::vector<ClanBattleEntry> entries;
    for (const std::optional<ClanBattleEntry>& entry : rows)
        if (entry) entries.push_back(*entry);
    return entries;
}

std::vector<ClanBattleMatch> ClanBattleStore::matches(std::int64_t cycle) {
    return sql_->matches.reset().bind(1, cycle).rows([](const Statement& q) {
        return ClanBattleMatch{q.columnInt(0), q.columnInt(1), q.columnInt(2)};
    });
}

// The cycle is ?1 and the player ?2, the reverse of the parameters; both are 64-bit integers, so
// the compiler would not notice a swap. A player without an entry has 0 kills.
int ClanBattleStore::killsOf(std::int64_t actorID, std::int64_t cycle) {
    return static_cast<int>(
        sql_->kills.reset().bind(1, cycle).bind(2, actorID).row(FirstInt).value_or(0));
}

std::vector<ClanBattleLogEntry> ClanBattleStore::log(std::int64_t clanID, int limit) {
    return sql_->log.reset().bind(1, clanID).bind(2, limit).rows([](const Statement& q) {
        return ClanBattleLogEntry{q.columnText(0), q.columnText(1)};
    });
}

// Replaces the whole row, so the entry must carry its current hit points and kills: a fresh
// ClanBattleEntry saved over an old one would set the kills back to 0 and the heroes to unhurt.
void ClanBattleStore::saveEntry(std::int64_t cycle, const ClanBattleEntry& entry) {
    sql_->saveEntry.reset()
        .bind(1, cycle)
        .bind(2, entry.actorID)
        .bind(3, entry.clanID)
        .bind(4, JoinInts(Flatten(entry.teams)))
        .bind(5, JoinInts(Flatten(entry.hp)))
        .bind(6, entry.kills)
        .run();
}

void ClanBattleStore::removeEntry(std::int64_t cycle, std::int64_t actorID) {
    sql_->removeEntry.reset().bind(1, cycle).bind(2, actorID).run();
}

// Both flags are written each time. To settle a paired cycle, pass matched as true as well, or the
// pairing mark is lost.
void ClanBattleStore::saveMarks(const ClanBattleCycleMarks& marks) {
    sql_->saveMarks.reset()
        .bind(1, marks.cycle)
        .bind(2, marks.matched ? 1 : 0)
        .bind(3, marks.settled ? 1 : 0)
        .run();
}

void ClanBattleStore::saveMatch(std::int64_t cycle, const ClanBattleMatch& match) {
    sql_->saveMatch.reset()
        .bind(1, cycle)
        .bind(2, match.clanA)
        .bind(3, match.clanB)
        .bind(4, match.winner)
        .run();
}

// A plain INSERT, so a repeated call does not replace the earlier line as the saves above do.
void ClanBattleStore::addLog(std::int64_t clanID, std::int64_t cycle,
                             const ClanBattleLogEntry& entry) {
    sql_->addLog.reset()
        .bind(1, clanID)
        .bind(2, cycle)
        .bind(3, entry.first)
        .bind(4, entry.second)
        .run();
}

}  // namespace server
