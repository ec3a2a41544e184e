/*
 * Builds the server's parts in dependency order, runs them and takes them down again. The
 * constructor loads keys, tables and the database before it makes the game service from them, and
 * any failure ends it with an exception. start() opens the game port and then the HTTP service,
 * run() blocks on io_ until stop() ends it, and shutdown() does the orderly end for both run() and
 * the destructor. A non-null clockStore_ marks a run whose game time must be saved, and the later
 * methods test that pointer instead of the clock.
 */
#include "server/ServerApp.h"

#include <sys/stat.h>

#include <chrono>
#include <stdexcept>

#include "game/FileSignature.h"
#include "server/ServerLog.h"

namespace server {

// The time scale is read from config_, not from the parameter, which has been moved from by then.
// This works because config_ is declared before clock_.
ServerApp::ServerApp(ServerConfig config, GameClock::Source clock)
    : config_(std::move(config)), clock_(config_.timeScale, std::move(clock)) {
    std::error_code ec;
    // Only a directory created here gets mode 0700; one that exists already keeps the mode it has.
    if (!std::filesystem::exists(config_.dataDir)) {
        std::filesystem::create_directories(config_.dataDir, ec);
        if (ec) {
            throw std::runtime_error("cannot create the data directory " +
                                     config_.dataDir.string() + ": " + ec.message());
        }
        ::chmod(config_.dataDir.c_str(), 0700);
    }
    std::string error;
    auto key = LoadOrCreateAccountKey(config_.dataDir / "account.key", error);
    if (!key) throw std::runtime_error(error);
    key_ = *key;
    auto payKey = LoadOrCreateAccountKey(config_.effectivePayKeyFile(), error);
    if (!payKey) throw std::runtime_error(error);
    payKey_ = *payKey;

    data_ = LoadGameData(config_.effectiveAssetRoots(), error);
    if (!data_) throw std::runtime_error(error);
    gifts_ = GiftCodeTable::Load(config_.effectiveGiftCodesFile(), error);
    if (!gifts_) throw std::runtime_error(error);
    ServerLog(std::to_string(gifts_->size()) + " gift codes loaded");

    try {
        store_ = std::make_unique<PlayerStore>(config_.dataDir / "players.db");
    } catch (const std::exception& failure) {
        throw std::runtime_error(std::string("player database: ") + failure.what());
    }
    // The product is taken before the cast: 5 gives 5000 ms, and a fractional setting would keep
    // its milliseconds.
    store_->database().setBusyTimeout(
        std::chrono::milliseconds(static_cast<std::int64_t>(config_.dbBusyTimeoutSeconds * 1000)));
    SetServerLogRate(config_.logLinesPerSecond);
    // The configured start is applied first and the stored time is tried after it, so that a later
    // run can go on from where the last one ended.
    if (!clock_.isWallTime()) {
        if (config_.gameTimeStart) clock_.continueFrom(*config_.gameTimeStart);
        clockStore_ = std::make_unique<GameClockStore>(store_->database());
        if (ContinueFromStoredGameTime(clock_, *clockStore_))
            ServerLog("game time goes on from " + std::to_string(clock_.nowSeconds()));
    }
    game_ = std::make_unique<GameServer>(
        io_, ServerContext{config_, *data_, *gifts_, *store_, clock_, key_, payKey_});
    RegisterAllRules(*game_);
}

std::string ServerApp::SignServerList(const std::string& list) const {
    const std::filesystem::path keyFile = config_.effectiveUpdateKeyFile();
    auto secret = filesig::ReadSecretKeyFile(keyFile);
    if (!secret) {
        ServerLog("no update key in " + keyFile.string() +
                  ": the server list goes out unsigned and clients will refuse it");
        return {};
    }
    std::string signature = filesig::Sign(list, *secret);
    // The secret is wiped as soon as the signature exists; sodium_memzero is not optimised away as
    // a plain memset could be.
    sodium_memzero(secret->data(), secret->size());
    return signature;
}

ServerApp::~ServerApp() {
    shutdown();
}

// The game port comes first because the server list carries the port that game_->port() reports.
// The list is signed before it is moved into the HTTP service, so the signature covers the same
// bytes.
void ServerApp::start() {
    try {
        game_->start();
    } catch (const std::exception& failure) {
        throw std::runtime_error("cannot listen on the game port " +
                                 std::to_string(config_.gamePort) + ": " + failure.what());
    }
    std::string list = ServerListText(config_, game_->port());
    std::string signature = SignServerList(list);
    // The store's checkout runs on the HTTP workers; the payment rules hand it to the writer.
    http_ = std::make_unique<HttpService>(
        config_, key_, std::move(list), std::move(signature),
        [this](const StorePayRequest& request) {
            // Looked up for each request, so an empty checkout answers 503 and the rest of the
            // HTTP service goes on.
            const StoreCheckout& checkout = game_->storeCheckout();
            return checkout ? checkout(request) : StorePayAnswer{503, "payments are closed"};
        });
    http_->start();
    if (clockStore_) recordGameTime();
}

void ServerApp::recordGameTime() {
    clockTimer_.expires_after(std::chrono::seconds(1));
    clockTimer_.async_wait([this](const asio::error_code& ec) {
        // Cancelling the timer arrives here as an error and ends the chain, since only a normal
        // expiry arms it again.
        if (ec) return;
        // Read before the job is queued, so a wait in the writer does not shift the stored time.
        const std::int64_t now = clock_.nowSeconds();
        game_->writer().submit([this, now](PlayerStore&) { clockStore_->save(now); },
                               [](const DbOutcome& outcome) {
                                   if (!outcome.ok)
                                       ServerLog("game time not stored: " + outcome.error);
                               });
        recordGameTime();
    });
}

// Writes straight to the store, in its own transaction, instead of through the writer. Failures
// are only logged: the destructor also comes this way, and an exception leaving it would end the
// process.
void ServerApp::keepFinalGameTime() {
    if (!clockStore_) return;
    try {
        Transaction transaction(store_->database());
        clockStore_->save(clock_.nowSeconds());
        transaction.commit();
    } catch (const std::exception& failure) {
        ServerLog(std::string("game time not stored: ") + failure.what());
    }
}

void ServerApp::run() {
    // Without the guard io_.run() would return as soon as no handler was pending.
    auto guard = asio::make_work_guard(io_);
    asio::post(io_, [] {});
    io_.run();
    shutdown();
}

// Posted so that the game service is stopped on the thread in run(). The HTTP service is left to
// shutdown(), which run() calls once io_ has stopped.
void ServerApp::stop() {
    asio::post(io_, [this] {
        game_->stop();
        io_.stop();
    });
}

// HTTP stops first because its checkout callback uses game_, then the timer so that it queues no
// more saves. stopped_ makes the destructor's call do nothing after run() has been through here.
void ServerApp::shutdown() {
    if (stopped_) return;
    stopped_ = true;
    if (http_) http_->stop();
    clockTimer_.cancel();
    if (game_) game_->stop();
    keepFinalGameTime();  // once the writer has committed its last work
}

}  // namespace server
