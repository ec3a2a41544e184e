/*
 * Builds a throwaway game server for a test and talks to it over a real socket. TestConfig fills a
 * data folder with encoded tables, RunningServer runs the app from that folder on a second thread,
 * and TestClient logs in on the server's port and reads the replies. Incoming bytes collect in
 * buffer_ until read() can cut a whole frame off the front; messages that login() read ahead wait
 * in held_ and are served first. Failed sends, waits and decodes are recorded with gtest and not
 * thrown, so a caller goes on with whatever was returned.
 */
#include "tests/server/ServerHarness.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "game/ScriptCodec.h"
#include "protocol/FrameDecoder.h"
#include "server/ServerLog.h"

namespace servertest {

void WriteEncoded(const std::filesystem::path& path, const std::string& lines) {
    std::filesystem::create_directories(path.parent_path());
    // Opening truncates, so writing the same path again replaces the whole table. Binary mode
    // keeps the encoder's bytes unchanged.
    std::ofstream out(path, std::ios::binary);
    out << scriptcodec::Encode(lines);
}

// The last line is terminated too, so the result can be appended to a header or followed by more
// lines. An empty list gives an empty string.
std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

TempDir::TempDir() {
    char name[8];
    std::array<unsigned char, 6> random{};
    randombytes_buf(random.data(), random.size());
    std::string suffix;
    for (unsigned char byte : random) {
        // Two digits with a leading zero keep the suffix at twelve characters: the bytes 0a and ff
        // add "0aff". The buffer needs three chars per byte, the ending NUL included.
        std::snprintf(name, sizeof name, "%02x", byte);
        suffix += name;
    }
    path_ = std::filesystem::temp_directory_path() / ("moonstar-server-test-" + suffix);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing, which a destructor
    // must not do.
    std::filesystem::remove_all(path_, ec);
}

void WriteFixtureTables(const std::filesystem::path& root) {
    const std::string header = "h1\r\nh2\r\n";
    auto scripts = root / "scripts";
    WriteEncoded(scripts / "Hero.script",
                 header + Crlf({"1,Alpha,first hero,11,1,1,0,0,0,120,80,90,1,2,3,501,1",
                                "2,Beta,second hero,12,2,2,0,0,0,80,120,90,4,5,6,502,2"}));
    // In the combine rows the parts are goods ID and count pairs joined by plus signs, with the
    // gold price in the next column: "701+2+702+1,500" is two of 701 and one of 702 for 500 gold.
    WriteEncoded(
        scripts / "Goods.script",
        header +
            Crlf({"501,Alpha soul,soul,1+2+100,,,,,,drop", "502,Beta soul,soul,1+3+100,,,,,,drop",
                  "601,Sword,equip,4+5+100,1,,,,2+10+2,shop",
                  "602,Shield,equip,4+6+100,1,,,,4+10+2,shop",
                  "603,Helm,equip,4+7+100,1,,,,1+50+5,shop",
                  "604,Boots,equip,4+8+100,1,,,,8+5+1,shop",
                  "605,Ring,equip,4+9+100,1,,,,3+10+2,shop",
                  "606,Cape,equip,4+10+100,1,,,,5+10+2,shop", "701,Gem,material,2+11+100,,,,,,drop",
                  "702,Dust,material,2+12+100,,,,,,drop",
                  "710,Amulet,equip,4+13+100,1,,701+2+702+1,500,1+20+2,combine",
                  "711,Crown,equip,4+14+100,1,,710+1+701+1,0,1+40+4,combine",
                  "712,Throne,equip,4+15+100,1,,701+1,999999,1+90+9,combine"}));
    // Names goods 601 to 606 from the table above; change the IDs in both places together.
    WriteEncoded(scripts / "JinJie.script", header + Crlf({"1,0,601,602,603,604,605,606"}));
    // These tables get their header lines and no rows. A test that needs rows writes the file
    // again with WriteScript, as the shop tests do for Vip.script.
    for (const char* name : {"Skill", "Monster", "Map", "FuMo", "Vip"}) {
        WriteEncoded(scripts / (std::string(name) + ".script"), header);
    }
    // This table has one header line where the others have two, so it does not use `header`.
    WriteEncoded(scripts / "RandName.script", Crlf({"h1", "a,b,c"}));
}

void WriteScript(const std::filesystem::path& root, const std::string& name,
                 const std::vector<std::string>& lines) {
    // Replaces the file, so a caller has to repeat each fixture row it still needs, and has to
    // call this after TestConfig, which writes the default tables.
    WriteEncoded(root / "scripts" / name, "h1\r\nh2\r\n" + Crlf(lines));
}

server::ServerConfig TestConfig(const std::filesystem::path& dataDir) {
    server::ServerConfig config;
    config.dataDir = dataDir;
    // Port 0 lets the system pick a free port, so servers can run side by side; the port in use
    // comes from RunningServer::gamePort() and httpPort().
    config.gamePort = 0;
    config.httpPort = 0;
    config.assetRoots = {dataDir / "assets"};
    // Many servers of the test process share one log, which the tests read whole.
    config.logLinesPerSecond = 1000000;
    WriteFixtureTables(dataDir / "assets");
    std::filesystem::create_directories(dataDir);
    // Each line is code, money, diamonds, then goods ID and count pairs joined by plus signs; the
    // last field may be empty, as for GEMS. The temporary stream is closed at the end of the
    // statement, so the file is complete before the config is returned.
    std::ofstream(dataDir / "giftcodes.txt")
        << "# test "
           "codes\nWELCOME,1000,50,501+3\nGEMS,0,20,\nSOULS,0,0,502+30\nMATS,0,0,701+3+702+1\n";
    return config;
}

StillClock StillClock::BeforeADay(std::chrono::seconds before) {
    using namespace std::chrono;
    constexpr std::int64_t kDay = 24 * 3600;
    const std::int64_t today =
        duration_cast<seconds>(system_clock::now().time_since_epoch()).count() / kDay;
    // The division above drops the time of day. On day 20000 this takes the start of day 20001,
    // second 1728086400, and goes back by `before`: with ten seconds, an advance of ten seconds
    // lands exactly on the new day.
    return StillClock(system_clock::time_point(seconds((today + 1) * kDay)) - before);
}

server::GameClock::Source FromMidday() {
    using namespace std::chrono;
    constexpr std::int64_t kDay = 24 * 3600;
    const auto now = system_clock::now();
    const std::int64_t today = duration_cast<seconds>(now.time_since_epoch()).count() / kDay;
    // The offset is worked out once and then added to the live clock, so time keeps running from
    // noon. Called at 15:00 UTC it is minus three hours, at 03:00 plus nine.
    const auto offset = system_clock::time_point(seconds(today * kDay + kDay / 2)) - now;
    return [offset] { return system_clock::now() + offset; };
}

StillClock::StillClock(std::chrono::system_clock::time_point start)
    : micros_(std::make_shared<std::atomic<std::int64_t>>(
          std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch())
              .count())) {}

