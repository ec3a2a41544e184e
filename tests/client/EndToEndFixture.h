#pragma once
// End to end: the reference server's executable on 127.0.0.1 with its game clock sped up, and
// the whole client in this process over real sockets. A test signs a new account in with the
// store stand-in, logs in to the game server and enters the game scene.
//
// The server runs on the wall clock; the client's manual clock is stepped one frame at a time
// while the test waits for each outcome. The waits hold nothing about speed: their one real-time
// limit, generous for a loaded 2-core machine under sanitizers, only turns a silent server into
// a failure instead of a hang. (How often the server fights is its own tests' business.)

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/TarvoSdk.h"
#include "client/requests.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "engine/text/LabelAtlas.h"
#include "game/ScriptCodec.h"
#include "game/string_split.h"
#include "protocol/MessageIds.h"
#include "tests/client/BattleFixture.h"
#include "tests/server/ServerProcess.h"

#ifdef MOONSTAR_SERVER_EXECUTABLE

// The limit of every wait, in real seconds.
inline constexpr double kEndToEndDeadlineSeconds = 120.0;

class GameEndToEndTest : public ::testing::Test {
protected:
    using WallClock = std::chrono::steady_clock;
    static constexpr int kTimeScale = 30;  // one real second is thirty seconds of server time
    static constexpr double kDeadlineSeconds = kEndToEndDeadlineSeconds;

    void SetUp() override {
        PrepareClient();
        if (HasFatalFailure()) return;
        gameTimeStart = servertest::NoonOfTomorrow();
        PrepareServer();
        if (HasFatalFailure()) return;
        std::vector<std::string> args = serverArgs;
        args.insert(args.end(), {"--game-time-start", std::to_string(gameTimeStart)});
        std::string error;
        auto started = servertest::StartServerProcess(MOONSTAR_SERVER_EXECUTABLE, dataDir,
                                                      kTimeScale, error, args);
        ASSERT_TRUE(started) << error;
        server = std::move(started->process);
        gamePort = started->gamePort;
        httpPort = started->httpPort;
    }

    // The client's units reset and its writable directory in a new dataDir of the test's own.
    void PrepareClient() {
        engine::SetLogToStderr(false);
        director().reset();
        engine::NotificationCenter::instance().reset();
        ResetGameSceneUnits();
        InitScripts();
        ResetTarvoSdk();

        char pattern[] = "/tmp/moonstar-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dataDir = pattern;
        // The client's stored device account goes to a writable directory of the test's own.
        std::filesystem::create_directories(dataDir / "client");
        engine::FileUtils::instance().setWritablePath(dataDir / "client");
        engine::UserDefault::instance().purge();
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

    // Writes what the server needs in dataDir before it starts, and fills serverArgs.
    virtual void PrepareServer() {}

    // The client's writable directory, searched first by the client and, once the server is
    // given these asset folders, by the server too: tables written there change both sides.
    std::filesystem::path WritableDir() const { return dataDir / "client"; }
    std::vector<std::string> AssetsWithWritableFirst() const {
        return {"--assets", WritableDir().string(), "--assets", MOONSTAR_SOURCE_ASSETS,
                "--assets", MOONSTAR_BUILD_ASSETS};
    }

    // The shipped table data/<name>.csv, each row's fields passed through change, encoded into
    // the writable directory's scripts/<name>.script.
    template <class Change>
    void WriteChangedTable(const std::string& name, Change change) const {
        std::filesystem::create_directories(WritableDir() / "scripts");
        std::ifstream in(std::filesystem::path(MOONSTAR_SOURCE_ASSETS) / "data" / (name + ".csv"),
                         std::ios::binary);
        std::ostringstream plain;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto fields = string_split(line, ",");
            change(fields);
            line = fields.empty() ? "" : fields[0];
            for (std::size_t i = 1; i < fields.size(); ++i)
                line += "," + fields[i];
            plain << line << "\r\n";
        }
        std::ofstream(WritableDir() / "scripts" / (name + ".script"), std::ios::binary)
            << scriptcodec::Encode(plain.str());
    }

    // Idle wins pay no money: idle battles go on during a test, and one that ends while a
    // request is under way would move the money the test checks that request by.
    void IdleWinsPayNoMoney() {
        constexpr std::size_t kMapMoney = 5;  // the map table's money of a won battle
        WriteChangedTable("Map", [](std::vector<std::string>& f) {
            const bool row = !f.empty() && !f[0].empty() &&
                             f[0].find_first_not_of("0123456789") == std::string::npos;
            if (row && f.size() > kMapMoney) f[kMapMoney] = "0";
        });
        serverArgs = AssetsWithWritableFirst();
    }

