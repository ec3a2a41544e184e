// Boss challenges over real TCP on 127.0.0.1: the boss team and challenges sent at login, fights
// that are refused and change nothing, a fight streamed as battle type 1 whose prize is stored
// and whose first kill opens the next map, a lost fight, a fight left with MSG_CS_ENDBATTLE,
// purchases with their price steps and limit, and the challenges of a new game day.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "server/BossStore.h"
#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Every test logs in through this device. Asking for its code again after a disconnect leads back
// to the same stored player, which the checks after a second login rely on.
constexpr const char* kDevice = "2d2e2f3031323334";
// A team has five places, and 0 leaves one empty.
const std::vector<std::int64_t> kHeroOneTeam = {1, 0, 0, 0, 0};

// The harness's heroes and goods plus the treasure box 1500. Map 1's boss is weak and pays 300
// gold, 40 experience, always one Sword (601) and always finds the box; its idle battles pay
// nothing, so only the boss opens map 2 and pays gold. Map 2's boss cannot be beaten. VIP 0 may
// buy four challenges a day.
server::ServerConfig BossConfig(const std::filesystem::path& dir, double timeScale) {
    // The shared test setup is the base, and the scripts written below replace its goods,
    // monsters, maps and VIP rows. They have to be on disk before a server is started with the
    // returned configuration.
    server::ServerConfig config = TestConfig(dir);
    config.timeScale = timeScale;
    auto root = dir / "assets";
    WriteScript(
        root, "Goods.script",
        {"501,Alpha soul,soul,1+2+100,,,,,,drop", "502,Beta soul,soul,1+3+100,,,,,,drop",
         "601,Sword,equip,4+5+100,1,,,,2+10+2,shop", "602,Shield,equip,4+6+100,1,,,,4+10+2,shop",
         "603,Helm,equip,4+7+100,1,,,,1+50+5,shop", "604,Boots,equip,4+8+100,1,,,,8+5+1,shop",
         "605,Ring,equip,4+9+100,1,,,,3+10+2,shop", "606,Cape,equip,4+10+100,1,,,,5+10+2,shop",
         "1500,Box,box,2+290+100,,,,,,boss"});
    // The map rows refer to these ids: map 1 uses 100, 101 and its boss 102, map 2 uses 103 and
    // its boss 104. A changed id has to be changed there too, and 102 is also expected in the
    // line-up of the first fight.
    WriteScript(root, "Monster.script",
                {"100,Rabbit,26,1,0,30,5,2", "101,Mole,27,1,0,30,5,2", "102,Chief,28,3,1,60,5,2",
                 "103,Wolf,29,10,0,50000,900,300", "104,Alpha,30,12,1,90000,900,300"});
    // In the row of map 1, 300 and 40 are the gold and experience, 100+1+601 is the certain Sword
    // and 1+1500 the box. The prize test depends on these numbers.
    WriteScript(root, "Map.script",
                {"1,Field,1,1,0,0,100+101,501,0,300,40,102,3,100+1+601,1+1500",
                 "2,Forest,2,20,80,170,103,502,0,0,0,104,22,30+1+602,2+502"});
    WriteScript(root, "Vip.script", {"0,0,4,4,0,0,0,0,0,0,0,0,0,0,0,0"});
    return config;
}

// Logs in and reads up to the boss part of the login, which follows the idle part.
std::vector<protocol::Message> BossLogin(TestClient& client, const std::string& code) {
    // login() stops before the boss part, so the rest is read separately and joined on. Callers
    // can then search the whole login, and the next read starts after MSG_SC_BOSSNUM.
    auto messages = client.login(code);
    auto rest = client.readUntil("MSG_SC_BOSSNUM");
    messages.insert(messages.end(), rest.begin(), rest.end());
    return messages;
}

// Requests take message values, while the tests write plain integers; each integer becomes one
// value.
std::vector<protocol::Value> Values(const std::vector<std::int64_t>& ints) {
    return {ints.begin(), ints.end()};
}

