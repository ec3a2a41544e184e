/*
 * Plays a parsed scenario against the client in this process and reports the outcome. Run executes
 * the steps in order through a table of methods and stops at the first failure. The start step
 * builds the surroundings (directory, local service, network loopback, display) and launches the
 * game; after it, clock steps drive the Director, other steps feed touches, keys and server
 * messages, and expectations compare what came out. Progress through the sent requests and the
 * debug lines is kept between expectations. The Runner changes process-wide singletons and
 * environment variables, which its destructor resets, so only one may exist at a time.
 */
#include "client/scenario/ScenarioRunner.h"

#include <SDL.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "bridge/TarvoSdk.h"
#include "bridge/UpdateManager.h"
#include "client/GameScene/GameScene.h"
#include "client/LoginScene/ServerSelLayer.h"
#include "client/main.h"
#include "client/scenario/ScenarioParser.h"
#include "client/scenario/ScenarioReport.h"
#include "client/scenario/ScenarioService.h"
#include "client/scenario/StatePaths.h"
#include "client/scenario/WidgetPaths.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/KeypadDispatcher.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/UserDefault.h"
#include "engine/render/Display.h"
#include "engine/ui/TextField.h"
#include "engine/ui/TextInput.h"
#include "protocol/Catalogue.h"
#include "protocol/Codec.h"
#include "protocol/MessageIds.h"

