// Idle battles end to end: the reference server's executable on 127.0.0.1 with its game clock
// sped up, and the whole client in this process over real sockets. A new account signs in with
// the store stand-in, logs in to the game server, puts its hero into the idle team through the
// team popup, and wins battles whose experience and gold reach the main screen's top bar; a new
// account redeems a gift code of soul goods and calls a hero from the roster.
//
// The server runs on the wall clock; the client's manual clock is stepped one frame at a time
// while the test waits for each outcome. The waits hold nothing about speed: their one real-time
// limit, generous for a loaded 2-core machine under sanitizers, only turns a silent server into
// a failure instead of a hang. (How often the server fights is its own tests' business, on its
// own manual clock.)

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <fstream>

#include "bridge/TarvoSdk.h"
#include "client/GameScene/HeroLayer.h"
#include "client/functions.h"
#include "client/requests.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/ScrollView.h"
#include "game/HeroCall.h"
#include "protocol/MessageIds.h"
#include "tests/client/BattleFixture.h"
#include "tests/server/ServerProcess.h"

#ifdef MOONSTAR_SERVER_EXECUTABLE

namespace {

using WallClock = std::chrono::steady_clock;

constexpr int kTimeScale = 30;  // one real second is thirty seconds of server time
// The limit of every wait, in real seconds.
constexpr double kDeadlineSeconds = 120.0;

class IdleBattleEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        director().reset();
        engine::NotificationCenter::instance().reset();
        ResetGameSceneUnits();
        InitScripts();
        ResetTarvoSdk();

        char pattern[] = "/tmp/moonstar-idle-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dataDir = pattern;
        // The client's stored device account goes to a writable directory of the test's own.
        std::filesystem::create_directories(dataDir / "client");
        engine::FileUtils::instance().setWritablePath(dataDir / "client");
        engine::UserDefault::instance().purge();
        WriteSoulsGiftCode();
        std::string error;
        auto started =
            servertest::StartServerProcess(MOONSTAR_SERVER_EXECUTABLE, dataDir, kTimeScale, error);
        ASSERT_TRUE(started) << error;
        server = std::move(started->process);
        gamePort = started->gamePort;
        httpPort = started->httpPort;
    }

    void TearDown() override {
        director().reset();
        engine::NotificationCenter::instance().reset();
        NetClose();
        ResetTarvoSdk();
        unsetenv("MOONSTAR_STORE_BASE_URL");
        engine::UserDefault::instance().purge();
        engine::FileUtils::instance().reset();
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
        ResetGameSceneUnits();
        engine::SetLogToStderr(true);
    }

    static engine::Director& director() { return engine::Director::instance(); }

    // A gift code of the server's gift code file ("SOULS") worth exactly the soul goods that
    // calling the second hero of the hero table takes; the first is the new account's own.
    void WriteSoulsGiftCode() {
        ASSERT_GE(g_heroInfo.size(), 2u);
        const auto& [heroID, info] = *std::next(g_heroInfo.begin());
        calledHero = heroID;
        std::ofstream(dataDir / "giftcodes.txt")
            << "SOULS,0,0," << info.goodsID << "+" << game::SoulsToCall(info).value_or(0) << "\n";
    }

    // Steps frames until done() holds or the deadline has passed.
    template <class Done>
    bool FramesUntil(Done done) {
        const auto deadline = WallClock::now() + std::chrono::duration<double>(kDeadlineSeconds);
        while (!done()) {
            if (WallClock::now() > deadline) return false;
            NetPoll();
            TarvoPoll();
            director().step(1.0 / 60.0);
        }
        return true;
    }

    static void Tap(const std::shared_ptr<engine::Node>& node) {
        ASSERT_TRUE(node);
        const engine::Size size = node->contentSize();
        const engine::Vec2 world = node->convertToWorldSpace({size.width / 2, size.height / 2});
        director().touchDispatcher().touchBegan(1, world);
        director().touchDispatcher().touchEnded(1, world);
    }

    // The server selection screen's part of the login: connect, send the login request and read
    // up to its answer; what the server sends after it is left for the game scene's pump.
    void LogIn() {
        NetConnect("127.0.0.1", gamePort);
        ASSERT_TRUE(FramesUntil([] { return GetNetStatus() == NET_STATUS_CONNECTED; }));
        SendUserLogin();
        int result = -1;
        ASSERT_TRUE(FramesUntil([&] {
            if (GetNetPack() <= 0) return false;
            if (GetRecvLong() != MSG_SC_USERLOGINRET) return false;
            result = GetRecvLong();
            return true;
        }));
        ASSERT_EQ(result, 1);
    }

    // A new device account from the server's store stand-in, logged in, in the game scene.
    void EnterGame() {
        setenv("MOONSTAR_STORE_BASE_URL",
               ("http://127.0.0.1:" + std::to_string(httpPort) + "/").c_str(), 1);
        TarvoLogin();
        ASSERT_TRUE(FramesUntil([] { return TarvoGetLoginStatus() == TARVO_STATUS_LOGGED_IN; }));
        LogIn();
        if (HasFatalFailure()) return;
        director().runWithScene(CreateGameScene());
    }

    static std::string TopBarDigits(int tag) {
        const auto screen = gameScene->getChildByTag(GAMELAYER_MAINUI);
        const auto bar = screen->getChildByTag(MAINUI_TAG_TOPBAR);
        const auto digits = bar->getChildByTag<engine::LabelAtlas>(tag);
        return digits ? digits->string() : "";
    }

    std::filesystem::path dataDir;
    std::unique_ptr<servertest::ChildProcess> server;
    int gamePort = 0;
    int httpPort = 0;
    int calledHero = 0;
};

