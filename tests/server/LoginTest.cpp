// Login over real TCP: the login sequence, refusals, kicks and the maintenance notice.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "protocol/Codec.h"
#include "protocol/MessageIds.h"
#include "server/GameServer.h"
#include "server/Messages.h"
#include "server/Sqlite.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

constexpr const char* kDevice = "00112233445566ff";

class LoginTest : public ::testing::Test {
protected:
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
};

TEST_F(LoginTest, NewAccountGetsTheLoginSequenceWithStartingState) {
    RunningServer server(config);
    TestClient client(server.gamePort());
    auto messages = client.login(server.codeFor(kDevice));

    // The account, bag and heroes, then the tasks and achievements (server/TaskBook.cpp) and
    // the sign-in calendar.
    std::vector<std::string> expected{"MSG_SC_USERID", "MSG_SC_USERLOGINRET", "MSG_SC_ACTORINFO",
                                      "MSG_SC_PACKAGEINFO", "MSG_SC_HEROINFO"};
    expected.insert(expected.end(), 5, "MSG_SC_TASKDATA");
    expected.insert(expected.end(), 7, "MSG_SC_ACHIEVEDATA");
    expected.push_back("MSG_SC_QIANDAO");
    EXPECT_EQ(Names(messages), expected);
    ASSERT_EQ(messages.size(), expected.size());
    EXPECT_EQ(Text(messages[0], 0), kDevice);
    EXPECT_NE(Int(messages[1], 0), 0);

    const auto& actor = messages[2];  // actorID, name, headID, level, money, diamond, exp, ...
    EXPECT_GT(Int(actor, 0), 0);
    EXPECT_EQ(Text(actor, 1), "");
    EXPECT_EQ(Int(actor, 2), 11) << "portrait of the starting hero";
    EXPECT_EQ(Int(actor, 3), 1);
    EXPECT_GT(Int(actor, 4), 0) << "some gold";
    EXPECT_EQ(Int(actor, 6), 0);
    EXPECT_GT(Int(actor, 7), 0) << "experience for the next level";

    const auto& bag = messages[3];  // count, then goodsID, count pairs
    ASSERT_EQ(Int(bag, 0), 2);
    EXPECT_EQ(Int(bag, 1), 501);
    EXPECT_EQ(Int(bag, 2), 5);
    EXPECT_EQ(Int(bag, 3), 601);
    EXPECT_EQ(Int(bag, 4), 1);

    const auto& heroes = messages[4];
    ASSERT_EQ(Int(heroes, 0), 1);
    EXPECT_EQ(Int(heroes, 1), 1) << "hero ID";
    EXPECT_EQ(Int(heroes, 2), 1) << "level";
    EXPECT_EQ(Int(heroes, 5), 1) << "the hero table's base star";
    // heroID, level, exp, nextExp, star, rank, bits, 6 exp, 3 skills, prop0, 10 props, strength
    ASSERT_EQ(heroes.values.size(), 1u + 28u);
    EXPECT_GT(Int(heroes, 18), 0) << "maximum hit points";
    EXPECT_GT(Int(heroes, 28), 0) << "combat power";
}

TEST_F(LoginTest, ReturningPlayerKeepsTheSameAccount) {
    RunningServer server(config);
    std::int64_t first = 0;
    {
        TestClient client(server.gamePort());
        first = Int(*Find(client.login(server.codeFor(kDevice)), "MSG_SC_ACTORINFO"), 0);
    }
    TestClient again(server.gamePort());
    auto messages = again.login(server.codeFor(kDevice));
    ASSERT_NE(Find(messages, "MSG_SC_ACTORINFO"), nullptr);
    EXPECT_EQ(Int(*Find(messages, "MSG_SC_ACTORINFO"), 0), first);

    TestClient other(server.gamePort());
    auto otherMessages = other.login(server.codeFor("ffffffffffffffff"));
    ASSERT_NE(Find(otherMessages, "MSG_SC_ACTORINFO"), nullptr);
    EXPECT_NE(Int(*Find(otherMessages, "MSG_SC_ACTORINFO"), 0), first);
}

TEST_F(LoginTest, ForgedOrMalformedCodesAreRefusedWithAReason) {
    RunningServer server(config);
    std::string good = server.codeFor(kDevice);
    std::string alteredTag = good;
    alteredTag.back() = alteredTag.back() == 'A' ? 'B' : 'A';
    std::string otherDevice = good;
    otherDevice[4] = otherDevice[4] == '0' ? '1' : '0';  // tag of another device
    server::AccountKey otherKey{};
    otherKey.fill(7);
    const std::vector<std::string> codes = {
        "",
        "garbage",
        alteredTag,
        otherDevice,
        server::MakeAccountCode(otherKey, kDevice),
        "MS2" + good.substr(3),
        good + "x",
    };
    for (const auto& code : codes) {
        TestClient client(server.gamePort());
        auto messages = client.login(code);
        ASSERT_EQ(Names(messages), std::vector<std::string>{"MSG_SC_USERLOGINRET"}) << code;
        EXPECT_EQ(Int(messages[0], 0), 0) << code;
        EXPECT_FALSE(Text(messages[0], 1).empty()) << code;
    }
}

