// Mail over real TCP: mails sent with the operator's mail command into the running server's
// database, listed, opened and their attachments taken exactly once, whatever repeats or races.

#include <gtest/gtest.h>

#include "server/AdminMail.h"
#include "server/MailStore.h"
#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

constexpr const char* kDevice = "00000000000000a1";
constexpr const char* kOtherDevice = "00000000000000a2";
constexpr int kMoney = 500;
constexpr int kDiamond = 7;

class MailRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<RunningServer>(config);
        client = loginSettled(kDevice);
    }

    struct Account {
        std::int64_t actorID = 0;
        std::int64_t money = 0;
        std::int64_t diamond = 0;
    };

    std::unique_ptr<TestClient> login(const std::string& device, Account* account = nullptr) {
        auto c = std::make_unique<TestClient>(server->gamePort());
        auto messages = c->login(server->codeFor(device));
        const auto* actor = Find(messages, "MSG_SC_ACTORINFO");
        EXPECT_NE(actor, nullptr);
        Account& into = account ? *account : me;
        if (actor) into = {Int(*actor, 0), Int(*actor, 4), Int(*actor, 5)};
        return c;
    }

    // Logs in and waits for the end of the login's answers (so that a mail sent next is not
    // counted by this login).
    std::unique_ptr<TestClient> loginSettled(const std::string& device,
                                             Account* account = nullptr) {
        auto c = login(device, account);
        drain(*c);
        return c;
    }

    // A mail with currencies and two goods, through the operator's command.
    void sendMail(std::int64_t actorID, bool withPack = true) {
        server::MailCommand command;
        command.config = config;
        command.to = actorID;
        command.draft.title = withPack ? "Gifts" : "News";
        command.draft.body = "[c255+0+0]Welcome[n]back";
        command.draft.footer = "the team";
        if (withPack) {
            command.draft.pack.money = kMoney;
            command.draft.pack.diamond = kDiamond;
            command.draft.pack.goods = {{501, 3}, {601, 1}};
        }
        EXPECT_EQ(server::RunMailCommand(command), 1);
    }

    // The mail IDs of the list, in the order sent.
    std::vector<std::int64_t> list(TestClient& c) {
        c.send("MSG_CS_RECVMAIL", {});
        std::vector<std::int64_t> ids;
        for (const auto& message : c.readUntil("MSG_SC_NEWMAIL"))
            if (message.name == "MSG_SC_MAILTITLE") ids.push_back(Int(message, 0));
        return ids;
    }

    // Asks for a mail that does not exist, whose refusal comes after the answers to everything
    // sent before; returns what came up to it.
    static std::vector<protocol::Message> drain(TestClient& c) {
        c.send("MSG_CS_OPENMAIL", {std::int64_t{-1}});
        std::vector<protocol::Message> messages;
        while (auto message = c.read()) {
            const bool refusal =
                message->name == "MSG_SC_FLOATMSG" && Text(*message, 0) == "邮件不存在";
            if (refusal) return messages;
            messages.push_back(*message);
        }
        ADD_FAILURE() << "no answer";
        return messages;
    }

    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> client;
    Account me;
};

