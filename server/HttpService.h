#pragma once
// The HTTP side of the reference server, on a listener thread and a pool of workers: the update
// files ("ver.txt", "update.zip", streamed from disk), the server list ("server.txt", and
// "server.txt.sig", its signature with the update key, when the server has that key) and the
// store stand-in's account service ("POST /store/login", limited per address) and payment
// service ("POST /store/pay", which settles an order for the account's player). Reads and writes
// time out, so slow clients cannot hold the workers. It touches only what it was given at start
// and the update folder.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "server/AccountCode.h"
#include "server/Config.h"
#include "server/RateLimiter.h"
#include "server/StoreCheckout.h"

namespace httplib {
class Server;
}

namespace server {

// The server list: a comment, the notice, a comment, then this server as
// "index,name,status,ip,port"; lines joined by CR LF.
std::string ServerListText(const ServerConfig& config, unsigned short gamePort);

class HttpService {
public:
    // An empty signature serves no "server.txt.sig"; an empty checkout refuses every payment.
    HttpService(const ServerConfig& config, const AccountKey& key, std::string serverList,
                std::string serverListSignature, StoreCheckout checkout = {});
    ~HttpService();

    // Binds (port 0: a free port) and serves on a thread of its own. Throws on failure.
    void start();
    void stop();
    unsigned short port() const { return port_; }

private:
    void routes();

    std::unique_ptr<httplib::Server> http_;
    std::string bind_;
    int requestedPort_;
    std::filesystem::path updateDir_;
    AccountKey key_;
    std::string serverList_;
    std::string serverListSignature_;
    RateLimiter storeLogins_;
    StoreCheckout checkout_;
    std::thread thread_;
    std::atomic<bool> ended_ = false;
    unsigned short port_ = 0;
};

}  // namespace server
