// Record and replay end to end: a session against the reference server's executable (a new
// account logs in through the login screens, sets its idle team, wins idle battles and buys a
// quick battle) is recorded, then replayed headless with no difference; the same recording
// with one server frame edited reports the first difference; and the recording converted to a
// scenario runs green.
//
// The server runs on the wall clock (sped up); the client's clock is stepped one 60th of a
// second at a time, and before each frame the background downloads are let finish, as the
// scenario runner does, with limits in real time so that a silent server fails the test.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bridge/Net.h"
#include "bridge/TarvoSdk.h"
#include "bridge/UpdateManager.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/LoginScene/CheckUpdateLayer.h"
#include "client/LoginScene/ServerSelLayer.h"
#include "client/VisibleRect.h"
#include "client/loginstrings.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/ReConnecting.h"
#include "client/scenario/Recorder.h"
#include "client/scenario/Recording.h"
#include "client/scenario/Replay.h"
#include "client/scenario/ScenarioRunner.h"
#include "client/scenario/ScenarioService.h"
#include "client/scenario/StatePaths.h"
#include "client/scenario/WidgetPaths.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/UserDefault.h"
#include "engine/ui/ScrollView.h"
#include "protocol/Codec.h"
#include "protocol/MessageIds.h"
#include "tests/client/ClientStartup.h"
#include "tests/server/ServerProcess.h"

#ifdef MOONSTAR_SERVER_EXECUTABLE