TEST_F(MailRulesTest, OpeningShowsTheContentAndTakingCreditsTheAttachmentsOnce) {
    sendMail(me.actorID);
    client->send("MSG_CS_RECVMAIL", {});
    auto listed = client->readUntil("MSG_SC_NEWMAIL");
    const auto* title = Find(listed, "MSG_SC_MAILTITLE");
    ASSERT_NE(title, nullptr);
    const std::int64_t mailID = Int(*title, 0);
    EXPECT_EQ(Text(*title, 1), "Gifts");
    EXPECT_EQ(Text(*title, 2).size(), 16u);  // "YYYY-MM-DD HH:MM"
    EXPECT_EQ(Int(*title, 3), 0);
    EXPECT_EQ(Int(*title, 4), 1);
    EXPECT_EQ(Int(listed.back(), 0), 1);

    client->send("MSG_CS_OPENMAIL", {mailID});
    auto opened = client->readUntil("MSG_SC_NEWMAIL");
    const auto* content = Find(opened, "MSG_SC_MAILCONTENT");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(Text(*content, 2), "[c255+0+0]Welcome[n]back");
    EXPECT_EQ(Text(*content, 3), "the team");
    EXPECT_EQ(Int(*content, 4), kMoney);
    EXPECT_EQ(Int(*content, 5), kDiamond);
    EXPECT_EQ(Int(*content, 10), 501);
    EXPECT_EQ(Int(*content, 11), 3);
    EXPECT_EQ(Int(*content, 12), 601);
    EXPECT_EQ(Int(*content, 14), 0);  // the third place is empty
    EXPECT_EQ(Int(opened.back(), 0), 0);

    client->send("MSG_CS_CLOSEMAIL", {});
    auto taken = client->readUntil("MSG_SC_MAILTITLE");
    ASSERT_NE(Find(taken, "MSG_SC_ACTORMONEY"), nullptr);
    EXPECT_EQ(Int(*Find(taken, "MSG_SC_ACTORMONEY"), 0), me.money + kMoney);
    EXPECT_EQ(Int(*Find(taken, "MSG_SC_ACTORDIAMOND"), 0), me.diamond + kDiamond);
    EXPECT_EQ(Int(taken.back(), 4), 0);  // nothing left to take

    // The same request again, and the mail opened and acknowledged again: nothing more.
    client->send("MSG_CS_CLOSEMAIL", {});
    client->send("MSG_CS_OPENMAIL", {mailID});
    auto again = client->readUntil("MSG_SC_MAILCONTENT");
    EXPECT_EQ(Int(again.back(), 4), 0);
    EXPECT_EQ(Int(again.back(), 10), 0);
    client->send("MSG_CS_CLOSEMAIL", {});
    for (const auto& message : drain(*client))
        EXPECT_NE(message.name, "MSG_SC_ACTORMONEY");

    // What was credited is stored, and nothing is left unopened: the login says nothing of mail.
    client->close();
    Account back;
    auto returning = login(kDevice, &back);
    EXPECT_EQ(back.money, me.money + kMoney);
    for (const auto& message : drain(*returning))
        EXPECT_NE(message.name, "MSG_SC_NEWMAIL");
}

TEST_F(MailRulesTest, ALoginCountsTheUnopenedMails) {
    sendMail(me.actorID);
    sendMail(me.actorID, false);
    client->close();
    auto returning = login(kDevice);
    const auto count = returning->readUntil("MSG_SC_NEWMAIL");
    ASSERT_FALSE(count.empty());
    EXPECT_EQ(Int(count.back(), 0), 2);
}

TEST_F(MailRulesTest, APlainMailIsAcknowledgedWithoutCredit) {
    sendMail(me.actorID, false);
    const auto ids = list(*client);
    ASSERT_EQ(ids.size(), 1u);
    client->send("MSG_CS_OPENMAIL", {ids[0]});
    client->readUntil("MSG_SC_NEWMAIL");
    client->send("MSG_CS_CLOSEMAIL", {});
    for (const auto& message : drain(*client)) {
        EXPECT_NE(message.name, "MSG_SC_ACTORMONEY");
        EXPECT_NE(message.name, "MSG_SC_FLOATMSG");
    }
}

TEST_F(MailRulesTest, AnotherAccountsOrAnUnknownMailIsRefusedAndTakesNothing) {
    Account other;
    auto second = loginSettled(kOtherDevice, &other);
    sendMail(other.actorID);
    const auto theirs = list(*second);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_TRUE(list(*client).empty());

    for (std::int64_t mailID : {theirs[0], std::int64_t{0}, std::int64_t{-1}, theirs[0] + 100}) {
        client->send("MSG_CS_OPENMAIL", {mailID});
        auto reply = client->read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->name, "MSG_SC_FLOATMSG") << mailID;
    }
    client->send("MSG_CS_CLOSEMAIL", {});
    for (const auto& message : drain(*client))
        EXPECT_NE(message.name, "MSG_SC_ACTORMONEY");

    // The owner still takes them.
    second->send("MSG_CS_OPENMAIL", {theirs[0]});
    second->readUntil("MSG_SC_NEWMAIL");
    second->send("MSG_CS_CLOSEMAIL", {});
    EXPECT_NE(Find(second->readUntil("MSG_SC_MAILTITLE"), "MSG_SC_ACTORMONEY"), nullptr);
}

