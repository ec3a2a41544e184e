// Daily tasks, achievements and the monthly sign-in over real TCP: what the login sends, taking
// a reward once, the refusals (unknown, not ready, taken), signing in once a day, and what a
// new login finds stored.

#include <gtest/gtest.h>

#include "server/PlayerStore.h"
#include "server/TaskBook.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Each login uses this same device, so a later login finds the player that the first one created.
constexpr const char* kDevice = "0000000000000a27";

// Progress text such as "0/10" and the flag that the reward can be taken, 1 or 0. An empty text
// marks an entry whose reward was just taken.
struct Entry {
    std::string proc;
    std::int64_t canGet = 0;
};

// Task or achievement ID -> what the last message about it said.
std::map<std::int64_t, Entry> Entries(const std::vector<protocol::Message>& messages,
                                      std::string_view name) {
    // Value 0 of a message is the ID, value 3 the progress text and value 4 the flag. An ID that
    // no message named has no key, so at() throws for it and contains() can prove its absence.
    std::map<std::int64_t, Entry> entries;
    for (const auto& m : messages)
        if (m.name == name) entries[Int(m, 0)] = {Text(m, 3), Int(m, 4)};
    return entries;
}

class TaskRulesTest : public ::testing::Test {
protected:
    // Every test gets its own server and data directory and starts with a player already logged
    // in. The server comes first because the client needs its port.
    void SetUp() override {
        server = std::make_unique<RunningServer>(config);
        client = std::make_unique<TestClient>(server->gamePort());
        loginMessages = client->login(server->codeFor(kDevice));
    }

    // Logs in again on a new connection (the old one is closed first).
    std::vector<protocol::Message> LoginAgain() {
        // Without the reset, the assignment would build the new connection while the old one was
        // still open, since the old client is destroyed only after the new one exists.
        client.reset();
        client = std::make_unique<TestClient>(server->gamePort());
        return client->login(server->codeFor(kDevice));
    }

    // Sends a request with one ID and reads a single message. A float message gives its text;
    // anything else gives its name, so a request that was wrongly accepted shows up in the failed
    // comparison.
    std::string Refusal(std::string_view request, std::int64_t id) {
        client->send(request, {id});
        auto reply = client->read();
        if (!reply) return "no answer";
        return reply->name == "MSG_SC_FLOATMSG" ? Text(*reply, 0) : reply->name;
    }

    // The order of these members matters: config is built from the path of dir, and destruction
    // runs backwards, so the client goes before the server and the server before its directory.
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> client;
    std::vector<protocol::Message> loginMessages;
};

// The table sizes are compared with the number of distinct IDs received, so a row left out of the
// login messages fails the test.
TEST_F(TaskRulesTest, LoginSendsEveryEntryWithTheDaysLoginCounted) {
    const auto tasks = Entries(loginMessages, "MSG_SC_TASKDATA");
    const auto achievements = Entries(loginMessages, "MSG_SC_ACHIEVEDATA");
    EXPECT_EQ(tasks.size(), server::DailyTaskRows().size());
    EXPECT_EQ(achievements.size(), server::AchievementRows().size());
    EXPECT_EQ(tasks.at(1).proc, "1/1");
    EXPECT_EQ(tasks.at(1).canGet, 1) << "the daily login task is done by logging in";
    EXPECT_EQ(tasks.at(2).proc, "0/10");
    EXPECT_EQ(tasks.at(2).canGet, 0);
    EXPECT_EQ(achievements.at(5).proc, "1/7") << "days logged in";

    // A second login on the same game day counts no second day.
    const auto again = Entries(LoginAgain(), "MSG_SC_ACHIEVEDATA");
    // The count is of days, not logins, so it must stay at 1 of 7.
    EXPECT_EQ(again.at(5).proc, "1/7");
}

