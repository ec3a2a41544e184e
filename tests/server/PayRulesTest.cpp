// Recharges: the store stand-in's checkout, crediting only what the store settled and signed,
// once; the offers' credits; the ticket's days; the payment state at login.

#include <gtest/gtest.h>
#include <httplib.h>

#include "server/PayStore.h"
#include "server/Sqlite.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Pays over HTTP against a running server, then sends the pay-over notice on the game connection
// and checks which diamonds and payment state come back. A checkout only leaves an order behind;
// the credit arrives with the answer to the notice, so the tests call checkout() first and
// payOver() second. The fixture stores the actor ID and the diamonds seen at login, and expected
// balances are counted from these. Two tests work outside the fixture: one moves a clock across a
// day start, the other calls the credit functions directly with plain day numbers.
constexpr const char* kDevice = "00000000000000a1";
const std::string kPaid = "充值成功";
const std::string kNothingPaid = "没有需要处理的充值订单";

class PayRulesTest : public ::testing::Test {
protected:
    // Server, HTTP client and game client come up in this order because both clients need a port
    // the server chose. A failed ASSERT here keeps the test body from running, so no test works
    // with an actor ID of 0.
    void SetUp() override {
        server = std::make_unique<RunningServer>(config);
        http = std::make_unique<httplib::Client>("127.0.0.1", server->httpPort());
        client = std::make_unique<TestClient>(server->gamePort());
        auto messages = client->login(server->codeFor(kDevice));
        const auto* actor = Find(messages, "MSG_SC_ACTORINFO");
        ASSERT_NE(actor, nullptr);
        actorID = Int(*actor, 0);
        diamonds = Int(*actor, 5);
        const auto& pay = client->loginPayInfo();
        ASSERT_TRUE(pay) << "the login ends with the payment state";
        EXPECT_EQ(Int(*pay, 0), 0);
        EXPECT_EQ(Int(*pay, 1), 1) << "the ticket may be bought";
    }

    // An actor of 0 stands for the fixture's own player. The note names that player even when
    // another actor is passed, so such a request differs from a good one only in its actor field.
    httplib::Result checkout(int offer, int amount, const std::string& code,
                             std::int64_t actor = 0) {
        httplib::Params form{
            {"code", code},
            {"actor", std::to_string(actor ? actor : actorID)},
            {"offer", std::to_string(offer)},
            {"amount", std::to_string(amount)},
            {"note", "1_" + std::to_string(actorID) + "_" + std::to_string(offer)}};
        return http->Post("/store/pay", form);
    }
    // The form takes the amount in hundredths of the offer's price: offer 1 costs 10 and is sent
    // as 1000.
    httplib::Result checkout(int offer) {
        return checkout(offer, OfferPrice(offer) * 100, server->codeFor(kDevice));
    }
    // An unknown offer gives 0 here instead of failing on an empty optional.
    static int OfferPrice(int offer) { return game::RechargePrice(offer).value_or(0); }

    // Reports a payment; returns what came up to the floating text that ends the answer.
    std::vector<protocol::Message> payOver() {
        client->send("MSG_CS_PAYOVER", {});
        return client->readUntil("MSG_SC_FLOATMSG");
    }

    // Opens a second connection to the file the running server uses, so a test can change or read
    // orders without going through the server.
    server::Database database() { return server::Database(dir.path() / "players.db"); }

    // Members are destroyed in reverse order, so both clients go before the server and the server
    // goes before the directory that holds its database. The config takes its path from dir and
    // must come after it.
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> client;
    std::unique_ptr<httplib::Client> http;
    std::int64_t actorID = 0;
    std::int64_t diamonds = 0;
};

