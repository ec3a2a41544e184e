#include "tools/moonstar-load/LoadRun.h"

#include <httplib.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

#include "protocol/Codec.h"
#include "protocol/MessageIds.h"

namespace load {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// 16 hex digits: the run's four, the group's one (streamers, newcomers, hostiles), the number.
std::string Device(const std::string& prefix, int group, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%4.4s%x%011x", prefix.c_str(), group, n);
    return text;
}

std::vector<std::string> FetchCodes(const LoadOptions& options, int group, int count) {
    httplib::Client http(options.host, options.httpPort);
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    std::vector<std::string> codes;
    for (int n = 0; n < count; ++n) {
        std::string device = Device(options.devicePrefix, group, n);
        auto res = http.Post("/store/login", "device=" + device + "&fresh=1",
                             "application/x-www-form-urlencoded");
        if (!res || res->status != 200) {
            throw std::runtime_error("the store route refused device " + device +
                                     (res ? " with status " + std::to_string(res->status) : ""));
        }
        codes.push_back(res->body);
    }
    return codes;
}

std::int32_t ReadInt32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

enum class Role { Streamer, Newcomer, Flooder, Staller, Silent };

struct Shared {
    asio::io_context io;
    asio::ip::tcp::endpoint game;
    bool measuring = false;
    bool ending = false;
};

class Player : public std::enable_shared_from_this<Player> {
public:
    Player(Shared& shared, std::string code, Role role)
        : shared_(shared), socket_(shared.io), code_(std::move(code)), role_(role) {}

    void start() {
        startedAt = Clock::now();
        socket_.async_connect(
            shared_.game, [self = shared_from_this()](const asio::error_code& ec) {
                if (ec) return self->fail();
                if (self->role_ == Role::Silent) return;  // connected, and says nothing
                auto frame = protocol::EncodeFrame("MSG_CS_USERLOGIN",
                                                   {self->code_, std::string(), std::int64_t{4}});
                self->write(std::move(*frame.value));
                self->read();
            });
    }

    void close() {
        asio::error_code ec;
        socket_.close(ec);
    }

    // Starts a new silence count (at the start of the window).
    void resetGap() { lastMessage = Clock::now(); }
    double gapNow() const { return loggedIn ? Seconds(Clock::now() - lastMessage) : 0; }

    Clock::time_point startedAt{};
    std::optional<Clock::time_point> loggedInAt;
    std::optional<Clock::time_point> answeredAt;  // the login accepted, before the idle state
    Clock::time_point lastMessage{};
    double maxGap = 0;
    bool loggedIn = false;
    bool failed = false;
    bool closed = false;

private:
    void fail() {
        failed = true;
        closed = true;
    }

    void write(std::vector<std::uint8_t> bytes) {
        auto buffer = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
        asio::async_write(
            socket_, asio::buffer(*buffer),
            [self = shared_from_this(), buffer](const asio::error_code& ec, std::size_t) {
                if (ec) return;
                if (self->flooding_ && !self->shared_.ending) self->flood();
            });
    }

    void read() {
        socket_.async_read_some(
            asio::buffer(chunk_),
            [self = shared_from_this()](const asio::error_code& ec, std::size_t bytes) {
                if (ec) {
                    self->closed = true;
                    if (!self->loggedIn) self->failed = true;
                    return;
                }
                self->onBytes(bytes);
                // A client that stops reading keeps its socket open and reads nothing more.
                if (self->role_ == Role::Staller && self->loggedIn) return;
                self->read();
            });
    }

    void onBytes(std::size_t bytes) {
        buffer_.insert(buffer_.end(), chunk_.begin(), chunk_.begin() + static_cast<long>(bytes));
        std::size_t at = 0;
        while (buffer_.size() - at >= 4) {
            auto length = static_cast<std::size_t>(ReadInt32(buffer_.data() + at));
            if (buffer_.size() - at - 4 < length) break;
            onPayload(buffer_.data() + at + 4, length);
            at += 4 + length;
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(at));
    }

    void onPayload(const std::uint8_t* payload, std::size_t length) {
        auto now = Clock::now();
        if (loggedIn && shared_.measuring) maxGap = std::max(maxGap, Seconds(now - lastMessage));
        lastMessage = now;
        if (length < 4) return;
        std::int32_t id = ReadInt32(payload);
        if (id == MSG_SC_USERLOGINRET && length >= 8 && ReadInt32(payload + 4) == 0) {
            failed = true;
        } else if (id == MSG_SC_USERLOGINRET) {
            answeredAt = now;
        } else if (id == MSG_SC_GUAJIHERO) {
            team_ = protocol::DecodePayload(std::span<const std::uint8_t>(payload, length)).value;
        } else if (id == MSG_SC_GUAJICOUNT && !loggedIn) {
            loggedIn = true;
            loggedInAt = now;
            if (role_ == Role::Flooder && team_) {
                flooding_ = true;
                flood();
            }
        }
    }

    // Valid team changes, as fast as the server takes them.
    void flood() {
        auto frame = protocol::EncodeFrame("MSG_CS_GUAJISETHERO", team_->values);
        std::vector<std::uint8_t> batch;
        for (int i = 0; i < 32; ++i)
            batch.insert(batch.end(), frame.value->begin(), frame.value->end());
        write(std::move(batch));
    }

