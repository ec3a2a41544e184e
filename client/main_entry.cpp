// The moonstar executable: the platform layer of the desktop build. It opens the chosen render
// back end, runs the start-up of the game and the engine's main loop, and turns the platform's
// life-cycle events into the game's native-layer calls.
//
//   moonstar [--backend window|offscreen|none] [--writable-dir DIR]
//            [--exit-after-first-frame] [--screenshot FILE.png]
//   moonstar [--backend window|offscreen|none] [--writable-dir DIR] --bot-seconds N
//            [--bot-login-seconds L]
//            plays a bot session of N seconds after logging in within L seconds (default 60)
//            against the configured servers (see client/bot/AutoPlayer.h); exits 0 when it
//            logged in and still plays, 1 otherwise
//   moonstar --scenario FILE [--report FILE.json] [--shots DIR]
//            runs the client headless, driven by the scenario file (docs/scenarios.md);
//            exits 0 when every expectation holds, 1 when one fails, 2 for a malformed file
//   moonstar [...] --record FILE
//            plays as usual and records the session to FILE (docs/recording.md); the stored
//            setting RecordSession=1 records to session.msrec in the writable directory
//   moonstar --replay FILE [--report FILE.json] [--shots DIR] [--to-scenario OUT.scn]
//            replays a recording headless: exits 0 when the client sends what it recorded,
//            1 at the first difference, 2 for a malformed recording; or converts it

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/TarvoSdk.h"
#include "client/LoginScene/CheckUpdateLayer.h"
#include "client/VisibleRect.h"
#include "client/bot/AutoPlayer.h"
#include "client/loginstrings.h"
#include "client/main.h"
#include "client/popup/InfoBoxBig.h"
#include "client/scenario/Recorder.h"
#include "client/scenario/Replay.h"
#include "client/scenario/ScenarioRunner.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/UserDefault.h"
#include "engine/render/Display.h"

namespace {

struct Options {
    engine::BackendKind backend = engine::BackendKind::Window;
    std::optional<std::string> writableDir;
    bool exitAfterFirstFrame = false;
    std::optional<std::string> screenshot;
    std::optional<scenario::RunOptions> scenario;
    std::optional<double> botSeconds;
    std::optional<double> botLoginSeconds;
    std::optional<std::string> recordFile;
    std::optional<scenario::ReplayOptions> replay;
};

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: moonstar [--backend window|offscreen|none] [--writable-dir DIR]\n"
                 "                [--exit-after-first-frame] [--screenshot FILE.png]\n"
                 "                [--bot-seconds N [--bot-login-seconds L]] [--record FILE]\n"
                 "       moonstar --scenario FILE [--report FILE.json] [--shots DIR]\n"
                 "       moonstar --replay FILE [--report FILE.json] [--shots DIR]\n"
                 "                [--to-scenario OUT.scn]\n");
}

std::optional<engine::BackendKind> ParseBackend(std::string_view name) {
    if (name == "window") return engine::BackendKind::Window;
    if (name == "offscreen") return engine::BackendKind::Offscreen;
    if (name == "none") return engine::BackendKind::None;
    return std::nullopt;
}

// Nothing when the arguments are wrong (the reason is printed).
// A positive number of seconds, all of the text.
std::optional<double> ParseSeconds(const char* text) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(seconds > 0.0 && seconds < 1e6)) return std::nullopt;
    return seconds;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    options.backend = engine::BackendFromEnvironment(engine::BackendKind::Window);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--backend" && hasValue) {
            const auto backend = ParseBackend(argv[++i]);
            if (!backend) {
                std::fprintf(stderr, "moonstar: unknown backend '%s'\n", argv[i]);
                return std::nullopt;
            }
            options.backend = *backend;
        } else if (arg == "--writable-dir" && hasValue) {
            options.writableDir = argv[++i];
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else if (arg == "--record" && hasValue) {
            options.recordFile = argv[++i];
        } else if (arg == "--replay" && hasValue) {
            if (!options.replay) options.replay.emplace();
            options.replay->recordingFile = argv[++i];
        } else if (arg == "--to-scenario" && hasValue) {
            if (!options.replay) options.replay.emplace();
            options.replay->scenarioOut = argv[++i];
        } else if (arg == "--scenario" && hasValue) {
            if (!options.scenario) options.scenario.emplace();
            options.scenario->scenarioFile = argv[++i];
        } else if ((arg == "--report" || arg == "--shots") && hasValue) {
            if (!options.scenario) options.scenario.emplace();
            auto& target =
                arg == "--report" ? options.scenario->reportFile : options.scenario->shotsDir;
            target = argv[++i];
        } else if ((arg == "--bot-seconds" || arg == "--bot-login-seconds") && hasValue) {
            const std::optional<double> seconds = ParseSeconds(argv[++i]);
            if (!seconds) {
                std::fprintf(stderr, "moonstar: %s needs a number of seconds\n",
                             std::string(arg).c_str());
                return std::nullopt;
            }
            (arg == "--bot-seconds" ? options.botSeconds : options.botLoginSeconds) = seconds;
        } else if (arg == "--exit-after-first-frame") {
            options.exitAfterFirstFrame = true;
        } else {
            std::fprintf(stderr, "moonstar: unexpected argument '%s'\n", argv[i]);
            return std::nullopt;
        }
    }
    if (options.replay) {
        if (options.replay->recordingFile.empty()) {
            std::fprintf(stderr, "moonstar: --to-scenario goes with --replay\n");
            return std::nullopt;
        }
        if (options.scenario && !options.scenario->scenarioFile.empty()) {
            std::fprintf(stderr, "moonstar: --replay and --scenario exclude each other\n");
            return std::nullopt;
        }
        // --report and --shots go with the replay.
        if (options.scenario) {
            options.replay->reportFile = options.scenario->reportFile;
            options.replay->shotsDir = options.scenario->shotsDir;
            options.scenario.reset();
        }
        if (options.recordFile || options.botSeconds) {
            std::fprintf(stderr, "moonstar: a replay neither records nor plays a bot\n");
            return std::nullopt;
        }
    }
    if (options.scenario && options.scenario->scenarioFile.empty()) {
        std::fprintf(stderr, "moonstar: --report and --shots go with --scenario or --replay\n");
        return std::nullopt;
    }
    if (options.scenario && options.botSeconds) {
        std::fprintf(stderr, "moonstar: --bot-seconds and --scenario exclude each other\n");
        return std::nullopt;
    }
    return options;
}

