/*
 * Records a play session as a text file, one event a line: the stored settings at the start, then
 * connections, traffic, touches, keys, app switches and frame times. StartRecording opens the
 * file, hooks into the scheduler and the input dispatchers, and puts a RecordingTransport between
 * the game and its network transport. The hooks reach the recorder through Active(), whose null
 * value means that nothing is being recorded, and StopRecording undoes them in turn. Events are
 * stamped with the scheduler's clock as they are written, and CappedFile discards old events when
 * the file outgrows its limit.
 */
#include "client/scenario/Recorder.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetTransport.h"
#include "client/scenario/Recording.h"
#include "client/scenario/ScenarioReport.h"
#include "client/scenario/StatePaths.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/KeypadDispatcher.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"
#include "engine/UserDefault.h"
#include "protocol/FrameDecoder.h"

namespace scenario {

namespace {

namespace fs = std::filesystem;
using Kind = RecordedEvent::Kind;

constexpr const char* kServerListFile = "server.list";
constexpr const char* kFrameCallbackKey = "SessionRecorder";

std::int64_t Now() {
    return engine::Director::instance().scheduler().nowNanoseconds();
}

// The second word of a line: its event.
std::string_view EventOf(std::string_view line) {
    // In "12 frame 16" this yields "frame"; a line without a space yields an empty view. The
    // result points into the line, so it must be used before the line is moved or changed.
    const std::size_t first = line.find(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t second = line.find(' ', first + 1);
    return line.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
}

// The recording file with its size cap.
class CappedFile {
public:
    // Starts the file afresh, discarding what an earlier recording left at that path. On failure
    // file_ stays null and error holds the message.
    bool open(const RecorderSettings& settings, std::string& error) {
        path_ = settings.file;
        maxBytes_ = settings.maxBytes;
        file_ = std::fopen(path_.c_str(), "wb");
        if (!file_) {
            error = "cannot write the recording " + path_.string();
            return false;
        }
        size_ = 0;
        return true;
    }

    ~CappedFile() { close(); }

    void close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

    void write(const std::string& line) {
        // Without an open file, lines are dropped silently, so recording trouble does not reach
        // the game.
        if (!file_) return;
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        // The newline counts as well. The limit is tested after the write, so the file can exceed
        // it by one line before it is cut.
        size_ += line.size() + 1;
        if (size_ > maxBytes_) dropOldestHalf();
    }

    void flush() {
        if (file_) std::fflush(file_);
    }

private:
    // Keeps the header, the storage and the server list and the newer half of the events,
    // from a frame's end on, with a line that tells how many bytes went.
    void dropOldestHalf() {
        // Closing writes out what is still buffered; otherwise the read below would miss the
        // latest lines.
        close();
        std::ifstream in(path_, std::ios::binary);
        std::vector<std::string> setUp;
        std::vector<std::string> events;
        std::size_t eventBytes = 0;
        for (std::string line; std::getline(in, line);) {
            const std::string_view event = EventOf(line);
            // The first line read is the header, which is kept whatever its words are. Storage and
            // server list lines are gathered with it and end up ahead of the events.
            if (setUp.empty() || event == "store" || event == "server-list") {
                // An earlier "dropped" line matches neither branch and disappears; the new one
                // replaces it with the running total.
                setUp.push_back(line);
            } else if (event != "dropped") {
                eventBytes += line.size() + 1;
                events.push_back(std::move(line));
            }
        }
        in.close();
        std::size_t cut = 0;
        std::size_t dropped = 0;
        // Drops whole lines until half of the event bytes are gone: with ten lines of 100 bytes,
        // newline included, the first five go.
        while (cut < events.size() && dropped < eventBytes / 2)
            dropped += events[cut++].size() + 1;
        // Moves on until the line before the cut is a frame line, so the rest starts at a frame's
        // beginning. If no such line follows, all the events go.
        while (cut > 0 && cut < events.size() && EventOf(events[cut - 1]) != "frame")
            dropped += events[cut++].size() + 1;
        droppedTotal_ += dropped;

        // The shortened copy is written beside the recording and then renamed over it, so the old
        // file stays whole while the new one is being written.
        const fs::path temp = fs::path(path_).concat(".part");
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const std::string& line : setUp)
            out << line << '\n';
        RecordedEvent note;
        note.kind = Kind::Dropped;
        note.number = static_cast<std::int64_t>(droppedTotal_);
        // Takes the time of the first event kept, so the times do not jump ahead and back around
        // this line. With no event left it is the current time.
        note.timeNs = cut < events.size() ? TimeOf(events[cut]) : Now();
        out << FormatEvent(note) << '\n';
        for (std::size_t i = cut; i < events.size(); ++i)
            out << events[i] << '\n';
        out.close();
        std::error_code ec;
        fs::rename(temp, path_, ec);
        // Opened for appending, so that new events follow the kept ones. The size is read back
        // from the file because the counter still holds the old total.
        file_ = std::fopen(path_.c_str(), "ab");
        size_ = file_ ? static_cast<std::size_t>(fs::file_size(path_, ec)) : 0;
    }

    // The parser takes whole recordings, so the line is wrapped as one with a header and a single
    // event. If it does not parse, the current time stands in.
    static std::int64_t TimeOf(const std::string& line) {
        auto parsed = ParseRecording(std::string(kRecordingHeader) + "\n" + line + "\n");
        const auto* recording = std::get_if<Recording>(&parsed);
        return recording && !recording->events.empty() ? recording->events[0].timeNs : Now();
    }

    fs::path path_;
    std::size_t maxBytes_ = kDefaultRecordingCap;
    std::size_t size_ = 0;
    std::size_t droppedTotal_ = 0;
    std::FILE* file_ = nullptr;
};

struct Recorder {
    CappedFile file;
    std::int64_t lastFrameNs = 0;
    bool serverListWritten = false;