TEST_F(TaskRulesTest, ARewardIsGivenOnceAndStaysTaken) {
    client->send("MSG_CS_TASKPRIZE", {std::int64_t{1}});
    // The messages read end with the one waited for, which is why answer.back() below is the prize
    // notice, while the entry and the goods are looked up among those before it.
    const auto answer = client->readUntil("MSG_SC_TASKPRIZE");
    const auto* entry = Find(answer, "MSG_SC_TASKDATA");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Int(*entry, 0), 1);
    EXPECT_EQ(Text(*entry, 3), "") << "a taken reward leaves the list";
    const auto* goods = Find(answer, "MSG_SC_ACTORGOODS");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(Int(*goods, 0), 899);
    EXPECT_EQ(Int(*goods, 1), 2);
    const auto& notice = answer.back();
    // The notice carries the task title, the goods ID, the count and, as value 5, whether the
    // reward was doubled.
    EXPECT_EQ(Text(notice, 0), server::FindTaskRow(server::TaskKind::Daily, 1)->title);
    EXPECT_EQ(Int(notice, 1), 899);
    EXPECT_EQ(Int(notice, 2), 2);
    EXPECT_EQ(Int(notice, 5), 0) << "VIP 0 gets no double reward";

    // The refusal says that the reward has already been taken.
    EXPECT_EQ(Refusal("MSG_CS_TASKPRIZE", 1), "奖励已经领取过了");

    // Stored: a new login lists the task no more and the bag holds the reward once.
    const auto login = LoginAgain();
    EXPECT_FALSE(Entries(login, "MSG_SC_TASKDATA").contains(1));
    const auto* bag = Find(login, "MSG_SC_PACKAGEINFO");
    ASSERT_NE(bag, nullptr);
    bool found = false;
    // From index 1 on the bag is a run of goods ID and count pairs. The bound i + 1 < size keeps
    // the count of the last pair in range and makes an empty message harmless.
    for (std::size_t i = 1; i + 1 < bag->values.size(); i += 2) {
        if (Int(*bag, i) != 899) continue;
        found = true;
        EXPECT_EQ(Int(*bag, i + 1), 2);
    }
    EXPECT_TRUE(found);
    // Asked on the new connection, this shows that the claim outlives the session in which it was
    // made.
    EXPECT_EQ(Refusal("MSG_CS_TASKPRIZE", 1), "奖励已经领取过了");
}

// Two refusals are told apart: the entry exists but is not finished, or there is no such entry.
// Zero, a negative ID and IDs past the table all fall under the second.
TEST_F(TaskRulesTest, UnknownOrUnfinishedEntriesAreRefused) {
    struct Case {
        const char* request;
        std::int64_t id;
        const char* refusal;
    };
    const Case cases[] = {
        {"MSG_CS_TASKPRIZE", 2, "任务尚未完成"},  {"MSG_CS_ACHIEVEPRIZE", 1, "任务尚未完成"},
        {"MSG_CS_TASKPRIZE", 0, "没有这个任务"},  {"MSG_CS_TASKPRIZE", -1, "没有这个任务"},
        {"MSG_CS_TASKPRIZE", 99, "没有这个任务"}, {"MSG_CS_ACHIEVEPRIZE", 8, "没有这个任务"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refusal(c.request, c.id), c.refusal) << c.request << " " << c.id;
    // Nothing changed: the login task can still be taken.
    client->send("MSG_CS_TASKPRIZE", {std::int64_t{1}});
    // A refusal would arrive as a float message instead, so reaching the prize notice proves that
    // the six requests left the task open.
    EXPECT_EQ(client->readUntil("MSG_SC_TASKPRIZE").back().name, "MSG_SC_TASKPRIZE");
}

TEST_F(TaskRulesTest, SigningInGivesTheDaysPrizeOnceADay) {
    const auto* calendar = Find(loginMessages, "MSG_SC_QIANDAO");
    ASSERT_NE(calendar, nullptr);
    // The last two values are the days signed and the can-sign flag. They are addressed from the
    // end because the prizes, starting with day 1's goods and count at 1 and 2, come before them.
    const std::size_t last = calendar->values.size() - 1;
    EXPECT_EQ(Int(*calendar, last - 1), 0) << "days signed";
    EXPECT_EQ(Int(*calendar, last), 1) << "can sign";
    const std::int64_t day1Goods = Int(*calendar, 1);
    const std::int64_t day1Count = Int(*calendar, 2);

    client->send("MSG_CS_QIANDAO", {});
    // The float message closes the answer to a sign-in, so the goods and the updated calendar must
    // both arrive before it.
    const auto answer = client->readUntil("MSG_SC_FLOATMSG");
    const auto* goods = Find(answer, "MSG_SC_ACTORGOODS");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(Int(*goods, 0), day1Goods);
    EXPECT_EQ(Int(*goods, 1), day1Count);
    const auto* signedNow = Find(answer, "MSG_SC_QIANDAO");
    ASSERT_NE(signedNow, nullptr);
    // The index from the login calendar is reused here, which relies on both calendars having the
    // same length.
    EXPECT_EQ(Int(*signedNow, last - 1), 1);
    EXPECT_EQ(Int(*signedNow, last), 0);

    client->send("MSG_CS_QIANDAO", {});
    auto again = client->read();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, "MSG_SC_FLOATMSG");
    EXPECT_EQ(Text(*again, 0), "今天已经签到过了");

    const auto login = LoginAgain();
    const auto* stored = Find(login, "MSG_SC_QIANDAO");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Int(*stored, last - 1), 1);
    EXPECT_EQ(Int(*stored, last), 0);
}

