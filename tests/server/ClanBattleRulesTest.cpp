// The clan battle over real TCP on 127.0.0.1, on a game clock the test moves by hand: a whole
// cycle of two clans of one player each. Sign-up only in its phase and only for a member, a
// hero in one team only; attacks only in the battle phase, only with a team standing and only
// at a standing team of the paired clan; hit points that last from fight to fight; kills; the
// result, the winner's prize and the log; and the next cycle starting without entries.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "server/ClanStore.h"
#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

constexpr const char* kStrongDevice = "5141434445464748";
constexpr const char* kWeakDevice = "5241434445464748";
constexpr const char* kLoneDevice = "5341434445464748";

// Sign-up, waiting, battle and rest in game seconds; the game runs 100 times as fast as the
// hand-moved clock, so that fights stream quickly.
constexpr int kSignUp = 1000, kWait = 100, kFight = 1000, kRest = 100;
constexpr int kCycle = kSignUp + kWait + kFight + kRest;
constexpr double kScale = 100;

// FACTIONBATHERO: five hero IDs, maximum and current hit points of team 1, then of team 2.
constexpr std::size_t kTeam1Hp = 10, kTeam2HeroID = 15, kTeam2Hp = 25;
// FACTIONBATENEMY: own and enemy numbers, then ten actor IDs, ... ten team IDs from 62.
constexpr std::size_t kEnemyIDs = 2, kEnemyTeamIDs = 62;
// BATTLEINIT: the type, ten fighter IDs, ten maximum and ten current hit points.
constexpr std::size_t kInitCurHP = 21;
// FACTIONBATRESINFO: three clan names, emblems, leaders; ten kill counts, ten names.
constexpr std::size_t kKills = 9, kKillerNames = 19;

// MYFACTIONINFO: emblem, leader, leader's name, description, diamonds, gold; then twenty
// member IDs, names, portraits, levels and kills.
constexpr std::size_t kClanDiamond = 4, kMemberKills = 86;

// A game clock the test moves, starting at the beginning of a cycle. The server's game clock
// runs kScale times as fast as its source from where the source stood when it started, so a
// server started again continues from the game time reached (restart()).
class HandClock {
public:
    server::GameClock::Source source() {
        return [now = now_] {
            return std::chrono::system_clock::time_point(std::chrono::microseconds(now->load()));
        };
    }
    // Lets this many game seconds pass.
    void advance(double gameSeconds) {
        *now_ += static_cast<std::int64_t>(gameSeconds / kScale * 1e6);
    }
    // Call before starting a server again.
    void restart() {
        std::int64_t sourceNow = now_->load();
        gameStart_ += (sourceNow - gameStart_) * static_cast<std::int64_t>(kScale);
        *now_ = gameStart_;
    }

private:
    // Far beyond the wall clock, so that no cycle the database met before is later.
    std::int64_t gameStart_ = std::int64_t{2000000} * kCycle * 1000000;
    std::shared_ptr<std::atomic<std::int64_t>> now_ =
        std::make_shared<std::atomic<std::int64_t>>(gameStart_);
};

server::ServerConfig ClanBattleConfig(const std::filesystem::path& dir) {
    server::ServerConfig config = TestConfig(dir);
    config.timeScale = kScale;
    config.clanBattleSignUpSeconds = kSignUp;
    config.clanBattleWaitSeconds = kWait;
    config.clanBattleFightSeconds = kFight;
    config.clanBattleRestSeconds = kRest;
    return config;
}

struct Accounts {
    std::string strong, weak, lone;  // account codes
    std::int64_t strongID = 0, weakID = 0;
    std::int64_t strongClan = 0, weakClan = 0;
};

