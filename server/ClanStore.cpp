/*
 * Keeps clans, memberships, join requests and clan logs in SQLite through statements built once
 * and reused. A read binds its IDs and turns rows into records by column position, so the SELECT
 * lists and the readers have to change together. The writes are single statements, apart from
 * founding, clearing an account's requests and disbanding, which run several in a fixed order and
 * rely on the caller's transaction to hold together. Limits on members and requests are not
 * enforced by the writes; the caller checks them first with the counting methods.
 */
#include "server/ClanStore.h"

namespace server {
namespace {

// ReadClan reads these as columns 0 to 6, and withRoom appends its member count as column 7. A
// column added here shifts that count, so both readers must follow. A query using the list has to
// name the clans table c.
constexpr const char* kClanColumns =
    "c.clan_id, c.name, c.icon, c.leader_id, c.description, c.diamond, c.money";

Clan ReadClan(const Statement& s) {
    Clan clan;
    clan.clanID = s.columnInt(0);
    clan.name = s.columnText(1);
    clan.icon = static_cast<int>(s.columnInt(2));
    clan.leaderID = s.columnInt(3);
    clan.desc = s.columnText(4);
    clan.diamond = static_cast<int>(s.columnInt(5));
    clan.money = static_cast<int>(s.columnInt(6));
    return clan;
}

// One row's count (a query of COUNT(*)).
int CountOf(Statement& q) {
    return static_cast<int>(q.row(FirstInt).value_or(0));
}

// The queries select the constant 1, so only the presence of a row matters, not its value.
bool AnyRow(Statement& q) {
    return q.row(FirstInt).has_value();
}

}  // namespace

struct ClanStore::Statements {
    explicit Statements(sqlite3* db)
        : membership(db, "SELECT clan_id, welfare_day FROM clan_members WHERE actor_id = ?1"),
          clan(db, std::string("SELECT ") + kClanColumns + " FROM clans c WHERE c.clan_id = ?1"),
          // The leader sorts first; the rest by the order they joined (rowid breaks ties).
          members(db,
                  "SELECT a.actor_id, a.name, a.head_id, a.level FROM clan_members m "
                  "JOIN accounts a ON a.actor_id = m.actor_id JOIN clans c ON c.clan_id = "
                  "m.clan_id WHERE m.clan_id = ?1 "
                  "ORDER BY m.actor_id <> c.leader_id, m.joined_at, m.rowid"),
          memberCount(db, "SELECT COUNT(*) FROM clan_members WHERE clan_id = ?1"),
          withRoom(db, std::string("SELECT ") + kClanColumns +
                           ", COUNT(m.actor_id) AS n FROM clans c "
                           "LEFT JOIN clan_members m ON m.clan_id = c.clan_id "
                           "GROUP BY c.clan_id HAVING n < ?1 ORDER BY c.clan_id LIMIT ?2"),
          nameTaken(db, "SELECT 1 FROM clans WHERE name = ?1"),
          applicants(db,
                     "SELECT a.actor_id, a.name, a.head_id, a.level FROM clan_requests r "
                     "JOIN accounts a ON a.actor_id = r.actor_id WHERE r.clan_id = ?1 "
                     "ORDER BY r.asked_at, r.rowid"),
          hasRequest(db, "SELECT 1 FROM clan_requests WHERE clan_id = ?1 AND actor_id = ?2"),
          requestCount(db, "SELECT COUNT(*) FROM clan_requests WHERE clan_id = ?1"),
          log(db,
              "SELECT first, second FROM (SELECT entry_id, first, second FROM clan_log "
              "WHERE clan_id = ?1 ORDER BY entry_id DESC LIMIT ?2) ORDER BY entry_id"),
          insertClan(db,
                     "INSERT INTO clans (name, icon, leader_id, description, diamond, money, "
                     "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          insertMember(db,
                       "INSERT INTO clan_members (actor_id, clan_id, joined_at, welfare_day) "
                       "VALUES (?1, ?2, ?3, -1)"),
          deleteMember(db, "DELETE FROM clan_members WHERE actor_id = ?1"),
          insertRequest(db,
                        "INSERT OR IGNORE INTO clan_requests (clan_id, actor_id, asked_at) "
                        "VALUES (?1, ?2, ?3)"),
          deleteRequest(db, "DELETE FROM clan_requests WHERE clan_id = ?1 AND actor_id = ?2"),
          requestedClans(db,
                         "SELECT clan_id FROM clan_requests WHERE actor_id = ?1 ORDER BY clan_id"),
          deleteRequestsOf(db, "DELETE FROM clan_requests WHERE actor_id = ?1"),
          setInfo(db, "UPDATE clans SET icon = ?2, description = ?3 WHERE clan_id = ?1"),
          setFunds(db, "UPDATE clans SET diamond = ?2, money = ?3 WHERE clan_id = ?1"),
          setWelfareDay(db, "UPDATE clan_members SET welfare_day = ?2 WHERE actor_id = ?1"),
          insertLog(db,
                    "INSERT INTO clan_log (clan_id, at, first, second) VALUES (?1, ?2, ?3, ?4)"),
          deleteClanMembers(db, "DELETE FROM clan_members WHERE clan_id = ?1"),
          deleteClanRequests(db, "DELETE FROM clan_requests WHERE clan_id = ?1"),
          deleteClanLog(db, "DELETE FROM clan_log WHERE clan_id = ?1"),
          deleteClan(db, "DELETE FROM clans WHERE clan_id = ?1") {}

