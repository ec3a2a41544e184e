#pragma once
// Clans in the player database: the clans (table clans), who belongs to which (clan_members,
// one row per member, so nobody is in two clans), the join requests waiting for the leader
// (clan_requests) and each clan's log (clan_log). Used on the database writer's thread only;
// every change runs inside the transaction of the request that makes it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Clan.h"
#include "server/Sqlite.h"

namespace server {

class PlayerStore;

// Clans a list offers and join requests a clan keeps waiting (the client's lists have this many
// places); members a clan holds at most.
using game::kClanMemberLimit;
inline constexpr int kClanListSize = 20;
inline constexpr int kClanRequestLimit = 20;

struct Clan {
    std::int64_t clanID = 0;
    std::string name;  // NFC, unique
    int icon = 1;      // emblem number
    std::int64_t leaderID = 0;
    std::string desc;
    int diamond = 0;  // the clan's funds
    int money = 0;
};

// An account as a clan shows it (a member or an applicant).
struct ClanPerson {
    std::int64_t actorID = 0;
    std::string name;
    int headID = 0;
    int level = 0;
};

struct Membership {
    std::int64_t clanID = 0;
    std::int64_t welfareDay = -1;  // the game day of the last welfare taken
};

struct ClanListing {
    Clan clan;
    int members = 0;
};

struct ClanLogEntry {
    std::string first;   // when
    std::string second;  // what happened
};

// The clan battle's kills of one member, read on the writer's thread inside the request's
// transaction. The clan battle supplies it; without one every member has 0.
using ClanBattleKills = std::function<int(PlayerStore& store, std::int64_t actorID)>;

class ClanStore {
public:
    explicit ClanStore(Database& db);
    ~ClanStore();

    std::optional<Membership> membershipOf(std::int64_t actorID);
    std::optional<Clan> clan(std::int64_t clanID);
    // The leader first, then the others in the order they joined.
    std::vector<ClanPerson> members(std::int64_t clanID);
    int memberCount(std::int64_t clanID);
    // Up to `limit` clans with room for another member, the oldest first.
    std::vector<ClanListing> withRoom(int limit);
    // True when a clan already bears this (NFC) name.
    bool nameTaken(const std::string& name);
    // Applicants of the clan, the first to ask first.
    std::vector<ClanPerson> applicants(std::int64_t clanID);
    bool hasRequest(std::int64_t clanID, std::int64_t actorID);
    int requestCount(std::int64_t clanID);
    // The newest `limit` entries, oldest first.
    std::vector<ClanLogEntry> log(std::int64_t clanID, int limit);

    // Inside the caller's transaction. Returns the new clan's ID; the leader becomes its first
    // member.
    std::int64_t found(const Clan& clan, std::int64_t now);
    void addMember(std::int64_t clanID, std::int64_t actorID, std::int64_t now);
    void removeMember(std::int64_t actorID);
    void addRequest(std::int64_t clanID, std::int64_t actorID, std::int64_t now);
    void removeRequest(std::int64_t clanID, std::int64_t actorID);
    // Every request of the account (once it is in a clan, none of them stands); returns the
    // clans it had asked.
    std::vector<std::int64_t> removeRequestsOf(std::int64_t actorID);
    void setInfo(std::int64_t clanID, int icon, const std::string& desc);
    void setFunds(std::int64_t clanID, int diamond, int money);
    void setWelfareDay(std::int64_t actorID, std::int64_t day);
    void addLog(std::int64_t clanID, const ClanLogEntry& entry, std::int64_t now);
    // The clan with its members, requests and log.
    void disband(std::int64_t clanID);

private:
    struct Statements;
    std::vector<ClanPerson> people(Statement& query);
    Database& db_;
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