    static engine::Director& director() { return engine::Director::instance(); }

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

    // The first node named name in root's tree (root included), or null.
    static std::shared_ptr<engine::Node> Find(const std::shared_ptr<engine::Node>& root,
                                              std::string_view name) {
        if (!root) return nullptr;
        if (root->name() == name) return root;
        for (const auto& child : root->children())
            if (auto found = Find(child, name)) return found;
        return nullptr;
    }

    // The popup of this name shown in the game scene, or null.
    static std::shared_ptr<engine::Node> Popup(std::string_view name) {
        return gameScene ? gameScene->getChildByName(name) : nullptr;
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

    // A new account is welcomed with the newbie notice, which takes every touch until closed.
    static void CloseNewbieNotice() {
        if (const auto notice = gameScene->getChildByName("InfoBoxBig"))
            Tap(notice->getChildByName("ok"));
    }

    // The client of this process in the game scene as the device's account (made before).
    void EnterAs(const char* device) {
        engine::UserDefault::instance().setStringForKey("TarvoDeviceId", device);
        EnterGame();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(FramesUntil([] { return g_actorData.actorID.has_value(); }));
        CloseNewbieNotice();
    }

    static std::shared_ptr<engine::Node> Screen(int id) { return gameScene->getChildByTag(id); }
    static bool Shown(int id) { return GetCurMainMutexLayerID() == id; }

    // The main screen's clan button, reached through the bottom menu.
    void OpenClanFromMainScreen() {
        Tap(gameMenuLayer->getChildByTag(GAMELAYER_MAINUI));
        ASSERT_TRUE(Shown(GAMELAYER_MAINUI));
        Tap(Screen(GAMELAYER_MAINUI)
                ->getChildByTag(MAINUI_TAG_CENTER)
                ->getChildByTag(MAINUI_BTN_CLAN));
    }

    static std::string TopBarDigits(int tag) {
        const auto screen = gameScene->getChildByTag(GAMELAYER_MAINUI);
        const auto bar = screen->getChildByTag(MAINUI_TAG_TOPBAR);
        const auto digits = bar->getChildByTag<engine::LabelAtlas>(tag);
        return digits ? digits->string() : "";
    }

    std::filesystem::path dataDir;
    // The game time the server's clock starts from (set before PrepareServer runs).
    std::int64_t gameTimeStart = 0;
    std::vector<std::string> serverArgs;
    std::unique_ptr<servertest::ChildProcess> server;
    int gamePort = 0;
    int httpPort = 0;
};

// A second client for tests of two players: this test binary again, running only the tests of
// filter, which learn the server's ports from the environment variable named by `variable` and
// report each step as a line "<prefix><step>" on stdout.
class PeerClient {
public:
    PeerClient(std::string variable, std::string prefix)
        : variable_(std::move(variable)), prefix_(std::move(prefix)) {}

    // In the peer's process: the ports it was given, or false when this process is no peer.
    bool ReadPorts(int& gamePort, int& httpPort) const {
        const char* ports = std::getenv(variable_.c_str());
        if (!ports) return false;
        const std::string both = ports;
        gamePort = std::stoi(both.substr(0, both.find(',')));
        httpPort = std::stoi(both.substr(both.find(',') + 1));
        return true;
    }
    void Report(const std::string& step) const { std::cout << prefix_ << step << std::endl; }

    // In the starting process.
    void Start(const std::string& filter, int gamePort, int httpPort) {
        char self[4096];
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(length, 0);
        self[length] = '\0';
        process_ = std::make_unique<servertest::ChildProcess>(
            std::vector<std::string>{self, "--gtest_filter=" + filter},
            std::vector<std::string>{variable_ + "=" + std::to_string(gamePort) + "," +
                                     std::to_string(httpPort)});
    }
    // Reads the peer's output up to its report of step; false when it ended or fell silent.
    bool Reported(const std::string& step) {
        const int limitMs = static_cast<int>(kEndToEndDeadlineSeconds * 1000);
        while (const auto line = process_->readLine(limitMs)) {
            output_ += *line + "\n";
            if (*line == prefix_ + step) return true;
        }
        return false;
    }
    int Wait() { return process_->wait(); }
    const std::string& Output() const { return output_; }

private:
    std::string variable_;
    std::string prefix_;
    std::unique_ptr<servertest::ChildProcess> process_;
    std::string output_;
};

#endif  // MOONSTAR_SERVER_EXECUTABLE