server::GameClock::Source StillClock::source() const {
    // The lambda holds its own shared_ptr to the counter, so the source stays valid after the
    // StillClock is gone and sees each later advance(). The counter is atomic because the server
    // thread may read it while the test moves it.
    return [micros = micros_] {
        return std::chrono::system_clock::time_point(std::chrono::microseconds(micros->load()));
    };
}

// Anything finer than a microsecond is cut off by the cast.
void StillClock::advance(std::chrono::system_clock::duration by) {
    *micros_ += std::chrono::duration_cast<std::chrono::microseconds>(by).count();
}

RunningServer::RunningServer(server::ServerConfig config) : config_(std::move(config)) {
    start({}, server::ServerApp::SystemClock);
}

RunningServer::RunningServer(server::ServerConfig config,
                             const std::function<void(server::GameServer&)>& extend)
    : config_(std::move(config)) {
    start(extend, server::ServerApp::SystemClock);
}

RunningServer::RunningServer(server::ServerConfig config, server::GameClock::Source clock)
    : config_(std::move(config)) {
    start({}, std::move(clock));
}

// Called from the constructor bodies, when config_ has already been initialised, although it is
// declared after app_ and thread_.
void RunningServer::start(const std::function<void(server::GameServer&)>& extend,
                          server::GameClock::Source clock) {
    server::SetServerLogToStderr(false);
    app_ = std::make_unique<server::ServerApp>(config_, std::move(clock));
    // Runs before start() and before the second thread exists, so a test can add its parts without
    // locking. An empty function, as the other two constructors pass, is skipped.
    if (extend) extend(app_->game());
    app_->start();
    thread_ = std::thread([this] { app_->run(); });
}

