// Session recordings: the reader and its errors, the conversion to a scenario, and the
// recorder's size cap.

#include "client/scenario/Recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "client/scenario/Recorder.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/KeypadDispatcher.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"
#include "engine/UserDefault.h"

namespace {

namespace fs = std::filesystem;
using scenario::ParseRecording;
using scenario::Recording;
using scenario::RecordingError;

// Checks session recordings from three sides: text that must be refused with the right line and
// reason, a hand-written session turned into scenario steps, and a file written by the live
// recorder and read back. ParseRecording is the common entry and gives either a Recording or a
// RecordingError. The recorder tests work on the engine's shared objects, which is why their
// fixture resets them before and after.
struct BadRecording {
    const char* why;
    std::string text;
    int line;
    const char* message;  // part of the error message
};

TEST(RecordingReader, SaysWhereADamagedOrTruncatedFileBreaks) {
    const std::string header = "moonstar-recording 1\n";
    // Each text breaks one rule. The too fine time has ten decimals, one more than nanoseconds
    // allow; the cut hex ends on half a byte; the request has two bytes where its ID takes four;
    // and port 70000 is above 65535.
    const std::vector<BadRecording> cases{
        {"empty", "", 1, "not a recording"},
        {"another file", "start\nlogin\n", 1, "first line must be"},
        {"unknown event", header + "0.1 wiggle\n", 2, "unknown event 'wiggle'"},
        {"missing argument", header + "0.1 frame\n", 2, "frame takes 1"},
        {"time with letters", header + "soon frame 16666667\n", 2, "the time is seconds"},
        {"time too fine", header + "0.0000000001 frame 1\n", 2, "the time is seconds"},
        {"time going back", header + "0.2 frame 1\n0.1 frame 1\n", 3, "backwards"},
        {"frame of no length", header + "0.1 frame 0\n", 2, "more than 0"},
        {"cut inside hex", header + "0.1 frame 1\n0.2 recv 080000009", 3, "hex digits"},
        {"cut inside a text", header + "0.1 server-list \"1,one,1,127.0", 2, "not closed"},
        {"text where a word goes", header + "0.1 key \"back\"\n", 2, "wrong kind"},
        {"unknown key", header + "0.1 key home\n", 2, "back or menu"},
        {"unknown touch phase", header + "0.1 touch held 1 2 3\n", 2, "began, moved"},
        {"request without an ID", header + "0.1 sent 0100\n", 2, "4 bytes"},
        {"port out of range", header + "0.1 connect \"h\" 70000\n", 2, "port"},
    };
    for (const BadRecording& c : cases) {
        SCOPED_TRACE(c.why);
        const auto parsed = ParseRecording(c.text);
        // The pointer is null if the text was accepted, and the test must stop there, because the
        // checks below read the error.
        const auto* error = std::get_if<RecordingError>(&parsed);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->line, c.line) << error->message;
        // Compares just a part, so the wording around it may change.
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    }
}

// A session: two taps on the enter button, the first connect refused; a request that decodes
// and one that does not; money messages split across reads; a frame cut by the link's close;
// a frame of the real clock; the back key.
constexpr const char* kSession = R"(moonstar-recording 1
0.000000000 store "LastSelServer" "2"
0.016666667 frame 16666667
0.033333334 frame 16666667
0.050000000 touch began 1 100.500000 200.000000
0.050000000 touch ended 1 100.500000 200.000000
0.050000000 server-list "1,one,1,127.0.0.1,9100"
0.050000000 connect "127.0.0.1" 9100
0.066666667 connect-failed
0.066666667 frame 16666667
0.100000000 touch began 1 100.500000 200.000000
0.100000000 touch ended 1 100.500000 200.000000
0.100000000 connect "127.0.0.1" 9100
0.116666667 connected
0.116666667 sent 0300000007000000
0.116666667 sent f3010000
0.116666667 recv 08000000920000003700000008000000
0.133333334 frame 16666667
0.150000000 recv 9200000038000000
0.150000000 recv 0500000082
0.150000000 closed
0.166000000 frame 16000000
0.170000000 key back
)";

TEST(RecordingToScenario, EventsBecomeTheRunnersStepsInTheirFrames) {
    const auto parsed = ParseRecording(kSession);
    // The message part after << is evaluated only when the check fails; on success there is no
    // error to get and std::get would throw.
    ASSERT_TRUE(std::holds_alternative<Recording>(parsed))
        << std::get<RecordingError>(parsed).message;
    const auto& recording = std::get<Recording>(parsed);
    ASSERT_EQ(recording.events.size(), 22u);
    EXPECT_EQ(recording.events[3].line, 5);
    EXPECT_EQ(recording.events[3].timeNs, 50'000'000);
    EXPECT_FLOAT_EQ(recording.events[3].x, 100.5f);
    // Formatting an event gives back its line exactly, with nine decimals for the time and six for
    // the position.
    EXPECT_EQ(scenario::FormatEvent(recording.events[3]),
              "0.050000000 touch began 1 100.500000 200.000000");

    // Storage and server list move ahead of the start, and the refused connect becomes a setting
    // made before time runs. Two equal frames merge into one advance of 0.033333, while the frame
    // of 16000000 ns keeps its exact length. Money 56 arrives in two reads and becomes one step.
    // The last five bytes never form a whole message, so they stay hex. Requests are checked after
    // the frame in which they were sent, since the runner has to reach it first.
    EXPECT_EQ(scenario::ScenarioText(scenario::RecordingToScenario(recording), "session"),
              "# session\n"
              "store \"LastSelServer\" \"2\"\n"
              "server-list \"1,one,1,127.0.0.1,9100\"\n"
              "start\n"
              "refuse-connect\n"
              "advance 0.033333\n"
              "touch began 1 100.500000 200.000000\n"
              "touch ended 1 100.500000 200.000000\n"
              "advance 0.016667\n"
              "touch began 1 100.500000 200.000000\n"
              "touch ended 1 100.500000 200.000000\n"
              "recv MSG_SC_ACTORMONEY 55\n"
              "advance 0.016667\n"
              "expect-sent MSG_CS_SETFACE 7  # recording line 15, 0.116666667 s\n"
              "expect-sent-hex f3010000  # recording line 16, 0.116666667 s\n"
              "recv MSG_SC_ACTORMONEY 56\n"
              "frame-hex 0500000082\n"
              "drop-link\n"
              "frame 0.016000000\n"
              "key back\n"
              "expect-no-sent\n"
              "screenshot end\n");
}