namespace {

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;
using scenario::Json;

constexpr int kTimeScale = 30;  // one real second is thirty seconds of server time

class ReplayEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        director().reset();
        char pattern[] = "/tmp/moonstar-replay-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "client");
        std::string error;
        auto started = servertest::StartServerProcess(
            MOONSTAR_SERVER_EXECUTABLE, dir / "server", kTimeScale, error,
            {"--game-time-start", std::to_string(servertest::NoonOfTomorrow())});
        ASSERT_TRUE(started) << error;
        server = std::move(started->process);
        gamePort = started->gamePort;
        httpPort = started->httpPort;
    }

    void TearDown() override {
        scenario::StopRecording();
        director().reset();
        engine::NotificationCenter::instance().reset();
        NetClose();
        ResetTarvoSdk();
        ResetUpdateManager();
        unsetenv("MOONSTAR_STORE_BASE_URL");
        unsetenv("MOONSTAR_UPDATE_BASE_URL");
        engine::UserDefault::instance().purge();
        engine::FileUtils::instance().reset();
        updateHost.reset();
        server.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        InitGameSceneUnit();
        InitMainUnit();
        InitMaindefUnit();
        engine::SetLogToStderr(true);
    }

    static engine::Director& director() { return engine::Director::instance(); }

    // The client as the player starts it: the update check against a local host that lists
    // the server, the store login against the server's store route, the login scene.
    void StartClient() {
        engine::FileUtils::instance().setWritablePath(dir / "client");
        engine::UserDefault::instance().purge();
        scenario::ServiceSettings settings;
        settings.serverListLines =
            scenario::ScenarioService::DefaultServerList("127.0.0.1", gamePort);
        updateHost = std::make_unique<scenario::ScenarioService>(settings);
        ASSERT_TRUE(updateHost->running());
        setenv("MOONSTAR_UPDATE_BASE_URL", updateHost->baseUrl().c_str(), 1);
        setenv("MOONSTAR_STORE_BASE_URL",
               ("http://127.0.0.1:" + std::to_string(httpPort) + "/").c_str(), 1);
        updateHost->configureUpdates((dir / "client").string());
        std::string error;
        ASSERT_TRUE(scenario::StartRecording({recording()}, error)) << error;
        started = WallClock::now();
        StartGameForTest();
    }

    // One frame, once the background downloads are done and no sooner than a phone would run
    // it: the client keeps to the wall clock, so a session of a few real seconds records a few
    // seconds of frames (bounded in real time).
    bool Frame() const {
        const auto deadline = WallClock::now() + std::chrono::seconds(20);
        const auto due = started + std::chrono::duration<double>(director().time());
        while (UpdateManagerBusy() || TarvoBusy() || WallClock::now() < due) {
            if (WallClock::now() > deadline) return false;
            std::this_thread::yield();
        }
        director().step(1.0 / 60.0);
        return true;
    }

    // Frames until done() holds or `seconds` of real time have passed.
    template <class Done>
    bool FramesUntil(Done done, double seconds) const {
        const auto deadline = WallClock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (WallClock::now() > deadline || !Frame()) return false;
        }
        return true;
    }

    // Frames for `seconds` of engine time.
    bool Frames(double seconds) const {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (!Frame()) return false;
        }
        return true;
    }

    static engine::Node* Widget(const std::string& path) { return scenario::FindWidget(path).node; }

    // A finger's tap at the widget's centre, through the dispatcher the recorder watches.
    static void Tap(const std::string& path) {
        engine::Node* node = Widget(path);
        ASSERT_TRUE(node) << path << ": " << scenario::FindWidget(path).error;
        TapNode(*node);
    }
    static void TapNode(const engine::Node& node) {
        const engine::Size size = node.contentSize();
        const engine::Vec2 at = node.convertToWorldSpace({size.width / 2, size.height / 2});
        director().touchDispatcher().touchBegan(1, at);
        director().touchDispatcher().touchEnded(1, at);
    }

    // Logs in through the screens, sets the idle team, wins battles, buys a quick battle.
    void PlaySession() {
        StartClient();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(FramesUntil([] { return Widget("login/ServerSelLayer") != nullptr; }, 30.0));
        if (Widget("login/InfoBoxBig/ok")) Tap("login/InfoBoxBig/ok");
        ASSERT_TRUE(Frames(0.5));
        Tap("login/ServerSelLayer/3");
        ASSERT_TRUE(FramesUntil(
            [] {
                return gameScene && director().runningScene() == gameScene.get() &&
                       IsMainMutexLayersBuilt() && g_actorData.actorID.has_value() &&
                       std::any_of(g_heroData.begin(), g_heroData.end(),
                                   [](const auto& hero) { return hero.second.IsOwned(); });
            },
            30.0))
            << "no game scene";
        ASSERT_TRUE(Frames(0.5));
        // A new account is welcomed with the newbie notice first.
        if (Widget("game/InfoBoxBig/ok")) Tap("game/InfoBoxBig/ok");
        ASSERT_TRUE(Frames(0.5));

        // The idle screen, its team popup: the first hero in the first slot, saved.
        Tap("game/GameMenuLayer/2");
        ASSERT_TRUE(Frames(0.5));
        Tap("game/IdleBattleLayer/7");
        ASSERT_TRUE(Frames(0.5));
        if (g_curSelHero[0] > 0) Tap("game/HeroSel/panel/slot1");
        auto* list = dynamic_cast<engine::ui::ScrollView*>(Widget("game/HeroSel/panel/heroList"));
        ASSERT_TRUE(list && !list->innerContainer()->children().empty());
        TapNode(*list->innerContainer()->children().front());
        Tap("game/HeroSel/panel/save");
        ASSERT_TRUE(FramesUntil([] { return g_curSelHero[0] > 0; }, 10.0)) << "no team answer";

        // Battles won within a minute of server time.
        const int startMoney = g_actorData.money;
        ASSERT_TRUE(
            FramesUntil([&] { return g_actorData.money > startMoney; }, 60.0 / kTimeScale + 5))
            << "no battle was won";

        // A quick battle, confirmed; the server's answer (its report or a refusal) comes back.
        Tap("game/IdleBattleLayer/6");
        ASSERT_TRUE(Frames(0.5));
        Tap("game/ConfirmBox/ok");
        ASSERT_TRUE(Frames(2.0));
        scenario::StopRecording();
    }

    fs::path recording() const { return dir / "session.msrec"; }

    // Back to a fresh client for the replay.
    void ResetClient() {
        director().reset();
        engine::NotificationCenter::instance().reset();
        NetClose();
        ResetTarvoSdk();
        ResetUpdateManager();
        engine::UserDefault::instance().purge();
        engine::FileUtils::instance().reset();
        InitGameSceneUnit();
        InitMainUnit();
        InitMaindefUnit();
    }

    int Replay(const fs::path& file, std::optional<std::string> scenarioOut = std::nullopt) {
        ResetClient();
        scenario::ReplayOptions options;
        options.recordingFile = file.string();
        options.reportFile = (dir / "report.json").string();
        options.scenarioOut = std::move(scenarioOut);
        return scenario::RunReplayFile(options, StartGameForTest);
    }

    Json Report() const {
        std::ifstream in(dir / "report.json");
        return Json::parse(in);
    }

    fs::path dir;
    WallClock::time_point started;
    std::unique_ptr<servertest::ChildProcess> server;
    std::unique_ptr<scenario::ScenarioService> updateHost;
    int gamePort = 0;
    int httpPort = 0;
};