// The order matters: stop() makes run() return, join() waits for that, and only then may the app
// that the thread was using be destroyed. Destroying a thread that is still joinable would end the
// process.
RunningServer::~RunningServer() {
    app_->stop();
    thread_.join();
    app_.reset();
}

server::AccountKey RunningServer::accountKey() const {
    std::string error;
    // Reads the key file in the server's own data folder, so codes made here match the ones the
    // server checks. A failed load fails the test, but the caller still gets a value.
    auto key = server::LoadOrCreateAccountKey(config_.dataDir / "account.key", error);
    EXPECT_TRUE(key) << error;
    return key.value_or(server::AccountKey{});
}

std::string RunningServer::codeFor(const std::string& device) const {
    return server::MakeAccountCode(accountKey(), device);
}

TestClient::TestClient(unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Reads are bounded by poll; a send that cannot go out fails after the same time.
    timeval timeout{kReadTimeout.count(), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection is recorded as a failure and the constructor still completes; the sends
    // and reads that follow then fail on their own.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot connect to 127.0.0.1:" << port << ": " << std::strerror(errno);
    }
}

TestClient::~TestClient() {
    close();
}

void TestClient::close() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the socket as closed, so the destructor does nothing after an explicit close() and
    // read() stops touching the descriptor. Messages in held_ can still be read.
    fd_ = -1;
}

void TestClient::send(std::string_view name, const std::vector<protocol::Value>& values) {
    auto frame = protocol::EncodeFrame(name, values);
    // ASSERT_TRUE returns from this void function, so a frame that failed to encode is never
    // dereferenced.
    ASSERT_TRUE(frame) << frame.error;
    sendRaw(*frame.value);
}

void TestClient::sendRaw(const std::vector<std::uint8_t>& bytes) {
    if (!trySendRaw(bytes)) ADD_FAILURE() << "send failed: " << std::strerror(errno);
}

bool TestClient::trySendRaw(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // The kernel may take just part of the bytes, so the loop goes on from `sent`.
        // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would
        // kill the test process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Grows buffer_ to at least `bytes`, possibly with the start of later frames. If enough is already
// buffered it succeeds even past the deadline; on failure the bytes received so far stay for the
// next call.
bool TestClient::fill(std::size_t bytes, Clock::time_point deadline) {
    while (buffer_.size() < bytes) {
        // Rounding up turns a remaining 0.4 ms into 1 ms rather than a zero wait. The check below
        // must come before poll, where a negative timeout means waiting forever.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        std::uint8_t chunk[4096];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // An end of stream or a hard error such as a reset counts as a close by the peer; an
        // interrupted or empty read does not, and waitClosed() relies on that difference.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            peerClosed_ = true;
        }
        if (n <= 0) return false;
        buffer_.insert(buffer_.end(), chunk, chunk + n);
    }
    return true;
}

std::optional<protocol::Message> TestClient::read() {
    return read(Clock::now() + kReadTimeout);
}

