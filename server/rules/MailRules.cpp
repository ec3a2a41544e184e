// Mail: the list, opening a mail and taking its attachments (at most once, whatever repeats or
// races), and the count of unopened mails sent at login when there are any.

#include <ctime>
#include <memory>
#include <unordered_map>

#include "protocol/MessageIds.h"
#include "server/MailStore.h"
#include "server/ServerLog.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

const std::string kNoSuchMail = "邮件不存在";
const std::string kAlreadyTaken = "附件已经领取过了";

// The mail list's time text: the day and minute the mail was sent (UTC).
std::string MailTime(std::int64_t sentAt) {
    const std::time_t seconds = static_cast<std::time_t>(sentAt);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

void SendTitle(Session& s, const Mail& mail) {
    s.send(MailTitleMessage(mail, MailTime(mail.sentAt)));
}

// What taking a mail's attachments changed, as stored.
struct Credited {
    bool taken = false;  // false: taken before (another request or connection got there first)
    Actor actor;
    std::vector<std::pair<int, int>> goods;  // goods ID, new count
    Mail mail;
};

// Adds the attachments to the account as the database holds it, so that what another
// connection of the same account stored meanwhile is kept.
void CreditAttachments(PlayerStore& store, const Mail& mail, Credited& result) {
    std::optional<Player> player = store.loadByActorID(mail.actorID);
    if (!player) throw std::runtime_error("mail of an account that does not exist");
    const MailAttachments& pack = mail.content.pack;
    Actor& actor = player->actor;
    actor.money = AddCapped(actor.money, pack.money);
    actor.diamond = AddCapped(actor.diamond, pack.diamond);
    actor.honor = AddCapped(actor.honor, pack.honor);
    actor.medal = AddCapped(actor.medal, pack.medal);
    store.saveActor(actor);
    for (const MailGoods& goods : pack.goods) {
        const int count = AddGoods(*player, goods.goodsID, goods.count);
        store.setGoodsCount(actor.actorID, goods.goodsID, count);
        result.goods.emplace_back(goods.goodsID, count);
    }
    result.actor = actor;
}

class MailService : public std::enable_shared_from_this<MailService> {
public:
    MailService(GameServer& server) : server_(server), mail_(server.context().store.database()) {}

    static void Register(GameServer& server) {
        auto service = std::make_shared<MailService>(server);
        Dispatcher& d = server.dispatcher();
        d.on(MSG_CS_RECVMAIL, Access::LoggedIn,
             [service](Session& s, const protocol::Message&) { service->list(s); });
        d.on(MSG_CS_OPENMAIL, Access::LoggedIn, [service](Session& s, const protocol::Message& m) {
            service->open(s, IntField(m, 0));
        });
        d.on(MSG_CS_CLOSEMAIL, Access::LoggedIn,
             [service](Session& s, const protocol::Message&) { service->take(s); });
        server.addLoginLoad([service](PlayerStore&, const Player& player) {
            return service->loadUnopenedCount(player.actor.actorID);
        });
        server.onSessionClosed([service](Session& s) { service->opened_.erase(s.id()); });
    }

private:
    // Read with the login. Nothing waits on a login without unopened mail, so the login says
    // nothing then.
    LoginSender loadUnopenedCount(std::int64_t actorID) {
        const int count = mail_.unopenedCount(actorID);
        return [count](Session& s, const Player&) {
            if (count > 0) s.send(NewMailMessage(count));
        };
    }

    void list(Session& session) {
        auto mails = std::make_shared<std::vector<Mail>>();
        auto count = std::make_shared<int>(0);
        const std::int64_t actorID = session.player->actor.actorID;
        server_.store(
            session,
            [this, actorID, mails, count](PlayerStore&) {
                *mails = mail_.mailsOf(actorID);
                *count = mail_.unopenedCount(actorID);
            },
            [mails, count](Session& s, const DbOutcome& outcome) {
                if (!outcome.ok) return SendBusy(s);
                for (const Mail& mail : *mails)
                    SendTitle(s, mail);
                s.send(NewMailMessage(*count));
            });
    }

    void open(Session& session, std::int64_t mailID) {
        auto found = std::make_shared<std::optional<Mail>>();
        auto count = std::make_shared<int>(0);
        const std::int64_t actorID = session.player->actor.actorID;
        server_.store(
            session,
            [this, actorID, mailID, found, count](PlayerStore&) {
                *found = mail_.find(actorID, mailID);
                if (!*found) return;
                mail_.markOpened(actorID, mailID);
                (*found)->opened = true;
                *count = mail_.unopenedCount(actorID);
            },
            [self = shared_from_this(), found, count](Session& s, const DbOutcome& outcome) {
                if (!outcome.ok) return SendBusy(s);
                if (!*found) return SendFloat(s, kNoSuchMail);
                const Mail& mail = **found;
                self->opened_[s.id()] = mail.mailID;
                s.send(MailContentMessage(mail));
                SendTitle(s, mail);
                s.send(NewMailMessage(*count));
            });
    }

    // Acknowledges the mail last opened and takes its attachments. The mark and the credit are
    // one transaction; a mark already set (a repeat, or another connection of the account that
    // took them first) credits nothing.
    void take(Session& session) {
        const auto opened = opened_.find(session.id());
        if (opened == opened_.end()) return;  // nothing open: a plain acknowledgement
        const std::int64_t mailID = opened->second;
        opened_.erase(opened);
        const std::int64_t actorID = session.player->actor.actorID;
        auto result = std::make_shared<std::optional<Credited>>();
        server_.store(
            session,
            [this, actorID, mailID, result](PlayerStore& store) {
                std::optional<Mail> mail = mail_.find(actorID, mailID);
                if (!mail || !mail->hasPack()) return;
                Credited credited;
                credited.taken = mail_.markTaken(actorID, mailID);
                if (credited.taken) CreditAttachments(store, *mail, credited);
                mail->taken = true;
                credited.mail = *mail;
                *result = std::move(credited);
            },
            [result](Session& s, const DbOutcome& outcome) {
                if (!outcome.ok) return SendBusy(s);
                if (!*result) return;  // nothing to take
                const Credited& credited = **result;
                if (!credited.taken) {
                    SendTitle(s, credited.mail);
                    return SendFloat(s, kAlreadyTaken);
                }
                SendCredited(s, credited);
            });
    }

    static void SendCredited(Session& s, const Credited& credited) {
        const MailAttachments& pack = credited.mail.content.pack;
        Actor& actor = s.player->actor;
        actor.money = credited.actor.money;
        actor.diamond = credited.actor.diamond;
        actor.honor = credited.actor.honor;
        actor.medal = credited.actor.medal;
        for (const auto& [goodsID, count] : credited.goods)
            SetHeldGoods(*s.player, goodsID, count);
        s.log(Who(actor.actorID) + " took the attachments of mail " +
              std::to_string(credited.mail.mailID));
        if (pack.money > 0) s.send(ActorMoneyMessage(actor.money));
        if (pack.diamond > 0) s.send(ActorDiamondMessage(actor.diamond));
        if (pack.honor > 0) s.send(ActorHonorMessage(actor.honor));
        if (pack.medal > 0) s.send(ActorMedalMessage(actor.medal));
        for (const auto& [goodsID, count] : credited.goods)
            s.send(ActorGoodsMessage(goodsID, count));
        SendTitle(s, credited.mail);
    }

    GameServer& server_;
    MailStore mail_;  // used on the database writer's thread only
    // The mail each session opened last (what its next MSG_CS_CLOSEMAIL takes).
    std::unordered_map<std::uint64_t, std::int64_t> opened_;
};

}  // namespace

void RegisterMailRules(GameServer& server) {
    MailService::Register(server);
}

}  // namespace server