TEST_F(PayRulesTest, APaidOrderIsCreditedOnceAndTheStateFollows) {
    auto paid = checkout(1);
    ASSERT_TRUE(paid);
    ASSERT_EQ(paid->status, 200) << paid->body;

    auto answer = payOver();
    const auto* diamond = Find(answer, "MSG_SC_ACTORDIAMOND");
    ASSERT_NE(diamond, nullptr);
    EXPECT_EQ(Int(*diamond, 0), diamonds + 200) << "100 and the first recharge's 100";
    const auto* info = Find(answer, "MSG_SC_PAYINFO");
    ASSERT_NE(info, nullptr);
    // The first field is the total paid, counted in price units: 10, not the 1000 of the form.
    EXPECT_EQ(Int(*info, 0), 10);
    EXPECT_EQ(Text(answer.back(), 0), kPaid);

    // The same notice again, or one with no payment behind it, credits nothing.
    auto again = payOver();
    EXPECT_EQ(Find(again, "MSG_SC_ACTORDIAMOND"), nullptr);
    EXPECT_EQ(Int(*Find(again, "MSG_SC_PAYINFO"), 0), 10);
    EXPECT_EQ(Text(again.back(), 0), kNothingPaid);

    // Offer 3 after the first payment: its limited extra once, then its ordinary credit.
    std::int64_t balance = diamonds + 200;
    // Offer 3 gives 500 diamonds, plus 250 the first time only. The balance therefore goes from
    // 200 above the login value to 950 and then to 1450 above it.
    for (int credit : {750, 500}) {
        ASSERT_EQ(checkout(3)->status, 200);
        auto credited = payOver();
        const auto* d = Find(credited, "MSG_SC_ACTORDIAMOND");
        ASSERT_NE(d, nullptr);
        balance += credit;
        EXPECT_EQ(Int(*d, 0), balance);
        const auto* state = Find(credited, "MSG_SC_PAYINFO");
        EXPECT_EQ(Int(*state, 3), 1) << "the limited extra of offer 3 is used";
    }

    // The next login brings the total paid and the account's diamonds.
    client->close();
    TestClient next(server->gamePort());
    auto login = next.login(server->codeFor(kDevice));
    // The total is 10 for offer 1 and twice 50 for offer 3.
    EXPECT_EQ(Int(*Find(login, "MSG_SC_ACTORINFO"), 10), 110);
    EXPECT_EQ(Int(*Find(login, "MSG_SC_ACTORINFO"), 5), balance);
    ASSERT_TRUE(next.loginPayInfo());
    EXPECT_EQ(Int(*next.loginPayInfo(), 0), 110);
}

TEST_F(PayRulesTest, TheCheckoutRefusesWhatTheStoreWouldNotCharge) {
    const std::string code = server->codeFor(kDevice);
    // One character of the signature changed, whatever it was before.
    std::string forgedCode = code;
    // The reference changes the copy in place and keeps its length, so only the content can be the
    // reason for the refusal.
    char& changed = forgedCode[forgedCode.size() - 2];
    changed = changed == 'A' ? 'B' : 'A';
    // Another device's player, so that its actor ID is not this account's.
    TestClient other(server->gamePort());
    // This player really exists, so the refusal must come from the account code not belonging to
    // it.
    const auto otherID =
        Int(*Find(other.login(server->codeFor("00000000000000b2")), "MSG_SC_ACTORINFO"), 0);
    struct Case {
        const char* what;
        int offer;
        int amount;
        std::string code;
        std::int64_t actor;
        int status;
    };
    // Each case is wrong in one respect: offer 1 at 1000 is a correct price, so the 403 rows can
    // only fail on the account. The 400 rows carry a good code and the player's own ID, and fail
    // on the offer or amount.
    const Case cases[] = {
        {"a forged account code", 1, 1000, forgedCode, 0, 403},
        {"no account code", 1, 1000, "", 0, 403},
        {"another account's player", 1, 1000, code, otherID, 403},
        {"a price below the offer's", 7, 100, code, 0, 400},
        {"an offer that does not exist", 8, 800, code, 0, 400},
        {"offer 0", 0, 0, code, 0, 400},
    };
    for (const Case& c : cases) {
        auto res = checkout(c.offer, c.amount, c.code, c.actor);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    }
    EXPECT_EQ(Text(payOver().back(), 0), kNothingPaid) << "no order was written";
}

TEST_F(PayRulesTest, OrdersTheStoreDidNotSignAreNeverCredited) {
    ASSERT_EQ(checkout(4)->status, 200);
    {
        // Someone with the database but not the pay key: a raised amount and a made-up order.
        server::Database db = database();
        // This must run before the insert below: it has no WHERE clause and would otherwise
        // rewrite the made-up order too. The receipt stays as it was issued for the old values.
        db.execute("UPDATE pay_orders SET amount = 100000, offer = 7");
        server::Statement forged(db.handle(),
                                 "INSERT INTO pay_orders (order_id, actor_id, offer, amount, "
                                 "note, receipt, created_at) VALUES ('f00d', ?1, 1, 1000, '', "
                                 "'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA', 0)");
        forged.reset().bind(1, actorID).run();
    }
    auto answer = payOver();
    EXPECT_EQ(Find(answer, "MSG_SC_ACTORDIAMOND"), nullptr);
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_PAYINFO"), 0), 0);
    EXPECT_EQ(Text(answer.back(), 0), kNothingPaid);
    server::Database db = database();
    // Refused orders are marked settled with credited left at 0. The two counted are the altered
    // order and the made-up one.
    server::Statement settled(db.handle(),
                              "SELECT COUNT(*) FROM pay_orders WHERE settled_at IS NOT NULL AND "
                              "credited = 0");
    ASSERT_TRUE(settled.reset().step());
    EXPECT_EQ(settled.columnInt(0), 2) << "both are settled as refused, not tried again";
}

