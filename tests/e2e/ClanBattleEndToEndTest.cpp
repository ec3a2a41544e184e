// A whole clan battle cycle end to end against the server executable, with two real clients:
// the strong clan's leader in this test and the weak clan's leader in this binary started again
// (its test only runs when told its role and the server's ports through the environment). Both
// clans, their leaders and heroes are made in the database before the server starts; the
// cycle starts when the server starts, and each phase lasts longer than the test may run: the
// strong leader's test moves the server's game clock to the next phase (the server's test clock
// step, on SIGUSR1) once both clients are done with the current one, so a slow machine never
// misses a phase. Each client signs up through the team popup's roster, sees the waiting phase,
// attacks from the target popup with team 1 in the battle phase, watches the playback, and reads
// the result: the strong clan, whose heroes are far above the weak one's, wins and its leader
// has kills.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>

#include "client/popup/ClanBattleFight.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Text.h"
#include "server/ClanStore.h"
#include "server/PlayerStore.h"
#include "tests/client/EndToEndFixture.h"

namespace {

constexpr const char* kStrongDevice = "00000000000000d1";
constexpr const char* kWeakDevice = "00000000000000d2";
constexpr const char* kRoleVariable = "MOONSTAR_CLAN_BATTLE_E2E_PORTS";
constexpr const char* kStepPrefix = "clan-battle-e2e: ";
constexpr const char* kStrongClan = "StrongClan";
constexpr const char* kWeakClan = "WeakClan";

// The phases in game seconds: at the fixture's time scale each outlasts the test's time limit,
// so only the test's clock steps, one phase long each, end them.
constexpr int kScale = 30;  // the fixture's time scale
constexpr int kPhase = 4 * 3600;
constexpr int kCycle = 4 * kPhase;

// The strong leader's three heroes against the weak leader's six: the weak one fills team 1
// with five and team 2 with the sixth.
constexpr int kStrongHeroes = 3, kWeakHeroes = 6;
constexpr int kStrongLevel = 60, kWeakLevel = 1;

enum Phase { kSignUpPhase = 0, kWaitingPhase = 1, kBattlePhase = 2, kRestPhase = 3 };

class ClanBattleEndToEndTest : public GameEndToEndTest {
protected:
    void PrepareServer() override {
        static_assert(kScale == GameEndToEndTest::kTimeScale);
        server::PlayerStore store(dataDir / "players.db");
        server::ClanStore clans(store.database());
        auto tx = store.begin();
        for (const bool strong : {true, false}) {
            server::Player player = store.create(strong ? kStrongDevice : kWeakDevice, {}, 0);
            player.actor.name = strong ? "Strong" : "Weak";
            player.actor.level = 50;
            store.saveActor(player.actor);
            for (int heroID = 1; heroID <= (strong ? kStrongHeroes : kWeakHeroes); ++heroID) {
                server::Hero hero;
                hero.heroID = heroID;
                hero.level = strong ? kStrongLevel : kWeakLevel;
                store.saveHero(player.actor.actorID, hero);
            }
            server::Clan clan;
            clan.name = strong ? kStrongClan : kWeakClan;
            clan.leaderID = player.actor.actorID;
            clans.found(clan, 0);
        }
        tx.commit();

        // The cycle starts where the server's game clock starts.
        const auto config = dataDir / "server.conf";
        std::ofstream(config) << "clan_battle_signup_seconds = " << kPhase << "\n"
                              << "clan_battle_wait_seconds = " << kPhase << "\n"
                              << "clan_battle_fight_seconds = " << kPhase << "\n"
                              << "clan_battle_rest_seconds = " << kPhase << "\n"
                              << "clan_battle_offset_seconds = " << gameTimeStart % kCycle << "\n"
                              << "test_clock_step_seconds = " << kPhase << "\n";
        serverArgs = {"--config", config.string()};
    }

    // The server's game clock one phase forward: from anywhere in a phase to the same point of
    // the next one, whose start the server tells the clients within a second.
    void NextPhase() { server->signal(SIGUSR1); }

    static std::shared_ptr<engine::Node> BattleScreen() { return Screen(GAMELAYER_SELCLANBATTLE); }
    static std::shared_ptr<engine::Node> Action() {
        return BattleScreen()->getChildByName("statusPanel")->getChildByName("action");
    }

    // From the main screen through the clan home's battle button.
    void OpenClanBattle() {
        OpenClanFromMainScreen();
        ASSERT_TRUE(Shown(GAMELAYER_CLAN)) << "not in a clan";
        Tap(Find(Screen(GAMELAYER_CLAN), "battle"));
        ASSERT_TRUE(Shown(GAMELAYER_SELCLANBATTLE));
    }

    // Taps the roster cells of heroes 1..heroes in turn (five fill team 1, then team 2) and
    // confirms; the server's answer marks the player signed.
    void SignUp(int heroes) {
        ASSERT_TRUE(FramesUntil([] { return g_clanBattleStatus == kSignUpPhase; }));
        ASSERT_TRUE(FramesUntil([] { return Action()->isVisible(); }));
        Tap(Action());
        const auto join = Popup("ClanBattleJoin");
        ASSERT_TRUE(join);
        const auto roster = Find(join, "heroList");
        for (int heroID = 1; heroID <= heroes; ++heroID)
            Tap(Find(roster, "hero" + std::to_string(heroID)));
        Tap(Find(join, "confirm"));
        ASSERT_FALSE(Popup("ClanBattleJoin"));
        ASSERT_TRUE(FramesUntil([] { return g_clanBattleSigned; })) << "not signed up";
    }

