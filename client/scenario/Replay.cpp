/*
 * Replays a recording by converting it to a scenario, and either runs that scenario or writes it
 * to a file. An unreadable file and a parse error both end in ReportMalformed, before the game is
 * started.
 */
#include "client/scenario/Replay.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/scenario/Recording.h"
#include "client/scenario/ScenarioRunner.h"

namespace scenario {

int RunReplayFile(const ReplayOptions& options, const std::function<void()>& startGame) {
    RunOptions run;
    run.scenarioFile = options.recordingFile;
    run.reportFile = options.reportFile;
    run.shotsDir = options.shotsDir;

    std::ifstream in(options.recordingFile, std::ios::binary);
    if (!in) return ReportMalformed(run, 0, "cannot read the recording");
    const std::string text(std::istreambuf_iterator<char>(in), {});
    auto parsed = ParseRecording(text);
    if (const auto* error = std::get_if<RecordingError>(&parsed)) {
        return ReportMalformed(run, error->line, error->message);
    }
    Scenario scenario = RecordingToScenario(std::get<Recording>(parsed));
    // With an output path given, the scenario is only written: `startGame` is not called.
    if (!options.scenarioOut) return RunScenario(run, std::move(scenario), startGame);

    const std::string name = std::filesystem::path(options.recordingFile).filename().string();
    std::ofstream out(*options.scenarioOut, std::ios::binary | std::ios::trunc);
    out << ScenarioText(scenario, "converted from the recording " + name);
    // Checked once at the end: a failed open or write leaves the stream in a failed state, which
    // still shows after the flush.
    if (!out.flush()) {
        std::fprintf(stderr, "moonstar: cannot write %s\n", options.scenarioOut->c_str());
        return kScenarioFailed;
    }
    std::printf("%s: %zu steps written to %s\n", options.recordingFile.c_str(),
                scenario.steps.size(), options.scenarioOut->c_str());
    return kScenarioPassed;
}

}  // namespace scenario