TEST_F(LoginTest, UnexpectedLoginFieldsAreRefused) {
    RunningServer server(config);
    const std::string code = server.codeFor(kDevice);
    for (const auto& [reserved, kind] :
         std::vector<std::pair<std::string, std::int64_t>>{{"", 3}, {"x", 4}}) {
        TestClient client(server.gamePort());
        client.send("MSG_CS_USERLOGIN", {code, reserved, kind});
        auto reply = client.readUntil("MSG_SC_USERLOGINRET");
        ASSERT_EQ(reply.size(), 1u);
        EXPECT_EQ(Int(reply[0], 0), 0);
    }
}

TEST_F(LoginTest, SecondLoginOfTheSameAccountKicksTheFirst) {
    RunningServer server(config);
    const std::string code = server.codeFor(kDevice);
    TestClient first(server.gamePort());
    ASSERT_NE(Find(first.login(code), "MSG_SC_HEROINFO"), nullptr);

    TestClient second(server.gamePort());
    ASSERT_NE(Find(second.login(code), "MSG_SC_HEROINFO"), nullptr);

    auto kicked = first.readUntil("MSG_SC_BEKICKED");
    ASSERT_FALSE(kicked.empty());
    EXPECT_FALSE(Text(kicked.back(), 0).empty());
    EXPECT_TRUE(first.waitClosed());

    // The second session plays on.
    second.send("MSG_CS_RENAME", {std::string("Keeper")});
    auto renamed = second.readUntil("MSG_SC_ACTORNAME");
    EXPECT_EQ(Text(renamed.back(), 0), "Keeper");
}

// A part of the login that reads its state with the login itself runs inside the login's own
// database job: it sees the account the login just made, it goes out at the place where it was
// added, and when it fails the login is refused as busy and nothing of it is kept.
TEST_F(LoginTest, APartReadWithTheLoginGoesOutInPlaceAndItsFailureKeepsNothing) {
    auto failing = std::make_shared<std::atomic<bool>>(true);
    auto say = [](std::string text) {
        return [text](server::Session& s, const server::Player&) {
            s.send(server::FloatMessage(text));
        };
    };
    RunningServer server(config, [&](server::GameServer& game) {
        game.loginSequence().push_back(say("before"));
        game.addLoginLoad([failing, say](server::PlayerStore& store,
                                         const server::Player&) -> server::LoginSender {
            if (*failing) throw std::runtime_error("the part's table cannot be read");
            server::Statement accounts(store.database().handle(), "SELECT COUNT(*) FROM accounts");
            accounts.step();
            return say("accounts " + std::to_string(accounts.columnInt(0)));
        });
        game.loginSequence().push_back(say("after"));
    });
    TestClient client(server.gamePort());
    auto refused = client.login(server.codeFor(kDevice));
    ASSERT_EQ(Names(refused), std::vector<std::string>{"MSG_SC_USERLOGINRET"});
    EXPECT_EQ(Int(refused[0], 0), 0);
    EXPECT_EQ(Text(refused[0], 1), "服务器繁忙，请稍后再试");

    *failing = false;
    ASSERT_NE(Find(client.login(server.codeFor(kDevice)), "MSG_SC_ACTORINFO"), nullptr);
    std::vector<std::string> parts;
    while (parts.size() < 3) {
        auto floats = client.readUntil("MSG_SC_FLOATMSG");
        ASSERT_FALSE(floats.empty());
        parts.push_back(Text(floats.back(), 0));
    }
    // One account: the one the refused login made was not kept.
    EXPECT_EQ(parts, (std::vector<std::string>{"before", "accounts 1", "after"}));
}

// A session of an account with a request still being worked out: MSG_CS_SETFACE adds 100 gold,
// stored once the test lets its computation end (`release`), and answers with the gold.
class OlderSessionTest : public LoginTest {
protected:
    void extend(server::GameServer& game) {
        game.dispatcher().on(
            MSG_CS_SETFACE, server::Access::LoggedIn,
            [this, &game](server::Session& session, const protocol::Message&) {
                game.compute(
                    server::Lane::Answer, session,
                    [this] {
                        entered.set_value();
                        released.wait_for(TestClient::kWaitTimeout);
                    },
                    [&game](server::Session& s) {
                        server::Player next = *s.player;
                        next.actor.money += 100;
                        game.store(
                            s,
                            [actor = next.actor](server::PlayerStore& store) {
                                store.saveActor(actor);
                            },
                            [next](server::Session& done, const server::DbOutcome& outcome) {
                                if (!outcome.ok) return;
                                done.player = next;
                                done.send(server::ActorMoneyMessage(next.actor.money));
                            });
                    });
            });
    }

