/*
 * Reads recording lines into events, writes an event back as its line, and turns a whole recording
 * into scenario steps. Parsing and formatting share one table of event names, so both use the same
 * spelling. The conversion passes over the events twice: first for the storage and server list
 * that go before `start`, then in order for the rest. Frames, requests and unfinished received
 * bytes are held in the converter's fields until a step can be made of them, so the order in which
 * they are flushed decides the order of the steps.
 */
#include "client/scenario/Recording.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "client/scenario/ScenarioReport.h"
#include "protocol/Catalogue.h"
#include "protocol/Codec.h"
#include "protocol/FrameDecoder.h"

namespace scenario {

namespace {

using Kind = RecordedEvent::Kind;

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// The frame length of the manual clock's 60 frames a second, as the scheduler rounds it.
constexpr std::int64_t kSixtiethNs = 16'666'667;

// Each character of `args` stands for one argument, so its length is also the count ReadLine
// demands: "WINN" makes a touch take exactly four.
struct KindSpec {
    Kind kind;
    // Arguments after the kind: 'W' a bare word, 'T' a quoted text, 'I' an integer, 'N' a
    // number, 'H' hex digits.
    std::string_view args;
};

// Built on the first call and never changed, so views of its names stay valid. A new kind needs an
// entry here, a case in ReadArguments and FormatEvent if it has arguments, and one in
// Converter::convert if it is to give a step.
const std::map<std::string, KindSpec, std::less<>>& Kinds() {
    static const std::map<std::string, KindSpec, std::less<>> kinds{
        {"store", {Kind::Store, "TT"}},
        {"server-list", {Kind::ServerList, "T"}},
        {"frame", {Kind::Frame, "I"}},
        {"touch", {Kind::Touch, "WINN"}},
        {"key", {Kind::Key, "W"}},
        {"background", {Kind::Background, ""}},
        {"foreground", {Kind::Foreground, ""}},
        {"connect", {Kind::Connect, "TI"}},
        {"connected", {Kind::Connected, ""}},
        {"connect-failed", {Kind::ConnectFailed, ""}},
        {"closed", {Kind::Closed, ""}},
        {"recv", {Kind::Recv, "H"}},
        {"sent", {Kind::Sent, "H"}},
        {"dropped", {Kind::Dropped, "I"}},
    };
    return kinds;
}

// The table is keyed by name, so this searches it by value. The "?" for a kind without an entry is
// a name ReadLine refuses.
std::string_view NameOf(Kind kind) {
    for (const auto& [name, spec] : Kinds()) {
        if (spec.kind == kind) return name;
    }
    return "?";
}

// Checks the token's kind only; ranges and permitted words are left to ReadArguments.
bool Fits(char spec, const Token& t) {
    switch (spec) {
        case 'W':
            return t.kind == Token::Kind::Word;
        case 'T':
            return t.kind == Token::Kind::Text;
        case 'I':
            return t.kind == Token::Kind::Int;
        case 'N':
            return t.kind == Token::Kind::Int || t.kind == Token::Kind::Real;
        default:  // 'H': hex digits read as a word or, all decimal, as an integer
            return t.kind == Token::Kind::Word || t.kind == Token::Kind::Int;
    }
}

// "12.345678901" (nine decimals at most) in nanoseconds, exactly.
std::optional<std::int64_t> ParseTime(std::string_view text) {
    // Without a dot, find gives npos and the whole text becomes the seconds, with an empty
    // fraction: "12" is 12 s.
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    // Nine digits of seconds keep the result within 64 bits: 999999999 s is just under 10^18 ns. A
    // missing whole part (".5") is refused, and a tenth decimal is refused rather than rounded.
    if (whole.empty() || whole.size() > 9 || fraction.size() > 9) return std::nullopt;
    std::int64_t seconds = 0;
    auto [end, status] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    // from_chars succeeds even when it stops early, so the end is compared as well; otherwise "1x"
    // would pass as 1.
    if (status != std::errc() || end != whole.data() + whole.size() || seconds < 0) {
        return std::nullopt;
    }
    std::int64_t ns = 0;
    // Missing decimals count as zeros, which fixes the scale: "12.5" gives 500000000 here and
    // 12500000000 in all.
    for (std::size_t i = 0; i < 9; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        ns = ns * 10 + (c - '0');
    }
    return seconds * kNsPerSecond + ns;
}

std::string TimeText(std::int64_t ns) {
    char buffer[48];
    // The remainder is padded to nine digits. Unpadded, 1 s and 5 ns would come out as "1.5",
    // which ParseTime reads as one and a half seconds.
    std::snprintf(buffer, sizeof buffer, "%lld.%09lld", static_cast<long long>(ns / kNsPerSecond),
                  static_cast<long long>(ns % kNsPerSecond));
    return buffer;
}

std::string Quoted(const std::string& text) {
    return FormatToken(TextToken(text));
}

std::string CoordinateText(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    return buffer;
}

// Fills the event from its arguments; the error text when they do not fit.
std::optional<std::string> ReadArguments(RecordedEvent& event, const std::vector<Token>& args) {
    // The arguments are indexed without a check because ReadLine has already matched their count
    // and kinds against the table.
    switch (event.kind) {
        case Kind::Store:
            event.word = args[0].text;
            event.text = args[1].text;
            break;
        case Kind::ServerList:
            event.text = args[0].text;
            break;
        case Kind::Frame:
            if (args[0].integer <= 0 || args[0].integer > 60 * kNsPerSecond) {
                return "a frame lasts more than 0 and at most 60 s";
            }
            event.number = args[0].integer;
            break;
        case Kind::Touch: {
            event.word = args[0].text;
            if (event.word != "began" && event.word != "moved" && event.word != "ended" &&
                event.word != "cancelled") {
                return "a touch is began, moved, ended or cancelled";
            }
            event.number = args[1].integer;
            const double x = args[2].real;
            const double y = args[3].real;
            // Written as a negated "inside" test so that NaN, which fails every comparison, is
            // refused too.
            if (!(x > -1e6 && x < 1e6 && y > -1e6 && y < 1e6)) return "touch outside any screen";
            event.x = static_cast<float>(x);
            event.y = static_cast<float>(y);
            break;
        }
        case Kind::Key:
            event.word = args[0].text;
            if (event.word != "back" && event.word != "menu") return "a key is back or menu";
            break;
        case Kind::Connect:
            event.word = args[0].text;
            if (args[1].integer < 0 || args[1].integer > 65535) return "a port is 0 to 65535";
            event.number = args[1].integer;
            break;
        case Kind::Recv:
        case Kind::Sent: {
            // The digits come from the token's text, not its integer value, so an all-decimal run
            // such as "0010" keeps its leading zeros and gives two bytes.
            auto bytes = ParseHex(args[0].text);
            if (!bytes || bytes->empty()) return "not an even number of hex digits";
            // The minimum applies to requests only: a `recv` line holds a piece of the stream, cut
            // anywhere, and may be a single byte.
            if (event.kind == Kind::Sent && bytes->size() < 4) return "a request has 4 bytes";
            event.bytes = std::move(*bytes);
            break;
        }
        case Kind::Dropped:
            if (args[0].integer < 0) return "a negative number of bytes";
            event.number = args[0].integer;
            break;
        default:
            break;
    }
    return std::nullopt;
}

std::optional<std::string> ReadLine(std::string_view line, RecordedEvent& event) {
    std::vector<Token> tokens;
    if (auto error = TokenizeLine(line, tokens)) return *error;
    if (tokens.size() < 2) return "a line holds the time and an event";
    const auto time = ParseTime(tokens[0].text);
    // A quoted time is refused even when the text inside the quotes would parse.
    if (tokens[0].kind == Token::Kind::Text || !time) {
        return "the time is seconds with at most nine decimals";
    }
    event.timeNs = *time;
    auto it = Kinds().find(tokens[1].text);
    if (tokens[1].kind != Token::Kind::Word || it == Kinds().end()) {
        return "unknown event '" + tokens[1].text + "'";
    }
    event.kind = it->second.kind;
    const std::string_view spec = it->second.args;
    const std::vector<Token> args(tokens.begin() + 2, tokens.end());
    // Must come before the loop below and before ReadArguments, which both index the arguments by
    // their place in the spec.
    if (args.size() != spec.size()) {
        return std::string(it->first) + " takes " + std::to_string(spec.size()) +
               " argument(s), got " + std::to_string(args.size());
    }
    for (std::size_t i = 0; i < spec.size(); ++i) {
        if (!Fits(spec[i], args[i])) {
            return std::string(it->first) + ": argument " + std::to_string(i + 1) +
                   " is of the wrong kind";
        }
    }
    return ReadArguments(event, args);
}

}  // namespace

// Stops at the first bad line and returns its number, counted from 1, instead of the events read
// so far.
std::variant<Recording, RecordingError> ParseRecording(std::string_view text) {
    Recording recording;
    int lineNumber = 0;
    std::size_t pos = 0;
    bool headerSeen = false;
    std::int64_t lastTime = 0;
    while (pos < text.size()) {
        // min turns npos into the end of the text, so a last line without a line end is still
        // read; `pos` then lies past the end and the loop stops.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!headerSeen) {
            // The header must match in full, apart from a trailing carriage return, and no comment
            // or blank line may come before it.
            if (line != kRecordingHeader) {
                return RecordingError{lineNumber, "not a recording: the first line must be '" +
                                                      std::string(kRecordingHeader) + "'"};
            }
            headerSeen = true;
            continue;
        }
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        RecordedEvent event;
        event.line = lineNumber;
        if (auto error = ReadLine(line, event)) return RecordingError{lineNumber, *error};
        // Equal times pass, since several events can fall at the same engine time.
        if (event.timeNs < lastTime) return RecordingError{lineNumber, "the time goes backwards"};
        lastTime = event.timeNs;
        recording.events.push_back(std::move(event));
    }
    if (!headerSeen) return RecordingError{1, "empty file: not a recording"};
    return recording;
}

