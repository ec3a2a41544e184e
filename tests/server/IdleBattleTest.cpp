// Idle play over real TCP on 127.0.0.1: the login part, the stream of battles decoded through
// the catalogue, prizes and level-ups that are stored, team and map changes with their
// refusals, quick battles with their price and limit, and the offline report.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "server/IdleBattleStore.h"
#include "server/PlayerStore.h"
#include "server/ServerLog.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Plays idle battles against real servers, each on a temporary folder with small script tables
// whose numbers the assertions repeat. A test writes its config, starts a server, logs in, then
// sends a message and reads up to a named answer; since messages arrive in order, what stands
// before that answer is checked too. A time scale of 1 suits tests of requests and answers, while
// 100 or 1000 lets streamed battles finish within the test. Stored results are checked by logging
// in again or by opening the database once the server has stopped. This one device leads to the
// same account for as long as the folder is the same.
constexpr const char* kDevice = "1d1e1f2021222324";

// The harness's heroes and goods, with three maps: map 1 has two weak monsters and always
// drops goods 501; the others are far too strong for a new team.
server::ServerConfig IdleConfig(const std::filesystem::path& dir, double timeScale) {
    // Has to run before the server is built, since it writes the script files under the folder
    // that the server is then started on. At a scale of 1000 one game second takes a millisecond.
    server::ServerConfig config = TestConfig(dir);
    config.timeScale = timeScale;
    auto root = dir / "assets";
    WriteScript(root, "Skill.script", {"1,Strike,1,1,1,1,20+5,hit %d"});
    WriteScript(root, "Monster.script",
                {"100,Rabbit,26,1,0,60,5,2", "101,Mole,27,1,0,60,5,2", "102,Chief,28,3,1,400,20,10",
                 "103,Wolf,29,10,0,50000,900,300", "104,Alpha,30,12,1,90000,900,300"});
    // Map 1 pays 60 experience and 100 gold for a win, meets monster 100 or 101 and drops goods
    // 501 at 100 percent. The prize checks below count on these numbers, so they have to change
    // together.
    WriteScript(root, "Map.script",
                {"1,Field,1,1,60,100,100+101,501,100,0,0,102,3,30+1+601,2+501",
                 "2,Forest,2,2,80,170,103,502,50,0,0,104,4,30+1+602,2+502",
                 "3,Cave,3,20,100,200,103,502,50,0,0,104,22,30+1+602,2+502"});
    // VIP 0: four quick battles a day; VIP 1 (10 paid): more gold and double goods.
    WriteScript(root, "Vip.script",
                {"0,0,4,0,0,0,0,0,0,0,0,0,0,0,0,0", "1,10,10,0,0,0,0,50,1,0,0,0,0,0,0,0"});
    return config;
}

// The harness's login stops before the idle part, so this reads on to MSG_SC_GUAJICOUNT, the last
// message of that part, and joins both in order of arrival. A message of the idle part is thus
// found in the result, while a battle or an offline report that follows is left for the next read.
std::vector<protocol::Message> IdleLogin(TestClient& client, const std::string& code) {
    auto messages = client.login(code);
    auto idle = client.readUntil("MSG_SC_GUAJICOUNT");
    messages.insert(messages.end(), idle.begin(), idle.end());
    return messages;
}

