/*
 * Serves files, fixed texts and two form posts over HTTP. The constructor copies its settings and
 * registers the handlers, start binds the port and runs the listener on its own thread, and stop
 * ends that thread and joins it. Handlers run on the pool's workers and read the members set at
 * construction. The ended_ flag, set by the listener thread as its last step, tells start and stop
 * that listening is over.
 */
#include "server/HttpService.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "server/ServerLog.h"

namespace server {
namespace {

// A line break inside a configured value would add a line to the server list and shift the ones
// after it, so each becomes a space.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

constexpr std::size_t kFileChunk = 64 * 1024;

// A form field holding a decimal integer; nothing when absent or not a number.
template <typename Int>
std::optional<Int> IntParam(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) return std::nullopt;
    const std::string text = req.get_param_value(name);
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text such as "12x" stops short of the end, and a number out of range for Int sets ec:
    // 3000000000 is refused as an int but accepted as a 64-bit integer.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

void Answer(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "text/plain; charset=utf-8");
}

// The file goes out in chunks read as the client takes them, never whole in memory.
void ServeFile(const std::filesystem::path& path, const char* contentType, httplib::Response& res) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // Shared because the content provider below keeps the stream and runs after this function has
    // returned.
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (ec || !*in || !std::filesystem::is_regular_file(path)) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    // The size measured above is announced as the length of the body, and the library calls the
    // provider until that many bytes are sent. A file of 150000 bytes goes out as 65536, 65536 and
    // 18928.
    res.set_content_provider(static_cast<std::size_t>(size), contentType,
                             [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 std::vector<char> buffer(std::min(length, kFileChunk));
                                 in->seekg(static_cast<std::streamoff>(offset));
                                 in->read(buffer.data(),
                                          static_cast<std::streamsize>(buffer.size()));
                                 auto got = static_cast<std::size_t>(in->gcount());
                                 // A file cut short while it is sent ends the response rather than
                                 // padding it.
                                 return got > 0 && sink.write(buffer.data(), got);
                             });
}

}  // namespace

std::string ServerListText(const ServerConfig& config, unsigned short gamePort) {
    std::string text = "# moonstar server list\r\n";
    text += OneLine(config.notice) + "\r\n";
    text += "# index,name,status,ip,port\r\n";
    text += std::to_string(config.serverIndex) + "," + OneLine(config.serverName) + "," +
            std::to_string(config.serverStatus) + "," + config.effectiveAdvertisedIp() + "," +
            std::to_string(gamePort);
    return text;
}

HttpService::HttpService(const ServerConfig& config, const AccountKey& key, std::string serverList,
                         std::string serverListSignature, StoreCheckout checkout)
    : http_(std::make_unique<httplib::Server>()),
      bind_(config.bind),
      requestedPort_(config.httpPort),
      updateDir_(config.effectiveUpdateDir()),
      key_(key),
      serverList_(std::move(serverList)),
      serverListSignature_(std::move(serverListSignature)),
      storeLogins_(config.storeLoginsPerMinute),
      checkout_(std::move(checkout)) {
    auto timeout =
        std::chrono::milliseconds(static_cast<std::int64_t>(config.httpTimeoutSeconds * 1000));
    http_->set_read_timeout(timeout);
    http_->set_write_timeout(timeout);
    // Headers and body go out in separate writes: without this each answer waits for the
    // client's delayed acknowledgement.
    http_->set_tcp_nodelay(true);
    // This setting takes whole seconds, so a timeout under one second would be cut to 0; it is
    // raised to 1.
    http_->set_keep_alive_timeout(
        std::max<time_t>(1, static_cast<time_t>(config.httpTimeoutSeconds)));
    auto workers = static_cast<std::size_t>(config.httpWorkers);
    // The library calls this when it starts listening and deletes the pool itself. The count is
    // captured by value because config may be gone by then.
    http_->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    routes();
}

// A thread that is still joinable when destroyed ends the program, and the handlers use this
// object's members, so the listener must be finished first.
HttpService::~HttpService() {
    stop();
}