// The counterpart of ReadLine. It checks no ranges, so an event outside them, such as a frame of 0
// ns, gives a line that ParseRecording refuses.
std::string FormatEvent(const RecordedEvent& event) {
    std::string line = TimeText(event.timeNs) + " " + std::string(NameOf(event.kind));
    switch (event.kind) {
        case Kind::Store:
            line += " " + Quoted(event.word) + " " + Quoted(event.text);
            break;
        case Kind::ServerList:
            line += " " + Quoted(event.text);
            break;
        case Kind::Frame:
        case Kind::Dropped:
            line += " " + std::to_string(event.number);
            break;
        case Kind::Touch:
            line += " " + event.word + " " + std::to_string(event.number) + " " +
                    CoordinateText(event.x) + " " + CoordinateText(event.y);
            break;
        case Kind::Key:
            line += " " + event.word;
            break;
        case Kind::Connect:
            line += " " + Quoted(event.word) + " " + std::to_string(event.number);
            break;
        case Kind::Recv:
        case Kind::Sent:
            line += " " + HexOf(event.bytes);
            break;
        default:
            break;
    }
    return line;
}

namespace {

// Whether a decoded message's texts can stand in a scenario line as they are.
bool TextsArePrintable(const protocol::Message& message) {
    for (const protocol::Value& value : message.values) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) continue;
        for (const char c : *text) {
            // The cast matters where char is signed: a byte of 0x80 or more would be negative
            // there and count as a control character.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        }
    }
    return true;
}