TEST(IdleBattleTest, LoginSendsTheIdleStateAfterTheHeroes) {
    TempDir dir;
    RunningServer server(IdleConfig(dir.path(), 1));
    TestClient client(server.gamePort());
    auto messages = IdleLogin(client, server.codeFor(kDevice));
    auto names = Names(messages);
    // Reading stopped at MSG_SC_GUAJICOUNT, so the last six names are the five of the idle part
    // and the one that must come just before them.
    std::vector<std::string> tail(names.end() - 6, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"MSG_SC_QIANDAO", "MSG_SC_CANGUAJIMAPID",
                                              "MSG_SC_GUAJIMAP", "MSG_SC_GUAJIHERO",
                                              "MSG_SC_BUYQUICKBATTLE", "MSG_SC_GUAJICOUNT"}));
    EXPECT_EQ(Int(*Find(messages, "MSG_SC_CANGUAJIMAPID"), 0), 1);
    EXPECT_EQ(Int(*Find(messages, "MSG_SC_GUAJIMAP"), 0), 1);
    EXPECT_EQ(Ints(*Find(messages, "MSG_SC_GUAJIHERO")), (std::vector<std::int64_t>{1, 0, 0, 0, 0}))
        << "a new player's team is the starting hero";
    EXPECT_EQ(Int(*Find(messages, "MSG_SC_BUYQUICKBATTLE"), 0), 0);
    auto stats = Ints(*Find(messages, "MSG_SC_GUAJICOUNT"));
    EXPECT_GT(stats[0], 60) << "battles per hour";
    EXPECT_EQ(stats[1], 100) << "the map's monsters are weak";
    EXPECT_EQ(stats[2], stats[0]) << "one drop in every won battle";
    EXPECT_EQ(Find(messages, "MSG_SC_OFFLINEPRIZE"), nullptr) << "a new player was never away";
}

TEST(IdleBattleTest, BattlesStreamWithPrizesLevelUpsAndAreStored) {
    TempDir dir;
    RunningServer server(IdleConfig(dir.path(), 1000));
    std::string code = server.codeFor(kDevice);
    TestClient client(server.gamePort());
    IdleLogin(client, code);

    // Totals the account starts with: 5000 gold and five of goods 501. Each won battle must raise
    // them by exactly 100 and 1.
    int money = 5000;
    int bagCount = 5;
    int expGained = 0;
    bool leveled = false;
    // Two battles are the fewest that raise the level: 60 experience after the first, 120 after
    // the second, where level 1 needs 100.
    for (int battle = 0; battle < 2; ++battle) {
        auto stream = client.readUntil("MSG_SC_BATTLEWAIT");
        ASSERT_FALSE(stream.empty());
        // The battle starts with the line-up: the hero at 0, one monster at 1.
        std::size_t start = 0;
        // Other messages may come before the line-up, so the check starts at the first
        // MSG_SC_BATTLEINIT.
        while (start < stream.size() && stream[start].name != "MSG_SC_BATTLEINIT")
            ++start;
        ASSERT_LT(start, stream.size());
        auto init = Ints(stream[start]);
        // The battle type comes first. Values 1 to 10 are the fighters by position and values 21
        // to 30 their hit points, which is why the code below adds 1 or 21 to a position.
        ASSERT_EQ(init.size(), 1u + 40u + 1u);
        EXPECT_EQ(init[0], 0) << "idle battle type";
        EXPECT_EQ(init[1], 1);
        EXPECT_TRUE(init[2] == 100 || init[2] == 101);
        for (int pos = 2; pos < 10; ++pos)
            EXPECT_EQ(init[1 + pos], 0);
        // Follows the hit points from the line-up onwards, so that each change the server
        // announces can be checked against the value before it.
        std::array<std::int64_t, 10> hp{};
        for (int pos = 0; pos < 10; ++pos)
            hp[pos] = init[21 + pos];

        std::vector<std::pair<std::int64_t, std::int64_t>> prizes;
        bool resultSeen = false;
        for (std::size_t i = start + 1; i < stream.size(); ++i) {
            const auto& m = stream[i];
            // Skipped before Ints is called: achievement data carries text, and neither message
            // belongs to the course of the battle.
            if (m.name == "MSG_SC_TASKDATA" || m.name == "MSG_SC_ACHIEVEDATA") continue;
            auto v = Ints(m);
            // Searching from position 0 makes rfind a test of the prefix. Messages with this
            // prefix begin with the battle type, which is 0 as in the line-up.
            if (m.name.rfind("MSG_SC_BATTLE", 0) == 0) {
                EXPECT_EQ(v[0], 0) << m.name;
            }
            if (m.name == "MSG_SC_BATTLEHP") {
                ASSERT_TRUE(v[1] == 0 || v[1] == 1) << "only occupied positions";
                EXPECT_GE(v[3], 0) << "hit points never below 0";
                // The message gives the position, the change and the hit points after it. A
                // monster at 60 that is sent a change of -25 must be sent 35 as well.
                EXPECT_EQ(hp[v[1]] + v[2], v[3]);
                hp[v[1]] = v[3];
                EXPECT_TRUE(v[6] == 0 || v[6] == 1);
            } else if (m.name == "MSG_SC_BATTLESKILL" || m.name == "MSG_SC_BATTLEPOW" ||
                       m.name == "MSG_SC_BATTLEBUFF") {
                EXPECT_TRUE(v[1] == 0 || v[1] == 1) << m.name;
            } else if (m.name == "MSG_SC_BATTLERES") {
                EXPECT_EQ(v[1], 1) << "won";
                EXPECT_EQ(hp[1], 0) << "the monster fell";
                resultSeen = true;
            } else if (m.name == "MSG_SC_BATTLEPRIZE") {
                EXPECT_TRUE(resultSeen) << "prizes follow the result";
                prizes.emplace_back(v[1], v[2]);
            } else if (m.name == "MSG_SC_ACTORMONEY") {
                // The message carries the new total and not the gain, so a prize paid twice or
                // left out breaks the running sum.
                money += 100;
                EXPECT_EQ(v[0], money);
            } else if (m.name == "MSG_SC_ACTORGOODS") {
                EXPECT_EQ(v[0], 501);
                EXPECT_EQ(v[1], ++bagCount);
            } else if (m.name == "MSG_SC_ACTORLEVEL") {
                // The new level comes with the experience it needs for the next one: level 2 needs
                // 400.
                EXPECT_EQ(v, (std::vector<std::int64_t>{2, 400}));
                leveled = true;
            } else if (m.name == "MSG_SC_ACTOREXP") {
                expGained += 60;
                // Experience restarts within a level, so after the level-up the 100 spent are
                // taken off: 120 - 100 = 20. The level message must come before this one for the
                // flag to be set in time.
                EXPECT_EQ(v[0], leveled ? expGained - 100 : expGained);
            } else if (m.name == "MSG_SC_BATTLEWAIT") {
                EXPECT_EQ(v[1], 5);
            }
        }
        EXPECT_TRUE(resultSeen);
        // Each pair is a kind and a value, in the order of sending: 0 with the gold, 1 with the
        // experience, 2 with the ID of the goods dropped.
        EXPECT_EQ(prizes, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                              {0, 100}, {1, 60}, {2, 501}}));
    }
    EXPECT_TRUE(leveled) << "120 experience passes level 1's 100";

    // What the battles paid is in the database: a new login sees it.
    TestClient again(server.gamePort());
    auto login = IdleLogin(again, code);
    const auto* actor = Find(login, "MSG_SC_ACTORINFO");
    ASSERT_NE(actor, nullptr);
    // At least, not exactly: the first client is still connected, so its stream may win more
    // battles before the new login reads the account.
    EXPECT_GE(Int(*actor, 3), 2);
    EXPECT_GE(Int(*actor, 4), money);
}

