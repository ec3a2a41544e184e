// The real client, headless in this process on the manual clock and driven by taps, against the
// reference server running as a process of its own: update check, server selection, login, the
// main screen, a rename round trip, a reconnection after the background, and a kick by a
// second login of the same account.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "client/GameScene/MainUILayer.h"
#include "client/requests.h"
#include "engine/text/LabelAtlas.h"
#include "tests/client/LoginFixture.h"
#include "tests/e2e/E2EHelpers.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

class PlayThroughTest : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        if (HasFatalFailure()) return;
        // The update the server offers, signed with the key this client trusts.
        const std::string zip = testhttp::MakeZip({{"scripts/Notes.script", kUpdatedTable}});
        testhttp::WriteFile(serverData_.path() / "updates" / "update.zip", zip);
        testhttp::WriteFile(serverData_.path() / "updates" / "ver.txt",
                            testhttp::VersionFileFor(zip, 12, key_, std::nullopt));

        // The server signs its list with the key this client trusts.
        key_.WriteSecretKeyFile(serverData_.path() / "update_sign.key");
        server_ = std::make_unique<ChildProcess>(
            ServerCommand(serverData_.path(), serverData_.path() / "update_sign.key"));
        ports_ = ReadPorts(*server_);
        ASSERT_NE(ports_.http, 0);
        // Both the update host and the store's account service are the reference server.
        const std::string base = "http://127.0.0.1:" + std::to_string(ports_.http) + "/";
        setenv("MOONSTAR_UPDATE_BASE_URL", base.c_str(), 1);
        setenv("MOONSTAR_STORE_BASE_URL", base.c_str(), 1);
        ResetUnits();
        ConfigureUpdates();
    }

    void TearDown() override {
        if (server_) {
            server_->signal(SIGTERM);
            EXPECT_EQ(server_->wait(), 0) << "the server did not stop cleanly";
        }
        LoginFixture::TearDown();
    }

    // Steps the clock until done() holds, letting the network and the downloads run between
    // the steps; bounded, so a broken exchange fails instead of hanging.
    template <typename Done>
    bool StepUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::yield();
            Tick();
        }
        return done();
    }

    // From the start of the app to the main screen, through the screens as a player goes.
    void PlayToTheMainScreen() {
        StartLogin();
        ASSERT_TRUE(
            StepUntil([] { return loginScene->getChildByName("ServerSelLayer") != nullptr; }));
        Tap(loginScene->getChildByName("ServerSelLayer")->getChildByTag(SERVERSEL_TAG_ENTER));
        ASSERT_TRUE(StepUntil([] {
            return gameScene && director().runningScene() == gameScene.get() &&
                   g_actorData.actorID.has_value() && !g_heroData.empty();
        }));
    }

    static std::shared_ptr<engine::Node> TopBar() {
        auto main = gameScene ? gameScene->getChildByTag(GAMELAYER_MAINUI) : nullptr;
        return main ? main->getChildByTag(MAINUI_TAG_TOPBAR) : nullptr;
    }

    TempDir serverData_;
    std::unique_ptr<ChildProcess> server_;
    Ports ports_;
};

TEST_F(PlayThroughTest, NewPlayerUpdatesLogsInAndSeesTheMainScreen) {
    PlayToTheMainScreen();
    if (HasFatalFailure()) return;

    EXPECT_EQ(Stored("current-version-code"), "12");
    EXPECT_EQ(testhttp::ReadFile(dir_.path() / "scripts/Notes.script"), kUpdatedTable);
    ASSERT_EQ(g_serverList.size(), 1u);
    EXPECT_EQ(g_serverList[0].port, ports_.game);
    EXPECT_EQ(g_userID.size(), 16u) << "the device account";

    // A new account: level 1, experience 0, some gold, one hero.
    EXPECT_EQ(g_actorData.level, 1);
    EXPECT_EQ(g_actorData.exp, 0);
    EXPECT_GT(g_actorData.money, 0);
    EXPECT_EQ(g_actorData.strName, "");
    int owned = 0;
    for (const auto& [heroID, hero] : g_heroData)
        owned += hero.level > 0 ? 1 : 0;
    EXPECT_EQ(owned, 1);
    EXPECT_FALSE(g_packageData.empty());

    auto top = TopBar();
    ASSERT_TRUE(top);
    EXPECT_NE(LabelText(top, MAINUI_TOP_LEVEL).find('1'), std::string::npos)
        << LabelText(top, MAINUI_TOP_LEVEL);
    auto gold = top->getChildByTag<engine::LabelAtlas>(MAINUI_TOP_MONEY);
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->string(), std::to_string(g_actorData.money));

    // Rename round trip: the request goes out, the server's answer redraws the name.
    SendRename("旅人");
    ASSERT_TRUE(StepUntil([] { return g_actorData.strName == "旅人"; }));
    EXPECT_EQ(LabelText(top, MAINUI_TOP_NAME), "旅人");
}

TEST_F(PlayThroughTest, BackgroundAndForegroundReconnectWithFreshData) {
    PlayToTheMainScreen();
    if (HasFatalFailure()) return;
    const int money = g_actorData.money;
    const auto actorID = g_actorData.actorID;

    OnAppEnterBackground();
    ASSERT_EQ(CountChildrenNamed(*gameScene, "ReConnecting"), 1);
    g_actorData.money = -1;  // only fresh data from the server can put it back
    OnAppEnterForeground();
    ASSERT_TRUE(StepUntil([&] {
        return CountChildrenNamed(*gameScene, "ReConnecting") == 0 && g_actorData.money == money;
    }));
    EXPECT_EQ(g_actorData.actorID, actorID) << "the same account";
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));
}

TEST_F(PlayThroughTest, SecondLoginOfTheSameAccountKicksTheFirst) {
    PlayToTheMainScreen();
    if (HasFatalFailure()) return;
    log_.clear();

    TestClient second(ports_.game);
    auto messages = second.login(GetUserCode());
    ASSERT_NE(Find(messages, "MSG_SC_HEROINFO"), nullptr);
    EXPECT_EQ(Int(*Find(messages, "MSG_SC_ACTORINFO"), 0), *g_actorData.actorID);

    // The first client loses its link and waits in the reconnection popup.
    ASSERT_TRUE(StepUntil([] { return CountChildrenNamed(*gameScene, "ReConnecting") == 1; }));
    EXPECT_TRUE(log_.contains("link break"));
}

}  // namespace
}  // namespace servertest