// A boss fight's messages up to and including its prize.
std::vector<protocol::Message> BossFight(TestClient& client) {
    return ChallengeMessagesUntil(client, "MSG_SC_PKBOSSPRIZE");
}

// Gives the newest counts as {challenges left, bought today}. Searching from the back matters when
// several were sent. Without such a message the result is empty, so a comparison fails cleanly
// instead of reading through a null pointer.
std::vector<std::int64_t> Challenges(const std::vector<protocol::Message>& messages) {
    auto it = std::find_if(messages.rbegin(), messages.rend(),
                           [](const auto& m) { return m.name == "MSG_SC_BOSSNUM"; });
    return it == messages.rend() ? std::vector<std::int64_t>{} : Ints(*it);
}

// Sends a request that should be turned down and returns the text shown to the player. Everything
// read up to that text is searched for new counts or a new team, so a caller must first have read
// the messages of its earlier successful requests, or one of those would be blamed on this one.
std::string Refusal(TestClient& client, std::string_view request,
                    const std::vector<std::int64_t>& values) {
    client.send(request, Values(values));
    auto answer = client.readUntil("MSG_SC_FLOATMSG");
    EXPECT_EQ(Find(answer, "MSG_SC_BOSSNUM"), nullptr) << request << " changed the challenges";
    EXPECT_EQ(Find(answer, "MSG_SC_PKBOSSHERO"), nullptr) << request << " changed the team";
    return Text(answer.back(), 0);
}

// The order is what counts here: the boss team comes after the idle count, with the challenges
// directly behind it. If the idle count were absent, its iterator would be the end of the list and
// the comparison would fail as well.
TEST(BossFightTest, LoginSendsTheBossTeamAndChallengesAfterIdlePlay) {
    TempDir dir;
    RunningServer server(BossConfig(dir.path(), 1));
    TestClient client(server.gamePort());
    auto names = Names(BossLogin(client, server.codeFor(kDevice)));
    auto count = std::find(names.begin(), names.end(), "MSG_SC_GUAJICOUNT");
    auto team = std::find(names.begin(), names.end(), "MSG_SC_PKBOSSHERO");
    // Checked first, because the last line steps on from this position and reads the name there.
    ASSERT_NE(team, names.end());
    EXPECT_LT(count, team);
    EXPECT_EQ(*std::next(team), "MSG_SC_BOSSNUM");
}