// A second login takes the stream over: the kicked session's battles stop and pay nothing, so
// no stale copy of the player overwrites what the new session earns. The takeover is a visit like
// any other: once the old stream's last stored battle is 60 game seconds old (a few dozen
// milliseconds at this time scale on a loaded machine), the time since is paid as time away
// before the first battle.
TEST(IdleBattleTest, ASecondLoginTakesTheStreamOverWithoutLosingPrizes) {
    TempDir dir;
    RunningServer server(IdleConfig(dir.path(), 1000));
    std::string code = server.codeFor(kDevice);
    TestClient first(server.gamePort());
    IdleLogin(first, code);
    // Waits until a battle is under way, so the second login cuts into a running stream and not
    // into a pause before it.
    first.readUntil("MSG_SC_BATTLEINIT");

    TestClient second(server.gamePort());
    auto login = IdleLogin(second, code);
    EXPECT_TRUE(first.waitClosed());
    std::int64_t money = Int(*Find(login, "MSG_SC_ACTORINFO"), 4);
    // Reading up to the first line-up catches an offline report if there was one. These messages
    // stay in stream and count towards the first battle below.
    auto stream = second.readUntil("MSG_SC_BATTLEINIT");
    if (const auto* away = Find(stream, "MSG_SC_OFFLINEPRIZE")) {
        // Value 3 of the report is the gold paid. It becomes part of the base on which the three
        // battles are counted.
        money += Int(*away, 3);
        const auto* paid = Find(stream, "MSG_SC_ACTORMONEY");
        ASSERT_NE(paid, nullptr);
        EXPECT_EQ(Int(*paid, 0), money) << "the time away is paid on top of the login's money";
    }
    for (int battle = 0; battle < 3; ++battle) {
        auto rest = second.readUntil("MSG_SC_BATTLEWAIT");
        stream.insert(stream.end(), rest.begin(), rest.end());
        // One line-up for each pause. If the kicked session's battles still reached this client,
        // there would be more than one here.
        ASSERT_EQ(std::count_if(stream.begin(), stream.end(),
                                [](const auto& m) { return m.name == "MSG_SC_BATTLEINIT"; }),
                  1);
        // Searched from the end, because the first round may also hold the gold message of the
        // offline report, which came earlier.
        auto paid = std::find_if(stream.rbegin(), stream.rend(),
                                 [](const auto& m) { return m.name == "MSG_SC_ACTORMONEY"; });
        ASSERT_NE(paid, stream.rend());
        money += 100;
        EXPECT_EQ(Int(*paid, 0), money) << "one battle, one prize";
        stream.clear();
    }
    second.close();
    TestClient third(server.gamePort());
    EXPECT_GE(Int(*Find(IdleLogin(third, code), "MSG_SC_ACTORINFO"), 4), money);
}