std::vector<std::string> SentNames(const scenario::Recording& recording) {
    std::vector<std::string> names;
    for (const auto& event : recording.events) {
        if (event.kind != scenario::RecordedEvent::Kind::Sent) continue;
        auto decoded = protocol::DecodePayload(event.bytes);
        names.push_back(decoded ? decoded.value->name : "?");
    }
    return names;
}

TEST_F(ReplayEndToEndTest, ARecordedSessionReplaysConvertsAndReportsAnEditedFrame) {
    PlaySession();
    if (HasFatalFailure()) return;

    std::ifstream in(recording(), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    auto parsed = scenario::ParseRecording(text);
    ASSERT_TRUE(std::holds_alternative<scenario::Recording>(parsed))
        << std::get<scenario::RecordingError>(parsed).line << ": "
        << std::get<scenario::RecordingError>(parsed).message;
    const auto& session = std::get<scenario::Recording>(parsed);
    const auto sent = SentNames(session);
    for (const char* request : {"MSG_CS_USERLOGIN", "MSG_CS_GUAJISETHERO", "MSG_CS_QUICKBATTLE"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), request), sent.end()) << request;
    // The account code never reaches the file.
    const std::string code = GetUserCode();
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(text.find(code), std::string::npos);
    std::string hexCode;
    for (const unsigned char c : code) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hexCode += kDigits[c >> 4];
        hexCode += kDigits[c & 15];
    }
    EXPECT_EQ(text.find(hexCode), std::string::npos);

    // The replay: the same requests in the same order.
    EXPECT_EQ(Replay(recording()), scenario::kScenarioPassed) << Report()["failure"].dump();

    // Converted, the recording is a scenario that runs green.
    const fs::path converted = dir / "session.scn";
    ASSERT_EQ(Replay(recording(), converted.string()), scenario::kScenarioPassed);
    ResetClient();
    scenario::RunOptions run;
    run.scenarioFile = converted.string();
    run.reportFile = (dir / "report.json").string();
    EXPECT_EQ(scenario::RunScenarioFile(run, StartGameForTest), scenario::kScenarioPassed)
        << Report()["failure"].dump();

    // One server frame edited: the login answer turned into a refusal, so the client stays on
    // the server selection and the first request it no longer sends is the difference.
    scenario::Recording edited = session;
    int editedLine = 0;
    for (auto& event : edited.events) {
        if (event.kind != scenario::RecordedEvent::Kind::Recv) continue;
        auto& bytes = event.bytes;
        for (std::size_t at = 0; at + 12 <= bytes.size(); ++at) {
            if (bytes[at + 4] == (MSG_SC_USERLOGINRET & 0xff) &&
                bytes[at + 5] == (MSG_SC_USERLOGINRET >> 8) && bytes[at + 6] == 0 &&
                bytes[at + 7] == 0 && bytes[at + 8] == 1) {
                bytes[at + 8] = 0;
                editedLine = event.line;
                break;
            }
        }
        if (editedLine) break;
    }
    ASSERT_NE(editedLine, 0) << "no login answer in the recording";
    std::string editedText = std::string(scenario::kRecordingHeader) + "\n";
    for (const auto& event : edited.events)
        editedText += scenario::FormatEvent(event) + "\n";
    const fs::path editedFile = dir / "edited.msrec";
    std::ofstream(editedFile, std::ios::binary) << editedText;
    EXPECT_EQ(Replay(editedFile), scenario::kScenarioFailed);
    const Json report = Report();
    ASSERT_TRUE(report.contains("failure")) << report.dump();
    EXPECT_GT(report["failure"]["line"].get<int>(), editedLine);
    EXPECT_TRUE(report["failure"].contains("time"));
    EXPECT_NE(report["failure"]["message"].get<std::string>().find("expected MSG_CS_"),
              std::string::npos)
        << report["failure"]["message"];
}

}  // namespace

#endif  // MOONSTAR_SERVER_EXECUTABLE