// The refusals run in the order in which they can occur: no team yet, bad teams, bad maps, no
// fight to leave, a fight already running, no challenges left. The login at the end then shows
// what was kept.
TEST(BossFightTest, RefusedFightsAndTeamsChangeNothing) {
    TempDir dir;
    RunningServer server(BossConfig(dir.path(), 1));
    TestClient client(server.gamePort());
    auto login = BossLogin(client, server.codeFor(kDevice));
    EXPECT_EQ(Ints(*Find(login, "MSG_SC_PKBOSSHERO")), (std::vector<std::int64_t>(5, 0)));
    EXPECT_EQ(Challenges(login), (std::vector<std::int64_t>{5, 0})) << "five free a day";

    // Map 1 is open, so the absent team is the only reason to refuse. This has to come before a
    // team is stored.
    EXPECT_EQ(Refusal(client, "MSG_CS_PKBOSSSETMAP", {1}), "请先设置挑战首领的队伍");
    // An empty team, a hero the player does not own, and an owned hero in two places; each has a
    // reason of its own.
    const std::pair<std::vector<std::int64_t>, std::string> teams[] = {
        {{0, 0, 0, 0, 0}, "至少要选择一名英雄出战"},
        {{2, 0, 0, 0, 0}, "还没有拥有这个英雄"},
        {{1, 1, 0, 0, 0}, "同一个英雄不能重复出战"},
    };
    for (const auto& [team, reason] : teams)
        EXPECT_EQ(Refusal(client, "MSG_CS_PKBOSSSETHERO", team), reason);
    client.send("MSG_CS_PKBOSSSETHERO", Values(kHeroOneTeam));
    EXPECT_EQ(Ints(client.readUntil("MSG_SC_PKBOSSHERO").back()), kHeroOneTeam);

    // Map 2 exists but is still closed, while 3, 0 and -5 do not exist. Zero and negative ids must
    // get the ordinary answer as well.
    const std::pair<std::int64_t, std::string> maps[] = {
        {2, "这个地图还没有开放"}, {3, "没有这个地图"}, {0, "没有这个地图"}, {-5, "没有这个地图"}};
    for (const auto& [mapID, reason] : maps)
        EXPECT_EQ(Refusal(client, "MSG_CS_PKBOSSSETMAP", {mapID}), reason) << mapID;
    // Types 1 and 3 could be left, but no such battle is running. Type 2 cannot be left at all and
    // gets a different text.
    EXPECT_EQ(Refusal(client, "MSG_CS_ENDBATTLE", {1}), "没有正在进行的战斗");
    EXPECT_EQ(Refusal(client, "MSG_CS_ENDBATTLE", {3}), "没有正在进行的战斗");
    EXPECT_EQ(Refusal(client, "MSG_CS_ENDBATTLE", {2}), "这场战斗不能中途离开");

    // Five fights, each left at once: the challenges are spent at the start, and a second
    // fight while one runs is refused.
    for (int left = 4; left >= 0; --left) {
        client.send("MSG_CS_PKBOSSSETMAP", {std::int64_t{1}});
        auto start = ChallengeMessagesUntil(client, "MSG_SC_BATTLEINIT");
        // The lower count arrives no later than the start of the battle, so leaving does not give
        // the challenge back. The five rounds of this loop run from 4 left to 0.
        EXPECT_EQ(Challenges(start), (std::vector<std::int64_t>{left, 0}));
        EXPECT_EQ(Int(start.back(), 0), 1) << "a boss battle";
        // At this point challenges may already be at 0, yet the answer names the running fight, so
        // that is looked at before the count.
        EXPECT_EQ(Refusal(client, "MSG_CS_PKBOSSSETMAP", {1}), "正在挑战首领，请等战斗结束");
        EXPECT_EQ(Refusal(client, "MSG_CS_ENDBATTLE", {3}), "没有正在进行的战斗")
            << "leaving is for the battle type that runs";
        client.send("MSG_CS_ENDBATTLE", {std::int64_t{1}});
        auto end = BossFight(client);
        auto result = std::find_if(end.begin(), end.end(),
                                   [](const auto& m) { return m.name == "MSG_SC_BATTLERES"; });
        ASSERT_NE(result, end.end());
        // The result holds the battle type and then the outcome, where 0 is a loss.
        EXPECT_EQ(Ints(*result), (std::vector<std::int64_t>{1, 0})) << "left: a loss";
        auto prize = Ints(end.back());
        EXPECT_EQ(prize[0], 0);
        EXPECT_TRUE(std::all_of(prize.begin(), prize.end(), [](auto v) { return v == 0; }))
            << "a fight left pays nothing";
        // The prize message could be all zeros while gold was still paid, so the absence of a
        // money message is checked too.
        EXPECT_EQ(Find(end, "MSG_SC_ACTORMONEY"), nullptr);
    }
    // The last fight has ended, so the used-up count is now the reason and no longer a running
    // battle.
    EXPECT_EQ(Refusal(client, "MSG_CS_PKBOSSSETMAP", {1}), "今天的挑战次数已经用完了");

    // All of it was stored.
    client.close();
    TestClient again(server.gamePort());
    auto relogin = BossLogin(again, server.codeFor(kDevice));
    EXPECT_EQ(Ints(*Find(relogin, "MSG_SC_PKBOSSHERO")), kHeroOneTeam);
    EXPECT_EQ(Challenges(relogin), (std::vector<std::int64_t>{0, 0}));
}