    void WaitingShown() {
        ASSERT_TRUE(FramesUntil([] { return g_clanBattleStatus == kWaitingPhase; }));
        EXPECT_FALSE(Action()->isVisible());
    }

    // Team 1 against the first enemy row with a hero standing; the playback takes over and
    // hands back to the clan battle screen.
    void AttackWithTeam1() {
        ASSERT_TRUE(FramesUntil([] { return g_clanBattleStatus == kBattlePhase; }));
        ASSERT_TRUE(FramesUntil([] { return Action()->isVisible(); })) << "no fight button";
        Tap(Action());
        ASSERT_TRUE(Popup("ClanBattleFight"));
        int row = 0;
        ASSERT_TRUE(FramesUntil([&] {
            const auto& enemies = GetClanBattleEnemyList().enemyList;
            for (std::size_t i = 0; i < enemies.size(); ++i)
                for (const ClanBattleEnemyHero& hero : enemies[i].hero)
                    if (hero.id != 0 && hero.curHp != 0) row = static_cast<int>(i) + 1;
            return row != 0;
        })) << "no enemy standing";
        Tap(Find(Find(Popup("ClanBattleFight"), "enemy" + std::to_string(row)), "attack1"));
        ASSERT_FALSE(Popup("ClanBattleFight"));
        ASSERT_TRUE(FramesUntil([] { return Shown(GAMELAYER_CLANBATTLE); })) << "no playback";
        ASSERT_TRUE(FramesUntil([] { return Shown(GAMELAYER_SELCLANBATTLE); }))
            << "the playback did not hand back";
    }

    // Once the rest begins, the screen opened again shows the winner and, when this player
    // killed any (a member without kills has no row), its kills in the own clan's list.
    void ResultShown(const std::string& winner, bool withKills) {
        ASSERT_TRUE(FramesUntil([] { return g_clanBattleStatus == kRestPhase; }));
        OpenClanBattle();
        if (HasFatalFailure()) return;
        const auto clanName = std::dynamic_pointer_cast<engine::ui::Text>(
            Find(BattleScreen()->getChildByName("resultPanel"), "clanName"));
        ASSERT_TRUE(clanName);
        ASSERT_TRUE(FramesUntil([&] { return clanName->string() == winner; }))
            << "the result panel shows \"" << clanName->string() << "\"";
        if (!withKills) return;
        const std::string row = "member" + std::to_string(*g_actorData.actorID);
        std::string shown;
        ASSERT_TRUE(FramesUntil([&] {
            const auto member = Find(BattleScreen()->getChildByName("clanList"), row);
            const auto digits =
                member ? std::dynamic_pointer_cast<engine::LabelAtlas>(Find(member, "kills"))
                       : nullptr;
            shown = digits ? digits->string() : "";
            return !shown.empty() && shown != "0";
        })) << "own kills shown: \""
            << shown << "\"";
    }

    PeerClient weak{kRoleVariable, kStepPrefix};
};

// The strong leader's test starts this one; on its own it has nothing to talk to.
class ClanBattleWeakClient : public ClanBattleEndToEndTest {
protected:
    void SetUp() override {
        if (!weak.ReadPorts(gamePort, httpPort))
            GTEST_SKIP() << "the second client of the clan battle test, started by it";
        PrepareClient();
    }
};

TEST_F(ClanBattleWeakClient, SignsUpAttacksFirstAndLoses) {
    EnterAs(kWeakDevice);
    if (HasFatalFailure()) return;
    OpenClanBattle();
    if (HasFatalFailure()) return;
    SignUp(kWeakHeroes);
    if (HasFatalFailure()) return;
    weak.Report("signed");
    WaitingShown();
    if (HasFatalFailure()) return;
    weak.Report("waiting");
    AttackWithTeam1();
    if (HasFatalFailure()) return;
    weak.Report("fought");
    ResultShown(kStrongClan, false);
    if (HasFatalFailure()) return;
    weak.Report("results");
}

class ClanBattleStrongClient : public ClanBattleEndToEndTest {};

TEST_F(ClanBattleStrongClient, SignsUpAttacksAfterTheWeakClanAndWinsTheCycle) {
    weak.Start("ClanBattleWeakClient.*", gamePort, httpPort);
    if (HasFatalFailure()) return;
    EnterAs(kStrongDevice);
    if (HasFatalFailure()) return;
    OpenClanBattle();
    if (HasFatalFailure()) return;
    SignUp(kStrongHeroes);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(weak.Reported("signed")) << weak.Output();
    NextPhase();
    WaitingShown();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(weak.Reported("waiting")) << weak.Output();
    NextPhase();
    // The weak team 1 falls attacking the strong team, so the strong one attacks team 2 after.
    ASSERT_TRUE(weak.Reported("fought")) << weak.Output();
    AttackWithTeam1();
    if (HasFatalFailure()) return;
    NextPhase();
    ResultShown(kStrongClan, true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(weak.Reported("results")) << weak.Output();
    EXPECT_EQ(weak.Wait(), 0) << weak.Output();
}

}  // namespace