// The handlers capture this, so the object must outlive the listener. Called once, from the
// constructor, before any request can arrive.
void HttpService::routes() {
    // The library refuses larger request bodies before a handler sees them.
    http_->set_payload_max_length(16 * 1024);
    http_->Get("/ver.txt", [this](const httplib::Request&, httplib::Response& res) {
        ServeFile(updateDir_ / "ver.txt", "text/plain", res);
    });
    http_->Get("/update.zip", [this](const httplib::Request&, httplib::Response& res) {
        ServeFile(updateDir_ / "update.zip", "application/zip", res);
    });
    http_->Get("/server.txt", [this](const httplib::Request&, httplib::Response& res) {
        // Sent exactly as given, because the signature served beside it covers this text; a change
        // made here would no longer match.
        res.set_content(serverList_, "text/plain; charset=utf-8");
    });
    http_->Get("/server.txt.sig", [this](const httplib::Request&, httplib::Response& res) {
        if (serverListSignature_.empty()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(serverListSignature_, "text/plain");
    });
    http_->Post("/store/login", [this](const httplib::Request& req, httplib::Response& res) {
        // Comes before the device check, so malformed attempts go through the limiter as well.
        if (!storeLogins_.allow(req.remote_addr)) {
            res.status = 429;
            res.set_content("too many requests", "text/plain");
            return;
        }
        std::string device = req.has_param("device") ? req.get_param_value("device") : "";
        if (!IsValidDeviceId(device)) {
            res.status = 400;
            res.set_content("malformed device account", "text/plain");
            return;
        }
        // The code goes to the client only; it is never logged.
        res.set_content(MakeAccountCode(key_, device), "text/plain");
    });
    // The store's checkout: the account code names the device account, whose player must be
    // the one paying; the payment rules write the order, and the answer is its ID.
    http_->Post("/store/pay", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string code = req.has_param("code") ? req.get_param_value("code") : "";
        // Yields either a refusal or the device account. The device is taken from the verified
        // code and never from a form field, so a request cannot simply name another account.
        auto verified = VerifyAccountCode(key_, code);
        if (auto* refusal = std::get_if<CodeRefusal>(&verified)) {
            return Answer(res, 403, refusal->reason);
        }
        const auto actor = IntParam<std::int64_t>(req, "actor");
        const auto offer = IntParam<int>(req, "offer");
        const auto amount = IntParam<int>(req, "amount");
        // A missing field and an unreadable number are answered alike. Ranges are not checked
        // here, so zero and negative values reach the checkout.
        if (!actor || !offer || !amount) return Answer(res, 400, "malformed payment");
        if (!checkout_) return Answer(res, 503, "payments are closed");
        StorePayRequest request;
        request.device = std::get<std::string>(verified);
        request.actorID = *actor;
        request.offer = *offer;
        request.amount = *amount;
        request.note = req.has_param("note") ? req.get_param_value("note") : "";
        // Runs on a worker thread, so with several workers the checkout can be entered by two
        // payments at once.
        const StorePayAnswer answer = checkout_(request);
        ServerLog("store payment of player " + std::to_string(*actor) + " for offer " +
                  std::to_string(*offer) + ": " + std::to_string(answer.status));
        Answer(res, answer.status, answer.body);
    });
}

// Call it once per object, since ended_ is not cleared again. Binding happens on the caller's
// thread, so a port that is taken is reported as an exception here, and port() has its value
// before the listener thread begins.
void HttpService::start() {
    if (requestedPort_ == 0) {
        int port = http_->bind_to_any_port(bind_);
        if (port <= 0) throw std::runtime_error("cannot bind the HTTP port on " + bind_);
        port_ = static_cast<unsigned short>(port);
    } else {
        if (!http_->bind_to_port(bind_, requestedPort_)) {
            throw std::runtime_error("cannot bind the HTTP port " + std::to_string(requestedPort_) +
                                     " on " + bind_);
        }
        port_ = static_cast<unsigned short>(requestedPort_);
    }
    // listen_after_bind blocks until the server is stopped or fails. Setting ended_ after it lets
    // the loops in start and stop finish in both cases.
    thread_ = std::thread([this] {
        if (!http_->listen_after_bind()) ServerLog("the HTTP service stopped with an error");
        ended_ = true;
    });
    // A stop before the listener runs would be missed, so start returns once it runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Leaves when the listener runs, when its thread has already ended, or after ten seconds; the
    // check below treats the last two as failure.
    while (!http_->is_running() && !ended_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!http_->is_running()) {
        // Joins the thread before the exception leaves, so a failed start leaves no listener
        // behind.
        stop();
        throw std::runtime_error("the HTTP service did not start");
    }
}

// Does nothing before start or on a second call, as the thread is not joinable then. It must not
// be called from a handler: the listener waits for its workers to finish, and that worker would be
// waiting for the listener.
void HttpService::stop() {
    if (!thread_.joinable()) return;
    // The listener may still be on its way up: keep asking it to stop until its thread ends.
    while (!ended_) {
        http_->stop();
        if (!ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}

}  // namespace server