    // Logs the older client in and leaves its request being worked out; the gold it had.
    std::int64_t startOlderRequest(TestClient& older, const std::string& code) {
        const auto login = older.login(code);
        const auto* info = Find(login, "MSG_SC_ACTORINFO");
        EXPECT_NE(info, nullptr);
        older.send("MSG_CS_SETFACE", {std::int64_t{12}});
        EXPECT_EQ(entered.get_future().wait_for(TestClient::kWaitTimeout),
                  std::future_status::ready);
        return info ? Int(*info, 4) : 0;
    }

    // The older client is answered with its gold, then kicked.
    void expectAnsweredThenKicked(TestClient& older, std::int64_t gold) {
        auto seen = older.readUntil("MSG_SC_BEKICKED");
        const auto* money = Find(seen, "MSG_SC_ACTORMONEY");
        ASSERT_NE(money, nullptr);
        EXPECT_EQ(Int(*money, 0), gold);
        EXPECT_TRUE(older.waitClosed());
    }

    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
};

// A login of an account that plays elsewhere reads the account only once the older session's
// last change is stored: a request of that session still being worked out when the login comes
// is stored and answered first, and the new session plays on with its gold.
TEST_F(OlderSessionTest, ALoginElsewhereWaitsForTheLastChangeOfTheOlderSession) {
    RunningServer server(config, [&](server::GameServer& game) {
        extend(game);
        // Sent by the new connection in the same write as its login, so that the computation
        // it lets end can come back only after the login was handled.
        game.dispatcher().on(
            MSG_CS_RECVMAIL, server::Access::BeforeLogin,
            [this](server::Session&, const protocol::Message&) { release.set_value(); });
    });
    const std::string code = server.codeFor(kDevice);
    TestClient older(server.gamePort());
    const std::int64_t gold = startOlderRequest(older, code);

    TestClient newer(server.gamePort());
    auto letGo = protocol::EncodeFrame("MSG_CS_RECVMAIL", {});
    ASSERT_TRUE(letGo) << letGo.error;
    const auto login = newer.login(code, *letGo.value);
    const auto* info = Find(login, "MSG_SC_ACTORINFO");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Int(*info, 4), gold + 100) << "the older session's gold was not read";
    expectAnsweredThenKicked(older, gold + 100);
}

// An older session that does not settle in time refuses the login as busy, as a locked database
// does, and leaves that session playing; the next login waits for it again.
TEST_F(OlderSessionTest, AnOlderSessionThatStaysBusyRefusesTheLoginAsBusy) {
    config.dbBusyTimeoutSeconds = 0.2;
    RunningServer server(config, [&](server::GameServer& game) { extend(game); });
    const std::string code = server.codeFor(kDevice);
    TestClient older(server.gamePort());
    const std::int64_t gold = startOlderRequest(older, code);

    TestClient newer(server.gamePort());
    auto refused = newer.login(code);
    ASSERT_EQ(Names(refused), std::vector<std::string>{"MSG_SC_USERLOGINRET"});
    EXPECT_EQ(Int(refused[0], 0), 0);
    EXPECT_EQ(Text(refused[0], 1), "服务器繁忙，请稍后再试");

    release.set_value();
    auto answered = older.readUntil("MSG_SC_ACTORMONEY");
    ASSERT_FALSE(answered.empty());
    EXPECT_EQ(Int(answered.back(), 0), gold + 100);
    const auto login = newer.login(code);
    const auto* info = Find(login, "MSG_SC_ACTORINFO");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Int(*info, 4), gold + 100);
    const auto kicked = older.readUntil("MSG_SC_BEKICKED");
    EXPECT_NE(Find(kicked, "MSG_SC_BEKICKED"), nullptr);
}

TEST_F(LoginTest, MaintenanceAnswersEveryLoginWithTheNotice) {
    config.maintenance = "服务器维护中";
    RunningServer server(config);
    TestClient client(server.gamePort());
    auto messages = client.login(server.codeFor(kDevice));
    ASSERT_EQ(Names(messages), std::vector<std::string>{"MSG_SC_SERVERMSG"});
    EXPECT_EQ(Text(messages[0], 0), "服务器维护中");
    EXPECT_TRUE(client.waitClosed());
}

}  // namespace
}  // namespace servertest