// Three accounts owning heroes 1 and 2: the strong one's at level 60, the weak one's at level
// 1; the strong and the weak one each lead a clan of their own, the lone one has none.
Accounts MakeAccounts(const server::ServerConfig& config, const std::filesystem::path& dir,
                      HandClock& clock) {
    Accounts accounts;
    {
        RunningServer server(config, clock.source());
        accounts.strong = server.codeFor(kStrongDevice);
        accounts.weak = server.codeFor(kWeakDevice);
        accounts.lone = server.codeFor(kLoneDevice);
        for (const std::string& code : {accounts.strong, accounts.weak, accounts.lone}) {
            TestClient client(server.gamePort());
            client.login(code);
        }
    }
    server::PlayerStore store(dir / "players.db");
    server::ClanStore clans(store.database());
    auto tx = store.begin();
    for (const char* device : {kStrongDevice, kWeakDevice, kLoneDevice}) {
        auto player = store.loadByDevice(device);
        EXPECT_TRUE(player);
        const bool strong = std::string(device) == kStrongDevice;
        for (int heroID : {1, 2}) {
            server::Hero hero;
            hero.heroID = heroID;
            hero.level = strong ? 60 : 1;
            store.saveHero(player->actor.actorID, hero);
        }
        if (device == std::string(kLoneDevice)) continue;
        server::Clan clan;
        clan.name = strong ? "StrongClan" : "WeakClan";
        clan.leaderID = player->actor.actorID;
        std::int64_t clanID = clans.found(clan, 0);
        (strong ? accounts.strongID : accounts.weakID) = player->actor.actorID;
        (strong ? accounts.strongClan : accounts.weakClan) = clanID;
    }
    tx.commit();
    return accounts;
}

using Values = std::vector<protocol::Value>;

Values Teams(std::initializer_list<std::int64_t> ten) {
    return Values(ten.begin(), ten.end());
}

// The floating text a refused request gets; the refusal changes no team and starts no fight.
std::string Refusal(TestClient& client, std::string_view request, const Values& values) {
    client.send(request, values);
    auto answer = ChallengeMessagesUntil(client, "MSG_SC_FLOATMSG");
    EXPECT_EQ(Find(answer, "MSG_SC_FACTIONBATHERO"), nullptr) << request << " changed a team";
    EXPECT_EQ(Find(answer, "MSG_SC_BATTLEINIT"), nullptr) << request << " started a fight";
    return answer.empty() ? "" : Text(answer.back(), 0);
}

std::vector<protocol::Message> Attack(TestClient& client, std::int64_t team, std::int64_t enemy,
                                      std::int64_t enemyTeam) {
    client.send("MSG_CS_SETFACTIONBATENEMY", {team, enemy, enemyTeam});
    return ChallengeMessagesUntil(client, "MSG_SC_FACTIONBATHERO");
}

// Moves the clock into the next phase and reads the status every member gets.
void NextPhase(HandClock& clock, int phaseLength, std::int64_t phase,
               std::initializer_list<TestClient*> members) {
    clock.advance(phaseLength);
    for (TestClient* member : members) {
        auto status = ChallengeMessagesUntil(*member, "MSG_SC_FACTIONBATSTATUS");
        ASSERT_FALSE(status.empty());
        EXPECT_EQ(Int(status.back(), 0), phase);
    }
}

// Two clans of one player each and a player without a clan, made before the server starts.
class ClanBattleRulesTest : public ::testing::Test {
protected:
    TempDir dir;
    const server::ServerConfig config = ClanBattleConfig(dir.path());
    HandClock clock;
    const Accounts accounts = MakeAccounts(config, dir.path(), clock);
};