// One hero beats map 1's boss, the prize is followed into the stored player, and then map 2's boss
// shows a fight that pays nothing. The gold is always compared with the amount at login, so a
// prize paid twice would be noticed.
TEST(BossFightTest, ABeatenBossPaysItsPrizeOnceStoredAndOpensTheNextMap) {
    TempDir dir;
    // The high time scale lets whole fights play out instead of being left. The count of {3, 0} at
    // the end holds only within one game day, since a new day would bring the challenges back to
    // five.
    RunningServer server(BossConfig(dir.path(), 1000), FromMidday());
    TestClient client(server.gamePort());
    auto login = BossLogin(client, server.codeFor(kDevice));
    // Value 4 of this message is the gold; the tests below also use value 0, the player's id, and
    // value 5, the diamonds.
    const std::int64_t money = Int(*Find(login, "MSG_SC_ACTORINFO"), 4);
    client.send("MSG_CS_PKBOSSSETHERO", Values(kHeroOneTeam));
    client.readUntil("MSG_SC_PKBOSSHERO");

    client.send("MSG_CS_PKBOSSSETMAP", {std::int64_t{1}});
    auto fight = BossFight(client);
    auto init = std::find_if(fight.begin(), fight.end(),
                             [](const auto& m) { return m.name == "MSG_SC_BATTLEINIT"; });
    ASSERT_NE(init, fight.end());
    auto lineUp = Ints(*init);
    // Value 0 is the battle type, so the positions begin at 1. The hero stands at position 0 and
    // the boss, 102, at position 1.
    EXPECT_EQ(std::vector<std::int64_t>(lineUp.begin() + 1, lineUp.begin() + 7),
              (std::vector<std::int64_t>{1, 102, 0, 0, 0, 0}))
        << "one hero against the boss alone";
    EXPECT_EQ(lineUp.back(), 1) << "round 1";
    // The start message already announced round 1, so the first round message must say 2. The
    // count reached here is used again below.
    std::int64_t round = 1;
    for (auto m = init; m != fight.end(); ++m) {
        if (m->name != "MSG_SC_BATTLEROUND") continue;
        EXPECT_EQ(Int(*m, 1), ++round) << "rounds count up one by one";
    }
    auto result = std::find_if(fight.begin(), fight.end(),
                               [](const auto& m) { return m.name == "MSG_SC_BATTLERES"; });
    ASSERT_NE(result, fight.end());
    EXPECT_EQ(Int(*result, 1), 1) << "won";
    // Fatal, because the prize checks that follow expect an opened box, and that depends on a
    // quick win.
    ASSERT_LE(round, 10) << "a weak boss falls early enough to open the box";
    auto prize = Ints(fight.back());
    // Value 0 tells a win, value 1 the first kind of goods and value 11 how many of it; the 0 in
    // value 2 shows that there is no second kind. Values 21 and 22 describe the box.
    EXPECT_EQ(prize[0], 1);
    EXPECT_EQ(prize[1], 601);
    EXPECT_EQ(prize[2], 0);
    EXPECT_EQ(prize[11], 1) << "one Sword before the bonus";
    EXPECT_EQ(prize[21], 1) << "a box of level 1";
    EXPECT_EQ(prize[22], 1) << "opened";

    // The prize only announces what was won. The changes to the player follow it, ending with the
    // newly opened map.
    auto changes = client.readUntil("MSG_SC_CANGUAJIMAPID");
    EXPECT_EQ(Int(*Find(changes, "MSG_SC_ACTORMONEY"), 0), money + 300);
    const auto* sword = Find(changes, "MSG_SC_ACTORGOODS");
    ASSERT_NE(sword, nullptr);
    // The message carries the amount now owned, not the gain: 1 from the start plus 2 won makes 3.
    // The prize above says one Sword because it shows the count before doubling.
    EXPECT_EQ(Ints(*sword), (std::vector<std::int64_t>{601, 1 + 2}))
        << "the starting Sword and two more: one doubled by the opened box";
    EXPECT_EQ(Int(changes.back(), 0), 2) << "the first kill opens map 2";
    // Idle play accepts map 2 at once, so the opening is in force and not merely announced.
    client.send("MSG_CS_GUAJISETMAP", {std::int64_t{2}});
    EXPECT_EQ(Int(client.readUntil("MSG_SC_GUAJIMAP").back(), 0), 2);

    // Map 2's boss cannot be beaten: the fight is lost or the boss flees, and pays nothing.
    client.send("MSG_CS_PKBOSSSETMAP", {std::int64_t{2}});
    auto lost = BossFight(client);
    auto lostResult = std::find_if(lost.begin(), lost.end(),
                                   [](const auto& m) { return m.name == "MSG_SC_BATTLERES"; });
    ASSERT_NE(lostResult, lost.end());
    EXPECT_NE(Int(*lostResult, 1), 1);
    // The prize repeats the outcome of the result message, whichever of the two it was.
    EXPECT_EQ(Int(lost.back(), 0), Int(*lostResult, 1));
    EXPECT_EQ(Int(lost.back(), 1), 0) << "no goods";

    client.close();
    TestClient again(server.gamePort());
    auto relogin = BossLogin(again, server.codeFor(kDevice));
    EXPECT_EQ(Int(*Find(relogin, "MSG_SC_ACTORINFO"), 4), money + 300);
    EXPECT_EQ(Int(*Find(relogin, "MSG_SC_CANGUAJIMAPID"), 0), 2);
    // Two fights were started, so 5 - 2 = 3 are left; the lost one cost a challenge as well.
    EXPECT_EQ(Challenges(relogin), (std::vector<std::int64_t>{3, 0}));
}

