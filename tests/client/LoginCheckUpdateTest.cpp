// The update check screen against a local update host and store service: the three steps, the
// stored version code, the alternate endpoints, and every way the check can end.

#include "tests/client/LoginFixture.h"

namespace {

// Steps the update check with the clock against local hosts and reads its state, labels and stored
// codes on the way. A check goes from the update to the server list and then to the store login. A
// failed update still leads on to the list, while a failed list or a too old client ends the
// check. Files are published before StartLogin, since the first ticks already ask for them, and
// tests that start several logins reset the units, the director and the update settings between
// rounds.
class CheckUpdateTest : public LoginFixture {
protected:
    // Null before there is a login scene and again once the check has given way to the server
    // selection, so tests also use it to see whether the screen is still up.
    std::shared_ptr<engine::Layer> CheckLayer() {
        auto node =
            loginScene ? loginScene->getChildByName<engine::Layer>("CheckUpdateLayer") : nullptr;
        return node;
    }
    std::string FirstLabel() { return LabelText(CheckLayer(), 1); }
    std::string SecondLabel() { return LabelText(CheckLayer(), 2); }
};

TEST_F(CheckUpdateTest, FromAFreshDirectoryUpdatesDownloadsTheListLogsInAndShowsTheServers) {
    PublishUpdate(12);
    http_.SetSignedFile("/server.txt", ServerListText("", {"1,star,1,127.0.0.1,9001"}),
                        key_.secret);
    StartLogin();
    EXPECT_EQ(FirstLabel(), "检查更新文件……");
    EXPECT_EQ(SecondLabel(), "");
    EXPECT_EQ(Stored("current-version-code"), "11");

    Tick();  // state 0: endpoints chosen, update started
    EXPECT_TRUE(log_.contains("CheckUpdateLoop, status=0"));
    EXPECT_TRUE(log_.contains("update_packUrl=" + http_.BaseUrl() + "update.zip"));
    EXPECT_EQ(GetCheckUpdateState(), CHECKUPDATE_STATE_UPDATING);

    Tick();  // state 1: the update is applied; the server list download starts
    EXPECT_EQ(Stored("current-version-code"), "12");
    // The unpacked script proves that the package was applied and not just that the version code
    // was raised.
    EXPECT_EQ(testhttp::ReadFile(dir_.path() / "scripts/Notes.script"), kUpdatedTable);
    EXPECT_EQ(FirstLabel(), "更新服务器列表……");
    EXPECT_EQ(GetCheckUpdateState(), CHECKUPDATE_STATE_SERVERLIST);

    Tick();  // state 2: the list is there; the store login starts
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "server.list"));
    EXPECT_EQ(FirstLabel(), "登录中……");
    EXPECT_EQ(GetCheckUpdateState(), CHECKUPDATE_STATE_STORELOGIN);

    Tick();  // the store answers: the screen goes and the server selection screen comes
    EXPECT_EQ(TarvoGetLoginStatus(), TARVO_STATUS_LOGGED_IN);
    EXPECT_FALSE(CheckLayer());
    EXPECT_TRUE(g_mainInited);
    ASSERT_EQ(g_serverList.size(), 1u);
    EXPECT_EQ(g_serverList[0].name, "star");
    EXPECT_EQ(CountChildrenNamed(*loginScene, "ServerSelLayer"), 1);

    // A second success report (the SDK and the poll both say so) changes nothing.
    OnTarvoLogin(true, "");
    director().advance(2.0);
    EXPECT_EQ(CountChildrenNamed(*loginScene, "ServerSelLayer"), 1);
    // The repeated report must not start another store login either.
    EXPECT_EQ(storeLogins_.load(), 1);
}