// VIP 1 (10 paid) doubles task rewards and sign-in prizes, not achievement rewards.
TEST(TaskRulesVipTest, DoubledRewardsAtAVipLevelThatDoublesThem) {
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    WriteScript(dir.path() / "assets", "Vip.script",
                {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "1,10,0,0,0,0,0,0,0,0,0,0,1,1,0,0"});
    std::int64_t actorID = 0;
    {
        // The scope ends the client and the server before the database file is opened directly
        // below.
        RunningServer server(config);
        TestClient client(server.gamePort());
        actorID = Int(*Find(client.login(server.codeFor(kDevice)), "MSG_SC_ACTORINFO"), 0);
    }
    {
        server::PlayerStore store(dir.path() / "players.db");
        auto player = store.loadByActorID(actorID);
        ASSERT_TRUE(player);
        // A paid value of 10 reaches the threshold in the second row of the script, which makes
        // the player VIP 1.
        player->actor.payValue = 10;
        auto tx = store.begin();
        store.saveActor(player->actor);
        // The change takes effect only with the commit, and the store is closed at the end of this
        // scope, before the next server starts.
        tx.commit();
    }
    RunningServer server(config);
    TestClient client(server.gamePort());
    const auto login = client.login(server.codeFor(kDevice));
    const auto* calendar = Find(login, "MSG_SC_QIANDAO");
    ASSERT_NE(calendar, nullptr);

    client.send("MSG_CS_TASKPRIZE", {std::int64_t{1}});
    const auto answer = client.readUntil("MSG_SC_TASKPRIZE");
    const auto* goods = Find(answer, "MSG_SC_ACTORGOODS");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(Int(*goods, 1), 2 * 2) << "goods 899 x 2, doubled";
    EXPECT_EQ(Int(answer.back(), 2), 2) << "the notice names the reward itself";
    EXPECT_EQ(Int(answer.back(), 5), 1) << "and that it was doubled";

    client.send("MSG_CS_QIANDAO", {});
    const auto signedIn = client.readUntil("MSG_SC_FLOATMSG");
    const auto* signedGoods = Find(signedIn, "MSG_SC_ACTORGOODS");
    ASSERT_NE(signedGoods, nullptr);
    // The calendar lists the plain prize, so the doubling shows only in the goods received.
    EXPECT_EQ(Int(*signedGoods, 1), 2 * Int(*calendar, 2)) << "day 1's prize, doubled";
}

}  // namespace
}  // namespace servertest