std::optional<protocol::Message> TestClient::read(Clock::time_point deadline) {
    // Messages read ahead during login come first, whatever the deadline and even after the socket
    // was closed, so the order of arrival is kept.
    if (!held_.empty()) {
        protocol::Message message = std::move(held_.front());
        held_.pop_front();
        return message;
    }
    if (fd_ < 0 || !fill(protocol::kFrameHeaderSize, deadline)) return std::nullopt;
    // The length is little-endian and counts the bytes after the header: 2C 01 00 00 is 44 + 256 =
    // 300. The top byte is widened before the shift so that it cannot run into the sign bit of an
    // int.
    std::size_t length = buffer_[0] | (buffer_[1] << 8) | (buffer_[2] << 16) |
                         (static_cast<std::size_t>(buffer_[3]) << 24);
    if (!fill(protocol::kFrameHeaderSize + length, deadline)) return std::nullopt;
    std::vector<std::uint8_t> frame(buffer_.begin(),
                                    buffer_.begin() + static_cast<long>(4 + length));
    // The frame leaves the buffer before it is decoded, so a bad one is not met again by the next
    // read.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(4 + length));
    auto decoded = protocol::DecodeFrame(frame);
    EXPECT_TRUE(decoded) << decoded.error;
    // A frame that cannot be decoded looks like a timeout to the loops that call this, and ends
    // them. The two checks below just record a failure, and the message is still returned.
    if (!decoded) return std::nullopt;
    EXPECT_FALSE(decoded.value->truncated) << decoded.value->name;
    EXPECT_EQ(decoded.value->trailingBytes, 0u) << decoded.value->name;
    return decoded.value;
}

std::vector<protocol::Message> TestClient::readUntil(std::string_view name) {
    // One deadline for the whole wait: a stream that keeps other messages coming (the idle
    // battles) must not keep a missing message's test waiting forever.
    const auto deadline = Clock::now() + kWaitTimeout;
    std::vector<protocol::Message> messages;
    while (auto message = read(deadline)) {
        messages.push_back(*message);
        if (message->name == name) return messages;
    }
    // Also reached when the server closes the connection early. The result may then be empty or
    // end with another message, and the test runs on, so callers using back() depend on the wait
    // having succeeded.
    ADD_FAILURE() << "no " << name << " arrived within " << kWaitTimeout.count()
                  << " s; got: " << ::testing::PrintToString(Names(messages));
    return messages;
}

bool TestClient::waitClosed() {
    const auto deadline = Clock::now() + kWaitTimeout;
    // Drops each message it passes, those in held_ included; they cannot be read afterwards.
    while (read(deadline)) {
    }
    // read() also ends at the deadline: only a close by the server counts.
    return peerClosed_;
}

namespace {

// Compares whole names, not prefixes. A name added here moves from the normal reads to
// challengeAtLogin().
bool IsChallengeLoginMessage(std::string_view name) {
    for (std::string_view part :
         {"MSG_SC_PKSORTHERO", "MSG_SC_PKSORTINFO", "MSG_SC_PKSORTNUM", "MSG_SC_XFZCINFO",
          "MSG_SC_XFZCRESET", "MSG_SC_FACTIONBATSTATUS", "MSG_SC_FACTIONBATHERO"}) {
        if (name == part) return true;
    }
    return false;
}

}  // namespace

