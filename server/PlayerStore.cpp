/*
 * Opens the player database, brings its schema up to date, then loads and saves accounts, heroes
 * and bags through statements prepared once. The constructor must run the migrations before it
 * prepares the statements, because SQLite can't prepare a query on a table that doesn't exist yet.
 * Loading goes from an account query through ReadActor to the hero rows, the bag rows and the task
 * book, which together make one Player. Saving works piece by piece: one account row, one hero or
 * one goods count per call. The statements are shared by the calls, so a use resets its statement
 * before it binds new values.
 */
#include "server/PlayerStore.h"

#include <sqlite3.h>

#include <vector>

#include "server/ServerLog.h"

namespace server {
namespace {

// Migrations in order: entry k brings the schema from version k to version k + 1. Never edit a
// migration that has shipped; add a new one.
const std::vector<std::string_view>& Migrations() {
    // The list is built on the first call and kept. Its length is the newest schema version: with
    // these 11 entries, a database at version 11 is current and a new one starts at entry 0. The
    // tables of other stores are created here too, so one version number covers the whole file. In
    // the first entry, the row put into sqlite_sequence makes AUTOINCREMENT number the first
    // account 100001, and the partial index on the name lets many accounts stay unnamed while
    // chosen names stay unique.
    static const std::vector<std::string_view> migrations = {
        R"sql(
        CREATE TABLE accounts (
            actor_id   INTEGER PRIMARY KEY AUTOINCREMENT,
            device     TEXT NOT NULL UNIQUE,
            name       TEXT NOT NULL DEFAULT '',
            head_id    INTEGER NOT NULL,
            level      INTEGER NOT NULL,
            exp        INTEGER NOT NULL,
            money      INTEGER NOT NULL,
            diamond    INTEGER NOT NULL,
            honor      INTEGER NOT NULL,
            medal      INTEGER NOT NULL,
            pay_value  INTEGER NOT NULL,
            created_at INTEGER NOT NULL,
            last_login INTEGER NOT NULL
        );
        CREATE UNIQUE INDEX accounts_name ON accounts(name) WHERE name <> '';
        INSERT INTO sqlite_sequence(name, seq) VALUES ('accounts', 100000);
        CREATE TABLE heroes (
            actor_id   INTEGER NOT NULL REFERENCES accounts(actor_id),
            hero_id    INTEGER NOT NULL,
            level      INTEGER NOT NULL,
            exp        INTEGER NOT NULL,
            star       INTEGER NOT NULL,
            rank       INTEGER NOT NULL,
            equip_bits INTEGER NOT NULL,
            equip_exp1 INTEGER NOT NULL, equip_exp2 INTEGER NOT NULL, equip_exp3 INTEGER NOT NULL,
            equip_exp4 INTEGER NOT NULL, equip_exp5 INTEGER NOT NULL, equip_exp6 INTEGER NOT NULL,
            skill1     INTEGER NOT NULL, skill2 INTEGER NOT NULL, skill3 INTEGER NOT NULL,
            PRIMARY KEY (actor_id, hero_id)
        );
        CREATE TABLE bag (
            actor_id INTEGER NOT NULL REFERENCES accounts(actor_id),
            goods_id INTEGER NOT NULL,
            count    INTEGER NOT NULL CHECK (count > 0),
            PRIMARY KEY (actor_id, goods_id)
        );
        CREATE TABLE gift_redemptions (
            actor_id    INTEGER NOT NULL REFERENCES accounts(actor_id),
            code        TEXT NOT NULL,
            redeemed_at INTEGER NOT NULL,
            PRIMARY KEY (actor_id, code)
        );
        )sql",
        // Idle play: the team and map, the highest open map, quick battles bought on a day and
        // when the player was last seen playing (for the offline report).
        R"sql(
        CREATE TABLE idle_state (
            actor_id     INTEGER PRIMARY KEY REFERENCES accounts(actor_id),
            map_id       INTEGER NOT NULL,
            open_map_id  INTEGER NOT NULL,
            hero1        INTEGER NOT NULL, hero2 INTEGER NOT NULL, hero3 INTEGER NOT NULL,
            hero4        INTEGER NOT NULL, hero5 INTEGER NOT NULL,
            quick_day    INTEGER NOT NULL,
            quick_bought INTEGER NOT NULL,
            last_seen    INTEGER NOT NULL
        );
        )sql",
        // Boss challenges: the boss team, the challenges left and those bought on a game day.
        R"sql(
        CREATE TABLE boss_state (
            actor_id    INTEGER PRIMARY KEY REFERENCES accounts(actor_id),
            hero1       INTEGER NOT NULL, hero2 INTEGER NOT NULL, hero3 INTEGER NOT NULL,
            hero4       INTEGER NOT NULL, hero5 INTEGER NOT NULL,
            day         INTEGER NOT NULL,
            fights_left INTEGER NOT NULL,
            bought      INTEGER NOT NULL
        );
        )sql",
        // Daily tasks, achievements and the monthly sign-in (server/TaskStore.cpp).
        R"sql(
        CREATE TABLE task_state (
            actor_id       INTEGER PRIMARY KEY REFERENCES accounts(actor_id),
            day            INTEGER NOT NULL,
            last_login_day INTEGER NOT NULL,
            sign_month     INTEGER NOT NULL,
            sign_num       INTEGER NOT NULL,
            last_sign_day  INTEGER NOT NULL
        );
        CREATE TABLE task_counts (
            actor_id INTEGER NOT NULL REFERENCES accounts(actor_id),
            scope    INTEGER NOT NULL,
            event    INTEGER NOT NULL,
            count    INTEGER NOT NULL,
            PRIMARY KEY (actor_id, scope, event)
        );
        CREATE TABLE task_claims (
            actor_id INTEGER NOT NULL REFERENCES accounts(actor_id),
            scope    INTEGER NOT NULL,
            entry_id INTEGER NOT NULL,
            PRIMARY KEY (actor_id, scope, entry_id)
        );
        )sql",
        // Recharges: the orders the store stand-in settled (credited once, by the receipt the
        // store signed) and what the recharges left behind (the ticket's days, limited extras).
        R"sql(
        CREATE TABLE pay_orders (
            order_id   TEXT PRIMARY KEY,
            actor_id   INTEGER NOT NULL REFERENCES accounts(actor_id),
            offer      INTEGER NOT NULL,
            amount     INTEGER NOT NULL,
            note       TEXT NOT NULL,
            receipt    TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            settled_at INTEGER,
            credited   INTEGER NOT NULL DEFAULT 0
        );
        CREATE INDEX pay_orders_pending ON pay_orders(actor_id) WHERE settled_at IS NULL;
        CREATE TABLE pay_state (
            actor_id        INTEGER PRIMARY KEY REFERENCES accounts(actor_id),
            ticket_end_day  INTEGER NOT NULL,
            ticket_paid_day INTEGER NOT NULL,
            limit1          INTEGER NOT NULL,
            limit2          INTEGER NOT NULL,
            limit3          INTEGER NOT NULL
        );
        )sql",
        // The economy: per player the day its shop counts belong to, the paid refreshes of the
        // three shops, the treasure draws and gold purchases of that day, and the six slots of
        // each shop's assortment.
        R"sql(
        CREATE TABLE shop_state (
            actor_id      INTEGER PRIMARY KEY REFERENCES accounts(actor_id),
            day           INTEGER NOT NULL,
            refresh_gold  INTEGER NOT NULL,
            refresh_honor INTEGER NOT NULL,
            refresh_medal INTEGER NOT NULL,
            gold_draws    INTEGER NOT NULL,
            diamond_draws INTEGER NOT NULL,
            money_bought  INTEGER NOT NULL
        );
        CREATE TABLE shop_slots (
            actor_id    INTEGER NOT NULL REFERENCES accounts(actor_id),
            shop        INTEGER NOT NULL,
            slot        INTEGER NOT NULL,
            goods_id    INTEGER NOT NULL,
            goods_num   INTEGER NOT NULL,
            price_type  INTEGER NOT NULL,
            price_value INTEGER NOT NULL,
            is_discount INTEGER NOT NULL,
            is_gone     INTEGER NOT NULL,
            PRIMARY KEY (actor_id, shop, slot)
        );
        )sql",
        // The arena ladder (bots of ours have entrants below 0) and each player's arena team
        // and challenges; each player's battlefield run (server/ArenaStore.cpp,
        // server/BattleFieldStore.cpp).
        R"sql(
        CREATE TABLE arena_state (
            actor_id    INTEGER PRIMARY KEY REFERENCES accounts(actor_id),
            hero1       INTEGER NOT NULL, hero2 INTEGER NOT NULL, hero3 INTEGER NOT NULL,
            hero4       INTEGER NOT NULL, hero5 INTEGER NOT NULL,
            day         INTEGER NOT NULL,
            fights_left INTEGER NOT NULL,
            bought      INTEGER NOT NULL
        );
        CREATE TABLE arena_ladder (
            rank    INTEGER PRIMARY KEY,
            entrant INTEGER NOT NULL
        );
        CREATE TABLE battlefield_state (
            actor_id      INTEGER PRIMARY KEY REFERENCES accounts(actor_id),
            day           INTEGER NOT NULL,
            resets_used   INTEGER NOT NULL,
            stage         INTEGER NOT NULL,
            prize_waiting INTEGER NOT NULL,
            hero_hp       TEXT NOT NULL,
            enemy_hp      TEXT NOT NULL
        );
        )sql",
        // Mail: each mail belongs to one account; its goods are its mail_goods rows in slot
        // order; taken marks attachments already credited.
        R"sql(
        CREATE TABLE mails (
            mail_id  INTEGER PRIMARY KEY AUTOINCREMENT,
            actor_id INTEGER NOT NULL REFERENCES accounts(actor_id),
            title    TEXT NOT NULL,
            body     TEXT NOT NULL,
            footer   TEXT NOT NULL,
            money    INTEGER NOT NULL, diamond INTEGER NOT NULL, honor INTEGER NOT NULL,
            medal    INTEGER NOT NULL, boss_num INTEGER NOT NULL,
            sent_at  INTEGER NOT NULL,
            opened   INTEGER NOT NULL,
            taken    INTEGER NOT NULL
        );
        CREATE INDEX mails_of_actor ON mails(actor_id, mail_id);
        CREATE TABLE mail_goods (
            mail_id  INTEGER NOT NULL REFERENCES mails(mail_id),
            slot     INTEGER NOT NULL,
            goods_id INTEGER NOT NULL,
            count    INTEGER NOT NULL CHECK (count > 0),
            PRIMARY KEY (mail_id, slot)
        );
        )sql",
        // Clans: each account belongs to at most one (clan_members is keyed by the account),
        // names are unique in their NFC form, a member's welfare_day is the game day of the
        // last welfare taken (server/ClanStore.cpp).
        R"sql(
        CREATE TABLE clans (
            clan_id     INTEGER PRIMARY KEY AUTOINCREMENT,
            name        TEXT NOT NULL UNIQUE,
            icon        INTEGER NOT NULL,
            leader_id   INTEGER NOT NULL REFERENCES accounts(actor_id),
            description TEXT NOT NULL,
            diamond     INTEGER NOT NULL,
            money       INTEGER NOT NULL,
            created_at  INTEGER NOT NULL
        );
        CREATE TABLE clan_members (
            actor_id    INTEGER PRIMARY KEY REFERENCES accounts(actor_id),
            clan_id     INTEGER NOT NULL REFERENCES clans(clan_id),
            joined_at   INTEGER NOT NULL,
            welfare_day INTEGER NOT NULL
        );
        CREATE INDEX clan_members_of_clan ON clan_members(clan_id);
        CREATE TABLE clan_requests (
            clan_id  INTEGER NOT NULL REFERENCES clans(clan_id),
            actor_id INTEGER NOT NULL REFERENCES accounts(actor_id),
            asked_at INTEGER NOT NULL,
            PRIMARY KEY (clan_id, actor_id)
        );
        CREATE INDEX clan_requests_of_actor ON clan_requests(actor_id);
        CREATE TABLE clan_log (
            entry_id INTEGER PRIMARY KEY AUTOINCREMENT,
            clan_id  INTEGER NOT NULL REFERENCES clans(clan_id),
            at       INTEGER NOT NULL,
            first    TEXT NOT NULL,
            second   TEXT NOT NULL
        );
        CREATE INDEX clan_log_of_clan ON clan_log(clan_id, entry_id);
        )sql",
        // The clan battle: each player's entry of a cycle (ten hero IDs and their hit points
        // as comma-separated lists, team 1 first), the pairs of clans of a cycle (clan_b 0:
        // clan_a rests), how far each cycle went, and each clan's battle log
        // (server/ClanBattleStore.cpp).
        R"sql(
        CREATE TABLE clan_battle_entries (
            cycle    INTEGER NOT NULL,
            actor_id INTEGER NOT NULL REFERENCES accounts(actor_id),
            clan_id  INTEGER NOT NULL,
            heroes   TEXT NOT NULL,
            hp       TEXT NOT NULL,
            kills    INTEGER NOT NULL,
            PRIMARY KEY (cycle, actor_id)
        );
        CREATE TABLE clan_battle_matches (
            cycle  INTEGER NOT NULL,
            clan_a INTEGER NOT NULL,
            clan_b INTEGER NOT NULL,
            winner INTEGER NOT NULL,
            PRIMARY KEY (cycle, clan_a)
        );
        CREATE TABLE clan_battle_cycles (
            cycle   INTEGER PRIMARY KEY,
            matched INTEGER NOT NULL,
            settled INTEGER NOT NULL
        );
        CREATE TABLE clan_battle_log (
            log_id  INTEGER PRIMARY KEY AUTOINCREMENT,
            clan_id INTEGER NOT NULL,
            cycle   INTEGER NOT NULL,
            first   TEXT NOT NULL,
            second  TEXT NOT NULL
        );
        CREATE INDEX clan_battle_log_of_clan ON clan_battle_log(clan_id, log_id);
        )sql",
        // The game time reached by a server at a time scale other than 1
        // (server/GameClockStore.cpp).
        R"sql(
        CREATE TABLE game_clock (
            id           INTEGER PRIMARY KEY CHECK (id = 1),
            game_seconds INTEGER NOT NULL
        );
        )sql",
    };
    return migrations;
}