// Two connections of one account that both opened the mail take it at the same moment (the
// second login kicks the first, whose request may be under way): the attachments are credited
// once in all.
TEST_F(MailRulesTest, TwoConnectionsRacingForTheAttachmentsCreditThemOnce) {
    sendMail(me.actorID);
    const auto ids = list(*client);
    ASSERT_EQ(ids.size(), 1u);
    client->send("MSG_CS_OPENMAIL", {ids[0]});
    client->readUntil("MSG_SC_NEWMAIL");

    // The first connection's request goes out, and the second connection logs in, opens and
    // takes while that request may still be on its way through the server.
    client->send("MSG_CS_CLOSEMAIL", {});
    Account ignored;
    auto rival = login(kDevice, &ignored);
    rival->send("MSG_CS_OPENMAIL", {ids[0]});
    rival->send("MSG_CS_CLOSEMAIL", {});
    drain(*rival);
    rival->close();
    client->close();

    Account after;
    auto check = login(kDevice, &after);
    EXPECT_EQ(after.money, me.money + kMoney);
    EXPECT_EQ(after.diamond, me.diamond + kDiamond);
}

TEST(MailCommandTest, BadCommandLinesAreRefusedWithAReason) {
    const std::vector<std::vector<std::string>> bad = {
        {"--title", "x"},                                   // no recipient
        {"--to", "5", "--to-all", "--title", "x"},          // both
        {"--to", "five", "--title", "x"},                   // not a number
        {"--to", "5"},                                      // no title
        {"--to", "5", "--title", std::string(64, 't')},     // title too long
        {"--to", "5", "--title", "x", "--money", "-3"},     // negative
        {"--to", "5", "--title", "x", "--goods", "501"},    // no count
        {"--to", "5", "--title", "x", "--goods", "0+1"},    // no such goods ID
        {"--to", "5", "--title", "x", "--goods", "501+0"},  // nothing of it
        {"--to", "5", "--title", "x", "--goods",
         "1+1,2+1,3+1,4+1,5+1,6+1,7+1,8+1,9+1,10+1,11+1"},  // eleven goods
        {"--to", "5", "--title", "x", "--boss", "2"},       // not offered
        {"--to", "5", "--title"},                           // no value
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(server::ParseMailCommand(args, error)) << args.front() << " " << args.back();
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    const auto good = server::ParseMailCommand(
        {"--data-dir", "d", "--to-all", "--title", "t", "--goods", "501+2,601+1", "--honor", "9"},
        error);
    ASSERT_TRUE(good) << error;
    EXPECT_FALSE(good->to);
    EXPECT_EQ(good->config.dataDir, "d");
    EXPECT_EQ(good->draft.pack.honor, 9);
    EXPECT_EQ(good->draft.pack.goods, (std::vector<server::MailGoods>{{501, 2}, {601, 1}}));
}

// At a time scale other than 1 the operator's mail is dated at the game time the server of the
// data directory reached, not at the wall clock's time far behind it.
TEST(MailCommandTest, AMailIsDatedAtTheGameTimeReached) {
    using namespace std::chrono;
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    config.timeScale = 60;
    StillClock wall(system_clock::time_point(seconds(4'000'000'000)));
    std::int64_t actorID = 0;
    std::int64_t reached = 0;
    {
        RunningServer server(config, wall.source());
        TestClient client(server.gamePort());
        actorID = Int(*Find(client.login(server.codeFor(kOtherDevice)), "MSG_SC_ACTORINFO"), 0);
        wall.advance(seconds(100));
        reached = server.gameSeconds();
    }
    server::MailCommand command;
    command.config = config;
    command.to = actorID;
    command.draft.title = "Dated";
    ASSERT_EQ(server::RunMailCommand(command), 1);
    server::PlayerStore store(dir.path() / "players.db");
    const auto mails = server::MailStore(store.database()).mailsOf(actorID);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_GE(mails[0].sentAt, reached);
    EXPECT_LT(mails[0].sentAt, reached + 3600);
}

TEST_F(MailRulesTest, AMailToEveryoneReachesEachAccountAndAnUnknownOneNobody) {
    Account other;
    auto second = loginSettled(kOtherDevice, &other);
    server::MailCommand command;
    command.config = config;
    command.draft.title = "All";
    EXPECT_EQ(server::RunMailCommand(command), 2);
    command.to = other.actorID + 1000;
    EXPECT_THROW(server::RunMailCommand(command), std::runtime_error);
    EXPECT_EQ(list(*client).size(), 1u);
    EXPECT_EQ(list(*second).size(), 1u);
}

}  // namespace
}  // namespace servertest
