#pragma once
// The update host and the store's account service of a scenario, served in-process on
// 127.0.0.1 (a port chosen free at run time) from a thread of their own: ver.txt (signed with a
// key made for the run, naming the version the client already has, so that the check finds
// nothing to download), server.txt (the scenario's lines joined by CR LF) and POST /store/login
// (an account code for the device, or the scenario's failure message with status 403).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scenario {

struct ServiceSettings {
    std::vector<std::string> serverListLines;
    bool updateFails = false;                    // ver.txt answers 404
    std::optional<std::string> storeLoginFails;  // the store answers this text with 403
};

class ScenarioService {
public:
    explicit ScenarioService(ServiceSettings settings);
    ~ScenarioService();
    ScenarioService(const ScenarioService&) = delete;
    ScenarioService& operator=(const ScenarioService&) = delete;

    // False when the listener could not start.
    bool running() const;
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const;
    // The key the update manager must trust for this run's ver.txt.
    const std::array<unsigned char, 32>& publicKey() const;

    // Points the update manager at this service for a client in writableDir: it trusts the
    // run's key and keeps its version keys in the key-value storage.
    void configureUpdates(const std::string& writableDir) const;

    // The server list of a scenario without server-list steps: one server at host:port.
    static std::vector<std::string> DefaultServerList(const std::string& host, int port);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace scenario
