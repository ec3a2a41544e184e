// The arena over real TCP on 127.0.0.1: the arena part of the login, refused requests that
// change nothing, purchases up to the diamonds held, joining the ladder with a team, and a won
// challenge streamed as battle type 2 that swaps the ranks, pays honour and survives a restart.

#include <gtest/gtest.h>

#include <algorithm>

#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Plays the arena as a client does and reads each outcome from the messages that come back.
// Setting a team puts the account on the ladder below the bots, and a challenge then names one of
// the three opponents offered in MSG_SC_PKSORTINFO by its index. The second test stops the server,
// raises a hero's level directly in the database and starts a new server on the same directory.
// Message fields are read by position, so the indexes here depend on the order in which the server
// writes them.
constexpr const char* kDevice = "3132333435363738";
constexpr std::int64_t kUnranked = 10001;
constexpr std::int64_t kBots = 50;

// PKSORTINFO: own rank, three ranks, names, portraits, levels, strengths, then the teams.
constexpr std::size_t kFirstOpponentRank = 1;

// Reads up to the floating message and checks that nothing announcing a change came before it,
// then returns its text for the caller to compare. No answer gives an empty string, which matches
// none of the expected texts.
std::string Refusal(TestClient& client, std::string_view request,
                    const std::vector<protocol::Value>& values) {
    client.send(request, values);
    auto answer = ChallengeMessagesUntil(client, "MSG_SC_FLOATMSG");
    EXPECT_EQ(Find(answer, "MSG_SC_PKSORTNUM"), nullptr) << request << " changed the challenges";
    EXPECT_EQ(Find(answer, "MSG_SC_PKSORTHERO"), nullptr) << request << " changed the team";
    EXPECT_EQ(Find(answer, "MSG_SC_BATTLEINIT"), nullptr) << request << " started a fight";
    return answer.empty() ? "" : Text(answer.back(), 0);
}

// A team has five places, and 0 leaves a place empty.
std::vector<protocol::Value> Team(std::int64_t first) {
    return {first, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}};
}

TEST(ArenaFightTest, RefusalsChangeNothingAndPurchasesCostFiftyDiamonds) {
    TempDir dir;
    RunningServer server(TestConfig(dir.path()));
    TestClient client(server.gamePort());
    auto login = LoginWithChallengeParts(client, server.codeFor(kDevice));
    EXPECT_EQ(Ints(*Find(login, "MSG_SC_PKSORTHERO")), std::vector<std::int64_t>(5, 0));
    const auto* info = Find(login, "MSG_SC_PKSORTINFO");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Int(*info, 0), kUnranked) << "no team, no rank";
    for (std::size_t i = 0; i < 3; ++i) {
        // Allows ranks 45 to 50, since 50 - 6 = 44 is excluded.
        EXPECT_GT(Int(*info, kFirstOpponentRank + i), kBots - 6) << "bots at the bottom";
        EXPECT_LE(Int(*info, kFirstOpponentRank + i), kBots);
    }
    EXPECT_EQ(Int(*Find(login, "MSG_SC_PKSORTNUM"), 0), 5) << "five challenges a day";

    EXPECT_EQ(Refusal(client, "MSG_CS_PKSORTSETENEMY", {std::int64_t{0}}), "请先设置竞技场的队伍");
    // 3 and -1 lie just outside the indexes 0 to 2. No team is set yet, but the answer names the
    // missing opponent, so the index is checked before the team.
    EXPECT_EQ(Refusal(client, "MSG_CS_PKSORTSETENEMY", {std::int64_t{3}}), "没有这个对手");
    EXPECT_EQ(Refusal(client, "MSG_CS_PKSORTSETENEMY", {std::int64_t{-1}}), "没有这个对手");
    EXPECT_EQ(Refusal(client, "MSG_CS_PKSORTSETHERO", Team(2)), "还没有拥有这个英雄");
    EXPECT_EQ(Refusal(client, "MSG_CS_PKSORTTOP", {}), "等级达到300级才能查看排行榜");

    const std::int64_t diamonds = Int(*Find(login, "MSG_SC_ACTORINFO"), 5);
    ASSERT_GE(diamonds, 50);
    std::int64_t left = 5;
    // Buys until fewer than 50 diamonds remain. With 120, for example, the balance goes to 70 and
    // then 20, the challenges go from 5 to 7, and the next purchase is refused.
    for (std::int64_t held = diamonds; held >= 50; held -= 50) {
        client.send("MSG_CS_BUYPKSORT", {});
        auto answer = client.readUntil("MSG_SC_PKSORTNUM");
        EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORDIAMOND"), 0), held - 50);
        EXPECT_EQ(Int(answer.back(), 0), ++left);
    }
    EXPECT_EQ(Refusal(client, "MSG_CS_BUYPKSORT", {}), "钻石不足");

    client.send("MSG_CS_PKSORTSETHERO", Team(1));
    auto joined = client.readUntil("MSG_SC_PKSORTINFO");
    EXPECT_EQ(Ints(*Find(joined, "MSG_SC_PKSORTHERO")), (std::vector<std::int64_t>{1, 0, 0, 0, 0}));
    EXPECT_EQ(Int(joined.back(), 0), kBots + 1) << "a team joins at the bottom";
}

