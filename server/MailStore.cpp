/*
 * Checks mail drafts, stores them and reads them back. MailDraftProblem judges a draft, and send
 * stores what it gets without checking again, so a draft has to be checked first. A mail is one
 * mails row plus one mail_goods row for each goods entry; the readers build it from the first and
 * let loadGoods add the rest. No transaction is opened here, so the caller's has to span the
 * several inserts of send.
 */
#include "server/MailStore.h"

namespace server {
namespace {

constexpr std::size_t kTitleBytes = 63;  // the text fields' widths less their ending zero
constexpr std::size_t kBodyBytes = 1023;
constexpr std::size_t kFooterBytes = 31;
constexpr int kMaxGoodsID = 65535;  // goods travel as 16-bit IDs and counts
constexpr int kMaxGoodsCount = 65535;

// ReadMail reads these columns by position, so a name added or moved here changes the indexes
// there.
constexpr const char* kMailColumns =
    "mail_id, actor_id, title, body, footer, money, diamond, honor, medal, boss_num, sent_at, "
    "opened, taken";

// Fills everything but the goods, which are in another table; loadGoods has to follow before the
// attachments are complete.
Mail ReadMail(const Statement& s) {
    Mail mail;
    mail.mailID = s.columnInt(0);
    mail.actorID = s.columnInt(1);
    mail.content.title = s.columnText(2);
    mail.content.body = s.columnText(3);
    mail.content.footer = s.columnText(4);
    MailAttachments& pack = mail.content.pack;
    pack.money = static_cast<int>(s.columnInt(5));
    pack.diamond = static_cast<int>(s.columnInt(6));
    pack.honor = static_cast<int>(s.columnInt(7));
    pack.medal = static_cast<int>(s.columnInt(8));
    pack.bossNum = static_cast<int>(s.columnInt(9));
    mail.sentAt = s.columnInt(10);
    mail.opened = s.columnInt(11) != 0;
    mail.taken = s.columnInt(12) != 0;
    return mail;
}

}  // namespace

// A goods entry counts by being there, whatever its count; MailDraftProblem refuses entries with a
// count of 0.
bool MailAttachments::any() const {
    return money > 0 || diamond > 0 || honor > 0 || medal > 0 || bossNum > 0 || !goods.empty();
}

// Returns the first problem found. Lengths are in bytes, not characters: a title of 32 two-byte
// UTF-8 characters takes 64 bytes and is refused.
std::optional<std::string> MailDraftProblem(const MailDraft& draft) {
    if (draft.title.empty()) return "the title is empty";
    if (draft.title.size() > kTitleBytes) return "the title is longer than 63 bytes";
    if (draft.body.size() > kBodyBytes) return "the body is longer than 1023 bytes";
    if (draft.footer.size() > kFooterBytes) return "the footer is longer than 31 bytes";
    const MailAttachments& pack = draft.pack;
    // Zero is allowed here and means the mail carries none of that kind.
    for (int amount : {pack.money, pack.diamond, pack.honor, pack.medal, pack.bossNum})
        if (amount < 0) return "an amount is negative";
    if (pack.goods.size() > kMailGoodsSlots) return "more than 10 goods";
    for (const MailGoods& goods : pack.goods) {
        if (goods.goodsID <= 0 || goods.goodsID > kMaxGoodsID) return "a goods ID is out of range";
        if (goods.count <= 0 || goods.count > kMaxGoodsCount)
            return "a goods count is out of range";
    }
    return std::nullopt;
}

// markTaken matches only a row with taken = 0 and returns its ID, so the update itself tells
// whether this call set the mark.
struct MailStore::Statements {
    explicit Statements(sqlite3* db)
        : insert(db,
                 "INSERT INTO mails (actor_id, title, body, footer, money, diamond, honor, medal, "
                 "boss_num, sent_at, opened, taken) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, ?11)"),
          insertGoods(db,
                      "INSERT INTO mail_goods (mail_id, slot, goods_id, count) "
                      "VALUES (?1, ?2, ?3, ?4)"),
          lastID(db, "SELECT last_insert_rowid()"),
          allActors(db, "SELECT actor_id FROM accounts ORDER BY actor_id"),
          actorExists(db, "SELECT 1 FROM accounts WHERE actor_id = ?1"),
          mailsOf(db, std::string("SELECT ") + kMailColumns +
                          " FROM mails WHERE actor_id = ?1 ORDER BY mail_id"),
          find(db, std::string("SELECT ") + kMailColumns +
                       " FROM mails WHERE actor_id = ?1 AND mail_id = ?2"),
          goodsOf(db, "SELECT goods_id, count FROM mail_goods WHERE mail_id = ?1 ORDER BY slot"),
          unopened(db, "SELECT COUNT(*) FROM mails WHERE actor_id = ?1 AND opened = 0"),
          markOpened(db, "UPDATE mails SET opened = 1 WHERE actor_id = ?1 AND mail_id = ?2"),
          markTaken(db,
                    "UPDATE mails SET taken = 1 WHERE actor_id = ?1 AND mail_id = ?2 AND "
                    "taken = 0 RETURNING mail_id") {}

