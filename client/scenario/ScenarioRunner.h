#pragma once
// The scenario runner: the whole client, headless, on the manual clock, driven by a scenario
// file (see docs/scenarios.md). The connection is played by the scenario through the loopback
// transport; the update host and the store's account service are served in-process on
// 127.0.0.1. The clock advances frame by frame at 60 frames per second; before each frame the
// runner lets the background downloads reach their end, so every run sees the same results.

#include <functional>
#include <optional>
#include <string>

#include "client/scenario/ScenarioParser.h"

namespace scenario {

struct RunOptions {
    std::string scenarioFile;
    std::optional<std::string> reportFile;
    std::optional<std::string> shotsDir;  // screenshots are taken only with a directory
};

// Exit codes.
inline constexpr int kScenarioPassed = 0;
inline constexpr int kScenarioFailed = 1;
inline constexpr int kScenarioMalformed = 2;

// Runs the file. startGame is the executable's own start-up (the units and the login scene);
// it is called by the `start` step once the storage, the served endpoints and the loopback are
// in place.
int RunScenarioFile(const RunOptions& options, const std::function<void()>& startGame);

// Runs steps already read (a converted recording, whose steps carry its line numbers); the
// scenarioFile of the options names the source in messages and the report.
int RunScenario(const RunOptions& options, Scenario scenario,
                const std::function<void()>& startGame);

// Prints "FILE:LINE: message", writes the report of a malformed file when one is asked for and
// returns kScenarioMalformed.
int ReportMalformed(const RunOptions& options, int line, const std::string& message);

}  // namespace scenario
