/*
 * Serves the update files, the signed server list and the store login over HTTP from a background
 * thread on 127.0.0.1. The constructor draws fresh keys, builds and signs the texts, registers the
 * routes, binds a port and only then starts the thread. The handlers read those shared texts and
 * keys without a lock, which works because they are filled in before listening begins. A
 * constructor that stops early reports it only through running(), so check that before using
 * baseUrl().
 */
#include "client/scenario/ScenarioService.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "bridge/UpdateManager.h"
#include "engine/UserDefault.h"
#include "game/FileSignature.h"

namespace scenario {

namespace {

// Exactly 16 lowercase hex digits: "00ff00ff00ff00ff" passes, while the same id in uppercase or an
// empty string does not.
bool IsDeviceId(const std::string& device) {
    return device.size() == 16 && std::all_of(device.begin(), device.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

struct ScenarioService::Impl {
    ServiceSettings settings;
    httplib::Server server;
    std::thread thread;
    // Stays -1 until the bind, so running() is false after an early return from the constructor.
    int port = -1;
    std::array<unsigned char, 32> publicKey{};
    std::array<unsigned char, 64> secretKey{};
    // Drawn anew for each service, so a device gets the same code only within one instance.
    std::array<unsigned char, crypto_auth_hmacsha256_KEYBYTES> accountKey{};
    std::string versionFile;
    std::string serverList;
    std::string serverListSignature;

    // The account code of the account service: "MS1.<device>.<22 chars of base64url HMAC>".
    std::string AccountCode(const std::string& device) const {
        const std::string message = "MS1." + device;
        unsigned char mac[crypto_auth_hmacsha256_BYTES];
        crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(message.data()),
                               message.size(), accountKey.data());
        char tag[64];
        // Only the first 16 of the 32 MAC bytes are encoded: 128 bits at 6 per character make 22
        // characters without padding.
        sodium_bin2base64(tag, sizeof tag, mac, 16, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
        return message + "." + tag;
    }

    void Routes() {
        server.Get("/ver.txt", [this](const httplib::Request&, httplib::Response& res) {
            if (settings.updateFails) {
                res.status = 404;
                return;
            }
            res.set_content(versionFile, "text/plain");
        });
        // Nothing newer is offered, so the package is never fetched.
        server.Get("/update.zip",
                   [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.Get("/server.txt", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(serverList, "text/plain");
        });
        server.Get("/server.txt.sig", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(serverListSignature, "text/plain");
        });
        server.Post("/store/login", [this](const httplib::Request& req, httplib::Response& res) {
            // Checked before the device, so a configured failure answers 403 with its text even
            // for a malformed id.
            if (settings.storeLoginFails) {
                res.status = 403;
                res.set_content(*settings.storeLoginFails, "text/plain");
                return;
            }
            const std::string device = req.get_param_value("device");
            if (!IsDeviceId(device)) {
                res.status = 400;
                return;
            }
            res.set_content(AccountCode(device), "text/plain");
        });
    }
};

ScenarioService::ScenarioService(ServiceSettings settings) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.settings = std::move(settings);
    // A negative result alone means failure; libsodium returns 1 when it was already initialised.
    if (sodium_init() < 0) return;
    crypto_sign_keypair(s.publicKey.data(), s.secretKey.data());
    randombytes_buf(s.accountKey.data(), s.accountKey.size());
    // The checksum is never used: the version offered is the one the client has.
    const std::string emptySha256 =
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    s.versionFile = update::WriteVersionFile(UPDATE_BUILTIN_VERSION_CODE, emptySha256, std::nullopt,
                                             s.secretKey);
    // Separators go between lines, not after the last: "a", "b", "" become "a\r\nb\r\n", so a
    // final empty entry supplies the closing line break.
    for (std::size_t i = 0; i < s.settings.serverListLines.size(); ++i) {
        if (i > 0) s.serverList += "\r\n";
        s.serverList += s.settings.serverListLines[i];
    }
    // The signature covers the exact bytes served, so it has to follow the join above.
    s.serverListSignature = filesig::Sign(s.serverList, s.secretKey);
    s.Routes();
    // The system picks a free port; binding before the thread starts makes the number known here.
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) return;
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // Waits in real time until the server accepts requests, for 20 seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!s.server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

// Stopping makes the listening call return so the join can finish; the keys are wiped only after
// that, as handlers use accountKey.
ScenarioService::~ScenarioService() {
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    sodium_memzero(impl_->secretKey.data(), impl_->secretKey.size());
    sodium_memzero(impl_->accountKey.data(), impl_->accountKey.size());
}

bool ScenarioService::running() const {
    return impl_->port > 0 && impl_->server.is_running();
}

std::string ScenarioService::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

const std::array<unsigned char, 32>& ScenarioService::publicKey() const {
    return impl_->publicKey;
}

std::vector<std::string> ScenarioService::DefaultServerList(const std::string& host, int port) {
    return {"# moonstar server list", "", "# index,name,status,ip,port",
            "1,scenario,1," + host + "," + std::to_string(port), ""};
}

// The public key belongs to this instance, so a new service needs a new call. The callbacks
// capture nothing and do not depend on this object's lifetime.
void ScenarioService::configureUpdates(const std::string& writableDir) const {
    UpdateManagerSettings settings;
    settings.writableDir = writableDir;
    settings.publicKey = publicKey();
    settings.readKey = [](std::string_view key) {
        return engine::UserDefault::instance().getStringForKey(std::string(key));
    };
    settings.writeKey = [](std::string_view key, std::string_view value) {
        engine::UserDefault::instance().setStringForKey(std::string(key), std::string(value));
    };
    ConfigureUpdateManager(std::move(settings));
}

}  // namespace scenario