// The message through the catalogue when it is one of this direction and decodes exactly (the
// same bytes encode back).
std::optional<protocol::Message> DecodeExactly(const std::vector<std::uint8_t>& payload,
                                               protocol::Direction direction) {
    // Any failed test below gives nullopt, and the callers then write the bytes as hex, so a step
    // names a message only when its values reproduce the recorded bytes.
    auto decoded = protocol::DecodePayload(payload);
    if (!decoded || decoded.value->truncated || decoded.value->trailingBytes > 0) {
        return std::nullopt;
    }
    const protocol::MessageSpec* spec = protocol::FindMessage(decoded.value->id);
    if (!spec || spec->direction != direction) return std::nullopt;
    auto encoded = protocol::EncodePayload(decoded.value->name, decoded.value->values);
    if (!encoded || *encoded.value != payload || !TextsArePrintable(*decoded.value)) {
        return std::nullopt;
    }
    return decoded.value;
}

// The message name comes first, then its values in order. With `maskedTextIsAny`, "****" becomes
// the bare word `_`, while "ab**" and an empty text stay quoted. Received messages pass false,
// because their text is fed to the client and has to be an actual value.
std::vector<Token> ValueTokens(const protocol::Message& message, bool maskedTextIsAny) {
    std::vector<Token> tokens{WordToken(message.name)};
    for (const protocol::Value& value : message.values) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            tokens.push_back(IntToken(*number));
            continue;
        }
        const auto& text = std::get<std::string>(value);
        // The account code was written as '*': any value stands in its place.
        const bool masked =
            !text.empty() && text.find_first_not_of('*') == std::string::npos && maskedTextIsAny;
        tokens.push_back(masked ? WordToken("_") : TextToken(text));
    }
    return tokens;
}