    Shared& shared_;
    asio::ip::tcp::socket socket_;
    std::string code_;
    Role role_;
    std::array<std::uint8_t, 16 * 1024> chunk_{};
    std::vector<std::uint8_t> buffer_;
    std::optional<protocol::Message> team_;
    bool flooding_ = false;
};

using PlayerPtr = std::shared_ptr<Player>;

template <class Condition>
void RunUntil(Shared& shared, Condition condition, Clock::time_point deadline) {
    while (!condition() && Clock::now() < deadline)
        shared.io.run_for(std::chrono::milliseconds(5));
}

bool Settled(const PlayerPtr& p) {
    return p->loggedIn || p->failed || p->closed;
}

Role RoleOf(Hostile hostile) {
    switch (hostile) {
        case Hostile::Flood:
            return Role::Flooder;
        case Hostile::Stall:
            return Role::Staller;
        case Hostile::Silent:
            return Role::Silent;
        case Hostile::None:
            break;
    }
    return Role::Streamer;
}

// Logs the streamers in, at most `inFlight` at once.
std::vector<PlayerPtr> Ramp(Shared& shared, const std::vector<std::string>& codes, int inFlight) {
    std::vector<PlayerPtr> players;
    std::size_t next = 0;
    auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline) {
        auto pending = std::count_if(players.begin(), players.end(),
                                     [](const PlayerPtr& p) { return !Settled(p); });
        while (next < codes.size() && pending < inFlight) {
            players.push_back(std::make_shared<Player>(shared, codes[next++], Role::Streamer));
            players.back()->start();
            ++pending;
        }
        if (next == codes.size() && pending == 0) break;
        shared.io.run_for(std::chrono::milliseconds(5));
    }
    return players;
}

}  // namespace

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto rank = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

LoadFigures RunLoad(const LoadOptions& options, const std::function<void()>& windowStarts) {
    Shared shared;
    shared.game = asio::ip::tcp::endpoint(asio::ip::make_address(options.host), options.gamePort);
    if (options.devicePrefix.size() != 4 ||
        options.devicePrefix.find_first_not_of("0123456789abcdef") != std::string::npos) {
        throw std::runtime_error("the device prefix is four lowercase hex digits");
    }
    auto streamerCodes = FetchCodes(options, 0, options.players);
    auto newcomerCodes = FetchCodes(options, 1, options.newcomers);
    auto hostileCodes = options.hostile == Hostile::None ? std::vector<std::string>{}
                                                         : FetchCodes(options, 2, options.hostiles);

    LoadFigures figures;
    std::vector<PlayerPtr> streamers = Ramp(shared, streamerCodes, options.loginsInFlight);
    std::vector<PlayerPtr> hostiles;
    for (const auto& code : hostileCodes) {
        hostiles.push_back(std::make_shared<Player>(shared, code, RoleOf(options.hostile)));
        hostiles.back()->start();
    }
    RunUntil(
        shared,
        [&] {
            return options.hostile == Hostile::Silent ||
                   std::all_of(hostiles.begin(), hostiles.end(), Settled);
        },
        Clock::now() + std::chrono::seconds(30));

    // The window: every streamer's silences count from here; newcomers come at even intervals.
    shared.measuring = true;
    for (const auto& p : streamers)
        p->resetGap();
    if (windowStarts) windowStarts();
    auto windowStart = Clock::now();
    auto window = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options.windowSeconds));
    std::vector<PlayerPtr> newcomers;
    for (int n = 0; n < options.newcomers; ++n) {
        auto at = windowStart + window * n / std::max(1, options.newcomers);
        RunUntil(
            shared, [] { return false; }, at);
        newcomers.push_back(std::make_shared<Player>(
            shared, newcomerCodes[static_cast<std::size_t>(n)], Role::Newcomer));
        newcomers.back()->start();
    }
    RunUntil(
        shared, [] { return false; }, windowStart + window);
    // Newcomers still on their way get a little longer; one that never gets in counts as
    // failed, with the time it waited as its login time.
    RunUntil(
        shared, [&] { return std::all_of(newcomers.begin(), newcomers.end(), Settled); },
        Clock::now() + std::chrono::seconds(20));
    shared.measuring = false;
    figures.windowSeconds = Seconds(Clock::now() - windowStart);

    for (const auto& p : streamers) {
        if (!p->loggedIn) {
            ++figures.failedLogins;
            continue;
        }
        if (!p->closed) ++figures.streaming;
        figures.maxStreamGapSeconds =
            std::max({figures.maxStreamGapSeconds, p->maxGap, p->gapNow()});
    }
    for (const auto& p : newcomers) {
        auto end = p->loggedInAt.value_or(Clock::now());
        figures.newcomerLoginMs.push_back(Seconds(end - p->startedAt) * 1000);
        figures.newcomerAnswerMs.push_back(Seconds(p->answeredAt.value_or(end) - p->startedAt) *
                                           1000);
        if (!p->loggedIn) ++figures.failedLogins;
    }
    shared.ending = true;
    for (auto* group : {&streamers, &newcomers, &hostiles}) {
        for (const auto& p : *group)
            p->close();
    }
    shared.io.run_for(std::chrono::milliseconds(100));
    return figures;
}

}  // namespace load