// The order here is what ReadActor relies on, since it reads by position. A column added in the
// middle would shift the later ones into the wrong fields, so change both together.
constexpr std::string_view kActorColumns =
    "actor_id, device, name, head_id, level, exp, money, diamond, honor, medal, pay_value";

// Needs a statement that stands on a row of kActorColumns. It fills the actor before the caller
// resets the statement, so the result no longer depends on the row. Column indexes start at 0,
// while bound parameters start at 1.
Actor ReadActor(const Statement& s) {
    Actor actor;
    actor.actorID = s.columnInt(0);
    actor.device = s.columnText(1);
    actor.name = s.columnText(2);
    actor.headID = static_cast<int>(s.columnInt(3));
    actor.level = static_cast<int>(s.columnInt(4));
    actor.exp = static_cast<int>(s.columnInt(5));
    actor.money = static_cast<int>(s.columnInt(6));
    actor.diamond = static_cast<int>(s.columnInt(7));
    actor.honor = static_cast<int>(s.columnInt(8));
    actor.medal = static_cast<int>(s.columnInt(9));
    actor.payValue = static_cast<int>(s.columnInt(10));
    return actor;
}

// Binds what an account row keeps of the actor, the same ?2 to ?10 in the insert and the update.
Statement& BindActorFields(Statement& s, const Actor& a) {
    // ?1 is left to the caller because its meaning differs: the device in the insert, the actor ID
    // in the update. The statement is returned so that create can go on to bind ?11 in the same
    // chain.
    return s.bind(2, a.name)
        .bind(3, a.headID)
        .bind(4, a.level)
        .bind(5, a.exp)
        .bind(6, a.money)
        .bind(7, a.diamond)
        .bind(8, a.honor)
        .bind(9, a.medal)
        .bind(10, a.payValue);
}

}  // namespace