TEST(IdleBattleTest, ALockedDatabaseHoldsThePrizeUntilItIsFreeAndLosesNothing) {
    TempDir dir;
    auto config = IdleConfig(dir.path(), 100);
    // A short wait for the lock makes a blocked write come back, and be logged, well before the
    // deadline of 20 seconds below.
    config.dbBusyTimeoutSeconds = 0.1;
    // Created before the server, so it is in place for the server's first line and outlives the
    // server at the end.
    server::ServerLogCapture log;
    RunningServer server(config);
    TestClient client(server.gamePort());
    auto login = IdleLogin(client, server.codeFor(kDevice));
    std::int64_t money = Int(*Find(login, "MSG_SC_ACTORINFO"), 4);
    client.readUntil("MSG_SC_BATTLEINIT");
    std::vector<protocol::Message> stream;
    {
        // A second connection to the server's own file. BEGIN IMMEDIATE takes SQLite's write lock
        // at once, without changing anything, so the server can't store a prize until the COMMIT
        // below.
        server::Database other(dir.path() / "players.db");
        other.execute("BEGIN IMMEDIATE");
        // The battle plays on to its end; its prize then waits for the lock.
        auto deadline = TestClient::Clock::now() + std::chrono::seconds(20);
        // Polls the log while reading in slices of 50 milliseconds. The messages are kept, because
        // the gold message looked for after the lock is released may be among them.
        while (!log.contains("changes wait for it") && TestClient::Clock::now() < deadline) {
            if (auto message =
                    client.read(TestClient::Clock::now() + std::chrono::milliseconds(50)))
                stream.push_back(*message);
        }
        // Without this line in the log the lock would have hindered nothing, and the checks below
        // would prove nothing about waiting.
        ASSERT_TRUE(log.contains("changes wait for it"));
        other.execute("COMMIT");
    }
    auto rest = client.readUntil("MSG_SC_BATTLEWAIT");
    stream.insert(stream.end(), rest.begin(), rest.end());
    const auto* paid = Find(stream, "MSG_SC_ACTORMONEY");
    ASSERT_NE(paid, nullptr);
    // Exactly one win's 100 on top of the login's gold: the held prize is neither dropped nor paid
    // a second time.
    EXPECT_EQ(Int(*paid, 0), money + 100);
    client.close();
    TestClient again(server.gamePort());
    EXPECT_GE(Int(*Find(IdleLogin(again, server.codeFor(kDevice)), "MSG_SC_ACTORINFO"), 4),
              money + 100)
        << "the prize announced was not kept";
}

