#pragma once
// The players' mail, kept in the mails and mail_goods tables of the player database. A mail
// belongs to one account; its attachments are taken at most once (the taken mark is set in the
// same transaction that credits them).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/Sqlite.h"

namespace server {

// Goods a mail carries at most (the mail content message has ten places).
inline constexpr std::size_t kMailGoodsSlots = 10;

struct MailGoods {
    int goodsID = 0;
    int count = 0;
    bool operator==(const MailGoods&) const = default;
};

struct MailAttachments {
    int money = 0;
    int diamond = 0;
    int honor = 0;
    int medal = 0;
    int bossNum = 0;
    std::vector<MailGoods> goods;  // at most kMailGoodsSlots, each with an ID and count above 0

    bool any() const;
};

// What is sent: the texts and the attachments.
struct MailDraft {
    std::string title;   // at most 63 bytes, not empty
    std::string body;    // rich-text markup, at most 1023 bytes
    std::string footer;  // the line under the body, at most 31 bytes
    MailAttachments pack;
};

struct Mail {
    std::int64_t mailID = 0;
    std::int64_t actorID = 0;
    MailDraft content;
    std::int64_t sentAt = 0;  // game seconds
    bool opened = false;
    bool taken = false;  // the attachments were taken (always true for a mail without any)

    // Whether the mail still carries something to take.
    bool hasPack() const { return !taken && content.pack.any(); }
};

// The refusal of a draft (texts too long or empty, counts out of range), or nothing.
std::optional<std::string> MailDraftProblem(const MailDraft& draft);

class MailStore {
public:
    explicit MailStore(Database& db);
    ~MailStore();

    // Inside the caller's transaction. Returns the new mail's ID.
    std::int64_t send(std::int64_t actorID, const MailDraft& draft, std::int64_t now);
    // Every account's ID, for a mail to all.
    std::vector<std::int64_t> allActors();
    bool actorExists(std::int64_t actorID);

    // The account's mails, oldest first.
    std::vector<Mail> mailsOf(std::int64_t actorID);
    // The mail if it belongs to the account.
    std::optional<Mail> find(std::int64_t actorID, std::int64_t mailID);
    int unopenedCount(std::int64_t actorID);
    void markOpened(std::int64_t actorID, std::int64_t mailID);
    // Marks the attachments taken; false when they were taken before or the mail is not the
    // account's. The caller credits them in the same transaction.
    bool markTaken(std::int64_t actorID, std::int64_t mailID);

private:
    struct Statements;
    void loadGoods(Mail& mail);
    std::unique_ptr<Statements> sql_;
};

}  // namespace server
