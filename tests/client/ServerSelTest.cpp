// The server selection screen: reading "server.list", the preselection, the screen, the choice
// of a server and the login loop against a loopback game server.

#include "bridge/RichText.h"
#include "engine/ui/ListView.h"
#include "protocol/MessageIds.h"
#include "tests/client/LoginFixture.h"

namespace {

const std::string kCode = "MS1.0123456789abcdef.AbCdEfGhIjKlMnOpQrSt-_";

// Drives a login in single steps. Enter stores the choice, the first Tick connects, the second
// sends the login request, and later ticks read the replies that Reply has queued. The number of
// ticks in each test follows from this order, so a change to the loop's steps shows up here.
class ServerSelTest : public LoginFixture {
protected:
    void WriteServerList(const std::string& text) {
        testhttp::WriteFile(dir_.path() / "server.list", text);
    }

    // The login scene with the server selection screen, as after a successful store login.
    void ShowServerSel(const std::vector<std::string>& servers, const std::string& notice = "") {
        WriteServerList(ServerListText(notice, servers));
        StartLogin();
        SetUserCode(kCode);
        OnTarvoLogin(true, "");
        ASSERT_TRUE(Screen());
        // Later log checks should see only what happens once the screen is up, not lines from the
        // store login.
        log_.clear();
    }

    std::shared_ptr<engine::Layer> Screen() {
        // Looked up anew on each call, because a test may start the login again and get another
        // scene. The result is null when there is no login scene or the layer is not in it.
        return loginScene ? loginScene->getChildByName<engine::Layer>("ServerSelLayer") : nullptr;
    }
    std::shared_ptr<engine::Node> Control(int tag) { return Screen()->getChildByTag(tag); }
    std::string StatusLine() { return LabelText(Screen(), SERVERSEL_TAG_STATUS); }
    std::string CurrentServerText() { return LabelText(Control(SERVERSEL_TAG_CURRENT), 1); }
    bool ControlsTouchable() {
        return Control(SERVERSEL_TAG_CURRENT)->isTouchEnabled() &&
               Control(SERVERSEL_TAG_ENTER)->isTouchEnabled();
    }
    std::shared_ptr<engine::ui::ListView> List() {
        // The list view is recognised by its type among the panel's children; null means the panel
        // holds none.
        for (const auto& child : Control(SERVERSEL_TAG_LIST)->children()) {
            if (auto list = std::dynamic_pointer_cast<engine::ui::ListView>(child)) return list;
        }
        return nullptr;
    }
    // Returns the boxes in the order of the scene's children, which the notice test relies on when
    // it expects them from bottom to top.
    std::vector<std::shared_ptr<engine::Node>> InfoBoxes() {
        std::vector<std::shared_ptr<engine::Node>> boxes;
        for (const auto& child : loginScene->children()) {
            if (child->name() == "InfoBoxBig") boxes.push_back(child);
        }
        return boxes;
    }
    // The texts of a big box's runs.
    static std::string BoxText(const std::shared_ptr<engine::Node>& box) {
        std::string text;
        auto rich = GetInfoBoxBigRichText(std::dynamic_pointer_cast<engine::Layer>(box));
        if (!rich) return "<no rich text>";
        for (const auto& element : rich->elements()) {
            // Only text runs add to the result, so a colour mark such as the one in
            // "[c255+0+0]sale" leaves just "sale".
            if (auto run = std::get_if<RichTextRun>(&element)) text += run->text;
        }
        return text;
    }

    void Enter() { Tap(Control(SERVERSEL_TAG_ENTER)); }
    // Enters, connects and sends the login request.
    void EnterAndSendLogin() {
        Enter();
        // One tick to connect and one to send the request, after which the loop waits for the
        // answer.
        Ticks(2);
        ASSERT_EQ(GetServerLoginState(), SERVERLOGIN_WAITING);
    }
    // Only queues the message at the loopback server. The client reads it in a following Tick.
    void Reply(std::string_view name, const std::vector<protocol::Value>& values) {
        ASSERT_TRUE(server_.QueueMessage(name, values)) << name;
    }