TEST(IdleBattleTest, TeamAndMapChangesAreCheckedAndAnswered) {
    TempDir dir;
    RunningServer server(IdleConfig(dir.path(), 1));
    TestClient client(server.gamePort());
    IdleLogin(client, server.codeFor(kDevice));

    struct Refusal {
        std::vector<std::int64_t> team;
        std::string reason;
    };
    // An empty team, a hero not owned, the same hero side by side, a hero after an empty place,
    // and a negative ID. The fourth team also repeats hero 1 but must be refused for its gap, so
    // the check for gaps has to speak before the one for repeats.
    const Refusal refusals[] = {
        {{0, 0, 0, 0, 0}, "至少要选择一名英雄出战"}, {{2, 0, 0, 0, 0}, "还没有拥有这个英雄"},
        {{1, 1, 0, 0, 0}, "同一个英雄不能重复出战"}, {{1, 0, 1, 0, 0}, "出战队伍无效"},
        {{1, -3, 0, 0, 0}, "出战队伍无效"},
    };
    for (const auto& r : refusals) {
        client.send("MSG_CS_GUAJISETHERO",
                    std::vector<protocol::Value>(r.team.begin(), r.team.end()));
        // The read returns what came up to the refusal, so a team message sent ahead of it would
        // be found by the check below.
        auto answer = client.readUntil("MSG_SC_FLOATMSG");
        EXPECT_EQ(Text(answer.back(), 0), r.reason);
        EXPECT_EQ(Find(answer, "MSG_SC_GUAJIHERO"), nullptr);
    }
    // The team already set is accepted too. The answer is the team followed by newly sent figures,
    // as at login.
    client.send("MSG_CS_GUAJISETHERO", {std::int64_t{1}, std::int64_t{0}, std::int64_t{0},
                                        std::int64_t{0}, std::int64_t{0}});
    auto accepted = client.readUntil("MSG_SC_GUAJICOUNT");
    ASSERT_NE(Find(accepted, "MSG_SC_GUAJIHERO"), nullptr);
    EXPECT_EQ(Int(*Find(accepted, "MSG_SC_GUAJIHERO"), 0), 1);

    // Map 2 is in the table but closed to a level 1 player. The other three IDs are in no table
    // row and need a different answer.
    const std::pair<std::int64_t, std::string> mapRefusals[] = {
        {2, "这个地图还没有开放"}, {0, "没有这个地图"}, {4, "没有这个地图"}, {-1, "没有这个地图"}};
    for (const auto& [mapID, reason] : mapRefusals) {
        client.send("MSG_CS_GUAJISETMAP", {mapID});
        auto answer = client.readUntil("MSG_SC_FLOATMSG");
        EXPECT_EQ(Text(answer.back(), 0), reason) << mapID;
    }
    // Choosing the map the player is already on is no error and is answered like a real change.
    client.send("MSG_CS_GUAJISETMAP", {std::int64_t{1}});
    auto map = client.readUntil("MSG_SC_GUAJICOUNT");
    ASSERT_NE(Find(map, "MSG_SC_GUAJIMAP"), nullptr);
    EXPECT_EQ(Int(*Find(map, "MSG_SC_GUAJIMAP"), 0), 1);
}