// The player begins with 100 diamonds. Three purchases at 30 leave 10, too few for the fourth at
// 60. The gift of 50 brings exactly 60, and the fourth purchase takes it to 0.
TEST(BossFightTest, PurchasesCostThePriceStepsUpToTheVipLimit) {
    TempDir dir;
    RunningServer server(BossConfig(dir.path(), 1));
    TestClient client(server.gamePort());
    BossLogin(client, server.codeFor(kDevice));
    std::int64_t diamonds = 100;
    for (int bought = 1; bought <= 3; ++bought) {
        client.send("MSG_CS_BUYBOSS", {});
        auto answer = client.readUntil("MSG_SC_BOSSNUM");
        diamonds -= 30;
        EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORDIAMOND"), 0), diamonds);
        // Each purchase adds one challenge to the five free ones and one to the day's count: {6,
        // 1}, {7, 2}, {8, 3}.
        EXPECT_EQ(Challenges(answer), (std::vector<std::int64_t>{5 + bought, bought}));
    }
    EXPECT_EQ(Refusal(client, "MSG_CS_BUYBOSS", {}), "钻石不足") << "the fourth costs 60";
    client.send("MSG_CS_GETGIFT", {std::string("WELCOME")});
    // The gift answers with a floating text too. It has to be read here, or a later wait for such
    // a text would stop at this one.
    client.readUntil("MSG_SC_FLOATMSG");
    diamonds += 50;
    client.send("MSG_CS_BUYBOSS", {});
    auto fourth = client.readUntil("MSG_SC_BOSSNUM");
    EXPECT_EQ(Int(*Find(fourth, "MSG_SC_ACTORDIAMOND"), 0), diamonds - 60);
    EXPECT_EQ(Challenges(fourth), (std::vector<std::int64_t>{9, 4}));
    client.send("MSG_CS_GETGIFT", {std::string("GEMS")});
    client.readUntil("MSG_SC_FLOATMSG");
    // There are only 20 diamonds now, yet the answer names the limit and not the diamonds: the
    // limit is looked at before the price.
    EXPECT_EQ(Refusal(client, "MSG_CS_BUYBOSS", {}), "今天的购买次数已经用完了");

    client.close();
    TestClient again(server.gamePort());
    auto relogin = BossLogin(again, server.codeFor(kDevice));
    // 60 - 60 + 20 = 20: the diamonds spent and the second gift were both stored.
    EXPECT_EQ(Int(*Find(relogin, "MSG_SC_ACTORINFO"), 5), diamonds - 60 + 20);
    EXPECT_EQ(Challenges(relogin), (std::vector<std::int64_t>{9, 4}));
}

