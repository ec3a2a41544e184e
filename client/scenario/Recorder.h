#pragma once
// The session recorder: while it runs, the client writes every frame the engine ran, the bytes
// it received and the requests it sent, the touches and keys and the trips to the background
// to a recording file (client/scenario/Recording.h, docs/recording.md), each with its engine
// time. The account code is masked. The file stays under its size cap: when it grows past it,
// the oldest half of the events is dropped (the storage and server list at the top are kept)
// and a `dropped` line says how much went.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "bridge/NetTransport.h"

namespace scenario {

// The key of the key-value storage that turns recording on without a command line: "1"
// records every session to kRecordingFileName in the writable directory.
inline constexpr const char* kRecordSessionKey = "RecordSession";
inline constexpr const char* kRecordingFileName = "session.msrec";
inline constexpr std::size_t kDefaultRecordingCap = 8 * 1024 * 1024;

struct RecorderSettings {
    std::filesystem::path file;
    std::size_t maxBytes = kDefaultRecordingCap;
};

// Starts recording (a running recording is stopped first): writes the header and the storage,
// puts the recorder between the game connection and `transport` (TCP when none is given) and
// watches the frames, touches and keys. False, with the reason, when the file cannot be made.
bool StartRecording(const RecorderSettings& settings, std::string& error,
                    std::unique_ptr<NetTransport> transport = nullptr);
// The platform layer reports the trips to the background.
void RecordBackground();
void RecordForeground();
// Writes what is pending and closes the file; the game connection goes back to TCP.
void StopRecording();
bool IsRecording();

}  // namespace scenario