TEST(RecordingToScenario, TheMaskedAccountCodeMatchesAnyCode) {
    // Builds the request by hand: the ID, a 64-byte code field, a second 64-byte text and the
    // server number.
    std::string login = "01000000";
    for (int i = 0; i < 64; ++i)
        login += i < 20 ? "2a" : "00";
    // Two hex digits make a byte, so 128 zeros are 64 empty bytes, which read as the empty text in
    // the expected step.
    login += std::string(128, '0') + "04000000";
    const auto parsed =
        ParseRecording("moonstar-recording 1\n0.1 sent " + login + "\n0.1 frame 16666667\n");
    ASSERT_TRUE(std::holds_alternative<Recording>(parsed));
    const auto converted = scenario::RecordingToScenario(std::get<Recording>(parsed));
    // The masked code becomes "_", as the real one cannot be compared. Step 2 follows the start
    // and the advance for the frame.
    EXPECT_EQ(converted.steps[2].source, "expect-sent MSG_CS_USERLOGIN _ \"\" 4");
}

class RecorderTest : public ::testing::Test {
protected:
    // A random folder name keeps runs side by side apart. The engine is reset and the stored
    // values purged, so that nothing from an earlier test enters the recording.
    RecorderTest() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("moonstar-rec-test-" + std::to_string(rd()));
        fs::create_directories(dir_);
        engine::Director::instance().reset();
        engine::FileUtils::instance().setWritablePath(dir_);
        engine::UserDefault::instance().purge();
    }
    // Recording stops first, while the engine and the folder are still as the recorder knew them.
    // The error code overload keeps a failed removal from throwing out of the destructor.
    ~RecorderTest() override {
        scenario::StopRecording();
        engine::Director::instance().reset();
        engine::UserDefault::instance().purge();
        engine::FileUtils::instance().reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A file that does not parse fails the test but gives an empty recording, so callers check the
    // number of events before using an index.
    Recording Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        auto parsed = ParseRecording(std::string(std::istreambuf_iterator<char>(in), {}));
        EXPECT_TRUE(std::holds_alternative<Recording>(parsed))
            << std::get<RecordingError>(parsed).message;
        return std::holds_alternative<Recording>(parsed) ? std::get<Recording>(parsed)
                                                         : Recording{};
    }

    fs::path dir_;
};

TEST_F(RecorderTest, KeepsTheStorageAndTheNewestEventsUnderItsCap) {
    engine::UserDefault::instance().setStringForKey("LastSelServer", "3");
    engine::UserDefault::instance().setStringForKey("TarvoDeviceId", "device-1");
    const fs::path file = dir_ / "capped.msrec";
    std::string error;
    ASSERT_TRUE(scenario::StartRecording({file, 4096}, error)) << error;
    auto& director = engine::Director::instance();
    // Ten seconds of frames at more than 20 bytes a line come to well over 12000 bytes, about
    // three times the cap, so old events have to go. A back key at every hundredth frame mixes in
    // another kind.
    for (int i = 0; i < 600; ++i) {
        director.step(1.0 / 60.0);
        if (i % 100 == 0) director.keypadDispatcher().dispatch(engine::KeypadKey::Back);
    }
    // One touch and one frame at the very end give the last two events known content.
    director.touchDispatcher().touchBegan(2, {10.0f, 20.0f});
    director.step(1.0 / 60.0);
    scenario::StopRecording();

    // The small allowance lets the file end slightly above the cap.
    EXPECT_LE(fs::file_size(file), 4096u + 100u);
    const Recording recording = Read(file);
    // Guards the indexes below, which read the first two events and the one before the last.
    ASSERT_GE(recording.events.size(), 3u);
    using Kind = scenario::RecordedEvent::Kind;
    // The storage, but the store's own keys, stays at the top; a note says what went.
    EXPECT_EQ(recording.events[0].kind, Kind::Store);
    EXPECT_EQ(recording.events[0].word, "LastSelServer");
    // Coming straight after the one stored value, this also shows that the device ID was left out.
    EXPECT_EQ(recording.events[1].kind, Kind::Dropped);
    // This is not a count of events: barely more than 600 were recorded, and the number must pass
    // 2048.
    EXPECT_GT(recording.events[1].number, 4096 / 2);
    // The newest events are all there, the last frame ending at the engine's time.
    const auto& touch = recording.events[recording.events.size() - 2];
    const std::string touchLine = scenario::FormatEvent(touch);
    // The time is cut off before comparing, because it depends on the frames run; the rest of the
    // line is fixed.
    EXPECT_EQ(touchLine.substr(touchLine.find(' ') + 1), "touch began 2 10.000000 20.000000");
    EXPECT_EQ(recording.events.back().kind, Kind::Frame);
    EXPECT_EQ(recording.events.back().timeNs, director.scheduler().nowNanoseconds());
}

}  // namespace
