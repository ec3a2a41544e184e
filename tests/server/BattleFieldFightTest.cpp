// The battlefield over real TCP on 127.0.0.1: the run sent at login, a stage won with a strong
// hero whose prize waits to be collected before the next fight, collecting it, a fight left
// early, and a reset within the VIP level's limit that starts the run again at full health.

#include <gtest/gtest.h>

#include <algorithm>

#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Follows a battlefield run through the messages a client receives. MSG_CS_XFZCSETHERO picks the
// team and starts the fight, MSG_SC_XFZCINFO reports the run afterwards, and MSG_CS_XFZCPRIZE
// collects the prize and moves on to the next stage. While a prize waits, both a new fight and a
// reset are refused. One test speeds time up to see a fight won, and the other keeps the normal
// pace so that the fight is still running when it is left.
constexpr const char* kDevice = "4142434445464748";

// XFZCINFO: 25 hit points, the stage, the enemy's name, portrait, level and strength, five
// hero IDs, five maximum and five current hit points, the prize waiting, money and medals.
constexpr std::size_t kStage = 25;
// Counted from the layout above: the stage is 25, then name, portrait, level and strength take 26
// to 29. The hero IDs take 30 to 34, the maximum hit points 35 to 39 and the current ones 40 to
// 44, so the waiting prize is at 45.
constexpr std::size_t kFirstEnemyHero = 30;
constexpr std::size_t kPrizeWaiting = 45;
constexpr std::size_t kMoneyPrize = 46;

// VIP 0 may reset the battlefield twice a day.
server::ServerConfig BattleFieldConfig(const std::filesystem::path& dir, double timeScale) {
    server::ServerConfig config = TestConfig(dir);
    config.timeScale = timeScale;
    // Written before a server is built from this config. The 2 in the row is the number of resets
    // that the login then reports.
    WriteScript(dir / "assets", "Vip.script", {"0,0,4,4,0,2,0,0,0,0,0,0,0,0,0,0"});
    return config;
}

// Returns the refusal's text after checking that neither the run nor a fight was announced before
// it. The answer to an earlier request must already have been read, or its MSG_SC_XFZCINFO would
// be counted here.
std::string Refusal(TestClient& client, std::string_view request,
                    const std::vector<protocol::Value>& values) {
    client.send(request, values);
    auto answer = ChallengeMessagesUntil(client, "MSG_SC_FLOATMSG");
    EXPECT_EQ(Find(answer, "MSG_SC_XFZCINFO"), nullptr) << request << " changed the run";
    EXPECT_EQ(Find(answer, "MSG_SC_BATTLEINIT"), nullptr) << request << " started a fight";
    return answer.empty() ? "" : Text(answer.back(), 0);
}

std::vector<protocol::Value> Team(std::int64_t first) {
    return {first, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}};
}

// Makes the account and gives hero 1 a level far above the enemies of the first stages.
std::string StrongAccount(const server::ServerConfig& config, const std::filesystem::path& dir,
                          const server::GameClock::Source& clock) {
    std::string code;
    {
        // The account exists only once a client has logged in, so a server runs first. It stops at
        // the end of the block, before the store below opens the same database.
        RunningServer server(config, clock);
        code = server.codeFor(kDevice);
        TestClient client(server.gamePort());
        LoginWithChallengeParts(client, code);
    }
    server::PlayerStore store(dir / "players.db");
    auto player = store.loadByDevice(kDevice);
    // ASSERT_TRUE needs a function that returns void, so this one can only use EXPECT_TRUE.
    EXPECT_TRUE(player);
    auto hero = player->heroes.at(1);
    hero.level = 90;
    auto tx = store.begin();
    store.saveHero(player->actor.actorID, hero);
    tx.commit();
    return code;
}