TEST(IdleBattleTest, QuickBattlesCostDiamondsUpToTheVipLimitAndOpenMaps) {
    TempDir dir;
    RunningServer server(IdleConfig(dir.path(), 1));
    TestClient client(server.gamePort());
    auto login = IdleLogin(client, server.codeFor(kDevice));
    // Battles per hour on map 1, as estimated for the starting hero; the quick battle's report is
    // measured against it.
    auto perHour = Int(*Find(login, "MSG_SC_GUAJICOUNT"), 0);

    client.send("MSG_CS_QUICKBATTLE", {});
    auto first = client.readUntil("MSG_SC_BUYQUICKBATTLE");
    ASSERT_NE(Find(first, "MSG_SC_ACTORDIAMOND"), nullptr);
    EXPECT_EQ(Int(*Find(first, "MSG_SC_ACTORDIAMOND"), 0), 100 - 30);
    auto report = Ints(*Find(first, "MSG_SC_QUICKBATTLERET"));
    // The hourly figure is a whole number, so doubling it also doubles its rounding; hence the
    // allowance of two battles.
    EXPECT_NEAR(static_cast<double>(report[0]), 2.0 * static_cast<double>(perHour), 2.0)
        << "two hours of battles";
    EXPECT_EQ(report[1], report[0]) << "every battle on map 1 is won";
    // The report lists battles, wins, gold, experience and goods. With 100 gold, 60 experience and
    // one drop for a win, the last three follow from the wins.
    EXPECT_EQ(report[2], report[1] * 100);
    EXPECT_EQ(report[3], report[1] * 60);
    EXPECT_EQ(report[4], report[1]);
    EXPECT_EQ(Int(first.back(), 0), 1);
    // What the gains did to the player is sent after the purchase is answered, so it needs a read
    // of its own.
    auto changes = client.readUntil("MSG_SC_CANGUAJIMAPID");
    ASSERT_NE(Find(changes, "MSG_SC_ACTORLEVEL"), nullptr);
    EXPECT_GE(Int(*Find(changes, "MSG_SC_ACTORLEVEL"), 0), 4);
    EXPECT_EQ(Int(changes.back(), 0), 3) << "levels 3 and 4 open maps 2 and 3";
    // Moves to a map the hero can't win. The next purchases then cost the same but must report no
    // wins.
    client.send("MSG_CS_GUAJISETMAP", {std::int64_t{2}});
    EXPECT_EQ(Int(client.readUntil("MSG_SC_GUAJIMAP").back(), 0), 2);

    for (int bought = 2; bought <= 3; ++bought) {
        client.send("MSG_CS_QUICKBATTLE", {});
        auto answer = client.readUntil("MSG_SC_BUYQUICKBATTLE");
        // 40 diamonds are left after the second purchase and 10 after the third.
        EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORDIAMOND"), 0), 100 - 30 * bought);
        EXPECT_EQ(Int(answer.back(), 0), bought);
        EXPECT_EQ(Int(*Find(answer, "MSG_SC_QUICKBATTLERET"), 1), 0) << "map 2 is too strong";
    }
    // Three of the four purchases allowed are used and 10 diamonds are left, so the price of 30 is
    // the sole ground for this refusal.
    client.send("MSG_CS_QUICKBATTLE", {});
    EXPECT_EQ(Text(client.readUntil("MSG_SC_FLOATMSG").back(), 0), "钻石不足");
    client.send("MSG_CS_GETGIFT", {std::string("WELCOME")});
    client.readUntil("MSG_SC_FLOATMSG");
    client.send("MSG_CS_QUICKBATTLE", {});
    auto fourth = client.readUntil("MSG_SC_BUYQUICKBATTLE");
    // The gift adds 50 to the 10 left, and the fourth purchase takes 30, which leaves 30.
    EXPECT_EQ(Int(*Find(fourth, "MSG_SC_ACTORDIAMOND"), 0), 10 + 50 - 30);
    // The 30 diamonds left would pay for one more, so this refusal can come only from VIP 0's
    // limit of four.
    client.send("MSG_CS_QUICKBATTLE", {});
    EXPECT_EQ(Text(client.readUntil("MSG_SC_FLOATMSG").back(), 0), "今天的快速战斗次数已经用完了");
}