    NetLoopback server_;
};

TEST_F(ServerSelTest, ReadsTheServerListFile) {
    struct Case {
        const char* what;
        // nullopt stands for a missing file, which is not the same as a file that lists no
        // servers.
        std::optional<std::string> file;
        std::vector<std::string> names;
        std::string notice;
        bool failed;
    };
    // Two kinds of bad line are told apart. A line with too little in it, or without a usable
    // number, address or port, is skipped and reading goes on without a failure. A missing or bad
    // status ends the reading and logs the failure, but the servers read before it stay: with
    // status 6 on the second line, "a" is kept and "c" is never reached.
    const std::vector<Case> cases{
        {"three servers",
         ServerListText("[c255+0+0]news",
                        {"1,a,1,10.0.0.1,9001", "2,b,2,h,9002", "3,c,5,h,9003,extra,fields"}),
         {"a", "b", "c"},
         "[c255+0+0]news",
         false},
        {"short lines are skipped",
         ServerListText("", {"", "x", "4,d,3,h,9004"}),
         {"d"},
         "",
         false},
        {"a bad status stops the reading",
         ServerListText("", {"1,a,1,h,9001", "2,b,6,h,9002", "3,c,1,h,9003"}),
         {"a"},
         "",
         true},
        {"a missing status stops the reading", ServerListText("", {"1,a"}), {}, "", true},
        {"a line without a number, an address or a port is skipped and the reading goes on",
         ServerListText("", {"1,a,1,h,9001", "2,b,1,h,port", "x,c,1,h,9003", "4,d,1, ,9004",
                             "5,e,1,h", "6,f,1,h,9006"}),
         {"a", "f"},
         "",
         false},
        {"no file", std::nullopt, {}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the previous case, so that the last case really finds none.
        std::filesystem::remove(dir_.path() / "server.list");
        if (c.file) WriteServerList(*c.file);
        log_.clear();
        InitServerList();
        std::vector<std::string> names;
        for (const ServerEntry& server : g_serverList)
            names.push_back(server.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(g_noticeDesc, c.notice);
        EXPECT_EQ(log_.contains("InitServerList failed"), c.failed);
    }
    WriteServerList(ServerListText("", {"1,a,1,h,9001", "2,b,1,h,port"}));
    log_.clear();
    InitServerList();
    EXPECT_TRUE(log_.contains("InitServerList, line 5 skipped: no port"));
    // The blanks around the address have to be trimmed. An address made of a blank only counts as
    // missing, as in the "4,d" line above.
    WriteServerList(ServerListText("", {"7,seven,4, 127.0.0.1 ,9007"}));
    InitServerList();
    ASSERT_EQ(g_serverList.size(), 1u);
    EXPECT_EQ(g_serverList[0].index, 7);
    EXPECT_EQ(g_serverList[0].status, 4);
    EXPECT_EQ(g_serverList[0].ip, "127.0.0.1");
    EXPECT_EQ(g_serverList[0].port, 9007);
}

TEST_F(ServerSelTest, PreselectsTheRememberedServerElseTheLast) {
    const std::string file =
        ServerListText("", {"5,a,1,h,1", "7,b,1,h,2", "5,c,1,h,3", "9,d,1,h,4"});
    // The expected value is a position in the list counted from 1, not the server's number. "7" is
    // found at position 2, and "5" occurs twice, so its first place wins. Nothing stored, an
    // unknown number and text that is no number all fall back to the last server, position 4.
    const std::vector<std::pair<std::string, int>> cases{
        {"", 4}, {"7", 2}, {"5", 1}, {"8", 4}, {"junk", 4}};
    WriteServerList(file);
    for (const auto& [stored, position] : cases) {
        engine::UserDefault::instance().setStringForKey("LastSelServer", stored);
        // The list has to be loaded first, because the preselection is a position in it.
        InitServerList();
        InitLastSelServer();
        EXPECT_EQ(g_lastSelServer, position) << "LastSelServer=" << stored;
    }
    WriteServerList(ServerListText("", {}));
    InitServerList();
    InitLastSelServer();
    // Position 0 means that no server is selected, which happens when the list is empty.
    EXPECT_EQ(g_lastSelServer, 0);
}

TEST_F(ServerSelTest, ShowsTheListLastServerFirstColouredByStatus) {
    ShowServerSel({"1,one,1,h,1", "2,two,2,h,2", "3,three,4,h,3"});
    // The last server of the file is preselected. Its text is made of the number, the name and a
    // word for the status, here the one for status 4.
    EXPECT_EQ(CurrentServerText(), "3区 three(维护)");
    EXPECT_FALSE(Control(SERVERSEL_TAG_LIST)->isVisible());
    EXPECT_TRUE(InfoBoxes().empty());

    auto list = List();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->items().size(), 3u);
    // The rows run against the file order, and each tag is the server's position from 1, hence the
    // tag - 1 when indexing g_serverList. Status 4 is drawn white, 2 red and 1 green.
    const std::vector<std::pair<int, engine::Color3B>> expected{
        {3, {255, 255, 255}}, {2, {255, 0, 0}}, {1, {106, 231, 22}}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& item = list->items()[i];
        EXPECT_EQ(item->tag(), expected[i].first);
        auto label = item->getChildByTag<engine::ui::Text>(1);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->textColor(), expected[i].second) << i;
        EXPECT_EQ(label->string(), ServerLabelText(g_serverList[item->tag() - 1]));
    }
    // The version text is searched by its content among the screen's direct children, so the test
    // does not depend on a tag or position.
    bool versionShown = false;
    for (const auto& child : Screen()->children()) {
        auto text = std::dynamic_pointer_cast<engine::ui::Text>(child);
        versionShown = versionShown || (text && text->string() == "1.0.11");
    }
    EXPECT_TRUE(versionShown);
}

TEST_F(ServerSelTest, TheNoticeAndTheTooOldBoxesAppearAboveTheScreen) {
    struct Case {
        std::string notice;
        std::string version;
        std::vector<std::string> boxes;  // bottom to top
    };
    // A notice of two characters opens no box, one of three does. The stored version code 999999
    // brings up the box about an outdated client, while 11 does not. When both boxes appear, that
    // one lies above the notice.
    const std::vector<Case> cases{
        {"ab", "11", {}},
        {"abc", "11", {"abc"}},
        {"[c255+0+0]sale", "999999", {"sale", "版本过旧，请到官网下载新的客户端"}},
        {"", "999999", {"版本过旧，请到官网下载新的客户端"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice + " / " + c.version);
        // Clears the scene and the state of the previous case, so that its boxes are not counted
        // again.
        director().reset();
        ResetUnits();
        // Stored before the login starts, since the check takes place while the screen is being
        // shown.
        engine::UserDefault::instance().setStringForKey("current-version-code", c.version);
        ShowServerSel({"1,one,1,h,1"}, c.notice);
        std::vector<std::string> texts;
        for (const auto& box : InfoBoxes())
            texts.push_back(BoxText(box));
        EXPECT_EQ(texts, c.boxes);
    }
}

TEST_F(ServerSelTest, ChoosingAServerFromTheList) {
    ShowServerSel({"1,one,1,h,1", "2,two,1,h,2"});
    Tap(Control(SERVERSEL_TAG_CURRENT));
    // The open list and the enter button take turns: opening the list hides the button, and
    // picking a server closes the list and brings the button back.
    EXPECT_TRUE(Control(SERVERSEL_TAG_LIST)->isVisible());
    EXPECT_FALSE(Control(SERVERSEL_TAG_ENTER)->isVisible());

    Tap(List()->items()[1]);  // the file's first server, second from the top
    EXPECT_EQ(g_lastSelServer, 1);
    EXPECT_EQ(CurrentServerText(), ServerLabelText(g_serverList[0]));
    EXPECT_FALSE(Control(SERVERSEL_TAG_LIST)->isVisible());
    EXPECT_TRUE(Control(SERVERSEL_TAG_ENTER)->isVisible());
}

TEST_F(ServerSelTest, LogsInAndHandsOverToTheGameScene) {
    // The two servers differ in address and port, so the host and port checked below prove which
    // one was used.
    ShowServerSel({"1,one,1,10.1.2.3,9001", "8,eight,1,127.0.0.1,9008"});
    Enter();
    // The server's own number is stored, not its position 2, so the choice can still be found when
    // the file's order changes.
    EXPECT_EQ(Stored("LastSelServer"), "8");
    EXPECT_EQ(StatusLine(), "连接服务器中，请稍候");
    EXPECT_FALSE(ControlsTouchable());

    Tick();
    EXPECT_TRUE(log_.contains("NetConnect"));
    EXPECT_EQ(server_.ConnectCount(), 1);
    EXPECT_EQ(server_.LastHost(), "127.0.0.1");
    EXPECT_EQ(server_.LastPort(), 9008);
    Tick();
    auto sent = server_.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_CS_USERLOGIN);
    EXPECT_EQ(sent[0].values, (std::vector<protocol::Value>{kCode, std::string(), 4}));
    // Every status read is logged with the state it was read in.
    EXPECT_TRUE(log_.contains("status=1   serverLoginStatus=1"));

    // Both replies are read within one tick, but the state stays at waiting until the next one,
    // which finishes the login and changes the scene.
    Reply("MSG_SC_USERID", {std::string("user-77")});
    Reply("MSG_SC_USERLOGINRET", {1, std::string("welcome")});
    Tick();
    EXPECT_EQ(g_userID, "user-77");
    EXPECT_TRUE(log_.contains("ServerLoginLoop Status == 1 msgID=132"));
    EXPECT_EQ(GetServerLoginState(), SERVERLOGIN_WAITING);
    EXPECT_EQ(StatusLine(), "连接服务器中，请稍候");
    Tick();
    EXPECT_EQ(GetServerLoginState(), SERVERLOGIN_DONE);
    EXPECT_FALSE(IsServerLoginLoopRunning());
    EXPECT_EQ(director().runningScene(), gameScene.get());
}

TEST_F(ServerSelTest, ARefusedLoginShowsTheServersTextAndLetsThePlayerTryAgain) {
    ShowServerSel({"1,one,1,127.0.0.1,9001"});
    EnterAndSendLogin();
    // A first value of 0 refuses the login and the second is the text to show; the accepted login
    // above answers with 1.
    Reply("MSG_SC_USERLOGINRET", {0, std::string("账号已被封停")});
    Tick();
    EXPECT_EQ(StatusLine(), "账号已被封停");
    EXPECT_EQ(GetServerLoginState(), SERVERLOGIN_IDLE);
    EXPECT_FALSE(IsServerLoginLoopRunning());
    EXPECT_TRUE(ControlsTouchable());
    EXPECT_EQ(director().runningScene(), loginScene.get());

    EnterAndSendLogin();
    // The second try opens a connection of its own and does not go on with the first.
    EXPECT_EQ(server_.ConnectCount(), 2);
}

TEST_F(ServerSelTest, AServerNoticeDuringLoginClosesTheConnection) {
    // The notice is shown whether the server keeps the link open or closes it right after.
    for (const bool serverCloses : {false, true}) {
        SCOPED_TRACE(serverCloses ? "server closes after the notice" : "server keeps the link");
        ShowServerSel({"1,one,1,127.0.0.1,9001"});
        EnterAndSendLogin();
        Reply("MSG_SC_SERVERMSG", {std::string("维护中")});
        // The notice is queued before the link drops. The client must read what has already
        // arrived before it reacts to the closed link, or the second round would show no box.
        if (serverCloses) server_.DropLink();
        Tick();
        ASSERT_EQ(InfoBoxes().size(), 1u);
        EXPECT_EQ(BoxText(InfoBoxes()[0]), "维护中");
        // A negative status means that the connection is gone, also in the round where the server
        // kept it open: there the client is the one that closes it.
        EXPECT_LT(GetNetStatus(), 0);
        EXPECT_EQ(StatusLine(), "");
        EXPECT_TRUE(ControlsTouchable());
        EXPECT_FALSE(IsServerLoginLoopRunning());
        EXPECT_TRUE(log_.contains("ServerLoginLoop Status == 1 msgID=131"));
        // Empties the scene of boxes for the next round's count. InfoBoxes returns its own vector,
        // so removing children does not disturb the loop.
        for (const auto& box : InfoBoxes())
            box->removeFromParent();
    }
}

TEST_F(ServerSelTest, AFailedConnectionShowsTheMessageAndAnotherServerCanBeChosenAtOnce) {
    ShowServerSel({"1,one,1,127.0.0.1,9001", "2,two,1,127.0.0.1,9002"});
    // Has to be set before Enter, because the connection is attempted on the tick that follows.
    server_.SetConnectMode(NetLoopback::ConnectMode::Refuse);
    Enter();
    Ticks(2);
    EXPECT_TRUE(log_.contains("connect failed"));
    EXPECT_EQ(StatusLine(), "连接失败，请检查网络");
    EXPECT_FALSE(IsServerLoginLoopRunning());
    EXPECT_TRUE(ControlsTouchable());

    Tap(Control(SERVERSEL_TAG_CURRENT));
    Tap(List()->items()[1]);
    EXPECT_EQ(g_lastSelServer, 1);
}

TEST_F(ServerSelTest, WhileConnectingTheControlsAndTheListTakeNothing) {
    ShowServerSel({"1,one,1,127.0.0.1,9001", "2,two,1,127.0.0.1,9002"});
    // The connection attempt stays pending, which keeps the state at connecting through all three
    // ticks.
    server_.SetConnectMode(NetLoopback::ConnectMode::Hold);
    Enter();
    Ticks(3);
    EXPECT_EQ(GetServerLoginState(), SERVERLOGIN_CONNECTING);
    Tap(Control(SERVERSEL_TAG_CURRENT));
    EXPECT_FALSE(Control(SERVERSEL_TAG_LIST)->isVisible());
    Enter();
    // The second Enter had no effect; otherwise there would be two connection attempts.
    EXPECT_EQ(server_.ConnectCount(), 1);
}

TEST_F(ServerSelTest, WithAnEmptyListEnterOnlySaysSo) {
    ShowServerSel({});
    EXPECT_EQ(g_lastSelServer, 0);
    Enter();
    Ticks(2);
    // Nothing is selected, so Enter stops at the message. It neither connects nor stores a choice,
    // and the controls stay usable.
    EXPECT_EQ(StatusLine(), strNoServerAvailable);
    EXPECT_EQ(server_.ConnectCount(), 0);
    EXPECT_TRUE(ControlsTouchable());
    EXPECT_EQ(Stored("LastSelServer"), "");
}

TEST_F(ServerSelTest, AKickShowsItsReasonInTheStatusLine) {
    ShowServerSel({"1,one,1,127.0.0.1,9001"});
    // Called directly and without a connection, as only the way of the text to the status line
    // matters here.
    OnBeKicked("重复登录");
    EXPECT_EQ(StatusLine(), "重复登录");
}

TEST_F(ServerSelTest, TheChangeAccountButtonSwitchesTheStoreAccount) {
    ShowServerSel({"1,one,1,127.0.0.1,9001"});
    const std::string before = TarvoDeviceId();
    Tap(Screen()->getChildByName("changeUser"));
    // The store's account sheet; no account was made here yet, so it offers only "新建账号".
    auto sheet = loginScene->getChildByName("TarvoSheet");
    ASSERT_TRUE(sheet);
    Tap(sheet->getChildByName("panel")->getChildByName("option1"));
    Tick();
    EXPECT_EQ(storeLogins_.load(), 1);
    EXPECT_FALSE(TarvoDeviceId().empty());
    EXPECT_NE(TarvoDeviceId(), before);
    // The new account has another device id, and the user code has to be the one for that id, no
    // longer the kCode that ShowServerSel had set.
    EXPECT_EQ(GetUserCode(), CodeFor(TarvoDeviceId()));
    EXPECT_TRUE(Screen());
}

}  // namespace