TEST_F(ClanBattleRulesTest, TwoClansFightAWholeCycle) {
    clock.restart();
    RunningServer server(config, clock.source());

    TestClient strong(server.gamePort());
    auto login = LoginWithChallengeParts(strong, accounts.strong);
    const auto* status = Find(login, "MSG_SC_FACTIONBATSTATUS");
    ASSERT_NE(status, nullptr) << "a member learns the phase at login";
    EXPECT_EQ(Ints(*status), (std::vector<std::int64_t>{0, kSignUp}));
    const auto* teams = Find(login, "MSG_SC_FACTIONBATHERO");
    ASSERT_NE(teams, nullptr);
    for (std::int64_t value : Ints(*teams))
        EXPECT_EQ(value, 0) << "not signed up yet";
    TestClient weak(server.gamePort());
    LoginWithChallengeParts(weak, accounts.weak);
    TestClient lone(server.gamePort());
    EXPECT_EQ(Find(LoginWithChallengeParts(lone, accounts.lone), "MSG_SC_FACTIONBATSTATUS"),
              nullptr)
        << "a player without a clan hears nothing of the clan battle";

    // Sign-up.
    EXPECT_EQ(Refusal(strong, "MSG_CS_SETFACTIONBATENEMY", {0, accounts.weakID, 0}),
              "现在不是公会战战斗时间");
    EXPECT_EQ(Refusal(strong, "MSG_CS_SETFACTIONBATHERO", Teams({1, 2, 0, 0, 0, 2, 0, 0, 0, 0})),
              "一个英雄只能在一支队伍里");
    EXPECT_EQ(Refusal(strong, "MSG_CS_SETFACTIONBATHERO", Teams({1, 0, 0, 0, 0, 7, 0, 0, 0, 0})),
              "这个英雄不能出战");
    EXPECT_EQ(Refusal(lone, "MSG_CS_SETFACTIONBATHERO", Teams({1, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
              "你还没有加入公会");
    strong.send("MSG_CS_SETFACTIONBATHERO", Teams({1, 0, 0, 0, 0, 2, 0, 0, 0, 0}));
    auto signedUp = ChallengeMessagesUntil(strong, "MSG_SC_FACTIONBATHERO");
    ASSERT_FALSE(signedUp.empty());
    EXPECT_EQ(Int(signedUp.back(), 0), 1);
    EXPECT_EQ(Int(signedUp.back(), kTeam1Hp), -1) << "unhurt until hurt";
    EXPECT_EQ(Int(signedUp.back(), kTeam2HeroID), 2);
    weak.send("MSG_CS_SETFACTIONBATHERO", Teams({1, 0, 0, 0, 0, 2, 0, 0, 0, 0}));
    ChallengeMessagesUntil(weak, "MSG_SC_FACTIONBATHERO");

    NextPhase(clock, kSignUp, 1, {&strong, &weak});
    EXPECT_EQ(Refusal(weak, "MSG_CS_SETFACTIONBATHERO", Teams({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
              "现在不是公会战报名时间");
    EXPECT_EQ(Refusal(strong, "MSG_CS_SETFACTIONBATENEMY", {0, accounts.weakID, 0}),
              "现在不是公会战战斗时间");

    // The battle: the two clans are paired.
    NextPhase(clock, kWait, 2, {&strong, &weak});
    strong.send("MSG_CS_GETFACTIONBATENEMY", {});
    auto offered = ChallengeMessagesUntil(strong, "MSG_SC_FACTIONBATENEMY");
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(Int(offered.back(), 0), 2) << "own standing teams";
    EXPECT_EQ(Int(offered.back(), 1), 2) << "enemy standing teams";
    EXPECT_EQ(Int(offered.back(), kEnemyIDs), accounts.weakID);
    EXPECT_EQ(Int(offered.back(), kEnemyIDs + 1), accounts.weakID);
    EXPECT_EQ(Int(offered.back(), kEnemyIDs + 2), 0) << "one row per team";
    EXPECT_EQ(Text(offered.back(), 22), "WeakClan");

    EXPECT_EQ(Refusal(strong, "MSG_CS_SETFACTIONBATENEMY", {0, accounts.strongID, 0}),
              "没有这个对手")
        << "a team of the own clan";
    EXPECT_EQ(Refusal(strong, "MSG_CS_SETFACTIONBATENEMY", {5, accounts.weakID, 0}),
              "这支队伍没有英雄");
    EXPECT_EQ(Refusal(lone, "MSG_CS_SETFACTIONBATENEMY", {0, accounts.weakID, 0}),
              "你没有报名本次公会战");

    auto first = Attack(strong, 0, accounts.weakID, 0);
    const auto* init = Find(first, "MSG_SC_BATTLEINIT");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(Int(*init, 0), 4) << "a clan battle";
    const auto* result = Find(first, "MSG_SC_BATTLERES");
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(Int(*result, 1), 1) << "the strong team must win";
    const auto& strongAfter = first.back();
    auto weakAfter = ChallengeMessagesUntil(weak, "MSG_SC_FACTIONBATHERO");
    ASSERT_FALSE(weakAfter.empty());
    EXPECT_EQ(Int(weakAfter.back(), kTeam1Hp), 0) << "the defender's hero fell";
    EXPECT_EQ(Int(weakAfter.back(), kTeam2Hp), -1) << "its other team was not in the fight";

    EXPECT_EQ(Refusal(strong, "MSG_CS_SETFACTIONBATENEMY", {0, accounts.weakID, 0}),
              "这支敌方队伍已经全部阵亡");
    EXPECT_EQ(Refusal(weak, "MSG_CS_SETFACTIONBATENEMY", {0, accounts.strongID, 0}),
              "这支队伍已经全部阵亡");

    // The second fight starts from what the first left of the strong team.
    auto second = Attack(strong, 0, accounts.weakID, 1);
    init = Find(second, "MSG_SC_BATTLEINIT");
    ASSERT_NE(init, nullptr);
    const std::int64_t left = Int(strongAfter, kTeam1Hp);
    EXPECT_EQ(Int(*init, kInitCurHP), left < 0 ? Int(*init, 11) : left);
    ASSERT_EQ(Int(*Find(second, "MSG_SC_BATTLERES"), 1), 1);

    weak.send("MSG_CS_GETFACTIONBATENEMY", {});
    auto theirs = ChallengeMessagesUntil(weak, "MSG_SC_FACTIONBATENEMY");
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(Int(theirs.back(), 0), 0) << "every weak team has fallen";
    EXPECT_EQ(Int(theirs.back(), 1), 2);
    EXPECT_EQ(Int(theirs.back(), kEnemyTeamIDs), 0);
    EXPECT_EQ(Int(theirs.back(), kEnemyTeamIDs + 1), 1);

    // The end of the battle: the result, the prize and the log.
    NextPhase(clock, kFight, 3, {&strong, &weak});
    EXPECT_EQ(Refusal(strong, "MSG_CS_SETFACTIONBATENEMY", {1, accounts.weakID, 0}),
              "现在不是公会战战斗时间");
    weak.send("MSG_CS_FACTIONBATRESINFO", {});
    auto results = ChallengeMessagesUntil(weak, "MSG_SC_FACTIONBATRESINFO");
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(Text(results.back(), 0), "StrongClan") << "the winner";
    EXPECT_EQ(Text(results.back(), 1), "WeakClan");
    EXPECT_EQ(Int(results.back(), kKills), 2) << "two heroes fell to the strong player";
    EXPECT_EQ(Int(results.back(), kKills + 1), 0) << "nobody else killed";
    EXPECT_EQ(Text(results.back(), kKillerNames), "");  // no name chosen yet
    strong.send("MSG_CS_MYFACTIONINFO", {});
    auto info = ChallengeMessagesUntil(strong, "MSG_SC_MYFACTIONINFO");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(Int(info.back(), kClanDiamond), 100) << "the winner's prize";
    EXPECT_EQ(Int(info.back(), kMemberKills), 2);
    strong.send("MSG_CS_FACTIONBATLOG", {});
    auto log = ChallengeMessagesUntil(strong, "MSG_SC_FACTIONBATLOG");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(Text(log.back(), 1).find("进攻"), std::string::npos) << Text(log.back(), 1);

    // The next cycle starts without entries: the teams are emptied before the new phase.
    clock.advance(kRest);
    auto reset = ChallengeMessagesUntil(strong, "MSG_SC_FACTIONBATSTATUS");
    ASSERT_FALSE(reset.empty());
    EXPECT_EQ(Int(reset.back(), 0), 0);
    const auto* emptied = Find(reset, "MSG_SC_FACTIONBATHERO");
    ASSERT_NE(emptied, nullptr);
    for (std::int64_t value : Ints(*emptied))
        EXPECT_EQ(value, 0) << "a new cycle: signed up no more";
    weak.send("MSG_CS_MYFACTIONINFO", {});
    info = ChallengeMessagesUntil(weak, "MSG_SC_MYFACTIONINFO");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(Int(info.back(), kClanDiamond), 0) << "nothing for the loser";
    EXPECT_EQ(Int(info.back(), kMemberKills), 0);
    strong.send("MSG_CS_MYFACTIONINFO", {});
    info = ChallengeMessagesUntil(strong, "MSG_SC_MYFACTIONINFO");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(Int(info.back(), kMemberKills), 2) << "the last battle's kills until the next one";
}

// The results of the last battle, asked for until they are there (a server that starts again
// settles a battle that ended while it was down).
std::vector<protocol::Message> SettledResults(TestClient& client) {
    const auto deadline = TestClient::Clock::now() + TestClient::kWaitTimeout;
    while (TestClient::Clock::now() < deadline) {
        client.send("MSG_CS_FACTIONBATRESINFO", {});
        auto results = ChallengeMessagesUntil(client, "MSG_SC_FACTIONBATRESINFO");
        if (results.empty() || !Text(results.back(), 0).empty()) return results;
    }
    ADD_FAILURE() << "the battle was never settled";
    return {};
}

TEST_F(ClanBattleRulesTest, AFightCountsWhenItsAttackerLeavesAndOutlastsTheServer) {
    clock.restart();
    {
        RunningServer server(config, clock.source());
        TestClient strong(server.gamePort());
        LoginWithChallengeParts(strong, accounts.strong);
        TestClient weak(server.gamePort());
        LoginWithChallengeParts(weak, accounts.weak);
        for (TestClient* client : {&strong, &weak}) {
            client->send("MSG_CS_SETFACTIONBATHERO", Teams({1, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
            ChallengeMessagesUntil(*client, "MSG_SC_FACTIONBATHERO");
        }
        NextPhase(clock, kSignUp, 1, {&strong, &weak});
        NextPhase(clock, kWait, 2, {&strong, &weak});

        strong.send("MSG_CS_SETFACTIONBATENEMY", {0, accounts.weakID, 0});
        ASSERT_FALSE(ChallengeMessagesUntil(strong, "MSG_SC_BATTLEINIT").empty());
        strong.close();  // before the fight has played
        auto lost = ChallengeMessagesUntil(weak, "MSG_SC_FACTIONBATHERO");
        ASSERT_FALSE(lost.empty());
        EXPECT_EQ(Int(lost.back(), kTeam1Hp), 0) << "the fight was decided when it started";
        EXPECT_EQ(Int(lost.back(), kTeam1Hp + 1), 0);
    }
    // The server is down when the battle ends.
    clock.advance(kFight);
    clock.restart();
    RunningServer server(config, clock.source());
    TestClient weak(server.gamePort());
    auto login = LoginWithChallengeParts(weak, accounts.weak);
    const auto* teams = Find(login, "MSG_SC_FACTIONBATHERO");
    ASSERT_NE(teams, nullptr);
    EXPECT_EQ(Int(*teams, 0), 1) << "the entry outlasts the server";
    EXPECT_EQ(Int(*teams, kTeam1Hp), 0) << "and so do its hit points";
    auto results = SettledResults(weak);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(Text(results.back(), 0), "StrongClan");
    EXPECT_EQ(Int(results.back(), kKills), 2);
}

}  // namespace
}  // namespace servertest