// A player online across the start of a game day is sent the new day's quick battle count,
// and the next purchase is priced and counted as the day's first.
TEST(IdleBattleTest, ANewGameDayPutsTheQuickBattlesBackToNone) {
    TempDir dir;
    // This clock moves only when told to, so the day can't change by chance between the login and
    // the first purchase.
    StillClock clock = StillClock::BeforeADay(std::chrono::seconds(1));
    RunningServer server(IdleConfig(dir.path(), 1), clock.source());
    TestClient client(server.gamePort());
    IdleLogin(client, server.codeFor(kDevice));
    client.send("MSG_CS_QUICKBATTLE", {});
    EXPECT_EQ(Int(client.readUntil("MSG_SC_BUYQUICKBATTLE").back(), 0), 1);

    // From one second before the new day to one second after its start.
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(Int(client.readUntil("MSG_SC_BUYQUICKBATTLE").back(), 0), 0) << "unasked";
    client.send("MSG_CS_QUICKBATTLE", {});
    auto next = client.readUntil("MSG_SC_BUYQUICKBATTLE");
    ASSERT_NE(Find(next, "MSG_SC_ACTORDIAMOND"), nullptr);
    // 100 - 30 - 30 = 40: the first purchase of the new day costs what the first of the old day
    // did, and its count is 1 again.
    EXPECT_EQ(Int(*Find(next, "MSG_SC_ACTORDIAMOND"), 0), 100 - 30 - 30);
    EXPECT_EQ(Int(next.back(), 0), 1);
}

// Moves the player's last-seen time back, with the server stopped.
void SetAway(const std::filesystem::path& dataDir, std::int64_t actorID, std::int64_t seconds) {
    server::PlayerStore store(dataDir / "players.db");
    server::IdleBattleStore idle(store.database());
    auto state = idle.load(actorID);
    // ASSERT_TRUE leaves only this helper, not the test that called it. The test goes on with the
    // old time but is marked as failed.
    ASSERT_TRUE(state);
    // Counted back from the real system clock, which fits servers started without a clock of their
    // own. The figure is in whole seconds since the epoch.
    state->lastSeen = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count() -
                      seconds;
    auto tx = store.begin();
    idle.save(actorID, *state);
    tx.commit();
}

TEST(IdleBattleTest, OfflineReportPaysTheTimeAwayUpToADay) {
    TempDir dir;
    server::ServerConfig config = IdleConfig(dir.path(), 1);
    std::string code;
    std::int64_t actorID = 0;
    std::int64_t perHour = 0;
    {
        // The first run creates the account and learns its ID and hourly figure. Its scope ends
        // before SetAway, which needs the server stopped.
        RunningServer server(config);
        code = server.codeFor(kDevice);
        TestClient client(server.gamePort());
        auto login = IdleLogin(client, code);
        actorID = Int(*Find(login, "MSG_SC_ACTORINFO"), 0);
        perHour = Int(*Find(login, "MSG_SC_GUAJICOUNT"), 0);
    }
    struct Case {
        std::int64_t away;
        double hoursPaid;
    };
    std::int64_t money = 5000;
    std::int64_t wins = 0;
    // 3 hours and 125 seconds are 10,925 seconds, about 3.03 hours, and are paid in full. 50 hours
    // are reported as the time away but paid as 24.
    for (const Case& c : {Case{3 * 3600 + 125, (3 * 3600 + 125) / 3600.0}, Case{50 * 3600, 24.0}}) {
        SetAway(dir.path(), actorID, c.away);
        RunningServer server(config);
        TestClient client(server.gamePort());
        auto login = IdleLogin(client, code);
        auto after = client.readUntil("MSG_SC_OFFLINEPRIZE");
        auto report = Ints(after.back());
        // The report is worked out a little after SetAway wrote the time, so a few seconds more
        // are accepted.
        EXPECT_NEAR(static_cast<double>(report[0]), static_cast<double>(c.away), 5.0);
        // The allowance grows with the hours, since the rounding of the hourly figure is
        // multiplied by them: about 4 battles for the first case, 25 for the second.
        EXPECT_NEAR(static_cast<double>(report[1]), c.hoursPaid * static_cast<double>(perHour),
                    c.hoursPaid + 1)
            << "battles of the time away, at most a day's";
        EXPECT_EQ(report[2], report[1]);
        EXPECT_EQ(report[3], report[2] * 100);
        EXPECT_EQ(report[4], report[2] * 60);
        EXPECT_EQ(report[5], report[2]);
        // Carried from one case to the next: both runs use the same folder, so the second report
        // is paid on top of the first.
        money += static_cast<int>(report[3]);
        EXPECT_EQ(Int(client.readUntil("MSG_SC_ACTORMONEY").back(), 0), money);
        EXPECT_EQ(Int(*Find(login, "MSG_SC_ACTORINFO"), 4), money - report[3])
            << "the account shows the state before the report";
        // The battles won while away count for the achievement of 1000 battles won.
        wins += report[2];
        std::optional<protocol::Message> achievement;
        // Reads on until the data of achievement 6 arrives. If read returns nothing, the loop ends
        // with an empty optional, which the assertion below reports.
        while ((achievement = client.read()) &&
               !(achievement->name == "MSG_SC_ACHIEVEDATA" && Int(*achievement, 0) == 6)) {
        }
        ASSERT_TRUE(achievement);
        // The progress shown stops at the goal: 1500 wins would read "1000/1000". The wins of both
        // cases add up.
        EXPECT_EQ(Text(*achievement, 3),
                  std::to_string(std::min<std::int64_t>(wins, 1000)) + "/1000");
    }
    // Logging in again at once: nothing to report.
    RunningServer server(config);
    TestClient client(server.gamePort());
    IdleLogin(client, code);
    // The change of face serves as a marker: its answer comes after whatever the login had to
    // send, so a missing report is proved without waiting for a timeout.
    client.send("MSG_CS_SETFACE", {std::int64_t{11}});
    auto next = client.readUntil("MSG_SC_ACTORFACE");
    EXPECT_EQ(Find(next, "MSG_SC_OFFLINEPRIZE"), nullptr);
}