TEST(BattleFieldFightTest, AStageWonIsCollectedBeforeTheNextFightAndAResetStartsAgain) {
    TempDir dir;
    server::ServerConfig config = BattleFieldConfig(dir.path(), 1000);
    const auto clock = FromMidday();
    // Has to finish before the server below starts, because it runs its own server and store on
    // the same directory.
    const std::string code = StrongAccount(config, dir.path(), clock);
    RunningServer server(config, clock);
    TestClient client(server.gamePort());
    auto login = LoginWithChallengeParts(client, code);
    const auto* info = Find(login, "MSG_SC_XFZCINFO");
    ASSERT_NE(info, nullptr);
    // The slot is the hero ID minus one, and -1 stands for unhurt, so no maximum has to be known.
    for (std::size_t heroIndex = 0; heroIndex < 25; ++heroIndex)
        EXPECT_EQ(Int(*info, heroIndex), -1) << "a new run: every hero unhurt";
    EXPECT_EQ(Int(*info, kStage), 1);
    EXPECT_GT(Int(*info, kFirstEnemyHero), 0) << "an enemy to fight";
    EXPECT_EQ(Int(*info, kPrizeWaiting), 0);
    // The prize is announced before the fight. It is kept here to compare with the money that
    // collecting it really adds.
    const std::int64_t prize = Int(*info, kMoneyPrize);
    EXPECT_GT(prize, 0);
    EXPECT_EQ(Int(*Find(login, "MSG_SC_XFZCRESET"), 0), 2);
    const std::int64_t money = Int(*Find(login, "MSG_SC_ACTORINFO"), 4);

    EXPECT_EQ(Refusal(client, "MSG_CS_XFZCPRIZE", {}), "没有可以领取的奖励");
    EXPECT_EQ(Refusal(client, "MSG_CS_XFZCSETHERO", Team(2)), "还没有拥有这个英雄");

    client.send("MSG_CS_XFZCSETHERO", Team(1));
    // The run is sent again once the fight is over, so the last message shows the state the fight
    // left.
    auto fight = ChallengeMessagesUntil(client, "MSG_SC_XFZCINFO");
    const auto* init = Find(fight, "MSG_SC_BATTLEINIT");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(Int(*init, 0), 3) << "a battlefield battle";
    const auto* result = Find(fight, "MSG_SC_BATTLERES");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Ints(*result), (std::vector<std::int64_t>{3, 1})) << "won";
    const auto& won = fight.back();
    EXPECT_EQ(Int(won, kStage), 1);
    EXPECT_EQ(Int(won, kPrizeWaiting), 1);
    EXPECT_GT(Int(won, 0), 0) << "hero 1 fought and stands";
    EXPECT_EQ(Int(won, 1), -1) << "hero 2 did not fight";
    const std::int64_t hpAfter = Int(won, 0);

    // The prize blocks the next fight and the reset alike. Neither attempt may lose it, as
    // collecting it right afterwards shows.
    EXPECT_EQ(Refusal(client, "MSG_CS_XFZCSETHERO", Team(1)), "请先领取本关的奖励");
    EXPECT_EQ(Refusal(client, "MSG_CS_XFZCREFRESH", {}), "请先领取本关的奖励");
    client.send("MSG_CS_XFZCPRIZE", {});
    auto collected = ChallengeMessagesUntil(client, "MSG_SC_XFZCINFO");
    // The message carries the new balance, so the prize is added to the money held at login.
    EXPECT_EQ(Int(*Find(collected, "MSG_SC_ACTORMONEY"), 0), money + prize);
    EXPECT_EQ(Int(collected.back(), kStage), 2);
    EXPECT_EQ(Int(collected.back(), kPrizeWaiting), 0);
    EXPECT_EQ(Int(collected.back(), 0), hpAfter) << "the hit points last into the next stage";

    // The run arrives first and the remaining resets after it, so reading up to MSG_SC_XFZCRESET
    // yields both. Two resets were allowed, and one is left.
    client.send("MSG_CS_XFZCREFRESH", {});
    auto reset = ChallengeMessagesUntil(client, "MSG_SC_XFZCRESET");
    const auto* fresh = Find(reset, "MSG_SC_XFZCINFO");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Int(*fresh, kStage), 1);
    EXPECT_EQ(Int(*fresh, 0), -1) << "full health again";
    EXPECT_EQ(Int(reset.back(), 0), 1);
    client.send("MSG_CS_XFZCREFRESH", {});
    // Reads the whole answer to the second reset. Otherwise the Refusal below would find its
    // MSG_SC_XFZCINFO and report a changed run.
    ChallengeMessagesUntil(client, "MSG_SC_XFZCRESET");
    EXPECT_EQ(Refusal(client, "MSG_CS_XFZCREFRESH", {}), "今天的重置次数已经用完了");

    client.close();
    TestClient again(server.gamePort());
    auto relogin = LoginWithChallengeParts(again, code);
    EXPECT_EQ(Int(*Find(relogin, "MSG_SC_XFZCINFO"), kStage), 1);
    EXPECT_EQ(Int(*Find(relogin, "MSG_SC_XFZCRESET"), 0), 0);
    EXPECT_EQ(Int(*Find(relogin, "MSG_SC_ACTORINFO"), 4), money + prize);
}

// At the normal pace a fight lasts long enough to be left: a loss, nothing to collect.
TEST(BattleFieldFightTest, AFightLeftEarlyIsALossWithNoPrize) {
    TempDir dir;
    // At time scale 1 the fight is still going on when the requests below arrive.
    server::ServerConfig config = BattleFieldConfig(dir.path(), 1);
    RunningServer server(config);
    TestClient client(server.gamePort());
    LoginWithChallengeParts(client, server.codeFor(kDevice));
    client.send("MSG_CS_XFZCSETHERO", Team(1));
    // Waits for the fight to have started, since leaving it earlier would be refused.
    ChallengeMessagesUntil(client, "MSG_SC_BATTLEINIT");
    EXPECT_EQ(Refusal(client, "MSG_CS_ENDBATTLE", {std::int64_t{1}}), "没有正在进行的战斗")
        << "the type of the running fight only";
    EXPECT_EQ(Refusal(client, "MSG_CS_XFZCSETHERO", Team(1)), "正在战斗中，请等战斗结束");
    // 3 is the type of a battlefield battle, so this one matches the running fight and ends it.
    client.send("MSG_CS_ENDBATTLE", {std::int64_t{3}});
    auto left = ChallengeMessagesUntil(client, "MSG_SC_XFZCINFO");
    const auto* result = Find(left, "MSG_SC_BATTLERES");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Ints(*result), (std::vector<std::int64_t>{3, 0}));
    // A loss leaves the run on the same stage with nothing to collect.
    EXPECT_EQ(Int(left.back(), kPrizeWaiting), 0);
    EXPECT_EQ(Int(left.back(), kStage), 1);
    // The same request that ended the fight is now refused, because no fight is left to end.
    EXPECT_EQ(Refusal(client, "MSG_CS_ENDBATTLE", {std::int64_t{3}}), "没有正在进行的战斗");
}

}  // namespace
}  // namespace servertest