// Wins against the weakest bots with a strong hero: the rank taken is the beaten one's.
TEST(ArenaFightTest, AWonChallengeTakesTheOpponentsRankAndPaysHonour) {
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    // Speeds the fight up, so the test can wait for its result.
    config.timeScale = 1000;
    const auto clock = FromMidday();
    std::string code;
    {
        // The server lives in this block so that it has stopped before the next block opens the
        // same database.
        RunningServer server(config, clock);
        code = server.codeFor(kDevice);
        TestClient client(server.gamePort());
        LoginWithChallengeParts(client, code);
        client.send("MSG_CS_PKSORTSETHERO", Team(1));
        // Waits until the server has answered with the new rank, so the team is known to have
        // joined before the shutdown.
        client.readUntil("MSG_SC_PKSORTINFO");
    }
    {
        // The store is closed again at the end of its block, before the second server starts and
        // loads the raised level.
        server::PlayerStore store(dir.path() / "players.db");
        auto player = store.loadByDevice(kDevice);
        ASSERT_TRUE(player);
        auto hero = player->heroes.at(1);
        hero.level = 90;
        auto tx = store.begin();
        store.saveHero(player->actor.actorID, hero);
        tx.commit();
    }
    RunningServer server(config, clock);
    TestClient client(server.gamePort());
    auto login = LoginWithChallengeParts(client, code);
    const auto* info = Find(login, "MSG_SC_PKSORTINFO");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Int(*info, 0), kBots + 1) << "the rank survives a restart";
    // Kept from before the fight, because the message that ends it carries the new rank in field
    // 0.
    const std::int64_t target = Int(*info, kFirstOpponentRank);
    const std::int64_t honor = Int(*Find(login, "MSG_SC_ACTORINFO"), 8);

    // Index 0 is the first opponent offered, the one whose rank was stored in target.
    client.send("MSG_CS_PKSORTSETENEMY", {std::int64_t{0}});
    auto fight = ChallengeMessagesUntil(client, "MSG_SC_PKSORTINFO");
    const auto* init = Find(fight, "MSG_SC_BATTLEINIT");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(Int(*init, 0), 2) << "an arena battle";
    EXPECT_EQ(Int(*init, 1), 1) << "hero 1 at position 0";
    EXPECT_EQ(Int(*Find(fight, "MSG_SC_PKSORTNUM"), 0), 4) << "spent when the fight starts";
    const auto* result = Find(fight, "MSG_SC_BATTLERES");
    ASSERT_NE(result, nullptr);
    // The battle type comes first, then 1 for a win.
    EXPECT_EQ(Ints(*result), (std::vector<std::int64_t>{2, 1})) << "won";
    EXPECT_EQ(Int(*Find(fight, "MSG_SC_ACTORHONOR"), 0), honor + 20);
    EXPECT_EQ(Int(fight.back(), 0), target) << "the beaten one's rank";
    // The result is already in, yet the answer is still that this fight cannot be left, so the
    // refusal follows from the battle type.
    EXPECT_EQ(Refusal(client, "MSG_CS_ENDBATTLE", {std::int64_t{2}}), "这场战斗不能中途离开");

    client.close();
    // A new login makes the server send its stored values again, which shows that the rank, honour
    // and spent challenge were kept and not just announced.
    TestClient again(server.gamePort());
    auto relogin = LoginWithChallengeParts(again, code);
    EXPECT_EQ(Int(*Find(relogin, "MSG_SC_PKSORTINFO"), 0), target);
    EXPECT_EQ(Int(*Find(relogin, "MSG_SC_ACTORINFO"), 8), honor + 20);
    EXPECT_EQ(Int(*Find(relogin, "MSG_SC_PKSORTNUM"), 0), 4);
}

}  // namespace
}  // namespace servertest
