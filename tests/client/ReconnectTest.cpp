// The reconnection popup: a trip to the background in the game scene closes the link, shows the
// popup and stops the pump; the return to the foreground logs in again on the same server and
// restarts the pump.

#include "protocol/MessageIds.h"
#include "tests/client/LoginFixture.h"

namespace {

const std::string kCode = "MS1.0123456789abcdef.AbCdEfGhIjKlMnOpQrSt-_";

class ReconnectTest : public LoginFixture {
protected:
    // Logs in on the second of two servers and shows the game scene with its pump running.
    void EnterGame() {
        testhttp::WriteFile(
            dir_.path() / "server.list",
            ServerListText("", {"3,three,1,127.0.0.1,9003", "4,four,1,127.0.0.1,9004"}));
        StartLogin();
        SetUserCode(kCode);
        OnTarvoLogin(true, "");
        auto screen = loginScene->getChildByName("ServerSelLayer");
        ASSERT_TRUE(screen);
        Tap(screen->getChildByTag(SERVERSEL_TAG_ENTER));
        Ticks(2);
        Reply("MSG_SC_USERID", {std::string("user-1")});
        Reply("MSG_SC_USERLOGINRET", {1, std::string()});
        Ticks(2);
        ASSERT_EQ(director().runningScene(), gameScene.get());
        ASSERT_TRUE(IsGameLoopScheduled(*gameBaseLayer));
        server_.ClearSent();
        log_.clear();
    }

    void Reply(std::string_view name, const std::vector<protocol::Value>& values) {
        ASSERT_TRUE(server_.QueueMessage(name, values)) << name;
    }

    int Popups() { return CountChildrenNamed(*gameScene, "ReConnecting"); }
    std::string PopupText() { return LabelText(CreateReconnectingLayer(), 1); }

    // Background, foreground, connect and send the login request.
    void ComeBackAndSendLogin() {
        OnAppEnterBackground();
        OnAppEnterForeground();
        Ticks(2);
        ASSERT_EQ(GetReconnectState(), RECONNECT_WAITING);
    }

    NetLoopback server_;
};

TEST_F(ReconnectTest, ATripToTheBackgroundLogsInAgainAndTheScreensGetFreshData) {
    EnterGame();
    OnAppEnterBackground();
    EXPECT_TRUE(log_.contains("OnAppEnterBackground"));
    EXPECT_TRUE(log_.contains("link break"));
    EXPECT_EQ(Popups(), 1);
    EXPECT_EQ(PopupText(), "与服务器的连接已断开，正在重新连接……");
    EXPECT_FALSE(IsGameLoopScheduled(*gameBaseLayer));

    OnAppEnterForeground();
    EXPECT_TRUE(IsReconnectLoopRunning());
    Tick();
    EXPECT_EQ(server_.ConnectCount(), 2);
    EXPECT_EQ(server_.LastPort(), 9004);
    Tick();
    auto sent = server_.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_CS_USERLOGIN);
    EXPECT_EQ(sent[0].values, (std::vector<protocol::Value>{kCode, std::string(), 4}));

    // Anything before the login answer is dropped; the first login's user ID stays.
    Reply("MSG_SC_USERID", {std::string("user-2")});
    Reply("MSG_SC_USERLOGINRET", {1, std::string()});
    Tick();
    EXPECT_TRUE(log_.contains("Re ServerLoginLoop Status == 1 msgID=132"));
    EXPECT_FALSE(log_.contains("serverLoginStatus="));  // the status reads go unlogged here
    EXPECT_EQ(g_userID, "user-1");
    EXPECT_EQ(Popups(), 1);
    Tick();
    EXPECT_EQ(GetReconnectState(), RECONNECT_DONE);
    EXPECT_EQ(Popups(), 0);
    EXPECT_FALSE(IsReconnectLoopRunning());
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));

    Reply("MSG_SC_ACTORMONEY", {4321});
    director().step(1.0 / 60.0);
    EXPECT_EQ(g_actorData.money, 4321);

    // The next trip shows the popup afresh.
    OnAppEnterBackground();
    EXPECT_EQ(Popups(), 1);
    EXPECT_EQ(PopupText(), "与服务器的连接已断开，正在重新连接……");
}

TEST_F(ReconnectTest, ARefusedLoginLeavesThePopupUntilTheNextReturn) {
    EnterGame();
    ComeBackAndSendLogin();
    Reply("MSG_SC_USERLOGINRET", {0, std::string("server full")});
    Tick();
    EXPECT_EQ(PopupText(), "连接失败，请检查网络");
    EXPECT_FALSE(IsReconnectLoopRunning());
    EXPECT_EQ(Popups(), 1);
    director().advance(5.0);
    EXPECT_EQ(server_.ConnectCount(), 2);

    ComeBackAndSendLogin();
    Reply("MSG_SC_USERLOGINRET", {1, std::string()});
    Tick();
    EXPECT_EQ(Popups(), 0);
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));
}

TEST_F(ReconnectTest, AFailedConnectionShowsTheMessageAndStops) {
    EnterGame();
    server_.SetConnectMode(NetLoopback::ConnectMode::Refuse);
    OnAppEnterBackground();
    OnAppEnterForeground();
    Ticks(2);
    EXPECT_TRUE(log_.contains("connect failed"));
    EXPECT_EQ(PopupText(), "连接失败，请检查网络");
    EXPECT_FALSE(IsReconnectLoopRunning());
    EXPECT_EQ(GetReconnectState(), RECONNECT_CONNECT);
}

TEST_F(ReconnectTest, ALinkLostInTheForegroundWaitsForTheNextReturn) {
    EnterGame();
    server_.DropLink();
    director().step(1.0 / 60.0);
    EXPECT_EQ(Popups(), 1);
    director().advance(5.0);
    EXPECT_EQ(server_.ConnectCount(), 1);
    // A second break while the popup is shown adds no second popup.
    OnAppEnterBackground();
    EXPECT_EQ(Popups(), 1);
}

TEST_F(ReconnectTest, TwoQuickReturnsRunOneLoop) {
    EnterGame();
    OnAppEnterBackground();
    OnAppEnterForeground();
    OnAppEnterForeground();
    Ticks(3);
    EXPECT_EQ(server_.ConnectCount(), 2);
    EXPECT_EQ(server_.TakeSentMessages().size(), 1u);
}

TEST_F(ReconnectTest, ReturningToTheForegroundInTheLoginSceneDoesNothing) {
    StartLogin();
    OnAppResume();
    OnAppEnterForeground();
    EXPECT_FALSE(IsReconnectLoopRunning());
    EXPECT_FALSE(gameScene);
    EXPECT_FALSE(log_.contains("OnAppEnterForeground"));
}

}  // namespace