// Turns the recording into steps, one event at a time.
class Converter {
public:
    // Works once per Converter: the result is moved out and the fields are not reset. The refusal
    // slot is taken right after `start`, so a refused first connect is set up before any recorded
    // frame runs. Frames and requests still held at the end are flushed before the closing check,
    // or it would run too early.
    Scenario run(const Recording& recording) {
        setUp(recording);
        add(MakeStep(0, "start", {}));
        refuseSlot_ = out_.steps.size();
        for (const RecordedEvent& event : recording.events)
            convert(event);
        flushFrames();
        flushExpected();
        add(MakeStep(lastLine_, "expect-no-sent", {}));
        add(MakeStep(lastLine_, "screenshot", {WordToken("end")}));
        return std::move(out_);
    }

private:
    // The storage at launch and the first server list, before start.
    void setUp(const Recording& recording) {
        // `inList` is true while consecutive list lines are being copied, and the first other
        // event, a `store` included, closes the list for good. For list, list, frame, list, the
        // first two lines are taken and the last is skipped. Storage lines are taken wherever they
        // stand.
        bool listTaken = false;
        bool inList = false;
        for (const RecordedEvent& event : recording.events) {
            if (event.kind == Kind::Store) {
                add(MakeStep(event.line, "store", {TextToken(event.word), TextToken(event.text)}));
            }
            // The lines of one list come together; a later list (a new download) is left out.
            if (event.kind == Kind::ServerList && !listTaken) {
                inList = true;
                add(MakeStep(event.line, "server-list", {TextToken(event.text)}));
            } else if (inList) {
                listTaken = true;
                inList = false;
            }
        }
    }

