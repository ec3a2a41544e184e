#pragma once
// A session recording (see docs/recording.md): a text file, one event a line, each line the
// engine time in seconds (nine decimals, never decreasing) and the event:
//
//   moonstar-recording 1                     the first line
//   T store "KEY" "VALUE"                    the key-value storage at launch
//   T server-list "LINE"                     a line of the server list the client downloaded
//   T frame NS                               one frame of NS nanoseconds ran
//   T touch began|moved|ended|cancelled ID X Y   a touch at design coordinates
//   T key back|menu                          a key
//   T background / T foreground              the application left or came back
//   T connect "HOST" PORT                    the client opened the game connection
//   T connected / T connect-failed           its outcome
//   T closed                                 the server side closed the link
//   T recv HEX                               bytes the client received, framing included
//   T sent HEX                               a request payload the client sent
//   T dropped BYTES                          the oldest BYTES of events were dropped here
//
// "#" starts a comment line; blank lines are ignored. The account code never appears: its
// bytes are written as '*'.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "client/scenario/ScenarioParser.h"

namespace scenario {

inline constexpr std::string_view kRecordingHeader = "moonstar-recording 1";

struct RecordedEvent {
    enum class Kind {
        Store,
        ServerList,
        Frame,
        Touch,
        Key,
        Background,
        Foreground,
        Connect,
        Connected,
        ConnectFailed,
        Closed,
        Recv,
        Sent,
        Dropped,
    };
    Kind kind = Kind::Frame;
    int line = 0;                     // in the file (set by the reader)
    std::int64_t timeNs = 0;          // engine time
    std::int64_t number = 0;          // frame length in ns, touch ID, port, bytes dropped
    std::string word;                 // touch phase, key, store key, connect host
    std::string text;                 // store value, server list line
    float x = 0, y = 0;               // touch location
    std::vector<std::uint8_t> bytes;  // recv, sent
};

struct Recording {
    std::vector<RecordedEvent> events;
};

struct RecordingError {
    int line = 0;
    std::string message;
};

std::variant<Recording, RecordingError> ParseRecording(std::string_view text);

// One line of the file (without its line end).
std::string FormatEvent(const RecordedEvent& event);

// The recording as a scenario of the runner: the storage and the server list as set-up, the
// frames as `advance` (runs of 60-per-second frames) and `frame` steps, the received bytes as
// `recv` (decoded through the catalogue), `recv-hex` or `frame-hex`, the touches and keys as
// they came, each request as `expect-sent` (`expect-sent-hex` when it does not decode) after
// the frame that sent it, and `expect-no-sent` at the end. Steps carry the recording's lines.
Scenario RecordingToScenario(const Recording& recording);

}  // namespace scenario