    Statement insert;
    Statement insertGoods;
    Statement lastID;
    Statement allActors;
    Statement actorExists;
    Statement mailsOf;
    Statement find;
    Statement goodsOf;
    Statement unopened;
    Statement markOpened;
    Statement markTaken;
};

MailStore::MailStore(Database& db) : sql_(std::make_unique<Statements>(db.handle())) {}

MailStore::~MailStore() = default;

// Writes the mails row first, because the goods rows need its ID. A mail without attachments is
// stored as taken from the start (?11 is 1), so markTaken never succeeds on it.
std::int64_t MailStore::send(std::int64_t actorID, const MailDraft& draft, std::int64_t now) {
    const MailAttachments& pack = draft.pack;
    sql_->insert.reset()
        .bind(1, actorID)
        .bind(2, draft.title)
        .bind(3, draft.body)
        .bind(4, draft.footer)
        .bind(5, pack.money)
        .bind(6, pack.diamond)
        .bind(7, pack.honor)
        .bind(8, pack.medal)
        .bind(9, pack.bossNum)
        .bind(10, now)
        .bind(11, pack.any() ? 0 : 1)
        .run();
    // last_insert_rowid() gives the connection's latest insert, so the ID is read before any goods
    // row goes in.
    const std::int64_t mailID = sql_->lastID.reset().row(FirstInt).value_or(0);
    // The slot number keeps the draft's order, since goodsOf sorts by it.
    for (std::size_t slot = 0; slot < pack.goods.size(); ++slot) {
        const MailGoods& goods = pack.goods[slot];
        sql_->insertGoods.reset()
            .bind(1, mailID)
            .bind(2, static_cast<std::int64_t>(slot))
            .bind(3, goods.goodsID)
            .bind(4, goods.count)
            .run();
    }
    return mailID;
}

std::vector<std::int64_t> MailStore::allActors() {
    return sql_->allActors.reset().rows([](const Statement& q) { return q.columnInt(0); });
}

bool MailStore::actorExists(std::int64_t actorID) {
    return sql_->actorExists.reset().bind(1, actorID).row(FirstInt).has_value();
}

// Appends to the list, so it must run only once for a mail that ReadMail has just made.
void MailStore::loadGoods(Mail& mail) {
    auto& q = sql_->goodsOf.reset().bind(1, mail.mailID);
    while (q.step())
        mail.content.pack.goods.push_back(
            {static_cast<int>(q.columnInt(0)), static_cast<int>(q.columnInt(1))});
}

// The mail rows are all read before the first goods query; each mail then costs one more query.
std::vector<Mail> MailStore::mailsOf(std::int64_t actorID) {
    std::vector<Mail> mails = sql_->mailsOf.reset().bind(1, actorID).rows(ReadMail);
    for (Mail& mail : mails)
        loadGoods(mail);
    return mails;
}

// The query matches both IDs, so another account's mail gives nothing, just like an unknown ID.
std::optional<Mail> MailStore::find(std::int64_t actorID, std::int64_t mailID) {
    std::optional<Mail> mail = sql_->find.reset().bind(1, actorID).bind(2, mailID).row(ReadMail);
    if (mail) loadGoods(*mail);
    return mail;
}

int MailStore::unopenedCount(std::int64_t actorID) {
    return static_cast<int>(sql_->unopened.reset().bind(1, actorID).row(FirstInt).value_or(0));
}

// An unknown mail or one of another account matches no row and changes nothing.
void MailStore::markOpened(std::int64_t actorID, std::int64_t mailID) {
    sql_->markOpened.reset().bind(1, actorID).bind(2, mailID).run();
}

// A returned row means this call changed the mark from 0 to 1. A second call finds no row with
// taken = 0 and gives false, which keeps the attachments from being credited twice.
bool MailStore::markTaken(std::int64_t actorID, std::int64_t mailID) {
    return sql_->markTaken.reset().bind(1, actorID).bind(2, mailID).row(FirstInt).has_value();
}

}  // namespace server