// Start-up: the login texts (with the update endpoints), the visible area, the update check, the
// big information box (the login screens show notices in it) and the login scene, in this order;
// the other units are initialised by MainInit once the store login has succeeded.
void StartGame() {
    InitLoginstringsUnit();
    InitVisibleRectUnit();
    InitCheckUpdateLayerUnit();
    InitInfoBoxBigUnit();
    InitMainUnit();
    engine::Director::instance().runWithScene(CreateLoginScene());
}

// --record FILE, or the stored setting: the session is recorded from its first frame.
bool StartRecordingIfAsked(const Options& options) {
    scenario::RecorderSettings settings;
    if (options.recordFile) {
        settings.file = *options.recordFile;
    } else if (engine::UserDefault::instance().getStringForKey(scenario::kRecordSessionKey) ==
               "1") {
        settings.file = std::filesystem::path(engine::FileUtils::instance().getWritablePath()) /
                        scenario::kRecordingFileName;
    } else {
        return true;
    }
    std::string error;
    if (!scenario::StartRecording(settings, error)) {
        std::fprintf(stderr, "moonstar: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto processStart = std::chrono::steady_clock::now();
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage();
        return 2;
    }
    if (options->scenario) return scenario::RunScenarioFile(*options->scenario, StartGame);
    if (options->replay) return scenario::RunReplayFile(*options->replay, StartGame);
    if (options->writableDir) engine::FileUtils::instance().setWritablePath(*options->writableDir);
    if (!StartRecordingIfAsked(*options)) return 1;

    auto display = engine::Display::create({options->backend, 640, 1136, "Moonstar"});
    if (!display) {
        std::fprintf(stderr, "moonstar: the render back end could not start\n");
        return 1;
    }
    auto& director = engine::Director::instance();
    display->onEnterBackground = [&director] {
        scenario::RecordBackground();
        OnAppEnterBackground();
        director.pause();
    };
    display->onEnterForeground = [&director] {
        scenario::RecordForeground();
        director.resume();
        OnAppEnterForeground();
    };
    // The back key asks the store SDK to quit; the SDK's answer ends the game.
    SetTarvoQuitHandler(OnEndGameBack);

    StartGame();

    if (options->exitAfterFirstFrame || options->screenshot) {
        director.step(0.0);  // one frame: the login scene is drawn
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - processStart)
                              .count();
        if (options->screenshot && !display->renderer().saveFrame(*options->screenshot)) {
            std::fprintf(stderr, "moonstar: could not save %s\n", options->screenshot->c_str());
            return 1;
        }
        std::printf("first_frame_ms %.3f\n", ms);
        if (options->exitAfterFirstFrame) return 0;
    }
    std::optional<bot::AutoPlayer> bot;
    if (options->botSeconds) {
        bot.emplace(*options->botSeconds, bot::AutoPlayer::Output{},
                    options->botLoginSeconds.value_or(bot::LOGIN_DEADLINE_SECONDS));
    }
    director.mainLoop([&display, &bot] {
        // The window was closed, or the bot's session is over: the platform ends the game the
        // way the store quit does.
        if (display->pumpEvents() && (!bot || bot->update())) return true;
        OnEndGameBack();
        return false;
    });
    const int status = bot ? bot->exitCode() : 0;  // read while the game scene still runs
    scenario::StopRecording();
    director.reset();
    return status;
}