TEST_F(CheckUpdateTest, TheStoredVersionCodeNeverStaysBelowTheBuiltInOne) {
    // The codes compare as numbers: 9 is raised to 11 although it sorts after it as text, and 12
    // is kept. Text that is no number, such as abc, is replaced too.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"9", "11"}, {"12", "12"}, {"", "11"}, {"abc", "11"}, {"11", "11"}};
    for (const auto& [stored, expected] : cases) {
        engine::UserDefault::instance().setStringForKey("current-version-code", stored);
        InitCheckUpdateLayerUnit();
        // No tick follows: the stored code is already corrected once the layer has been created.
        CreateCheckUpdateLayer();
        EXPECT_EQ(Stored("current-version-code"), expected) << "stored " << stored;
    }
}

TEST_F(CheckUpdateTest, ExConfigAboveZeroSelectsTheAlternateEndpoints) {
    // Spaces around the number, a plus sign and a fraction are accepted, but the whole text must
    // be a number, so 1x does not count.
    const std::vector<std::pair<std::string, bool>> cases{
        {"1", true}, {" 1", true}, {"+1", true},  {"1.5", true}, {"0.5 ", true}, {"0", false},
        {"", false}, {"x", false}, {"-3", false}, {"1x", false}, {"nan", false}, {"0.0", false}};
    // The alternate cases come first, so no earlier round has logged the default package address
    // when its absence is checked.
    for (const auto& [exConfig, alternate] : cases) {
        SCOPED_TRACE("ExConfig=" + exConfig);
        ResetUnits();
        engine::UserDefault::instance().setStringForKey("ExConfig", exConfig);
        StartLogin();
        Tick();
        const std::string defaultPack = http_.BaseUrl() + "update.zip";
        EXPECT_EQ(log_.contains("update_packUrl=" + defaultPack), !alternate);
        EXPECT_EQ(update_packUrl != defaultPack, alternate);
        director().reset();
        // An alternate round has changed update_packUrl, so the settings are made again for the
        // next one.
        ConfigureUpdates();
    }
}

TEST_F(CheckUpdateTest, AnUnverifiablePackageIsAFailedUpdateAndTheLoginGoesOn) {
    PublishUpdate(12);
    // Has to follow PublishUpdate: it swaps the package alone, so the published signature no
    // longer fits.
    http_.SetFile("/update.zip", testhttp::MakeZip({{"scripts/Notes.script", "tampered"}}));
    http_.SetSignedFile("/server.txt", ServerListText("", {"1,star,1,127.0.0.1,9001"}),
                        key_.secret);
    // Planted so that the failed update can be seen to clear it.
    engine::UserDefault::instance().setStringForKey("downloaded-version-code", "12");
    StartLogin();
    Ticks(2);
    EXPECT_EQ(Stored("downloaded-version-code"), "");
    EXPECT_EQ(Stored("current-version-code"), "11");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "scripts/Notes.script"));
    EXPECT_EQ(FirstLabel(), "更新服务器列表……");
    Ticks(2);
    EXPECT_TRUE(g_mainInited);
}

TEST_F(CheckUpdateTest, WithNoUpdateHostTheServerListIsDownloadedAtOnce) {
    // No ver.txt at all: the update fails at its first step.
    http_.SetSignedFile("/server.txt", ServerListText("", {"1,star,1,127.0.0.1,9001"}),
                        key_.secret);
    StartLogin();
    // The first tick starts the update; the second finds that it failed and moves on to the list
    // without asking for the package.
    Ticks(2);
    EXPECT_EQ(GetCheckUpdateState(), CHECKUPDATE_STATE_SERVERLIST);
    EXPECT_EQ(http_.Hits("/update.zip"), 0);
}

TEST_F(CheckUpdateTest, AFailedServerListDownloadEndsTheCheck) {
    PublishUpdate(11);  // up to date
    StartLogin();
    Ticks(3);
    EXPECT_EQ(FirstLabel(), "连接失败，请检查网络");
    EXPECT_EQ(SecondLabel(), "");
    EXPECT_EQ(GetCheckUpdateState(), CHECKUPDATE_STATE_START);
    EXPECT_FALSE(IsCheckUpdateRunning());
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "server.list"));
    // Five more seconds would expose a loop that still runs: there is no store login, and the
    // screen stays up with its message.
    director().advance(5.0);
    EXPECT_EQ(storeLogins_.load(), 0);
    EXPECT_TRUE(CheckLayer());
}