// Queries prepared once for the life of the store. Each is a single cursor, so a query must not be
// started again while its rows are still being read: the second use would reset the first. Read
// what is needed from one before calling a method that uses the same one.
struct PlayerStore::Statements {
    // The text of each query fixes the parameter numbers and column positions used by the methods
    // below, so an edit here needs the same edit in the matching bind or columnInt calls.
    explicit Statements(sqlite3* db)
        : actorByDevice(
              db, "SELECT " + std::string(kActorColumns) + " FROM accounts WHERE device = ?1"),
          actorByID(db,
                    "SELECT " + std::string(kActorColumns) + " FROM accounts WHERE actor_id = ?1"),
          heroesOf(db,
                   "SELECT hero_id, level, exp, star, rank, equip_bits, equip_exp1, equip_exp2, "
                   "equip_exp3, equip_exp4, equip_exp5, equip_exp6, skill1, skill2, skill3 "
                   "FROM heroes WHERE actor_id = ?1 ORDER BY hero_id"),
          bagOf(db, "SELECT goods_id, count FROM bag WHERE actor_id = ?1 ORDER BY goods_id"),
          insertActor(db,
                      "INSERT INTO accounts (device, name, head_id, level, exp, money, diamond, "
                      "honor, medal, pay_value, created_at, last_login) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)"),
          updateActor(db,
                      "UPDATE accounts SET name = ?2, head_id = ?3, level = ?4, exp = ?5, "
                      "money = ?6, diamond = ?7, honor = ?8, medal = ?9, pay_value = ?10 "
                      "WHERE actor_id = ?1"),
          upsertHero(db,
                     "INSERT OR REPLACE INTO heroes (actor_id, hero_id, level, exp, star, rank, "
                     "equip_bits, equip_exp1, equip_exp2, equip_exp3, equip_exp4, equip_exp5, "
                     "equip_exp6, skill1, skill2, skill3) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                     "?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"),
          // Changed in place (a REPLACE deletes and inserts): a stream's prizes land here.
          upsertGoods(db,
                      "INSERT INTO bag (actor_id, goods_id, count) VALUES (?1, ?2, ?3) "
                      "ON CONFLICT (actor_id, goods_id) DO UPDATE SET count = excluded.count"),
          deleteGoods(db, "DELETE FROM bag WHERE actor_id = ?1 AND goods_id = ?2"),
          touchLogin(db, "UPDATE accounts SET last_login = ?2 WHERE actor_id = ?1"),
          nameTaken(db, "SELECT 1 FROM accounts WHERE name = ?1 AND name <> '' AND actor_id <> ?2"),
          redeemGift(db,
                     "INSERT OR IGNORE INTO gift_redemptions (actor_id, code, redeemed_at) "
                     "VALUES (?1, ?2, ?3)") {}

    // The device column is UNIQUE, so this yields at most one row, as does the lookup by primary
    // key after it. loadFound relies on that and steps only once.
    Statement actorByDevice;
    Statement actorByID;
    // Columns 0 to 5 are the single values, 6 to 11 the equipment experience and 12 to 14 the
    // skill levels. loadRest computes its indexes from these starts.
    Statement heroesOf;
    Statement bagOf;
    // ?11 appears twice, so one bound time fills both created_at and last_login of a new account.
    Statement insertActor;
    // Leaves out device, created_at and last_login, so saving an actor can't move the account to
    // another device or alter its times.
    Statement updateActor;
    // REPLACE writes a whole new row when the pair of actor and hero exists already. Every column
    // therefore has to be listed: one left out would not keep its old value.
    Statement upsertHero;
    Statement upsertGoods;
    Statement deleteGoods;
    Statement touchLogin;
    // Excludes the asking account, so keeping one's own name is no clash, and excludes empty
    // names, which many accounts may share. This matches the partial unique index on accounts.
    Statement nameTaken;
    // The primary key of actor and code makes a second redemption conflict, and OR IGNORE turns
    // that conflict into an insert of no row instead of an error. redeemGift tells the two
    // outcomes apart by the number of changed rows.
    Statement redeemGift;
};

// The order matters: migrate creates the tables that the statements name. Members are destroyed in
// reverse order of declaration, so the task store and the statements go before the connection they
// were made from.
PlayerStore::PlayerStore(const std::filesystem::path& path) : db_(path) {
    migrate();
    sql_ = std::make_unique<Statements>(db_.handle());
    tasks_ = std::make_unique<TaskStore>(db_);
}

// Defaulted here and not in the header, because unique_ptr needs the full definition of Statements
// to delete it.
PlayerStore::~PlayerStore() = default;

// Derived from the list, so appending a migration raises the version without a second number to
// maintain.
int PlayerStore::LatestSchemaVersion() {
    return static_cast<int>(Migrations().size());
}

// Prepares its own query instead of using one from Statements, since migrate calls it before those
// exist. The table must already be there; with no row in it the version counts as 0.
int PlayerStore::schemaVersion() {
    Statement query(db_.handle(), "SELECT version FROM schema_version");
    return query.step() ? static_cast<int>(query.columnInt(0)) : 0;
}

// Works in three stages: make sure the version table holds a row, refuse a database that is too
// new, then apply the outstanding entries one at a time. On a database that is already current it
// changes nothing.
void PlayerStore::migrate() {
    db_.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    {
        Transaction tx(db_);
        // The row is added only to an empty table. Without the check, each opening would add
        // another row, and schemaVersion, which reads just the first one it gets, would depend on
        // there being no second.
        Statement count(db_.handle(), "SELECT COUNT(*) FROM schema_version");
        count.step();
        if (count.columnInt(0) == 0) db_.execute("INSERT INTO schema_version VALUES (0)");
        tx.commit();
    }
    int version = schemaVersion();
    int latest = LatestSchemaVersion();
    // A newer schema may have changed tables in ways these queries don't know, so opening stops
    // before the player tables are touched.
    if (version > latest) {
        throw std::runtime_error("the database has schema version " + std::to_string(version) +
                                 ", newer than this server's " + std::to_string(latest));
    }
    // version is both the schema reached so far and the index of the next entry. For example, a
    // database at version 9 runs entry 9, which makes it 10, then entry 10, which makes it 11, and
    // the loop ends.
    for (; version < latest; ++version) {
        // The schema change and the new version number are committed together. If they were
        // separate, a stop between them would leave the tables created but the old number stored,
        // and the next opening would run the same CREATE TABLE again and fail.
        Transaction tx(db_);
        db_.execute(Migrations()[static_cast<std::size_t>(version)]);
        Statement set(db_.handle(), "UPDATE schema_version SET version = ?1");
        set.reset().bind(1, version + 1).run();
        tx.commit();
        // Logged after the commit, so the log reports only steps that have taken effect.
        ServerLog("database schema migrated to version " + std::to_string(version + 1));
    }
}

// Completes a player from an account row already read; actorID must be set, as it is the key of
// the three lookups. An account without heroes or goods simply gets empty maps.
Player PlayerStore::loadRest(Actor actor) {
    Player player;
    player.actor = std::move(actor);
    auto& heroes = sql_->heroesOf;
    heroes.reset().bind(1, player.actor.actorID);
    // The loop runs until no row is left, which also finishes the query, so it needs no reset
    // afterwards.
    while (heroes.step()) {
        Hero hero;
        hero.heroID = static_cast<int>(heroes.columnInt(0));
        hero.level = static_cast<int>(heroes.columnInt(1));
        hero.exp = static_cast<int>(heroes.columnInt(2));
        hero.star = static_cast<int>(heroes.columnInt(3));
        hero.rank = static_cast<int>(heroes.columnInt(4));
        hero.equipBits = static_cast<int>(heroes.columnInt(5));
        // With six slots this reads columns 6 to 11, and the skill loop goes on at 12. A change of
        // kEquipSlots would need a migration and new offsets here and in saveHero.
        for (int i = 0; i < kEquipSlots; ++i) {
            hero.equipExp[static_cast<std::size_t>(i)] = static_cast<int>(heroes.columnInt(6 + i));
        }
        for (int i = 0; i < kHeroSkills; ++i) {
            hero.skillLv[static_cast<std::size_t>(i)] = static_cast<int>(heroes.columnInt(12 + i));
        }
        player.heroes[hero.heroID] = hero;
    }
    auto& bag = sql_->bagOf;
    bag.reset().bind(1, player.actor.actorID);
    // The table's CHECK admits only counts above 0, which is how the bag keeps that rule on
    // loading.
    while (bag.step()) {
        player.bag[static_cast<int>(bag.columnInt(0))] = static_cast<int>(bag.columnInt(1));
    }
    player.tasks = tasks_->load(player.actor.actorID);
    return player;
}

// Takes the statement ready to run, so both lookups share the same steps and differ only in their
// key.
std::optional<Player> PlayerStore::loadFound(Statement& query) {
    if (!query.step()) return std::nullopt;
    Actor actor = ReadActor(query);
    // Only one row was read, so the SELECT is still open. Resetting it ends the read before
    // loadRest runs its own queries; the actor has been taken out of the row by then.
    query.reset();
    return loadRest(std::move(actor));
}

// The reset comes before the bind because SQLite rejects new values on a statement that has been
// stepped and not reset.
std::optional<Player> PlayerStore::loadByDevice(std::string_view device) {
    return loadFound(sql_->actorByDevice.reset().bind(1, device));
}

std::optional<Player> PlayerStore::loadByActorID(std::int64_t actorID) {
    return loadFound(sql_->actorByID.reset().bind(1, actorID));
}

// Works on a copy of the starting state, and replaces its device and actorID. The account, hero
// and bag rows are separate writes, so the caller's transaction is what prevents a half-made
// account.
Player PlayerStore::create(std::string_view device, const Player& start, std::int64_t now) {
    Player player = start;
    player.actor.device = std::string(device);
    const Actor& a = player.actor;
    BindActorFields(sql_->insertActor.reset().bind(1, a.device), a).bind(11, now).run();
    // Must be read directly after the account insert, because the hero and bag inserts below
    // change the connection's last row ID. Those rows also refer to the account, so they need this
    // ID first.
    player.actor.actorID = db_.lastInsertId();
    for (const auto& [id, hero] : player.heroes)
        saveHero(player.actor.actorID, hero);
    for (const auto& [goodsID, count] : player.bag) {
        setGoodsCount(player.actor.actorID, goodsID, count);
    }
    return player;
}

// An actorID without an account matches no row, and nothing is inserted. A name held by another
// account makes the update fail on the unique index, so a new name should go through nameTaken
// first.
void PlayerStore::saveActor(const Actor& a) {
    BindActorFields(sql_->updateActor.reset().bind(1, a.actorID), a).run();
}

// Stores the full state of one hero, new or already owned, so the caller passes a complete Hero
// and not just the changed fields.
void PlayerStore::saveHero(std::int64_t actorID, const Hero& hero) {
    auto& s = sql_->upsertHero;
    s.reset()
        .bind(1, actorID)
        .bind(2, hero.heroID)
        .bind(3, hero.level)
        .bind(4, hero.exp)
        .bind(5, hero.star)
        .bind(6, hero.rank)
        .bind(7, hero.equipBits);
    // Parameters are two above the column indexes in loadRest, as they count from 1 and include
    // the actor ID. Slots 0 to 5 go to ?8 to ?13, and skills 0 to 2 to ?14 to ?16.
    for (int i = 0; i < kEquipSlots; ++i)
        s.bind(8 + i, hero.equipExp[static_cast<std::size_t>(i)]);
    for (int i = 0; i < kHeroSkills; ++i)
        s.bind(14 + i, hero.skillLv[static_cast<std::size_t>(i)]);
    s.run();
}

// count is the new total, not a difference: with 5 held and 3 gained, the caller passes 8. Zero or
// less deletes the row, since the table accepts no such count, and deleting goods that aren't held
// does nothing. The upper limit, kMaxGoodsCount, is for the caller to apply.
void PlayerStore::setGoodsCount(std::int64_t actorID, int goodsID, int count) {
    if (count > 0) {
        sql_->upsertGoods.reset().bind(1, actorID).bind(2, goodsID).bind(3, count).run();
    } else {
        sql_->deleteGoods.reset().bind(1, actorID).bind(2, goodsID).run();
    }
}

// Kept apart from saveActor, so ordinary saves during play don't count as logins.
void PlayerStore::touchLogin(std::int64_t actorID, std::int64_t now) {
    sql_->touchLogin.reset().bind(1, actorID).bind(2, now).run();
}

// The comparison is SQLite's default, byte by byte, so names that differ only in case count as
// different.
bool PlayerStore::nameTaken(std::string_view name, std::int64_t self) {
    auto& query = sql_->nameTaken;
    query.reset().bind(1, name).bind(2, self);
    bool taken = query.step();
    // The query stops at its first row; without the reset it would stay open as a running read
    // after the method returns.
    query.reset();
    return taken;
}

// The insert itself is the test, so no separate look-up is needed before it. Calling this in the
// transaction that grants the gift keeps the record and the goods together.
bool PlayerStore::redeemGift(std::int64_t actorID, std::string_view code, std::int64_t now) {
    sql_->redeemGift.reset().bind(1, actorID).bind(2, code).bind(3, now).run();
    // The count belongs to the latest finished write on this connection, so no other write may
    // come between it and the insert. It is 1 for a first redemption and 0 when the row existed.
    return sqlite3_changes(db_.handle()) == 1;
}

}  // namespace server
