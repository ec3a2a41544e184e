// The start of a game day over real TCP: at this time scale a game day passes in under five
// seconds, and a player who stays online across its start is sent the new day's counts once,
// without a request, with the values the next request finds.

#include <gtest/gtest.h>

#include <algorithm>

#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

constexpr double kFastDays = 20000;

std::size_t CountOf(const std::vector<protocol::Message>& messages, std::string_view name) {
    return static_cast<std::size_t>(std::count_if(
        messages.begin(), messages.end(), [name](const auto& m) { return m.name == name; }));
}

// Whether the calendar lets the player sign in (its last value).
std::int64_t CanSign(const protocol::Message& calendar) {
    return Int(calendar, calendar.values.size() - 1);
}

// Signs in and returns the calendar of the answer.
protocol::Message SignIn(TestClient& client) {
    client.send("MSG_CS_QIANDAO", {});
    const auto answer = client.readUntil("MSG_SC_FLOATMSG");
    const auto* calendar = Find(answer, "MSG_SC_QIANDAO");
    EXPECT_NE(calendar, nullptr) << "signing in was refused: " << Text(answer.back(), 0);
    return calendar ? *calendar : protocol::Message{};
}

TEST(DayStartTest, APlayerOnlineAcrossTheDaysStartIsSentEachNewCountOnce) {
    TempDir dir;
    RunningServer server([&] {
        server::ServerConfig config = TestConfig(dir.path());
        config.timeScale = kFastDays;
        return config;
    }());
    TestClient client(server.gamePort());
    client.login(server.codeFor("5a5b5c5d5e5f6061"));
    EXPECT_EQ(CanSign(SignIn(client)), 0) << "signed for today";

    // The battlefield's part is the last one registered: everything of the day start comes
    // before it.
    const auto dayStart = client.readUntil("MSG_SC_XFZCRESET");
    for (const char* name : {"MSG_SC_QIANDAO", "MSG_SC_SHOPNUM", "MSG_SC_BUYMONEY",
                             "MSG_SC_PKSORTNUM", "MSG_SC_XFZCRESET"})
        EXPECT_EQ(CountOf(dayStart, name), 1u) << name;
    const auto* calendar = Find(dayStart, "MSG_SC_QIANDAO");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(CanSign(*calendar), 1) << "a new day to sign";
    const auto* refreshes = Find(dayStart, "MSG_SC_SHOPNUM");
    ASSERT_NE(refreshes, nullptr);
    EXPECT_EQ(Ints(*refreshes), (std::vector<std::int64_t>{0, 0, 0}));
    const auto* gold = Find(dayStart, "MSG_SC_BUYMONEY");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(Int(*gold, 1), 0) << "no gold bought on the new day";
    EXPECT_EQ(Int(*Find(dayStart, "MSG_SC_PKSORTNUM"), 0), 5) << "the day's free challenges";

    // The next request sees the same day: signing in works again.
    EXPECT_EQ(CanSign(SignIn(client)), 0);
}

// A clan member who took yesterday's welfare is told that the new day's is there, once, and
// the next request takes it.
TEST(DayStartTest, TheWelfareOfANewDayReachesMembersOnline) {
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    config.timeScale = kFastDays;
    std::string code;
    {
        RunningServer first(config);
        code = first.codeFor("6a6b6c6d6e6f7071");
        TestClient c(first.gamePort());
        c.login(code);
    }
    {  // A founder with the level and diamonds a clan takes.
        server::PlayerStore store(dir.path() / "players.db");
        auto player = store.loadByDevice("6a6b6c6d6e6f7071");
        ASSERT_TRUE(player);
        player->actor.level = 60;
        player->actor.diamond = 10000;
        auto tx = store.begin();
        store.saveActor(player->actor);
        tx.commit();
    }
    RunningServer server(config);
    TestClient client(server.gamePort());
    client.login(code);
    client.send("MSG_CS_CREATEFACTION", {std::string("Dawn"), std::int64_t{1}});
    client.readUntil("MSG_SC_MYFACTIONID");
    client.send("MSG_CS_FACTIONFULI", {});
    const auto taken = client.readUntil("MSG_SC_MYFACTIONID");
    ASSERT_EQ(Int(taken.back(), 2), 0) << "taken today";

    const auto dayStart = client.readUntil("MSG_SC_MYFACTIONID");
    EXPECT_EQ(Int(dayStart.back(), 2), 1) << "the new day's welfare";
    EXPECT_EQ(CountOf(dayStart, "MSG_SC_PKSORTNUM"), 1u) << "one day start, not two";
    client.send("MSG_CS_FACTIONFULI", {});
    const auto again = client.readUntil("MSG_SC_MYFACTIONID");
    EXPECT_EQ(Int(again.back(), 2), 0) << "the next request takes it";
}

}  // namespace
}  // namespace servertest