// A part of the login after idle play's that grants 7 diamonds at once, while idle play is
// still loading and working out its part.
void GrantDiamondsAtLogin(server::GameServer& game) {
    // Runs when the server is set up and appends a step to its login sequence, so the step follows
    // those already there.
    game.loginSequence().push_back([&game](server::Session& session, const server::Player&) {
        session.player->actor.diamond += 7;
        // The writer gets its own copy of the actor, taken after the grant. The job then doesn't
        // depend on the session, whose player may change before it runs.
        server::Actor actor = session.player->actor;
        game.writer().submit([actor](server::PlayerStore& store) { store.saveActor(actor); }, {});
    });
}

// Whether or not the player was away, idle play's login part adds to the player as it is once
// its work is done: what other parts changed meanwhile is kept, in the session and stored.
TEST(IdleBattleTest, TheLoginPartKeepsChangesMadeWhileItWorks) {
    TempDir dir;
    server::ServerConfig config = IdleConfig(dir.path(), 1);
    std::string code;
    std::int64_t actorID = 0;
    {
        // Started without the extra login step, so the account begins the loop below with its
        // plain 100 diamonds.
        RunningServer server(config);
        code = server.codeFor(kDevice);
        TestClient client(server.gamePort());
        actorID = Int(*Find(IdleLogin(client, code), "MSG_SC_ACTORINFO"), 0);
    }
    int diamonds = 100;
    // The first pass has no time away and the second has two hours, so both ways through the login
    // part are tried on one account.
    for (std::int64_t away : {0, 2 * 3600}) {
        if (away > 0) SetAway(dir.path(), actorID, away);
        {
            RunningServer server(config, GrantDiamondsAtLogin);
            TestClient client(server.gamePort());
            IdleLogin(client, code);
            diamonds += 7;
            // A quick battle answers the diamonds the session holds, less its price, and
            // stores them.
            client.send("MSG_CS_QUICKBATTLE", {});
            // The first pass ends at 100 + 7 - 30 = 77, the second at 77 + 7 - 30 = 54. A login
            // part that put back its older copy of the player would lose the 7.
            diamonds -= 30;
            auto answer = client.readUntil("MSG_SC_BUYQUICKBATTLE");
            EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORDIAMOND"), 0), diamonds) << "away " << away;
        }
        // Opened after the server's scope has ended, so it reads what was really left in the
        // database and not what a session held.
        server::PlayerStore store(dir.path() / "players.db");
        EXPECT_EQ(store.loadByDevice(kDevice)->actor.diamond, diamonds) << "away " << away;
    }
}

}  // namespace
}  // namespace servertest