// A list that does not verify with the update key could send the account code anywhere: it is
// a failed server list, and no server of it is ever shown.
TEST_F(CheckUpdateTest, AServerListThatDoesNotVerifyEndsTheCheck) {
    // Both lists are well formed and built the same way, so the signature alone decides.
    const std::string forged = ServerListText("", {"1,evil,1,203.0.113.9,9001"});
    const std::string genuine = ServerListText("", {"1,star,1,127.0.0.1,9001"});
    const testhttp::SigningKey otherKey;
    struct Case {
        const char* what;
        std::optional<std::string> signature;  // nothing: no signature file
    };
    const Case cases[] = {
        {"no signature file", std::nullopt},
        {"signed with another key", filesig::Sign(forged, otherKey.secret)},
        {"the signature of another list", filesig::Sign(genuine, key_.secret)},
        {"not a signature", std::string("c2lnbmF0dXJl\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PublishUpdate(11);  // up to date
        http_.SetFile("/server.txt", forged);
        if (c.signature) {
            http_.SetFile("/server.txt.sig", *c.signature);
        } else {
            // A signature left by another round would turn this case into a wrong signature
            // instead of a missing one.
            http_.RemoveFile("/server.txt.sig");
        }
        StartLogin();
        Ticks(3);
        EXPECT_EQ(FirstLabel(), strLoginConnectFailed);
        EXPECT_FALSE(IsCheckUpdateRunning());
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "server.list"));
        EXPECT_TRUE(log_.contains("does not verify") || log_.contains("server.txt.sig"));
        EXPECT_EQ(storeLogins_.load(), 0);
        ResetUnits();
        director().reset();
        ConfigureUpdates();
    }
}

TEST_F(CheckUpdateTest, ATooOldClientSeesTheNoticeAndGoesNoFurther) {
    // The second argument asks for a client one above the built-in code, so this one is too old.
    PublishUpdate(12, CHECKUPDATE_BUILTIN_VERSION_CODE + 1);
    http_.SetSignedFile("/server.txt", ServerListText("", {"1,star,1,127.0.0.1,9001"}),
                        key_.secret);
    StartLogin();
    Ticks(2);
    EXPECT_FALSE(IsCheckUpdateRunning());
    EXPECT_EQ(GetCheckUpdateState(), CHECKUPDATE_STATE_START);
    EXPECT_EQ(Stored("current-version-code"), "999999");
    EXPECT_EQ(CountChildrenNamed(*loginScene, "InfoBoxBig"), 1);
    EXPECT_TRUE(CheckLayer());
    director().advance(3.0);
    // The list is published, so zero requests mean that the check stopped and not that a download
    // failed.
    EXPECT_EQ(http_.Hits("/server.txt"), 0);
}

TEST_F(CheckUpdateTest, ARefusedStoreLoginShowsTheMessageAndALaterSuccessContinues) {
    refuseStore_ = true;
    http_.SetSignedFile("/server.txt", ServerListText("", {"1,star,1,127.0.0.1,9001"}),
                        key_.secret);
    StartLogin();
    Ticks(4);
    EXPECT_EQ(GetCheckUpdateState(), CHECKUPDATE_STATE_STORELOGIN);
    EXPECT_NE(FirstLabel(), "登录中……");
    EXPECT_FALSE(FirstLabel().empty());
    // Unlike a failed server list, a refusal leaves the check running, which lets the later
    // success carry on from here.
    EXPECT_TRUE(IsCheckUpdateRunning());

    refuseStore_ = false;
    // How many ticks the retry needs is left open. The limit of 20 makes a retry that does not
    // come fail below instead of hanging.
    for (int i = 0; i < 20 && !g_mainInited; ++i)
        Tick();
    EXPECT_TRUE(g_mainInited);
    EXPECT_FALSE(CheckLayer());
    EXPECT_EQ(CountChildrenNamed(*loginScene, "ServerSelLayer"), 1);
}

}  // namespace
