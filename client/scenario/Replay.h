#pragma once
// Replays a session recording (client/scenario/Recording.h) headless on the manual clock: the
// recording becomes a scenario (RecordingToScenario) that the scenario runner plays, so the
// client receives the recorded bytes at their recorded frames, gets the recorded touches and
// keys, and must send the recorded requests in the recorded order. Or writes that scenario as
// a file, so that a recorded fault becomes a test.
//
//   moonstar --replay FILE [--report R.json] [--shots DIR]
//   moonstar --replay FILE --to-scenario OUT.scn
//
// Exit codes: 0 the client did what the recording says, 1 at the first difference (stderr and
// the report give the recording's line, the engine time and both requests decoded through the
// catalogue), 2 for a malformed or unreadable recording (stderr: FILE:LINE: what is wrong).

#include <functional>
#include <optional>
#include <string>

namespace scenario {

struct ReplayOptions {
    std::string recordingFile;
    std::optional<std::string> reportFile;
    std::optional<std::string> shotsDir;
    std::optional<std::string> scenarioOut;  // write the scenario instead of replaying
};

int RunReplayFile(const ReplayOptions& options, const std::function<void()>& startGame);

}  // namespace scenario