// The stored counts belong to a game day: a login on a later day finds the day's free
// challenges and no purchases, and keeps challenges beyond the free ones.
TEST(BossFightTest, ALaterGameDayRestoresTheChallenges) {
    TempDir dir;
    // All servers of this test share one configuration and so one directory, which is how the
    // player outlives each of them.
    server::ServerConfig config = BossConfig(dir.path(), 1);
    std::string code;
    std::int64_t actorID = 0;
    {
        RunningServer server(config);
        code = server.codeFor(kDevice);
        TestClient client(server.gamePort());
        // The stored counts are kept under the player's id, so it is remembered for the direct
        // access below.
        actorID = Int(*Find(BossLogin(client, code), "MSG_SC_ACTORINFO"), 0);
        // The purchase makes the server store this player's counts, which the load below needs to
        // find.
        client.send("MSG_CS_BUYBOSS", {});
        client.readUntil("MSG_SC_BOSSNUM");
    }
    // Fewer than five are filled up, more than five are kept: 0 becomes 5 and 7 stays 7.
    for (auto [left, expected] : {std::pair{0, 5}, std::pair{7, 7}}) {
        {
            // The database is opened directly while no server runs. The block closes it again
            // before the next server starts on the same file.
            server::PlayerStore store(dir.path() / "players.db");
            server::BossStore boss(store.database());
            auto state = boss.load(actorID);
            ASSERT_TRUE(state);
            // Moving the stored day back by one makes the counts yesterday's without touching the
            // clock. The second pass does the same to the state the first one left.
            --state->day;
            state->left = left;
            // Four is the limit for this player, so the purchase after the login succeeds only if
            // the count really started again.
            state->bought = 4;
            auto tx = store.begin();
            // The save belongs to the open transaction and takes hold with the commit.
            boss.save(actorID, *state);
            tx.commit();
        }
        RunningServer server(config);
        TestClient client(server.gamePort());
        EXPECT_EQ(Challenges(BossLogin(client, code)), (std::vector<std::int64_t>{expected, 0}))
            << left << " left yesterday";
        client.send("MSG_CS_BUYBOSS", {});
        // The purchase adds to the restored count, giving {6, 1} in the first pass and {8, 1} in
        // the second.
        EXPECT_EQ(Challenges(client.readUntil("MSG_SC_BOSSNUM")),
                  (std::vector<std::int64_t>{expected + 1, 1}))
            << "the day's first purchase";
    }
}

// At this time scale a game day passes in under five seconds: its start sends the new day's
// counts without a request.
TEST(BossFightTest, TheChallengesOfANewDayArriveUnasked) {
    TempDir dir;
    // The clock starts one second before a new game day, so the login and the purchase fall on the
    // old day and the step of two seconds below crosses into the new one.
    StillClock clock = StillClock::BeforeADay(std::chrono::seconds(1));
    RunningServer server(BossConfig(dir.path(), 1), clock.source());
    TestClient client(server.gamePort());
    BossLogin(client, server.codeFor(kDevice));
    // Buying first makes the change of day visible: the counts stand at {6, 1}, and the new day
    // must set the 1 back to 0. It also takes the challenges above five, so they are kept and not
    // filled up.
    client.send("MSG_CS_BUYBOSS", {});
    auto bought = Challenges(client.readUntil("MSG_SC_BOSSNUM"));
    // Both checks are fatal, since the values are indexed here and used again after the day has
    // changed.
    ASSERT_EQ(bought.size(), 2u);
    ASSERT_EQ(bought[1], 1);

    clock.advance(std::chrono::seconds(2));
    // Nothing was sent since the purchase was answered, so the counts read here can only come from
    // the change of day.
    EXPECT_EQ(Challenges(client.readUntil("MSG_SC_BOSSNUM")),
              (std::vector<std::int64_t>{bought[0], 0}))
        << "the purchases start again; the challenges kept stay";
}

}  // namespace
}  // namespace servertest