namespace scenario {

namespace {

namespace fs = std::filesystem;

// The fixed frame of advance and of the login walk. Time moves only when a step asks for it,
// whatever the speed of the machine.
constexpr double kFrameSeconds = 1.0 / 60.0;
// The address the default server list names; the loopback takes any.
constexpr const char* kServerHost = "127.0.0.1";
constexpr int kServerPort = 9100;
// The touch the runner's gestures use.
constexpr int kTouchId = 1;
constexpr int kSwipeMoves = 10;
// Bounds of the login walk: engine time and taps of the enter button.
constexpr double kLoginSeconds = 120.0;
constexpr int kLoginAttempts = 5;
// Real time a background download may take before the frame gives up waiting for it.
constexpr auto kBackgroundBound = std::chrono::seconds(20);

// A fresh, empty writable directory for the run, removed at the end.
class RunDirectory {
public:
    // mkdtemp makes the directory atomically with an unguessable name, readable by its owner
    // only; an empty path when it fails.
    RunDirectory() {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a string
        // that can be changed.
        std::string pattern = (fs::temp_directory_path() / "moonstar-scenario-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~RunDirectory() {
        // The error code keeps remove_all from throwing out of a destructor; a directory that
        // cannot be removed is left behind silently.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // A copy would remove the directory while the other object still uses it.
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The flag tells an unreadable file from an empty one, as both return an empty string.
std::string ReadWholeFile(const fs::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// For messages only: quotes are added but nothing is escaped, so this is not the form to write
// into a scenario file.
std::string TokenText(const Token& token) {
    if (token.kind == Token::Kind::Text) return "\"" + token.text + "\"";
    return token.text;
}

// Whether a state value equals the scenario's value.
bool StateEquals(const Json& value, const Token& expected) {
    using Kind = Token::Kind;
    // The kind of the expected token decides how the two are compared. A null state value equals
    // nothing.
    switch (expected.kind) {
        case Kind::Int:
            // A boolean state may be written as 1 or 0 as well as true or false.
            if (value.is_boolean()) return (value.get<bool>() ? 1 : 0) == expected.integer;
            if (value.is_number_integer()) return value.get<std::int64_t>() == expected.integer;
            if (value.is_number_float()) {
                // The tolerance takes up the rounding of single-precision values: 0.1 equals a
                // stored 0.10000000149, but not 0.1002.
                return std::fabs(value.get<double>() - expected.real) < 1e-4;
            }
            return false;
        case Kind::Real:
            return value.is_number() && std::fabs(value.get<double>() - expected.real) < 1e-4;
        case Kind::Bool:
            if (value.is_boolean()) return value.get<bool>() == expected.boolean;
            // true carries the integer 1, so it equals a state value of 1 but not of 2.
            return value.is_number_integer() && value.get<std::int64_t>() == expected.integer;
        case Kind::Text:
        case Kind::Word:
            return value.is_string() && value.get<std::string>() == expected.text;
    }
    return false;
}

// Whether a request's value equals the scenario's value ("_" matches any).
bool SentValueMatches(const protocol::Value& value, const Token& expected) {
    if (expected.kind == Token::Kind::Word && expected.text == "_") return true;
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        // A decimal does not match an integer, even 1.0 against 1; true and false match 1 and 0.
        return (expected.kind == Token::Kind::Int || expected.kind == Token::Kind::Bool) &&
               *number == expected.integer;
    }
    const auto& text = std::get<std::string>(value);
    // A request's text may be given quoted, as a bare word or as an integer, and is compared with
    // the token as written: the bare number 007 matches the text "007" but not "7".
    return expected.kind != Token::Kind::Bool && expected.kind != Token::Kind::Real &&
           text == expected.text;
}

// The account code is never written out: a message that quotes a request shows a mark instead.
std::string WithoutAccountCode(std::string text) {
    const std::string code = GetUserCode();
    // An empty code would be found at every position, and the replacing would never end.
    if (code.empty()) return text;
    for (std::size_t at = text.find(code); at != std::string::npos; at = text.find(code, at))
        text.replace(at, code.size(), "<account code>");
    return text;
}

std::string ValueText(const protocol::Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    return "\"" + std::get<std::string>(value) + "\"";
}

class Runner {
public:
    // Only stores its arguments; nothing is built or launched until the start step runs.
    Runner(RunOptions options, Scenario scenario, std::function<void()> startGame)
        : options_(std::move(options)),
          scenario_(std::move(scenario)),
          startGame_(std::move(startGame)) {}

    // Also clears up after a start that failed half-way, since Shutdown copes with parts that were
    // never made.
    ~Runner() { Shutdown(); }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    int Run() {
        // Shutdown turns this on again.
        engine::SetLogToStderr(false);
        // Every step is entered as "not run" first, so those after a failure still show in the
        // report. The loop below relies on both lists having the same order and length.
        for (const Step& step : scenario_.steps)
            report_.steps.push_back({step.line, step.source, "not run", "", std::nullopt});
        bool ok = true;
        for (std::size_t i = 0; i < scenario_.steps.size() && ok; ++i) {
            StepResult& result = report_.steps[i];
            // Handlers hand back their text and data through these two members; clearing them
            // keeps one step's message from appearing at the next.
            message_.clear();
            detail_.reset();
            ok = Execute(scenario_.steps[i]);
            result.status = ok ? "passed" : "failed";
            // Handlers quote requests as they were sent. The account code is replaced here, once
            // for all of them, before the message reaches the report or stderr.
            result.message = WithoutAccountCode(message_);
            result.detail = std::move(detail_);
            if (!ok) {
                report_.failedLine = scenario_.steps[i].line;
                report_.failure = result.message;
                // This is engine time, the sum of the frames stepped, not real time.
                report_.failedTime = engine::Director::instance().time();
            }
        }
        report_.outcome = ok ? "passed" : "failed";
        // A run that takes screenshots also shows the moment of its failure.
        if (!ok && drawing_) {
            std::string file;
            TakeScreenshot("failed", file);
        }
        Finish();
        if (ok) {
            std::printf("%s: passed (%zu steps)\n", options_.scenarioFile.c_str(),
                        scenario_.steps.size());
        }
        return ok ? kScenarioPassed : kScenarioFailed;
    }

private:
    using Handler = bool (Runner::*)(const Step&);

    // Some commands share a method, which then looks at the step's command: tap, press, release
    // and cancel use DoTouch, and the two visibility checks use ExpectVisibility.
    bool Execute(const Step& step) {
        static const std::map<std::string, Handler, std::less<>> handlers{
            {"store", &Runner::DoStore},
            {"server-list", &Runner::DoServerList},
            {"update-fails", &Runner::DoUpdateFails},
            {"store-login-fails", &Runner::DoStoreLoginFails},
            {"start", &Runner::DoStart},
            {"login", &Runner::DoLogin},
            {"recv", &Runner::DoRecv},
            {"recv-hex", &Runner::DoRecvHex},
            {"frame-hex", &Runner::DoFrameHex},
            {"advance", &Runner::DoAdvance},
            {"frame", &Runner::DoFrame},
            {"touch", &Runner::DoTouchAt},
            {"tap", &Runner::DoTouch},
            {"press", &Runner::DoTouch},
            {"release", &Runner::DoTouch},
            {"cancel", &Runner::DoTouch},
            {"swipe", &Runner::DoSwipe},
            {"type", &Runner::DoType},
            {"clipboard", &Runner::DoClipboard},
            {"key", &Runner::DoKey},
            {"background", &Runner::DoBackground},
            {"foreground", &Runner::DoForeground},
            {"drop-link", &Runner::DoDropLink},
            {"refuse-connect", &Runner::DoRefuseConnect},
            {"expect-sent", &Runner::ExpectSent},
            {"expect-sent-hex", &Runner::ExpectSentHex},
            {"expect-no-sent", &Runner::ExpectNoSent},
            {"expect-state", &Runner::ExpectState},
            {"expect-absent", &Runner::ExpectAbsent},
            {"expect-log", &Runner::ExpectLog},
            {"expect-no-log", &Runner::ExpectNoLog},
            {"expect-visible", &Runner::ExpectVisibility},
            {"expect-hidden", &Runner::ExpectVisibility},
            {"expect-text", &Runner::ExpectText},
            {"expect-screen", &Runner::ExpectScreen},
            {"expect-store", &Runner::ExpectStore},
            {"screenshot", &Runner::DoScreenshot},
            {"dump", &Runner::DoDump},
        };
        auto it = handlers.find(step.command);
        if (it == handlers.end()) return Fail("unknown step " + step.command);
        const bool ok = (this->*(it->second))(step);
        // A step can make the client connect without a frame being run, so a refusal that has been
        // used up is lifted here as well as after each frame.
        UpdateRefusal();
        return ok;
    }

    // Looks at the whole scenario, later steps included, so that start can know whether a
    // screenshot is still to come.
    bool HasStep(std::string_view command) const {
        for (const Step& step : scenario_.steps) {
            if (step.command == command) return true;
        }
        return false;
    }

    // Returns false so that a handler can leave with "return Fail(...)".
    bool Fail(std::string message) {
        message_ = std::move(message);
        return false;
    }

    // --- set-up ---

    bool DoStore(const Step& step) {
        // Set-up steps only take notes; start applies them. Values are stored in the order given,
        // so the later of two with the same key remains.
        initialStore_.emplace_back(step.args[0].text, step.args[1].text);
        return true;
    }
    bool DoServerList(const Step& step) {
        // Each such step adds one line. When there is none, start puts in the default list.
        service_.serverListLines.push_back(step.args[0].text);
        return true;
    }
    bool DoUpdateFails(const Step&) {
        service_.updateFails = true;
        return true;
    }
    bool DoStoreLoginFails(const Step& step) {
        service_.storeLoginFails = step.args[0].text;
        return true;
    }

    bool DoStart(const Step&) {
        // The order below matters: the game's start-up code may read the storage, the service
        // addresses and the network, so all of them are put in place first and startGame_ comes
        // last. A failure returns at once and leaves the clearing up to the destructor.
        dir_ = std::make_unique<RunDirectory>();
        if (dir_->path().empty()) return Fail("no writable directory could be made for the run");
        auto& files = engine::FileUtils::instance();
        files.setWritablePath(dir_->path());
        auto& store = engine::UserDefault::instance();
        store.purge();
        // Written after the purge, so the run starts with these values and nothing left in memory
        // from before.
        for (const auto& [key, value] : initialStore_)
            store.setStringForKey(key, value);

        if (service_.serverListLines.empty()) {
            service_.serverListLines = ScenarioService::DefaultServerList(kServerHost, kServerPort);
        }
        // The service takes its settings here, which is why the steps that change them must come
        // before start.
        server_ = std::make_unique<ScenarioService>(service_);
        if (!server_->running()) return Fail("the local update and store service did not start");
        // The last argument overwrites a value inherited from the shell, so the client talks to
        // the local service. Shutdown removes the variables and does not restore earlier values.
        setenv("MOONSTAR_UPDATE_BASE_URL", server_->baseUrl().c_str(), 1);
        setenv("MOONSTAR_STORE_BASE_URL", server_->baseUrl().c_str(), 1);

        server_->configureUpdates(dir_->path().string());

        // From here on the loopback exists. Later steps use it without a test, relying on the
        // parser's rule that they come after start.
        loopback_ = std::make_unique<NetLoopback>();
        // Only a run that takes screenshots needs pixels, and only at its screenshots: frames
        // are not drawn (drawing every frame offscreen costs more than the rest of the run).
        const bool draws = options_.shotsDir && HasStep("screenshot");
        // Both a --shots directory and a screenshot step are needed for a drawing back end.
        // Without them a failed run leaves no picture either.
        const engine::BackendKind backend =
            draws ? engine::BackendKind::Offscreen : engine::BackendKind::None;
        display_ = engine::Display::create({backend, 640, 1136, "Moonstar"});
        if (!display_) return Fail("the render back end could not start");
        drawing_ = draws;
        // With no hook the Director's frames draw nothing; TakeScreenshot renders the scene by
        // itself.
        engine::Director::instance().setDrawHook(nullptr);
        SetTarvoQuitHandler(OnEndGameBack);
        startGame_();
        return true;
    }

    // --- the clock ---

    // Waits (in real time, bounded) until no download runs in the background, so that the
    // frame sees its result.
    bool SettleBackground() {
        // Downloads run in real time while engine time stands still, so waiting here makes a
        // result arrive in the same frame on a slow machine as on a fast one. The steady clock
        // keeps the bound right when the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + kBackgroundBound;
        while (UpdateManagerBusy() || TarvoBusy()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    // False means that the failure message is already set, so loops over frames simply stop.
    bool Frame() {
        if (!SettleBackground()) return Fail("a background download did not finish");
        engine::Director::instance().step(kFrameSeconds);
        // Checked within a long advance as well, so a second connect attempt some frames later is
        // accepted.
        UpdateRefusal();
        return true;
    }

    // One frame of exactly this length (a recorded frame of the real clock).
    bool DoFrame(const Step& step) {
        if (!SettleBackground()) return Fail("a background download did not finish");
        // No rounding to whole frames: frame 0.02 steps 0.02 s once, whereas advance 0.02 runs one
        // frame of a sixtieth of a second.
        engine::Director::instance().step(step.args[0].real);
        UpdateRefusal();
        return true;
    }

    bool DoAdvance(const Step& step) {
        // Rounded to the nearest frame: 1 s gives 60 frames, 0.01 s gives 1 (0.6 rounded up), and
        // 0.005 s gives none.
        const auto frames = static_cast<long>(std::llround(step.args[0].real / kFrameSeconds));
        for (long i = 0; i < frames; ++i) {
            if (!Frame()) return false;
        }
        message_ = std::to_string(frames) + " frame(s)";
        return true;
    }

    // --- the login walk ---

    bool OnGameScene() const {
        // A running game scene is not enough: the walk goes on until its layers are built as well.
        return gameScene && engine::Director::instance().runningScene() == gameScene.get() &&
               IsMainMutexLayersBuilt();
    }

    // Answers every login request the client sent since the last look with a success.
    void AnswerLogins(std::size_t& seen) {
        const auto frames = loopback_->SentFrames();
        // The caller keeps the position, so each sent frame is looked at once and no login is
        // answered twice. Other requests, and those that do not decode, are passed over.
        for (; seen < frames.size(); ++seen) {
            auto message = protocol::DecodePayload(frames[seen]);
            if (message && message.value->id == MSG_CS_USERLOGIN) {
                loopback_->QueueMessage("MSG_SC_USERLOGINRET", {std::int64_t{1}, std::string()});
            }
        }
    }

    bool DoLogin(const Step&) {
        if (!loginScene || engine::Director::instance().runningScene() != loginScene.get()) {
            return Fail("login starts on the login scene");
        }
        // Starts behind the requests already sent, so that only logins of this walk are answered.
        std::size_t seen = loopback_->SentFrames().size();
        int attempts = 0;
        // About 7200 frames. The walk ends earlier as soon as the game scene stands.
        const auto frames = static_cast<long>(kLoginSeconds / kFrameSeconds);
        for (long i = 0; i < frames && !OnGameScene(); ++i) {
            // A notice is closed first. The enter button is tapped only when no notice is left,
            // which is looked up again below because the tap may have removed it.
            if (auto notice = loginScene->getChildByName("InfoBoxBig")) {
                if (auto ok = notice->getChildByName("ok")) TapNode(*ok);
            }
            auto serverSel = loginScene->getChildByName("ServerSelLayer");
            if (serverSel && !loginScene->getChildByName("InfoBoxBig") &&
                GetServerLoginState() == SERVERLOGIN_IDLE && !IsServerLoginLoopRunning()) {
                // Tested before the tap: the button is tapped up to five times, and the step fails
                // when the login is idle once more after the fifth.
                if (attempts == kLoginAttempts) {
                    return Fail("the server login did not succeed after " +
                                std::to_string(attempts) + " attempts");
                }
                if (auto enter = serverSel->getChildByTag(SERVERSEL_TAG_ENTER)) {
                    TapNode(*enter);
                    ++attempts;
                }
            }
            // Before the frame, so a login sent by the tap above or during the previous frame has
            // its answer queued when the next one runs.
            AnswerLogins(seen);
            if (!Frame()) return false;
        }
        if (!OnGameScene()) {
            return Fail("the login did not reach the game scene within " +
                        std::to_string(static_cast<int>(kLoginSeconds)) +
                        " s (store login status " + std::to_string(TarvoGetLoginStatus()) +
                        ", update status " + std::to_string(GetUpdateStatus()) + ")");
        }
        // All requests sent so far count as matched, so the first expect-sent after login is
        // compared with the first request that follows the walk.
        matched_ = loopback_->SentFrames().size();
        return true;
    }

    // --- the server's side ---

    bool DoRecv(const Step& step) {
        std::vector<std::string> values;
        for (std::size_t i = 1; i < step.args.size(); ++i)
            values.push_back(step.args[i].valueText());
        // The parser checked the same values but kept only the tokens, so they are parsed again
        // here.
        auto parsed = protocol::ParseValues(step.args[0].text, values);
        if (!parsed) return Fail(parsed.error);
        if (!loopback_->QueueMessage(step.args[0].text, *parsed.value)) {
            return Fail("the message does not encode");
        }
        return true;
    }
    bool DoRecvHex(const Step& step) {
        // ParseHex is used without a test because the parser has refused bad digits. Steps handed
        // straight to RunScenario must keep that rule, here and in the other hex steps.
        loopback_->QueueFrame(*ParseHex(step.args[0].text));
        return true;
    }
    bool DoFrameHex(const Step& step) {
        loopback_->QueueBytes(*ParseHex(step.args[0].text));
        return true;
    }
    bool DoDropLink(const Step&) {
        loopback_->DropLink();
        return true;
    }
    // The next connect is refused; later ones are accepted again.
    bool DoRefuseConnect(const Step&) {
        loopback_->SetConnectMode(NetLoopback::ConnectMode::Refuse);
        // Remembers the number of connects so far. If it is 1, the next attempt makes it 2, and
        // UpdateRefusal then switches back to accepting.
        refuseAfter_ = loopback_->ConnectCount();
        return true;
    }
    void UpdateRefusal() {
        // Called after set-up steps too, when there is no loopback yet.
        if (refuseAfter_ && loopback_ && loopback_->ConnectCount() > *refuseAfter_) {
            loopback_->SetConnectMode(NetLoopback::ConnectMode::Accept);
            refuseAfter_.reset();
        }
    }

    // --- the player's side ---

    engine::Node* Widget(const std::string& path) {
        WidgetLookup found = FindWidget(path);
        if (!found.node) message_ = path + ": " + found.error;
        return found.node;
    }

    static engine::Vec2 CentreOf(const engine::Node& node) {
        // The centre is taken in the node's own coordinates and then converted: a node of 100 by
        // 40 gives the point (50, 20) before conversion.
        const engine::Size size = node.contentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }

    static void TapNode(const engine::Node& node) {
        auto& touches = engine::Director::instance().touchDispatcher();
        // Worked out once, before the first event. What the client does on touchBegan may move or
        // remove the node, and the touch must still end where it began.
        const engine::Vec2 at = CentreOf(node);
        touches.touchBegan(kTouchId, at);
        touches.touchEnded(kTouchId, at);
    }

    // tap, press, release and cancel at the centre of the widget.
    bool DoTouch(const Step& step) {
        engine::Node* node = Widget(step.args[0].text);
        if (!node) return false;
        auto& touches = engine::Director::instance().touchDispatcher();
        // Found anew for each step: if the widget moved between press and release, the touch ends
        // at its new centre. All these steps use the same touch id, so a release ends the touch of
        // an earlier press.
        const engine::Vec2 at = CentreOf(*node);
        if (step.command == "tap") {
            TapNode(*node);
        } else if (step.command == "press") {
            touches.touchBegan(kTouchId, at);
        } else if (step.command == "release") {
            touches.touchEnded(kTouchId, at);
        } else {
            touches.touchCancelled(kTouchId, at);
        }
        return true;
    }

    // A touch at design coordinates, as the platform layer reports one.
    bool DoTouchAt(const Step& step) {
        auto& touches = engine::Director::instance().touchDispatcher();
        // The id comes from the step, so several fingers can be down together. Id 1 is shared with
        // tap, press and swipe.
        const auto id = static_cast<int>(step.args[1].integer);
        const engine::Vec2 at{static_cast<float>(step.args[2].real),
                              static_cast<float>(step.args[3].real)};
        const std::string& phase = step.args[0].text;
        if (phase == "began") {
            touches.touchBegan(id, at);
        } else if (phase == "moved") {
            touches.touchMoved(id, at);
        } else if (phase == "ended") {
            touches.touchEnded(id, at);
        } else {
            touches.touchCancelled(id, at);
        }
        return true;
    }

    bool DoSwipe(const Step& step) {
        engine::Node* node = Widget(step.args[0].text);
        if (!node) return false;
        auto& touches = engine::Director::instance().touchDispatcher();
        const engine::Vec2 from = CentreOf(*node);
        const auto dx = static_cast<float>(step.args[1].real);
        const auto dy = static_cast<float>(step.args[2].real);
        touches.touchBegan(kTouchId, from);
        for (int i = 1; i <= kSwipeMoves; ++i) {
            // Runs from 0.1 to 1.0. With dx at 50 the touch moves 5 to the right each time, and
            // the last move already reaches the end point.
            const float f = static_cast<float>(i) / kSwipeMoves;
            touches.touchMoved(kTouchId, {from.x + dx * f, from.y + dy * f});
        }
        // Begin, moves and end all happen within one step, so no engine time passes between them.
        touches.touchEnded(kTouchId, {from.x + dx, from.y + dy});
        return true;
    }

    bool DoType(const Step& step) {
        engine::Node* node = Widget(step.args[0].text);
        if (!node) return false;
        // A path may lead to any kind of node; one that takes no text fails with a message of its
        // own.
        auto* field = dynamic_cast<engine::ui::TextField*>(node);
        if (!field) return Fail(step.args[0].text + " is not a text field");
        // As after a tap on the field: it takes the keyboard, then the keys arrive.
        field->attachWithIME();
        engine::ui::TextInput::instance().insertText(step.args[1].text);
        return true;
    }

    bool DoClipboard(const Step& step) {
        // The clipboard lives in SDL's video layer; without a window the dummy driver keeps it.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            // The hint must be set before the video layer starts, as SDL chooses its driver then.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                return Fail(std::string("no clipboard: ") + SDL_GetError());
            }
            // Shutdown closes the video layer only when it was opened here, not when something
            // else had started it.
            videoForClipboard_ = true;
        }
        if (SDL_SetClipboardText(step.args[0].text.c_str()) != 0) {
            return Fail(std::string("the clipboard refused the text: ") + SDL_GetError());
        }
        return true;
    }

    bool DoKey(const Step& step) {
        const auto key =
            step.args[0].text == "back" ? engine::KeypadKey::Back : engine::KeypadKey::Menu;
        const bool used = engine::Director::instance().keypadDispatcher().dispatch(key);
        // A key nobody handles does not fail the step; whether it was used is only noted in the
        // report.
        message_ = used ? "used" : "not used";
        return true;
    }

    // As the platform layer does it.
    bool DoBackground(const Step&) {
        // The client hears of the change before the Director pauses; foreground goes the other way
        // and resumes the Director first.
        OnAppEnterBackground();
        engine::Director::instance().pause();
        return true;
    }
    bool DoForeground(const Step&) {
        engine::Director::instance().resume();
        OnAppEnterForeground();
        return true;
    }

    // --- expectations ---

    // The step's request with the value names of the catalogue ("_" where any value goes).
    static std::string ExpectedText(const Step& step) {
        // Used for messages only. For a request with value names a and b, the arguments 5 and _
        // read "a=5 b=_".
        std::vector<std::string> values;
        for (std::size_t i = 1; i < step.args.size(); ++i)
            values.push_back(step.args[i].kind == Token::Kind::Word && step.args[i].text == "_"
                                 ? "0"
                                 : step.args[i].valueText());
        auto parsed = protocol::ParseValues(step.args[0].text, values);
        const protocol::MessageSpec* spec = protocol::FindMessageByNameOrId(step.args[0].text);
        // If the values cannot be laid out, the step's own line serves as the text.
        if (!parsed || !spec) return step.source;
        // Value names are asked for with a whole message, so one is made up with 0 for each "_".
        // The text below takes the values from the step again, so it shows "_".
        protocol::Message message{spec->name, spec->id, *parsed.value};
        const std::vector<std::string> names = protocol::ValueNames(message);
        std::string text = spec->name;
        // Argument 0 is the message name, so value i stands in argument i + 1.
        for (std::size_t i = 0; i < names.size() && i + 1 < step.args.size(); ++i)
            text += " " + names[i] + "=" + TokenText(step.args[i + 1]);
        return text;
    }

    // The next unmatched request, or why there is none (the failure is set).
    const std::vector<std::uint8_t>* NextRequest(const std::string& expected) {
        // Kept in a member because the returned pointer leads into it; the next call replaces the
        // list and makes the pointer invalid.
        sentFrames_ = loopback_->SentFrames();
        if (matched_ < sentFrames_.size()) return &sentFrames_[matched_];
        Fail("no request left unmatched (" + std::to_string(sentFrames_.size()) +
             " sent in all); expected " + expected);
        return nullptr;
    }

    // Compares with the next unmatched request only. It never searches ahead, so an unexpected
    // request in between is a failure. On failure matched_ stays, and the report shows the request
    // as not matched.
    bool ExpectSent(const Step& step) {
        const std::string expected = ExpectedText(step);
        const auto* payload = NextRequest(expected);
        if (!payload) return false;
        auto decoded = protocol::DecodePayload(*payload);
        if (!decoded) {
            return Fail("request " + std::to_string(matched_ + 1) + " does not decode (" +
                        decoded.error + "): " + HexOf(*payload) + "; expected " + expected);
        }
        const protocol::Message& message = *decoded.value;
        const protocol::MessageSpec* spec = protocol::FindMessageByNameOrId(step.args[0].text);
        const std::string sent = protocol::FormatNamed(message);
        // Ids are compared, not names, since the step may give the message by its id.
        if (!spec || spec->id != message.id) {
            return Fail("the next request is " + sent + "; expected " + expected);
        }
        const std::size_t given = step.args.size() - 1;
        // Equal counts are required before the loop, which indexes both lists without further
        // tests.
        if (given != message.values.size()) {
            return Fail("the next request " + sent + " has " +
                        std::to_string(message.values.size()) + " value(s), the step gives " +
                        std::to_string(given));
        }
        const std::vector<std::string> names = protocol::ValueNames(message);
        for (std::size_t i = 0; i < given; ++i) {
            if (!SentValueMatches(message.values[i], step.args[i + 1])) {
                return Fail("the next request " + sent + ": " +
                            (i < names.size() ? names[i] : std::to_string(i + 1)) + " is " +
                            ValueText(message.values[i]) + ", expected " +
                            TokenText(step.args[i + 1]) + "; expected " + expected);
            }
        }
        ++matched_;
        message_ = sent;
        return true;
    }

    // The next request's payload, byte for byte.
    bool ExpectSentHex(const Step& step) {
        const std::vector<std::uint8_t> expected = *ParseHex(step.args[0].text);
        const auto* payload = NextRequest(step.args[0].text);
        if (!payload) return false;
        // The whole payload must agree, including its first four bytes. The message gives the hex
        // in any case, and the decoded form when there is one.
        if (*payload != expected) {
            auto decoded = protocol::DecodePayload(*payload);
            return Fail("the next request is " +
                        (decoded ? protocol::FormatNamed(*decoded.value) : HexOf(*payload)) + " (" +
                        HexOf(*payload) + "); expected " + step.args[0].text);
        }
        ++matched_;
        message_ = HexOf(*payload);
        return true;
    }

    bool ExpectNoSent(const Step&) {
        const auto frames = loopback_->SentFrames();
        // Counts only requests beyond the matched ones and consumes nothing: with 5 sent and 3
        // matched, 2 are reported and the fourth is quoted.
        if (matched_ < frames.size()) {
            auto decoded = protocol::DecodePayload(frames[matched_]);
            return Fail(std::to_string(frames.size() - matched_) +
                        " request(s) left unmatched, the first " +
                        (decoded ? protocol::Format(*decoded.value) : HexOf(frames[matched_])));
        }
        return true;
    }

    bool ExpectState(const Step& step) {
        const std::string& path = step.args[0].text;
        auto value = LookupState(path);
        // A path that leads nowhere fails with its own message and is not compared as a null.
        if (!value) return Fail(path + " is absent");
        if (!StateEquals(*value, step.args[1])) {
            return Fail(path + " is " + value->dump() + ", expected " + TokenText(step.args[1]));
        }
        return true;
    }

    // A state path (a record name first) or a widget path.
    bool ExpectAbsent(const Step& step) {
        const std::string& path = step.args[0].text;
        if (IsStatePath(path)) {
            if (auto value = LookupState(path)) return Fail(path + " is " + value->dump());
            return true;
        }
        // A widget that is only hidden still exists and fails this step; expect-hidden is the one
        // for that.
        if (FindWidget(path).node) return Fail(path + " exists");
        return true;
    }

    // Lines after the one the previous expect-log matched.
    bool ExpectLog(const Step& step) {
        const auto& lines = log_.lines();
        // Lines passed over on the way to a match are spent: a match at index 4 sets the cursor to
        // 5, and later searches start there. Expected lines must therefore be given in the order
        // they are written. Without a match the cursor stays.
        for (std::size_t i = logCursor_; i < lines.size(); ++i) {
            if (lines[i].find(step.args[0].text) != std::string::npos) {
                logCursor_ = i + 1;
                message_ = lines[i];
                return true;
            }
        }
        return Fail("no debug line since the last expect-log contains \"" + step.args[0].text +
                    "\"");
    }

    bool ExpectNoLog(const Step& step) {
        const auto& lines = log_.lines();
        // Starts at the same cursor but leaves it alone, so it covers just the lines since the
        // last match.
        for (std::size_t i = logCursor_; i < lines.size(); ++i) {
            if (lines[i].find(step.args[0].text) != std::string::npos) {
                return Fail("debug line: " + lines[i]);
            }
        }
        return true;
    }

    bool ExpectVisibility(const Step& step) {
        engine::Node* node = Widget(step.args[0].text);
        // A widget that cannot be found fails both commands, so expect-hidden does not pass for
        // one that was never built.
        if (!node) return false;
        const bool wantVisible = step.command == "expect-visible";
        if (node->isVisibleInTree() != wantVisible) {
            return Fail(step.args[0].text + (wantVisible ? " is hidden" : " is visible"));
        }
        return true;
    }

    bool ExpectText(const Step& step) {
        engine::Node* node = Widget(step.args[0].text);
        if (!node) return false;
        const std::string text = NodeText(*node);
        // The whole text must be equal; part of it is not enough.
        if (text != step.args[1].text) {
            return Fail(step.args[0].text + " shows \"" + text + "\", expected \"" +
                        step.args[1].text + "\"");
        }
        return true;
    }

    bool ExpectScreen(const Step& step) {
        const int id = GetCurMainMutexLayerID();
        if (id != step.args[0].integer) {
            return Fail("the screen shown is " + std::to_string(id) + ", expected " +
                        step.args[0].text);
        }
        return true;
    }

    bool ExpectStore(const Step& step) {
        auto& store = engine::UserDefault::instance();
        const std::string& key = step.args[0].text;
        // A missing key gets its own message, apart from a key whose value differs.
        if (!store.hasKey(key)) return Fail("the storage has no key " + key);
        const std::string value = store.getStringForKey(key);
        if (value != step.args[1].text) {
            return Fail(key + " is \"" + value + "\", expected \"" + step.args[1].text + "\"");
        }
        return true;
    }

    // --- output ---

    // The frame as it stands now, drawn offscreen and saved as DIR/NAME.png.
    bool DoScreenshot(const Step& step) {
        // The step still passes, so one scenario can run with or without pictures.
        if (!options_.shotsDir) {
            message_ = "not taken: no --shots directory";
            return true;
        }
        std::string file;
        if (!TakeScreenshot(step.args[0].text, file)) return Fail(file);
        message_ = file;
        return true;
    }

    // False with the reason in `file` when nothing could be saved.
    bool TakeScreenshot(const std::string& name, std::string& file) {
        std::error_code ec;
        // The error is not looked at here: without the directory, saving the frame fails below and
        // gives the reason.
        fs::create_directories(*options_.shotsDir, ec);
        file = (fs::path(*options_.shotsDir) / (name + ".png")).string();
        engine::Scene* scene = engine::Director::instance().runningScene();
        if (!scene || !display_) {
            file = "no scene is running";
            return false;
        }
        // The scene as it stands now, touches and messages since the last frame included.
        engine::Renderer& renderer = display_->renderer();
        renderer.beginFrame({0, 0, 0, 255});
        // Draws the scene without stepping the Director, so taking a picture does not move engine
        // time.
        scene->visit(renderer, engine::AffineTransform::identity());
        renderer.endFrame();
        if (!renderer.saveFrame(file)) {
            file = "could not save " + file;
            return false;
        }
        report_.screenshots.push_back(file);
        return true;
    }

    bool DoDump(const Step&) {
        Json dump{{"state", StateSnapshot()}, {"widgets", WidgetTree()}};
        std::printf("%s\n", dump.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
        // Moved only after printing, because dump holds nothing useful afterwards.
        detail_ = std::move(dump);
        return true;
    }

    std::optional<Json> StoreSnapshot() {
        if (!dir_) return std::nullopt;
        bool ok = false;
        // Reads the storage's file, not the values in memory, so the report shows what was written
        // to disk.
        const std::string text = ReadWholeFile(engine::UserDefault::instance().filePath(), ok);
        // Before anything has been saved there may be no file; this counts as an empty storage,
        // and so does a file that is not JSON. Null in the report means that start never ran.
        if (!ok) return Json::object();
        Json parsed = Json::parse(text, nullptr, false);
        return parsed.is_discarded() ? Json::object() : parsed;
    }

    void Finish() {
        // A run can fail in or before start, so each part is filled in only when what it reads
        // from exists. All of it must be gathered before Shutdown takes it down.
        if (loopback_) {
            report_.requests = loopback_->SentFrames();
            report_.matchedRequests = matched_;
            report_.secret = GetUserCode();
        }
        report_.log = log_.lines();
        if (dir_) {
            report_.state = StateSnapshot();
            report_.store = StoreSnapshot();
            report_.widgets = WidgetTree();
        }
        for (const StepResult& step : report_.steps) {
            // At most one step has failed, since Run stops there. Its line reads file, line
            // number, engine time, step and reason.
            if (step.status == "failed") {
                std::fprintf(stderr, "%s:%d: at %.3f s: %s: %s\n", options_.scenarioFile.c_str(),
                             step.line, report_.failedTime.value_or(0.0), step.source.c_str(),
                             step.message.c_str());
            }
        }
        if (options_.reportFile) {
            report_.scenarioFile = options_.scenarioFile;
            std::string error;
            // A report that cannot be written is mentioned on stderr but does not change the exit
            // code.
            if (!WriteReport(*options_.reportFile, ReportJson(report_), error)) {
                std::fprintf(stderr, "moonstar: %s\n", error.c_str());
            }
        }
    }

    void Shutdown() {
        // The order is deliberate. The Director goes first, while the loopback and display its
        // scenes may use still stand. The store and update code is reset before the service it
        // talks to stops. The directory is removed after the storage and file paths have been
        // reset.
        auto& director = engine::Director::instance();
        director.reset();
        ResetTarvoSdk();
        ResetUpdateManager();
        loopback_.reset();
        display_.reset();
        server_.reset();
        if (videoForClipboard_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("MOONSTAR_UPDATE_BASE_URL");
        unsetenv("MOONSTAR_STORE_BASE_URL");
        engine::UserDefault::instance().purge();
        engine::FileUtils::instance().reset();
        dir_.reset();
        engine::SetLogToStderr(true);
    }

    RunOptions options_;
    Scenario scenario_;
    std::function<void()> startGame_;
    ReportData report_;
    std::string message_;
    std::optional<Json> detail_;

    std::vector<std::pair<std::string, std::string>> initialStore_;
    ServiceSettings service_;
    engine::LogCapture log_;
    // Index of the first debug line not yet passed by expect-log.
    std::size_t logCursor_ = 0;
    // Number of requests already accounted for, and so the index of the next one to compare.
    std::size_t matched_ = 0;
    std::vector<std::vector<std::uint8_t>> sentFrames_;
    // Set only while a refusal is pending; holds the number of connects when it was asked for.
    std::optional<int> refuseAfter_;
    bool videoForClipboard_ = false;
    bool drawing_ = false;

    // These four are null until start makes them.
    std::unique_ptr<RunDirectory> dir_;
    std::unique_ptr<ScenarioService> server_;
    std::unique_ptr<NetLoopback> loopback_;
    std::unique_ptr<engine::Display> display_;
};

}  // namespace

int ReportMalformed(const RunOptions& options, int line, const std::string& message) {
    std::fprintf(stderr, "%s:%d: %s\n", options.scenarioFile.c_str(), line, message.c_str());
    if (options.reportFile) {
        ReportData data;
        data.scenarioFile = options.scenarioFile;
        data.outcome = "malformed";
        data.failedLine = line;
        data.failure = message;
        std::string error;
        if (!WriteReport(*options.reportFile, ReportJson(data), error)) {
            std::fprintf(stderr, "moonstar: %s\n", error.c_str());
        }
    }
    return kScenarioMalformed;
}

int RunScenario(const RunOptions& options, Scenario scenario,
                const std::function<void()>& startGame) {
    // The Runner is destroyed on return, after Run has written the report, so the run's directory
    // and service are gone when the caller gets the exit code.
    Runner runner(options, std::move(scenario), startGame);
    return runner.Run();
}

int RunScenarioFile(const RunOptions& options, const std::function<void()>& startGame) {
    bool readable = false;
    const std::string text = ReadWholeFile(options.scenarioFile, readable);
    // An unreadable file gives the same exit code as a malformed one; nothing of the client has
    // been started in either case.
    if (!readable) return ReportMalformed(options, 0, "cannot read the scenario file");
    ParseResult parsed = ParseScenario(text);
    if (auto* error = std::get_if<ParseError>(&parsed)) {
        return ReportMalformed(options, error->line, error->message);
    }
    return RunScenario(options, std::move(std::get<Scenario>(parsed)), startGame);
}

}  // namespace scenario