    void record(RecordedEvent event) {
        // The time is set here, at the moment of writing, so callers leave it out and lines follow
        // the order of the calls.
        event.timeNs = Now();
        file.write(FormatEvent(event));
    }
    void record(Kind kind) {
        RecordedEvent event;
        event.kind = kind;
        record(std::move(event));
    }
    void recordBytes(Kind kind, std::span<const std::uint8_t> bytes) {
        RecordedEvent event;
        event.kind = kind;
        // Traffic goes through MaskSecret with the account code before it becomes part of an
        // event, because the login request sends that code as text.
        event.bytes = MaskSecret(bytes, GetUserCode());
        record(std::move(event));
    }
};

// Holds the one recorder in use. Callbacks ask for it each time instead of keeping a pointer,
// since StopRecording may have destroyed it.
std::unique_ptr<Recorder>& Active() {
    static std::unique_ptr<Recorder> recorder;
    return recorder;
}

// The storage the client found at launch, but the store's own keys and this setting.
void RecordStorage(Recorder& recorder) {
    // Runs before the recorder becomes the active one, which is why it is handed over as a
    // parameter.
    std::ifstream in(engine::UserDefault::instance().filePath(), std::ios::binary);
    if (!in) return;
    // The last argument turns exceptions off: broken JSON gives a discarded value, which the
    // object test below rejects, and the recording goes on without storage lines.
    const Json stored = Json::parse(in, nullptr, false);
    if (!stored.is_object()) return;
    for (const auto& [key, value] : stored.items()) {
        if (key.rfind("Tarvo", 0) == 0 || key == kRecordSessionKey) continue;
        RecordedEvent event;
        event.kind = Kind::Store;
        event.word = key;
        // Strings are written without their JSON quotes, other values as JSON text: the number 5
        // becomes 5 and a flag becomes true or false.
        event.text = value.is_string() ? value.get<std::string>() : value.dump();
        // One event a line: a pair that would break its line stays out.
        if ((event.word + event.text).find_first_of("\r\n") != std::string::npos) continue;
        recorder.record(std::move(event));
    }
}

// The server list the update check downloaded, once, when the client first connects.
void RecordServerList(Recorder& recorder) {
    if (recorder.serverListWritten) return;
    // Set before the file is read, so a missing or empty list counts as done and a reconnection
    // does not try again.
    recorder.serverListWritten = true;
    std::ifstream in(fs::path(engine::FileUtils::instance().getWritablePath()) / kServerListFile,
                     std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    // Blank lines at the end are left out, but those in between stay, so the other lines keep
    // their positions in the list.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (std::string& line : lines) {
        RecordedEvent event;
        event.kind = Kind::ServerList;
        event.text = std::move(line);
        recorder.record(std::move(event));
    }
}

// Sits between the game connection and the real transport and records what passes.
class RecordingTransport : public NetTransport, public NetTransportSink {
public:
    // Stands on both sides: to the game it is the transport, to the real transport it is the sink.
    // In either direction the event is recorded first and then passed on, so whatever the receiver
    // does in response comes later in the file.
    explicit RecordingTransport(std::unique_ptr<NetTransport> inner) : inner_(std::move(inner)) {}

    void open(const std::string& host, int port, NetTransportSink& sink) override {
        // Stored before the inner transport opens, since a callback from it is forwarded through
        // this pointer.
        sink_ = &sink;
        if (auto& recorder = Active()) {
            RecordServerList(*recorder);
            RecordedEvent event;
            event.kind = Kind::Connect;
            event.word = host;
            event.number = port;
            recorder->record(std::move(event));
        }
        // Passes itself as the sink instead of the game's, which is how the incoming events get
        // here.
        inner_->open(host, port, *this);
    }
    void close() override { inner_->close(); }
    void send(std::vector<std::uint8_t> bytes) override {
        // Sent data is recorded without its frame header, and a buffer no longer than the header
        // leaves no line. What goes to the inner transport is the full buffer either way.
        if (auto& recorder = Active(); recorder && bytes.size() > protocol::kFrameHeaderSize) {
            recorder->recordBytes(Kind::Sent, std::span(bytes).subspan(protocol::kFrameHeaderSize));
        }
        inner_->send(std::move(bytes));
    }
    void poll() override { inner_->poll(); }