    void convert(const RecordedEvent& event) {
        lastLine_ = event.line;
        switch (event.kind) {
            case Kind::Frame:
                addFrame(event);
                return;
            case Kind::Sent:
                // Held without ending the run of frames: a request's line comes before the line of
                // the frame that sent it, so the check has to wait for that frame.
                expected_.push_back(event);
                return;
            default:
                break;
        }
        // Time that has passed must be stepped before the event, or a touch or received bytes
        // would reach the client too early. Requests are not flushed here; they still wait for
        // their frame.
        flushFrames();
        switch (event.kind) {
            case Kind::Touch:
                add(MakeStep(event.line, "touch",
                             {WordToken(event.word), IntToken(event.number),
                              RealToken(static_cast<double>(event.x), 6),
                              RealToken(static_cast<double>(event.y), 6)}));
                break;
            case Kind::Key:
                add(MakeStep(event.line, "key", {WordToken(event.word)}));
                break;
            case Kind::Background:
                add(MakeStep(event.line, "background", {}));
                break;
            case Kind::Foreground:
                add(MakeStep(event.line, "foreground", {}));
                break;
            case Kind::Connect:
                // A new link: its bytes are framed afresh.
                stream_.clear();
                streamBroken_ = false;
                break;
            case Kind::ConnectFailed:
                // The refusal is set up before whatever made the client connect: right after
                // the previous connect's outcome.
                out_.steps.insert(out_.steps.begin() + static_cast<long>(refuseSlot_),
                                  MakeStep(event.line, "refuse-connect", {}));
                // Example: with `store`, `start`, `advance`, `touch` the slot is 2, so the refusal
                // goes between `start` and `advance`, and the slot moves to 5, the new end. The
                // insertion bypasses add(), so a pending note stays for the next step added.
                refuseSlot_ = out_.steps.size();
                break;
            case Kind::Closed:
                flushPartialFrame(event.line);
                add(MakeStep(event.line, "drop-link", {}));
                break;
            case Kind::Recv:
                receive(event);
                break;
            case Kind::Connected:
                refuseSlot_ = out_.steps.size();
                break;
            case Kind::Dropped:
                // The frames before this event were flushed above, so the note cannot land on an
                // `advance` that covers them.
                note_ = "the oldest " + std::to_string(event.number) +
                        " bytes of the recording were dropped before this";
                break;
            default:
                break;
        }
    }

    void addFrame(const RecordedEvent& event) {
        // Only the exact length is counted into a run; a frame of 16666666 ns gets a `frame` step
        // of its own, with its length in seconds.
        if (event.number == kSixtiethNs) {
            ++sixtieths_;
        } else {
            flushFrames();
            add(MakeStep(event.line, "frame",
                         {RealToken(static_cast<double>(event.number) / kNsPerSecond, 9)}));
        }
        // Set after the flush above, so an earlier run keeps the line of its own last frame, and
        // before the flush below, which may write a run ending in this frame.
        frameLine_ = event.line;
        flushExpected();
    }

    // Runs of 60-per-second frames, an hour at most a step.
    void flushFrames() {
        // Counted in frames, 216000. A run of 250000 gives `advance` 3600 and then 566.666667 for
        // the remaining 34000.
        constexpr long kHour = 60 * 3600;
        while (sixtieths_ > 0) {
            const long frames = std::min(sixtieths_, kHour);
            add(MakeStep(frameLine_, "advance", {RealToken(static_cast<double>(frames) / 60, 6)}));
            sixtieths_ -= frames;
        }
    }

    // Requests are checked after the frame that sent them.
    void flushExpected() {
        // Leaving early without flushing the frames is what lets a run grow; otherwise each frame
        // would become its own `advance`.
        if (expected_.empty()) return;
        flushFrames();
        for (const RecordedEvent& sent : expected_) {
            Step step = [&] {
                if (auto message = DecodeExactly(sent.bytes, protocol::Direction::ToServer)) {
                    auto tokens = ValueTokens(*message, true);
                    return MakeStep(sent.line, "expect-sent", std::move(tokens));
                }
                // Hex is compared as it stands, so unlike the decoded form it has no `_` for
                // masked text.
                return MakeStep(sent.line, "expect-sent-hex", {WordToken(HexOf(sent.bytes))});
            }();
            step.comment =
                "recording line " + std::to_string(sent.line) + ", " + TimeText(sent.timeNs) + " s";
            add(std::move(step));
        }
        expected_.clear();
    }