TEST_F(PayRulesTest, TheTicketCannotBeBoughtWhileItRuns) {
    ASSERT_EQ(checkout(2)->status, 200);
    auto answer = payOver();
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORDIAMOND"), 0), diamonds + 400)
        << "the first day's 100 and the first recharge's 300";
    const auto* info = Find(answer, "MSG_SC_PAYINFO");
    EXPECT_EQ(Int(*info, 1), 0);
    EXPECT_EQ(Text(*info, 2), "月卡剩余30天");
    // The right price and a good code are sent again, so the running ticket is the only reason
    // left for the 409.
    auto refused = checkout(2);
    EXPECT_EQ(refused->status, 409) << refused->body;
}

// A player online across the start of a game day gets that day's ticket diamonds unasked,
// with the days left.
TEST(PayDayStartTest, TheTicketPaysANewDayToAPlayerOnline) {
    TempDir dir;
    // The clock stands one second before a day begins, so the purchase falls on the old day and
    // the two seconds added later cross into the new one.
    StillClock clock = StillClock::BeforeADay(std::chrono::seconds(1));
    RunningServer server(TestConfig(dir.path()), clock.source());
    httplib::Client http("127.0.0.1", server.httpPort());
    TestClient client(server.gamePort());
    const std::string code = server.codeFor(kDevice);
    const std::int64_t actorID = Int(*Find(client.login(code), "MSG_SC_ACTORINFO"), 0);
    auto paid = http.Post("/store/pay", httplib::Params{{"code", code},
                                                        {"actor", std::to_string(actorID)},
                                                        {"offer", "2"},
                                                        {"amount", "3000"},
                                                        {"note", "ticket"}});
    ASSERT_TRUE(paid);
    ASSERT_EQ(paid->status, 200) << paid->body;
    client.send("MSG_CS_PAYOVER", {});
    // Reading up to the floating text also consumes the purchase's own payment state. Left unread,
    // it would be taken for the one expected at the day start.
    const auto bought = client.readUntil("MSG_SC_FLOATMSG");
    ASSERT_NE(Find(bought, "MSG_SC_ACTORDIAMOND"), nullptr);
    const std::int64_t diamonds = Int(*Find(bought, "MSG_SC_ACTORDIAMOND"), 0);

    clock.advance(std::chrono::seconds(2));
    // Nothing was requested here. The diamonds must be sent before the payment state, since
    // reading stops at the latter.
    const auto dayStart = client.readUntil("MSG_SC_PAYINFO");
    ASSERT_NE(Find(dayStart, "MSG_SC_ACTORDIAMOND"), nullptr);
    EXPECT_EQ(Int(*Find(dayStart, "MSG_SC_ACTORDIAMOND"), 0), diamonds + 100);
    EXPECT_EQ(Text(dayStart.back(), 2), "月卡剩余29天");

    client.send("MSG_CS_PAYOVER", {});
    const auto again = client.readUntil("MSG_SC_FLOATMSG");
    EXPECT_EQ(Find(again, "MSG_SC_ACTORDIAMOND"), nullptr) << "the day is paid once";
    EXPECT_EQ(Text(again.back(), 0), kNothingPaid);
}

// The ticket's days, and what a ticket bought while one runs does.
TEST(PayState, TheTicketPaysOnceADayUntilItEnds) {
    server::Actor actor;
    // An earlier payment rules out the first recharge bonus, so the ticket credits exactly 100.
    actor.payValue = 10;
    server::PayState state;
    server::PayOrder ticket;
    ticket.offer = 2;
    server::CreditPayOrder(ticket, actor, state, 100);
    EXPECT_EQ(actor.diamond, 100);
    // The end day is exclusive: 100 + 30 = 130, with day 129 the last one paid.
    EXPECT_EQ(state.ticketEndDay, 130);
    EXPECT_FALSE(server::PayTicketDay(actor, state, 100)) << "the day of purchase is paid";
    EXPECT_TRUE(server::PayTicketDay(actor, state, 101));
    EXPECT_FALSE(server::PayTicketDay(actor, state, 101)) << "once a day";
    EXPECT_TRUE(server::PayTicketDay(actor, state, 129));
    EXPECT_FALSE(server::PayTicketDay(actor, state, 130)) << "ended";
    // Days 100, 101 and 129 paid 100 each. The days skipped between 101 and 129 are not made up
    // for.
    EXPECT_EQ(actor.diamond, 300);
    EXPECT_EQ(server::PayInfoOf(actor, state, 129).ticketDesc, "月卡剩余1天");
    EXPECT_EQ(server::PayInfoOf(actor, state, 130).canBuyTicket, 1);
    EXPECT_EQ(server::PayInfoOf(actor, state, 130).ticketDesc, "");

    // Ten days are left, and the new 30 are added to the old end day: 110 + 30 = 140, not 100 +
    // 30.
    server::PayState running;
    running.ticketEndDay = 110;
    running.ticketPaidDay = 100;
    server::CreditPayOrder(ticket, actor, running, 100);
    EXPECT_EQ(running.ticketEndDay, 140) << "a second ticket lengthens the first";
}

}  // namespace
}  // namespace servertest