TEST_F(IdleBattleEndToEndTest, ANewAccountSetsItsTeamAndWinsBattlesPayingExperienceAndGold) {
    EnterGame();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([] {
        return g_actorData.actorID.has_value() &&
               std::any_of(g_heroData.begin(), g_heroData.end(),
                           [](const auto& hero) { return hero.second.IsOwned(); });
    }));
    EXPECT_EQ(g_actorData.level, 1);
    EXPECT_EQ(g_actorData.exp, 0);
    const int startMoney = g_actorData.money;
    const std::string shownMoney = TopBarDigits(MAINUI_TOP_MONEY);
    EXPECT_EQ(shownMoney, std::to_string(startMoney));

    // A new account is welcomed with the newbie notice, which takes every touch until closed.
    if (const auto notice = gameScene->getChildByName("InfoBoxBig"))
        Tap(notice->getChildByName("ok"));

    // The team through the idle battle screen's team popup.
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    const auto screen = gameScene->getChildByTag(GAMELAYER_IDLEBATTLE);
    Tap(screen->getChildByTag(IDLEBATTLE_TAG_TEAM));
    std::shared_ptr<engine::Node> popup;
    for (const auto& child : gameScene->children())
        if (child->name() == "HeroSel") popup = child;
    ASSERT_TRUE(popup);
    const auto panel = popup->getChildByName("panel");
    const auto list = panel->getChildByName<engine::ui::ScrollView>("heroList");
    ASSERT_FALSE(list->innerContainer()->children().empty());
    const auto firstHero = list->innerContainer()->children().front();
    if (g_curSelHero[0] > 0) Tap(panel->getChildByName("slot1"));  // start from an empty team
    Tap(firstHero);
    Tap(panel->getChildByName("save"));
    ASSERT_TRUE(FramesUntil([] { return g_curSelHero[0] > 0; })) << "no team answer";

    // Battles on the idle screen, won, paying experience and gold.
    bool sawBattle = false;
    bool sawWin = false;
    const bool paid = FramesUntil([&] {
        const auto layer = GetIdleBattleLayer();
        sawBattle = sawBattle || layer->getChildByTag(BattleViewTag(BATTLEVIEW_TAG_HEAD, 0));
        for (const auto& item : GetIdleBattleFlowText()->liveItems()) {
            auto label = std::dynamic_pointer_cast<engine::Label>(item->children().front());
            sawWin = sawWin || (label && label->string() == "战斗胜利");
        }
        return sawWin && g_actorData.money > startMoney &&
               (g_actorData.exp > 0 || g_actorData.level > 1);
    });
    EXPECT_TRUE(sawBattle);
    EXPECT_TRUE(sawWin);
    ASSERT_TRUE(paid) << "money " << g_actorData.money << " (from " << startMoney << "), exp "
                      << g_actorData.exp << ", level " << g_actorData.level;
    EXPECT_EQ(TopBarDigits(MAINUI_TOP_MONEY), std::to_string(g_actorData.money));
}

TEST_F(IdleBattleEndToEndTest, ANewAccountCallsAHeroFromGiftedSoulGoods) {
    EnterGame();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([this] {
        return g_actorData.actorID.has_value() && !g_heroData[calledHero].IsOwned() &&
               std::any_of(g_heroData.begin(), g_heroData.end(),
                           [](const auto& hero) { return hero.second.IsOwned(); });
    }));
    if (const auto notice = gameScene->getChildByName("InfoBoxBig"))
        Tap(notice->getChildByName("ok"));

    SendGetGift("SOULS");
    const auto cell = [this] { return GetHeroLayerCell(calledHero); };
    ASSERT_TRUE(FramesUntil([&] { return cell()->getChildByTag(HEROCELL_TAG_CALL)->isVisible(); }))
        << "the soul goods did not make the hero callable";

    // From the bottom menu to the roster, and a touch on the callable hero.
    Tap(gameMenuLayer->getChildByTag(GAMELAYER_HERO));
    ASSERT_TRUE(gameScene->getChildByTag(GAMELAYER_HERO)->isVisible());
    const float callableRowY = cell()->position().y;
    Tap(cell()->shared_from_this());
    ASSERT_TRUE(FramesUntil([&] {
        return g_heroData[calledHero].IsOwned() &&
               !cell()->getChildByTag(HEROCELL_TAG_CALL)->isVisible();
    })) << "the hero was not called";
    EXPECT_TRUE(cell()->getChildByTag(HEROCELL_TAG_LEVEL)->isVisible());
    EXPECT_FALSE(cell()->getChildByTag(REDSIGN_BASETAG + MSG_SC_HEROINFO));
    // It left the callable group: the owned heroes now start the grid where it stood.
    EXPECT_EQ(g_packageData.count(g_heroInfo.at(calledHero).goodsID), 0u);
    EXPECT_LE(cell()->position().y, callableRowY);
}

}  // namespace

#endif  // MOONSTAR_SERVER_EXECUTABLE