    // The received bytes, frame by frame, as the client's own framing splits them.
    void receive(const RecordedEvent& event) {
        if (streamBroken_) {
            // Once the framing is lost the bytes can't be split, so each piece passes through raw
            // until a Connect event resets the flag.
            add(MakeStep(event.line, "frame-hex", {WordToken(HexOf(event.bytes))}));
            return;
        }
        stream_.insert(stream_.end(), event.bytes.begin(), event.bytes.end());
        // `at` counts the bytes already turned into steps. One event may complete several frames,
        // or none when it only brings part of one.
        std::size_t at = 0;
        while (stream_.size() - at >= protocol::kFrameHeaderSize) {
            // The length is stored lowest byte first: 05 00 00 00 is 5, and it counts the payload
            // without the header.
            const std::uint32_t length = static_cast<std::uint32_t>(stream_[at]) |
                                         (static_cast<std::uint32_t>(stream_[at + 1]) << 8) |
                                         (static_cast<std::uint32_t>(stream_[at + 2]) << 16) |
                                         (static_cast<std::uint32_t>(stream_[at + 3]) << 24);
            if (length == 0 || length > protocol::kMaxPayload) {
                // A broken stream: the rest goes as it stands, and so does what follows.
                const std::vector<std::uint8_t> rest(stream_.begin() + static_cast<long>(at),
                                                     stream_.end());
                add(MakeStep(event.line, "frame-hex", {WordToken(HexOf(rest))}));
                stream_.clear();
                streamBroken_ = true;
                return;
            }
            // The payload is not all here yet. Its header stays in `stream_` as well, and the step
            // will carry the line of the event that completes it.
            if (stream_.size() - at - protocol::kFrameHeaderSize < length) break;
            const auto begin = stream_.begin() + static_cast<long>(at + protocol::kFrameHeaderSize);
            const std::vector<std::uint8_t> payload(begin, begin + length);
            at += protocol::kFrameHeaderSize + length;
            if (auto message = DecodeExactly(payload, protocol::Direction::ToClient)) {
                add(MakeStep(event.line, "recv", ValueTokens(*message, false)));
            } else if (payload.size() >= 4) {
                add(MakeStep(event.line, "recv-hex", {WordToken(HexOf(payload))}));
            } else {
                // `frame-hex` carries whole stream bytes, so the header is put back in front of a
                // payload this short.
                add(MakeStep(event.line, "frame-hex",
                             {WordToken(HexOf(protocol::Frame(payload)))}));
            }
        }
        // Erased once after the loop, leaving only the start of an unfinished frame for the next
        // event.
        stream_.erase(stream_.begin(), stream_.begin() + static_cast<long>(at));
    }

    // Bytes of an unfinished frame reach the client before the link closes.
    void flushPartialFrame(int line) {
        // A broken stream has nothing left to write here, as its bytes went out when they arrived.
        if (!stream_.empty() && !streamBroken_) {
            add(MakeStep(line, "frame-hex", {WordToken(HexOf(stream_))}));
        }
        stream_.clear();
    }

    void add(Step step) {
        // The note is used once, on the first step added after it was set, and goes ahead of any
        // comment that step already has.
        if (!note_.empty()) {
            step.comment = step.comment.empty() ? note_ : note_ + "; " + step.comment;
            note_.clear();
        }
        out_.steps.push_back(std::move(step));
    }

    Scenario out_;
    // Requests waiting for the next Frame event, or for the end of the recording.
    std::vector<RecordedEvent> expected_;
    // Received bytes not yet written as steps; between events, at most one unfinished frame.
    std::vector<std::uint8_t> stream_;
    bool streamBroken_ = false;
    // Frames of kSixtiethNs run but not yet written as `advance`.
    long sixtieths_ = 0;
    // Line of the latest frame, which the `advance` step for a run carries.
    int frameLine_ = 0;
    int lastLine_ = 0;
    // Where a refuse-connect for the next connect goes.
    std::size_t refuseSlot_ = 0;
    std::string note_;  // said in the comment of the next step
};

}  // namespace

// A fresh Converter for each call, since one cannot be used again.
Scenario RecordingToScenario(const Recording& recording) {
    return Converter().run(recording);
}

}  // namespace scenario
