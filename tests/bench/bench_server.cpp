// Reference server figures over real TCP on 127.0.0.1: a first login (account made), a
// returning login, and the round trip of a request that commits a change to the database.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Codec.h"
#include "server/AccountCode.h"
#include "server/ServerApp.h"
#include "server/ServerLog.h"

namespace {

using Clock = std::chrono::steady_clock;

class Client {
public:
    explicit Client(unsigned short port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }

    void send(std::string_view name, const std::vector<protocol::Value>& values) {
        auto frame = protocol::EncodeFrame(name, values);
        if (frame) ok_ = ok_ && ::send(fd_, frame.value->data(), frame.value->size(), 0) > 0;
    }

    // Reads messages until one with this name; nothing on a failure.
    std::optional<protocol::Message> readUntil(std::string_view name) {
        while (ok_) {
            std::uint8_t header[4];
            if (!readExactly(header, 4)) return std::nullopt;
            std::size_t length = header[0] | (header[1] << 8) | (header[2] << 16) |
                                 (static_cast<std::size_t>(header[3]) << 24);
            std::vector<std::uint8_t> payload(length);
            if (length < 4 || !readExactly(payload.data(), length)) return std::nullopt;
            auto message = protocol::DecodePayload(payload);
            if (message && message.value->name == name) return message.value;
        }
        return std::nullopt;
    }

    bool ok() const { return ok_; }

private:
    bool readExactly(std::uint8_t* out, std::size_t bytes) {
        while (bytes > 0) {
            ssize_t n = ::recv(fd_, out, bytes, 0);
            if (n <= 0) return ok_ = false;
            out += n;
            bytes -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_ = -1;
    bool ok_ = false;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string Device(int n) {
    char text[17];
    std::snprintf(text, sizeof text, "%016x", n);
    return text;
}

double Since(Clock::time_point start, double unit) {
    return std::chrono::duration<double>(Clock::now() - start).count() * unit;
}

}  // namespace

int main() {
    server::SetServerLogToStderr(false);
    auto dir = std::filesystem::temp_directory_path() /
               ("moonstar-bench-server-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    server::ServerConfig config;
    config.dataDir = dir;
    config.gamePort = 0;
    config.httpPort = 0;

    int failures = 0;
    std::vector<double> firstLoginMs, againLoginMs, writeUs;
    {
        server::ServerApp app(config);
        app.start();
        std::thread thread([&app] { app.run(); });
        std::string error;
        auto key = server::LoadOrCreateAccountKey(dir / "account.key", error);
        auto login = [&](int n, std::vector<double>& into) {
            auto start = Clock::now();
            Client client(app.gamePort());
            client.send("MSG_CS_USERLOGIN",
                        {server::MakeAccountCode(*key, Device(n)), std::string(), std::int64_t{4}});
            if (!client.readUntil("MSG_SC_HEROINFO")) ++failures;
            into.push_back(Since(start, 1e3));
        };
        constexpr int kAccounts = 200;
        for (int n = 0; n < kAccounts; ++n)
            login(n, firstLoginMs);
        for (int n = 0; n < kAccounts; ++n)
            login(n, againLoginMs);

        Client client(app.gamePort());
        client.send("MSG_CS_USERLOGIN",
                    {server::MakeAccountCode(*key, Device(0)), std::string(), std::int64_t{4}});
        auto actor = client.readUntil("MSG_SC_ACTORINFO");
        // A new account wears its starting hero's portrait; setting it again commits a change.
        auto headID = actor ? std::get<std::int64_t>(actor->values.at(2)) : 0;
        for (int i = 0; i < 300 && actor; ++i) {
            auto start = Clock::now();
            client.send("MSG_CS_SETFACE", {headID});
            if (!client.readUntil("MSG_SC_ACTORFACE")) {
                ++failures;
                break;
            }
            writeUs.push_back(Since(start, 1e6));
        }
        if (!actor) ++failures;
        app.stop();
        thread.join();
    }
    std::filesystem::remove_all(dir);
    std::printf(
        "first login %.3f ms, returning login %.3f ms, request round trip %.1f us, "
        "failures %d\n",
        Median(firstLoginMs), Median(againLoginMs), Median(writeUs), failures);
    std::printf(
        "{\"server_first_login_ms\": %.3f, \"server_login_ms\": %.3f, "
        "\"server_request_rtt_us\": %.1f}\n",
        Median(firstLoginMs), Median(againLoginMs), Median(writeUs));
    return failures == 0 ? 0 : 1;
}
