// The kernel's share of a battle stream: the CPU a process spends writing, at the idle stream's
// pace, one frame per fighter's turn to each of 1,000 loopback connections read by another
// process (on loopback the receiver's TCP work is charged to the sender). It is the floor under
// server_cpu_ms_per_player_hour: the same players, time scale, pace and write sizes, with no
// game server around the writes.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 1000;
constexpr double kTimeScale = 60;
constexpr double kTurnSeconds = 1.5;      // game seconds between two turns
constexpr double kBattleWaitSeconds = 5;  // game seconds between a result and the next battle
constexpr int kTurnsPerBattle = 32;       // the idle battles' mean, as the server streams them
constexpr std::size_t kFrameBytes = 153;  // the mean write of the server's idle streams
constexpr auto kGrid = std::chrono::milliseconds(5);  // the server's step grid
constexpr auto kWarmUp = std::chrono::seconds(2);
constexpr auto kWindow = std::chrono::seconds(20);

Clock::duration GameTime(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds / kTimeScale));
}

double CpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The readers, as the load tool reads: one asio loop over every connection, 16 KB at a time.
class Reader : public std::enable_shared_from_this<Reader> {
public:
    explicit Reader(asio::io_context& io) : socket(io) {}
    void read() {
        socket.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](
                                                         const asio::error_code& ec, std::size_t) {
            if (!ec) self->read();
        });
    }
    asio::ip::tcp::socket socket;

private:
    std::array<std::uint8_t, 16 * 1024> chunk_{};
};

[[noreturn]] void RunReaders(unsigned short port) {
    asio::io_context io;
    asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), port);
    std::vector<std::shared_ptr<Reader>> readers;
    for (int i = 0; i < kPlayers; ++i) {
        readers.push_back(std::make_shared<Reader>(io));
        readers.back()->socket.connect(server);
        readers.back()->read();
    }
    auto end = Clock::now() + kWarmUp + kWindow + std::chrono::seconds(30);
    while (Clock::now() < end && !io.stopped())
        io.run_for(std::chrono::milliseconds(5));
    std::_Exit(0);
}

struct Stream {
    int fd = -1;
    Clock::time_point due{};
    int turn = 0;
};

Clock::time_point OnGrid(Clock::time_point t) {
    auto grid = std::chrono::duration_cast<Clock::duration>(kGrid);
    return Clock::time_point(((t.time_since_epoch() + grid - Clock::duration(1)) / grid) * grid);
}

}  // namespace

int main() {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4096) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("bench_loopback: listen");
        return 1;
    }
    pid_t child = ::fork();
    if (child == 0) RunReaders(ntohs(address.sin_port));

    std::vector<Stream> streams(kPlayers);
    for (Stream& stream : streams) {
        stream.fd = ::accept(listener, nullptr, nullptr);
        int on = 1;
        ::setsockopt(stream.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    // Streams start spread over one turn, as logins spread them.
    auto start = Clock::now();
    for (std::size_t i = 0; i < streams.size(); ++i)
        streams[i].due = OnGrid(start + GameTime(kTurnSeconds) * static_cast<long>(i) / kPlayers);

    std::vector<std::uint8_t> frame(kFrameBytes, 0x5a);
    auto windowStart = start + kWarmUp;
    auto windowEnd = windowStart + kWindow;
    double cpuBefore = 0;
    bool measuring = false;
    long writes = 0;
    for (auto tick = OnGrid(start); tick < windowEnd; tick += kGrid) {
        std::this_thread::sleep_until(tick);
        if (!measuring && tick >= windowStart) {
            measuring = true;
            cpuBefore = CpuMs();
        }
        auto now = Clock::now();
        for (Stream& stream : streams) {
            if (stream.due > now) continue;
            if (::send(stream.fd, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) {
                std::perror("bench_loopback: send");
                return 1;
            }
            if (measuring) ++writes;
            bool battleOver = ++stream.turn % kTurnsPerBattle == 0;
            stream.due = OnGrid(now + GameTime(battleOver ? kBattleWaitSeconds : kTurnSeconds));
        }
    }
    double used = CpuMs() - cpuBefore;
    for (Stream& stream : streams)
        ::close(stream.fd);
    ::waitpid(child, nullptr, 0);

    double windowSeconds = std::chrono::duration<double>(kWindow).count();
    double playerHours = kPlayers * windowSeconds * kTimeScale / 3600.0;
    std::fprintf(stderr, "loopback floor: %ld writes in %.0f s, %.2f us of CPU per write\n", writes,
                 windowSeconds, used * 1000.0 / static_cast<double>(writes));
    std::printf("{\"server_loopback_floor_ms_per_player_hour\": %.2f}\n", used / playerHours);
    return 0;
}
