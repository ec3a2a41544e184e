// The start of a game day over real TCP: the server's game clock stands a moment before a day's
// start until the test moves it on, and a player who stays online across the start is sent the
// new day's counts once, without a request, with the values the next request finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <asio.hpp>
#include <map>

#include "server/ClanStore.h"
#include "server/DayStart.h"
#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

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

// One timer for the whole server: a single wake-up of the game thread at the boundary serves
// every session online, each once a day; one that logged in on the new day is left alone, and a
// wake-up that comes a moment before the boundary serves nobody.
TEST(DayStartTest, OneWakeUpAtTheBoundaryServesEverySessionOnce) {
    using namespace std::chrono;
    constexpr std::int64_t kDay = server::kSecondsPerGameDay;
    constexpr double kScale = 1e8;  // a game day in under a millisecond of the timer's clock
    const std::int64_t dayStart = 20000 * kDay;
    system_clock::time_point wall{seconds(dayStart - 10)};
    const server::GameClock clock(kScale, [&wall] { return wall; });
    const auto advanceGameSeconds = [&wall](double s) {
        wall += duration_cast<system_clock::duration>(duration<double>(s / kScale));
    };

    asio::io_context io;
    std::vector<std::shared_ptr<server::Session>> online;
    for (std::uint64_t id = 1; id <= 50; ++id)
        online.push_back(std::make_shared<server::Session>(
            asio::ip::tcp::socket(io), id, server::SessionLimits{}, server::Session::Callbacks{}));
    server::DayStart days(io, clock, [&online] { return online; });
    std::map<std::uint64_t, int> served;
    days.add([&served](server::Session& s) { ++served[s.id()]; });
    for (std::size_t i = 0; i + 1 < online.size(); ++i)
        days.loggedIn(*online[i]);
    days.start();

    ASSERT_EQ(io.run_one(), 1u) << "the timer wakes up";
    EXPECT_TRUE(served.empty()) << "still yesterday on the game clock";

    advanceGameSeconds(10.5);
    days.loggedIn(*online.back());  // on the new day: its login had the day's state
    ASSERT_EQ(io.run_one(), 1u);
    EXPECT_EQ(served.size(), online.size() - 1);
    for (std::size_t i = 0; i + 1 < online.size(); ++i)
        EXPECT_EQ(served[online[i]->id()], 1) << "session " << online[i]->id();
    EXPECT_EQ(served.count(online.back()->id()), 0u);

    advanceGameSeconds(static_cast<double>(kDay));
    ASSERT_EQ(io.run_one(), 1u);
    for (const auto& session : online)
        EXPECT_EQ(served[session->id()], session == online.back() ? 1 : 2);
    days.stop();
}

TEST(DayStartTest, APlayerOnlineAcrossTheDaysStartIsSentEachNewCountOnce) {
    TempDir dir;
    StillClock clock = StillClock::BeforeADay(std::chrono::seconds(1));
    RunningServer server(TestConfig(dir.path()), clock.source());
    TestClient client(server.gamePort());
    client.login(server.codeFor("5a5b5c5d5e5f6061"));
    EXPECT_EQ(CanSign(SignIn(client)), 0) << "signed for today";
    clock.advance(std::chrono::seconds(2));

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

// Takes the clan welfare; the membership's welfare flag that the answer ends with.
std::int64_t TakeWelfare(TestClient& client) {
    client.send("MSG_CS_FACTIONFULI", {});
    const auto answer = client.readUntil("MSG_SC_FLOATMSG");
    std::int64_t welfare = -1;
    for (const auto& m : answer)
        if (m.name == "MSG_SC_MYFACTIONID") welfare = Int(m, 2);
    return welfare;
}

// A clan member who took yesterday's welfare is told that the new day's is there, once, and
// the next request takes it.
TEST(DayStartTest, TheWelfareOfANewDayReachesMembersOnline) {
    TempDir dir;
    const server::ServerConfig config = TestConfig(dir.path());
    StillClock clock = StillClock::BeforeADay(std::chrono::seconds(1));
    std::string code;
    {
        RunningServer first(config, clock.source());
        code = first.codeFor("6a6b6c6d6e6f7071");
        TestClient c(first.gamePort());
        c.login(code);
    }
    {  // The player leads a clan.
        server::PlayerStore store(dir.path() / "players.db");
        server::ClanStore clans(store.database());
        auto player = store.loadByDevice("6a6b6c6d6e6f7071");
        ASSERT_TRUE(player);
        auto tx = store.begin();
        server::Clan clan;
        clan.name = "Dawn";
        clan.leaderID = player->actor.actorID;
        clans.found(clan, 0);
        tx.commit();
    }
    RunningServer server(config, clock.source());
    TestClient client(server.gamePort());
    client.login(code);
    ASSERT_TRUE(client.clanAtLogin());
    ASSERT_EQ(Int(*client.clanAtLogin(), 2), 1) << "today's welfare waits";
    ASSERT_EQ(TakeWelfare(client), 0) << "taken today";
    clock.advance(std::chrono::seconds(2));

    const auto dayStart = client.readUntil("MSG_SC_MYFACTIONID");
    EXPECT_EQ(Int(dayStart.back(), 2), 1) << "the new day's welfare";
    EXPECT_EQ(CountOf(dayStart, "MSG_SC_PKSORTNUM"), 1u) << "one day start, not two";
    EXPECT_EQ(TakeWelfare(client), 0) << "the next request takes it";
}

}  // namespace
}  // namespace servertest
