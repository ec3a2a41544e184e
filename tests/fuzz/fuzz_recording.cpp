// libFuzzer target over the session recording's reader and its conversion to a scenario.
//   scripts/fuzz 60 fuzz_recording
//
// Input: a recording file, damaged at will. The reader either reads it or names the line where
// it breaks; what it reads writes back to the same events, and converts to a scenario whose
// text the scenario parser accepts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/scenario/Recording.h"
#include "client/scenario/ScenarioParser.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = scenario::ParseRecording(text);
    if (const auto* error = std::get_if<scenario::RecordingError>(&parsed)) {
        Check(error->line >= 1 && !error->message.empty());
        return 0;
    }
    const auto& recording = std::get<scenario::Recording>(parsed);

    // Written back, the events read the same.
    std::string written = std::string(scenario::kRecordingHeader) + "\n";
    for (const auto& event : recording.events)
        written += scenario::FormatEvent(event) + "\n";
    auto again = scenario::ParseRecording(written);
    const auto* reread = std::get_if<scenario::Recording>(&again);
    Check(reread != nullptr && reread->events.size() == recording.events.size());
    for (std::size_t i = 0; i < recording.events.size(); ++i)
        Check(scenario::FormatEvent(reread->events[i]) ==
              scenario::FormatEvent(recording.events[i]));

    // The converted scenario is one the runner reads.
    const scenario::Scenario converted = scenario::RecordingToScenario(recording);
    auto scenarioParsed = scenario::ParseScenario(scenario::ScenarioText(converted, "fuzz"));
    Check(std::holds_alternative<scenario::Scenario>(scenarioParsed));
    return 0;
}
