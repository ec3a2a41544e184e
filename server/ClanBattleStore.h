#pragma once
// The clan battle in the player database: each player's entry of a cycle (table
// clan_battle_entries: teams, hit points and kills), the pairs of clans of a cycle
// (clan_battle_matches), how far a cycle went (clan_battle_cycles: paired, settled) and each
// clan's battle log (clan_battle_log). Used on the database writer's thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/ClanBattle.h"
#include "server/Sqlite.h"

namespace server {

struct ClanBattleCycleMarks {
    std::int64_t cycle = 0;
    bool matched = false;
    bool settled = false;
};

struct ClanBattleLogEntry {
    std::string first;
    std::string second;
};

class ClanBattleStore {
public:
    explicit ClanBattleStore(Database& db);
    ~ClanBattleStore();

    // The newest cycle with entries or marks; nothing for a server that never had one.
    std::optional<std::int64_t> latestCycle();
    // The newest settled cycle in which two clans fought.
    std::optional<std::int64_t> latestSettledCycle();
    ClanBattleCycleMarks marks(std::int64_t cycle);
    // Entries that cannot be read are left out.
    std::vector<ClanBattleEntry> entries(std::int64_t cycle);
    std::vector<ClanBattleMatch> matches(std::int64_t cycle);
    int killsOf(std::int64_t actorID, std::int64_t cycle);
    // The newest `limit` entries of the clan's log, oldest first.
    std::vector<ClanBattleLogEntry> log(std::int64_t clanID, int limit);

    // Inside the caller's transaction.
    void saveEntry(std::int64_t cycle, const ClanBattleEntry& entry);
    void removeEntry(std::int64_t cycle, std::int64_t actorID);
    void saveMarks(const ClanBattleCycleMarks& marks);
    void saveMatch(std::int64_t cycle, const ClanBattleMatch& match);
    void addLog(std::int64_t clanID, std::int64_t cycle, const ClanBattleLogEntry& entry);

private:
    struct Statements;
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