    Statement membership;
    Statement clan;
    // The comparison in ORDER BY gives 0 for the leader and 1 for anyone else, which puts the
    // leader on top. The join with accounts drops a member without an account row, though
    // memberCount would still count it.
    Statement members;
    Statement memberCount;
    // The LEFT JOIN keeps a clan without members, and COUNT(m.actor_id) skips the NULL such a clan
    // yields, so it counts 0 where COUNT(*) would give 1. A clan exactly at the member limit is
    // left out.
    Statement withRoom;
    Statement nameTaken;
    Statement applicants;
    Statement hasRequest;
    Statement requestCount;
    Statement log;
    Statement insertClan;
    // New members start with welfare_day -1, the same value Membership uses for no welfare taken
    // yet.
    Statement insertMember;
    Statement deleteMember;
    // OR IGNORE drops a request that conflicts with a stored one. The first asked_at stays, and
    // with it the applicant's place in the queue.
    Statement insertRequest;
    Statement deleteRequest;
    Statement requestedClans;
    Statement deleteRequestsOf;
    Statement setInfo;
    Statement setFunds;
    Statement setWelfareDay;
    Statement insertLog;
    Statement deleteClanMembers;
    Statement deleteClanRequests;
    Statement deleteClanLog;
    Statement deleteClan;
};

// The store keeps a reference to the database as well as statements on its handle, so the database
// must outlive it.
ClanStore::ClanStore(Database& db) : db_(db), sql_(std::make_unique<Statements>(db.handle())) {}

ClanStore::~ClanStore() = default;

// Nothing when the account is in no clan.
std::optional<Membership> ClanStore::membershipOf(std::int64_t actorID) {
    return sql_->membership.reset().bind(1, actorID).row([](const Statement& q) {
        return Membership{q.columnInt(0), q.columnInt(1)};
    });
}

std::optional<Clan> ClanStore::clan(std::int64_t clanID) {
    return sql_->clan.reset().bind(1, clanID).row(ReadClan);
}

// Shared by members and applicants, whose queries must select the same four columns in the same
// order. The statement has to arrive reset and bound.
std::vector<ClanPerson> ClanStore::people(Statement& q) {
    return q.rows([](const Statement& row) {
        return ClanPerson{row.columnInt(0), row.columnText(1), static_cast<int>(row.columnInt(2)),
                          static_cast<int>(row.columnInt(3))};
    });
}

std::vector<ClanPerson> ClanStore::members(std::int64_t clanID) {
    return people(sql_->members.reset().bind(1, clanID));
}

int ClanStore::memberCount(std::int64_t clanID) {
    return CountOf(sql_->memberCount.reset().bind(1, clanID));
}

std::vector<ClanListing> ClanStore::withRoom(int limit) {
    return sql_->withRoom.reset()
        .bind(1, kClanMemberLimit)
        .bind(2, limit)
        .rows([](const Statement& q) {
            return ClanListing{ReadClan(q), static_cast<int>(q.columnInt(7))};
        });
}

// Compares the text as given, so the caller must normalize the name first: a letter with a
// combining accent would not match its composed form.
bool ClanStore::nameTaken(const std::string& name) {
    return AnyRow(sql_->nameTaken.reset().bind(1, name));
}

std::vector<ClanPerson> ClanStore::applicants(std::int64_t clanID) {
    return people(sql_->applicants.reset().bind(1, clanID));
}

bool ClanStore::hasRequest(std::int64_t clanID, std::int64_t actorID) {
    return AnyRow(sql_->hasRequest.reset().bind(1, clanID).bind(2, actorID));
}

int ClanStore::requestCount(std::int64_t clanID) {
    return CountOf(sql_->requestCount.reset().bind(1, clanID));
}

std::vector<ClanLogEntry> ClanStore::log(std::int64_t clanID, int limit) {
    return sql_->log.reset().bind(1, clanID).bind(2, limit).rows([](const Statement& q) {
        return ClanLogEntry{q.columnText(0), q.columnText(1)};
    });
}

// The clanID inside the given clan is ignored; the database assigns one, and the caller must use
// the returned ID from then on.
std::int64_t ClanStore::found(const Clan& clan, std::int64_t now) {
    sql_->insertClan.reset()
        .bind(1, clan.name)
        .bind(2, clan.icon)
        .bind(3, clan.leaderID)
        .bind(4, clan.desc)
        .bind(5, clan.diamond)
        .bind(6, clan.money)
        .bind(7, now)
        .run();
    // Has to be read before addMember, whose own insert would replace the last inserted ID with
    // that of the member row.
    const std::int64_t clanID = db_.lastInsertId();
    addMember(clanID, clan.leaderID, now);
    return clanID;
}

// The statement takes the account as ?1 and the clan as ?2, the reverse of the parameters.
// Requests the account still has open are not removed here; removeRequestsOf does that.
void ClanStore::addMember(std::int64_t clanID, std::int64_t actorID, std::int64_t now) {
    sql_->insertMember.reset().bind(1, actorID).bind(2, clanID).bind(3, now).run();
}

// Deletes just the membership row; the clan's leader_id stays as it is, even if the leader is the
// one removed.
void ClanStore::removeMember(std::int64_t actorID) {
    sql_->deleteMember.reset().bind(1, actorID).run();
}

void ClanStore::addRequest(std::int64_t clanID, std::int64_t actorID, std::int64_t now) {
    sql_->insertRequest.reset().bind(1, clanID).bind(2, actorID).bind(3, now).run();
}

void ClanStore::removeRequest(std::int64_t clanID, std::int64_t actorID) {
    sql_->deleteRequest.reset().bind(1, clanID).bind(2, actorID).run();
}

std::vector<std::int64_t> ClanStore::removeRequestsOf(std::int64_t actorID) {
    // The clans are collected before the delete, since afterwards no row would tell which ones had
    // been asked.
    std::vector<std::int64_t> clans =
        sql_->requestedClans.reset().bind(1, actorID).rows([](const Statement& q) {
            return q.columnInt(0);
        });
    sql_->deleteRequestsOf.reset().bind(1, actorID).run();
    return clans;
}

// Writes both the emblem and the description; to change one, pass the current value of the other.
void ClanStore::setInfo(std::int64_t clanID, int icon, const std::string& desc) {
    sql_->setInfo.reset().bind(1, clanID).bind(2, icon).bind(3, desc).run();
}

// Sets totals, not differences. For a clan with 300 diamonds that gains 100, the caller passes 400
// along with the money total, and should read the old funds in the same transaction so that no
// change is lost.
void ClanStore::setFunds(std::int64_t clanID, int diamond, int money) {
    sql_->setFunds.reset().bind(1, clanID).bind(2, diamond).bind(3, money).run();
}

// Updates an existing membership; for an account in no clan it changes nothing.
void ClanStore::setWelfareDay(std::int64_t actorID, std::int64_t day) {
    sql_->setWelfareDay.reset().bind(1, actorID).bind(2, day).run();
}

// `now` is stored beside the entry, but log() sorts by entry_id and returns only the two texts, so
// the time to be shown must already be in entry.first.
void ClanStore::addLog(std::int64_t clanID, const ClanLogEntry& entry, std::int64_t now) {
    sql_->insertLog.reset()
        .bind(1, clanID)
        .bind(2, now)
        .bind(3, entry.first)
        .bind(4, entry.second)
        .run();
}

void ClanStore::disband(std::int64_t clanID) {
    // Each of these statements takes the clan ID as its only parameter, so one loop serves them
    // all. The clan row goes last, after the rows that refer to it. The clan battle's tables are
    // not among them.
    for (Statement* s : {&sql_->deleteClanMembers, &sql_->deleteClanRequests, &sql_->deleteClanLog,
                         &sql_->deleteClan}) {
        s->reset().bind(1, clanID).run();
    }
}

}  // namespace server