    void onConnected() override {
        if (auto& recorder = Active()) recorder->record(Kind::Connected);
        sink_->onConnected();
    }
    void onConnectFailed(const std::string& reason) override {
        if (auto& recorder = Active()) recorder->record(Kind::ConnectFailed);
        sink_->onConnectFailed(reason);
    }
    void onReceived(std::span<const std::uint8_t> bytes) override {
        // Received bytes are recorded as they arrive, with nothing cut off, so a piece need not
        // match a frame's limits.
        if (auto& recorder = Active()) recorder->recordBytes(Kind::Recv, bytes);
        sink_->onReceived(bytes);
    }
    void onClosed(const std::string& reason) override {
        if (auto& recorder = Active()) recorder->record(Kind::Closed);
        sink_->onClosed(reason);
    }

private:
    std::unique_ptr<NetTransport> inner_;
    NetTransportSink* sink_ = nullptr;
};

std::string_view PhaseName(engine::TouchDispatcher::TouchPhase phase) {
    using Phase = engine::TouchDispatcher::TouchPhase;
    switch (phase) {
        case Phase::Began:
            return "began";
        case Phase::Moved:
            return "moved";
        case Phase::Ended:
            return "ended";
        // Leaves the switch for the return below it, so every path yields a name.
        case Phase::Cancelled:
            break;
    }
    return "cancelled";
}

// Installs the three hooks. The scheduler entry is keyed by the recorder's address, which stays
// valid when StartRecording moves the owning pointer into Active(), and StopRecording removes the
// entry by the same address.
void Observe(Recorder& recorder) {
    auto& director = engine::Director::instance();
    recorder.lastFrameNs = Now();
    // Last of the frame's callbacks: the frame line closes what the frame did.
    director.scheduler().scheduleUpdate(
        &recorder, kFrameCallbackKey,
        [](double) {
            auto& active = Active();
            if (!active) return;
            const std::int64_t now = Now();
            // A frame line holds the time since the last one: from 1000 to 17000 it says 16000. If
            // the clock has not advanced, no line is written and the reference time stays.
            if (now > active->lastFrameNs) {
                RecordedEvent event;
                event.kind = Kind::Frame;
                event.number = now - active->lastFrameNs;
                active->record(std::move(event));
                active->lastFrameNs = now;
            }
            // Written out once a frame, so an abrupt end of the program loses little more than the
            // current frame.
            active->file.flush();
        },
        std::numeric_limits<int>::max());
    director.touchDispatcher().setObserver(
        [](engine::TouchDispatcher::TouchPhase phase, int id, engine::Vec2 at) {
            if (auto& active = Active()) {
                RecordedEvent event;
                event.kind = Kind::Touch;
                event.word = std::string(PhaseName(phase));
                event.number = id;
                event.x = at.x;
                event.y = at.y;
                active->record(std::move(event));
            }
        });
    director.keypadDispatcher().setObserver([](engine::KeypadKey key) {
        if (auto& active = Active()) {
            RecordedEvent event;
            event.kind = Kind::Key;
            // The file knows two keys: anything but Back is written as "menu".
            event.word = key == engine::KeypadKey::Back ? "back" : "menu";
            active->record(std::move(event));
        }
    });
}

}  // namespace

bool StartRecording(const RecorderSettings& settings, std::string& error,
                    std::unique_ptr<NetTransport> transport) {
    // Ends a running recording before the new file is opened, as both may use the same path. It
    // stays ended even if the opening then fails.
    StopRecording();
    auto recorder = std::make_unique<Recorder>();
    if (!recorder->file.open(settings, error)) return false;
    // Must be the first line, since both the parser's input in TimeOf and the trimming in
    // dropOldestHalf count on the header being there.
    recorder->file.write(std::string(kRecordingHeader));
    RecordStorage(*recorder);
    Observe(*recorder);
    Active() = std::move(recorder);
    // Comes after the recorder is active, so the first connection through the new transport is
    // already recorded. Without a transport from the caller, a TCP one is made.
    SetNetTransport(std::make_unique<RecordingTransport>(transport ? std::move(transport)
                                                                   : MakeTcpTransport()));
    return true;
}

void RecordBackground() {
    if (auto& active = Active()) active->record(Kind::Background);
}

void RecordForeground() {
    if (auto& active = Active()) active->record(Kind::Foreground);
}

void StopRecording() {
    auto& active = Active();
    if (!active) return;
    auto& director = engine::Director::instance();
    // Needs the recorder's address as its key, so it has to run before the reset below.
    director.scheduler().unscheduleUpdate(active.get(), kFrameCallbackKey);
    director.touchDispatcher().setObserver(nullptr);
    director.keypadDispatcher().setObserver(nullptr);
    active->file.flush();
    // Destroys the recorder, whose CappedFile closes the file. Active() is null from here on, so
    // the recording transport adds no lines while it is being replaced.
    active.reset();
    SetNetTransport(nullptr);
}

bool IsRecording() {
    return Active() != nullptr;
}

}  // namespace scenario
