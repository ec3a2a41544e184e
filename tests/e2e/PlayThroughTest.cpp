// The real client, headless in this process on the manual clock and driven by taps, against the
// reference server running as a process of its own: update check, server selection, login, the
// main screen, a rename round trip, a reconnection after the background, a kick by a second
// login of the same account, and the profile, a gift code and a recharge through the store's
// payment sheet.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "bridge/TarvoSheet.h"
#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/MainUILayer.h"
#include "client/popup/ActorInfo.h"
#include "client/popup/ActorRename.h"
#include "client/popup/UseCdkey.h"
#include "client/requests.h"
#include "engine/Layer.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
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

        testhttp::WriteFile(serverData_.path() / "giftcodes.txt", "WELCOME2026,0,88,\n");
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

    // The panel of the popup of that name shown in the game scene, or null.
    static std::shared_ptr<engine::Node> PopupPanel(std::string_view name) {
        auto popup = gameScene ? gameScene->getChildByName(name) : nullptr;
        return popup ? popup->getChildByName("panel") : nullptr;
    }
    static bool Floating(const std::string& text) {
        for (const auto& item : gameFlowText->liveItems())
            if (dynamic_cast<engine::Label&>(*item->children().front()).string() == text)
                return true;
        return false;
    }
    // Taps the button of the store's sheet.
    static void TapSheet(std::string_view name) {
        auto sheet = gameScene->getChildByName("TarvoSheet");
        ASSERT_TRUE(sheet);
        Tap(sheet->getChildByName("panel")->getChildByName(name));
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

// The profile round trips, a gift code that works once, and a recharge paid through the store's
// payment sheet that raises the VIP level and the diamonds; a payment notice the store did not
// settle, or one sent again, credits nothing.
TEST_F(PlayThroughTest, ProfileGiftCodeAndRechargeThroughTheStore) {
    PlayToTheMainScreen();
    if (HasFatalFailure()) return;
    // A new player is first told about idle play.
    for (int i = 0; i < 3 && gameScene->getChildByName("InfoBoxBig"); ++i)
        Tap(gameScene->getChildByName("InfoBoxBig")->getChildByName("ok"));
    Tap(TopBar()->getChildByTag(MAINUI_TOP_HEAD));
    ASSERT_TRUE(PopupPanel("ActorInfo"));

    // The first name: sent at once, redrawn in the profile by the server's answer.
    Tap(PopupPanel("ActorInfo")->getChildByName("changeName"));
    ASSERT_TRUE(PopupPanel("ActorRename"));
    PopupPanel("ActorRename")
        ->getChildByTag<engine::ui::TextField>(ACTORRENAME_TAG_FIELD)
        ->setString("星旅人");
    Tap(PopupPanel("ActorRename")->getChildByName("ok"));
    ASSERT_TRUE(StepUntil([] {
        return PopupPanel("ActorInfo")
                   ->getChildByTag<engine::ui::Text>(ACTORINFO_TAG_NAME)
                   ->string() == "星旅人";
    }));

    // The portrait of the one hero owned; the answer puts it back in the mirror.
    const int portrait = g_actorData.headID;
    g_actorData.headID = 0;
    Tap(PopupPanel("ActorInfo")->getChildByName("changeHead"));
    auto heads = PopupPanel("ActorChangeHead")->getChildByName<engine::ui::ScrollView>("heads");
    ASSERT_EQ(heads->innerContainer()->children().size(), 1u);
    Tap(heads->innerContainer()->children().front());
    ASSERT_TRUE(StepUntil([portrait] { return g_actorData.headID == portrait; }));
    Tap(PopupPanel("ActorInfo")->getChildByName("close"));

    // A gift code, once.
    const int diamonds = g_actorData.diamond;
    Tap(TopBar()->getChildByTag(MAINUI_TOP_PAY));
    ASSERT_TRUE(PopupPanel("VIPDesc"));
    Tap(PopupPanel("VIPDesc")->getChildByName("cdkey"));
    PopupPanel("UseCdkey")
        ->getChildByTag<engine::ui::TextField>(USECDKEY_TAG_FIELD)
        ->setString("welcome2026");
    Tap(PopupPanel("UseCdkey")->getChildByName("use"));
    ASSERT_TRUE(StepUntil([diamonds] { return g_actorData.diamond == diamonds + 88; }));
    Tap(PopupPanel("UseCdkey")->getChildByName("use"));
    ASSERT_TRUE(StepUntil([] { return Floating("这个礼包码已经使用过了"); }));
    EXPECT_EQ(g_actorData.diamond, diamonds + 88);
    Tap(PopupPanel("UseCdkey")->getChildByName("close"));

    // A notice of a payment the store never settled credits nothing.
    SendPayOver();
    ASSERT_TRUE(StepUntil([] { return Floating("没有需要处理的充值订单"); }));
    EXPECT_EQ(g_actorData.payValue, 0);

    // Offer 1 through the store's sheet: 10 paid, VIP 1, 100 diamonds and the first recharge's
    // 100.
    auto offers = PopupPanel("VIPDesc")->getChildByName<engine::ui::ScrollView>("offers");
    Tap(offers->innerContainer()->getChildByName("offer1"));
    ASSERT_TRUE(IsTarvoSheetShown());
    TapSheet("option1");
    ASSERT_TRUE(StepUntil([] { return g_actorData.vipRank == 1; }));
    EXPECT_EQ(g_actorData.payValue, 10);
    ASSERT_TRUE(StepUntil([diamonds] { return g_actorData.diamond == diamonds + 88 + 200; }));
    EXPECT_EQ(TopBar()->getChildByTag<engine::LabelAtlas>(MAINUI_TOP_VIP)->string(), "1");
    TapSheet("cancel");  // the store's "paid" sheet

    // The same notice again credits nothing.
    ASSERT_TRUE(StepUntil([] { return !Floating("没有需要处理的充值订单"); }));
    SendPayOver();
    ASSERT_TRUE(StepUntil([] { return Floating("没有需要处理的充值订单"); }));
    Ticks(10);
    EXPECT_EQ(g_actorData.payValue, 10);
    EXPECT_EQ(g_actorData.diamond, diamonds + 88 + 200);
}

}  // namespace
}  // namespace servertest