std::vector<protocol::Message> TestClient::login(const std::string& code,
                                                 const std::vector<std::uint8_t>& sentBefore) {
    auto frame = protocol::EncodeFrame("MSG_CS_USERLOGIN", {code, std::string(), std::int64_t{4}});
    if (!frame) ADD_FAILURE() << frame.error;
    std::vector<std::uint8_t> bytes = sentBefore;
    if (frame) bytes.insert(bytes.end(), frame.value->begin(), frame.value->end());
    sendRaw(bytes);
    // Both loops below share this one deadline.
    const auto deadline = Clock::now() + kWaitTimeout;
    std::vector<protocol::Message> messages;
    while (auto message = read(deadline)) {
        messages.push_back(*message);
        if (message->name == "MSG_SC_SERVERMSG") return messages;
        // A zero first value is a refusal. This return and the one above skip the second stage, so
        // held_ and the stored login parts stay as they were.
        if (message->name == "MSG_SC_USERLOGINRET" && Int(*message, 0) == 0) return messages;
        if (message->name == "MSG_SC_QIANDAO") break;
    }
    // The payment state ends the login; what came between is read later, as it would have
    // been without it, except the economy's part, which comes first, and the arena's and the
    // battlefield's parts and the clan membership, which are kept apart too.
    std::deque<protocol::Message> between;
    economyAtLogin_.clear();
    challengeAtLogin_.clear();
    clanAtLogin_.reset();
    bool economy = true;
    while (auto message = read(deadline)) {
        if (message->name == "MSG_SC_PAYINFO") {
            loginPayInfo_ = std::move(*message);
            break;
        }
        if (economy) {
            // The flag changes before the push, so the closing message itself still belongs to the
            // economy part. Up to there messages are taken by position, whatever their names,
            // except the payment state.
            economy = message->name != kLastEconomyLoginMessage;
            economyAtLogin_.push_back(std::move(*message));
            continue;
        }
        if (IsChallengeLoginMessage(message->name)) {
            challengeAtLogin_.push_back(std::move(*message));
            continue;
        }
        if (message->name == "MSG_SC_MYFACTIONID") {
            clanAtLogin_ = std::move(*message);
            continue;
        }
        between.push_back(std::move(*message));
    }
    // Assigned only after the loop: read() serves held_ first, so putting messages there while
    // looping would hand them straight back to this loop.
    held_ = std::move(between);
    return messages;
}

// Returns the first match or null. The pointer leads into the given vector, which must outlive it
// and stay unchanged.
const protocol::Message* Find(const std::vector<protocol::Message>& messages,
                              std::string_view name) {
    for (const auto& message : messages) {
        if (message.name == name) return &message;
    }
    return nullptr;
}

std::vector<std::string> Names(const std::vector<protocol::Message>& messages) {
    std::vector<std::string> names;
    for (const auto& message : messages)
        names.push_back(message.name);
    return names;
}

std::int64_t Int(const protocol::Message& message, std::size_t index) {
    // Throws when the index is past the end or the value is not an integer.
    return std::get<std::int64_t>(message.values.at(index));
}

std::vector<std::int64_t> Ints(const protocol::Message& message) {
    std::vector<std::int64_t> values;
    for (const auto& v : message.values)
        values.push_back(std::get<std::int64_t>(v));
    return values;
}

std::string Text(const protocol::Message& message, std::size_t index) {
    return std::get<std::string>(message.values.at(index));
}

namespace {

bool IsIdleBattleMessage(const protocol::Message& m) {
    // rfind with position 0 tests for the prefix. It has to come first, since other messages may
    // have no value 0 or hold a string there, and Int() would throw.
    return m.name.rfind("MSG_SC_BATTLE", 0) == 0 && Int(m, 0) == 0;
}

}  // namespace

std::vector<protocol::Message> ChallengeMessagesUntil(TestClient& client, std::string_view name) {
    std::vector<protocol::Message> kept;
    while (true) {
        auto part = client.readUntil(name);
        // Nothing arrived at all, so another round would only wait again; readUntil() has already
        // failed the test.
        if (part.empty()) return kept;
        for (const auto& m : part) {
            if (!IsIdleBattleMessage(m)) kept.push_back(m);
        }
        // A match of the idle stream does not count: if the first `name` has battle type 0 and the
        // second type 3, the loop runs twice and ends on the second.
        if (!IsIdleBattleMessage(part.back())) return kept;
    }
}

std::vector<protocol::Message> LoginWithChallengeParts(TestClient& client,
                                                       const std::string& code) {
    auto messages = client.login(code);
    const auto& parts = client.challengeAtLogin();
    // The parts are appended after the calendar, not in order of arrival, so the result suits
    // lookups by name but back() is no longer the calendar.
    messages.insert(messages.end(), parts.begin(), parts.end());
    return messages;
}

}  // namespace servertest
