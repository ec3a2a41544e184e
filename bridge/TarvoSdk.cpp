/*
 * Logs the player in to the store service with a device account and offers the sheets for
 * switching accounts and quitting. A login stores the device id, then posts it from a worker
 * thread, which queues its result; the scheduled TarvoPoll() picks that up on the main thread,
 * sets the user code and status and calls the callback. A failed login is tried again after
 * TARVO_RETRY_SECONDS. Job numbers make an older result void once a newer login has started. The
 * known accounts are kept as text in UserDefault.
 */
#include "bridge/TarvoSdk.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bridge/HttpFetch.h"
#include "bridge/Net.h"
#include "bridge/TarvoSheet.h"
#include "bridge/TarvoStoreHttp.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"
#include "engine/UserDefault.h"

#ifndef MOONSTAR_STORE_BASE_URL
#define MOONSTAR_STORE_BASE_URL "http://127.0.0.1:28080/"
#endif

namespace {

constexpr const char* kDeviceKey = "TarvoDeviceId";
constexpr const char* kAccountsKey = "TarvoDeviceAccounts";
constexpr std::size_t kDeviceChars = 16;
constexpr std::size_t kMaxReplyBytes = 4096;
// Separate keys on the same scheduler target, so a waiting retry can be cancelled while polling
// goes on.
constexpr const char* kPollKey = "TarvoSdk.poll";
constexpr const char* kRetryKey = "TarvoSdk.retry";
// What the player reads when the store login fails.
constexpr const char* kLoginFailedText = "账号登录失败，请检查网络";
// The store's own sheets.
constexpr const char* kSwitchTitle = "切换账号";
constexpr const char* kNewAccountText = "新建账号";
constexpr const char* kCurrentMark = "（当前）";
constexpr const char* kLastUsedText = "上次";
constexpr const char* kQuitTitle = "确定退出游戏吗？";
constexpr const char* kQuitConfirmText = "退出游戏";
constexpr const char* kCancelText = "取消";

// Accepts lower-case hex only, the form NewDeviceId() makes. An empty string fails on its length,
// so a missing entry counts as no id, and an accepted id can never contain the ':' or ',' of the
// account list.
bool IsDeviceId(std::string_view id) {
    return id.size() == kDeviceChars && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// "MS1.<device>.<22 base64url chars>": the form the account service signs.
bool IsAccountCodeFor(std::string_view code, std::string_view device) {
    const std::string prefix = "MS1." + std::string(device) + ".";
    // With a 16-character device the prefix is 4 + 16 + 1 = 21 long, so a code has exactly 43
    // characters. The prefix ties it to the device that was asked for.
    if (code.size() != prefix.size() + 22 || code.substr(0, prefix.size()) != prefix) return false;
    return std::all_of(code.begin() + static_cast<std::ptrdiff_t>(prefix.size()), code.end(),
                       [](char c) {
                           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                  (c >= '0' && c <= '9') || c == '-' || c == '_';
                       });
}

std::string NewDeviceId() {
    // sodium_init() returns 1 when the library is already set up, so calling it for each id is
    // fine; only a negative value is a failure.
    if (sodium_init() < 0) std::abort();  // no random source: nothing safe can be made
    unsigned char bytes[kDeviceChars / 2];
    randombytes_buf(bytes, sizeof bytes);
    // 8 random bytes become 16 hex digits, plus one place for the terminating zero.
    char hex[kDeviceChars + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

// The device accounts made on this device, kept as "device:seconds" pairs joined by ','
// (seconds: the last successful login, Unix time).
std::vector<TarvoAccount> LoadAccounts() {
    const std::string text = engine::UserDefault::instance().getStringForKey(kAccountsKey);
    std::vector<TarvoAccount> accounts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view item(text.data() + start, end - start);
        // Moved on before the checks below, so that skipping a bad item cannot repeat it forever.
        start = end + 1;
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos || !IsDeviceId(item.substr(0, colon))) continue;
        std::int64_t seconds = 0;
        const std::string_view digits = item.substr(colon + 1);
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
        // The number must fill the rest of the item: "12x" is skipped as a whole, not read as 12.
        // Skipped items vanish from the stored text at the next save.
        if (ec != std::errc() || ptr != digits.data() + digits.size()) continue;
        const std::string device(item.substr(0, colon));
        // Of two items with the same device the first one counts.
        if (std::none_of(accounts.begin(), accounts.end(),
                         [&](const TarvoAccount& a) { return a.device == device; })) {
            accounts.push_back({device, seconds});
        }
    }
    return accounts;
}

void SaveAccounts(const std::vector<TarvoAccount>& accounts) {
    std::string text;
    for (const TarvoAccount& account : accounts) {
        if (!text.empty()) text += ',';
        text += account.device + ":" + std::to_string(account.lastUsed);
    }
    engine::UserDefault::instance().setStringForKey(kAccountsKey, text);
}

// An empty function stands for the system time. SetTarvoClock() replaces it, which fixes the times
// that RememberAccount() writes.
std::function<std::int64_t()>& Clock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

std::int64_t Now() {
    return Clock() ? Clock()() : static_cast<std::int64_t>(std::time(nullptr));
}

// Adds the device to the kept accounts, or marks it used now.
void RememberAccount(const std::string& device) {
    std::vector<TarvoAccount> accounts = LoadAccounts();
    auto it = std::find_if(accounts.begin(), accounts.end(),
                           [&](const TarvoAccount& a) { return a.device == device; });
    if (it == accounts.end()) {
        accounts.push_back({device, Now()});
    } else {
        it->lastUsed = Now();
    }
    SaveAccounts(accounts);
}

// "账号 1a2b…9f0e  上次 2026-12-25 14:30", local time.
std::string AccountLabel(const TarvoAccount& account, bool current) {
    char when[32] = "";
    const std::time_t seconds = static_cast<std::time_t>(account.lastUsed);
    std::tm local{};
    if (localtime_r(&seconds, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    return "账号 " + account.device.substr(0, 4) + "…" + account.device.substr(12) +
           (current ? kCurrentMark : "") + "  " + kLastUsedText + " " + when;
}

// Filled by the worker and passed to the main thread through results_; job tells Deliver() which
// login it belongs to.
struct LoginResult {
    std::uint64_t job = 0;
    std::string device;
    bool ok = false;
    std::string code;    // the account code on success; never logged
    std::string detail;  // why it failed, for the debug log
};

}  // namespace

StoreReply PostStoreForm(const std::string& url, const std::string& body,
                         const std::atomic<bool>& stop, std::size_t maxReplyBytes) {
    StoreReply result;
    HttpFetchRequest request;
    request.url = url;
    request.formBody = body;
    request.connectTimeout = std::chrono::seconds(10);
    request.timeLimit = std::chrono::seconds(30);
    request.maxBytes = maxReplyBytes;
    request.sink = [&](const char* data, std::size_t size) {
        result.body.append(data, size);
        return true;
    };
    HttpFetchResult answer = HttpFetch(request, stop);
    if (!answer.error.empty()) {
        // Part of the body may have arrived before the failure; the caller gets the error without
        // it. An HTTP status such as 404 is not an error here, so callers check status themselves.
        result.body.clear();
        result.error = "request failed: " + answer.error;
        return result;
    }
    result.status = answer.status;
    // Trailing line ends are cut because callers compare the reply exactly: a code followed by a
    // line feed would fail the length test in IsAccountCodeFor().
    while (!result.body.empty() && (result.body.back() == '\n' || result.body.back() == '\r'))
        result.body.pop_back();
    return result;
}

std::string FormValue(std::string_view value) {
    std::string encoded;
    static constexpr char kHex[] = "0123456789ABCDEF";
    // unsigned char keeps the table index in range for bytes of 0x80 and above. The byte 0xE8
    // gives 14 and 8, so "%E8"; a space becomes "%20".
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

namespace {

// POSTs the device account to the store service; runs on the worker thread.
LoginResult RequestAccountCode(const std::string& url, const std::string& device, bool fresh,
                               const std::atomic<bool>& stop) {
    LoginResult result;
    // The device needs no FormValue(), since an id consists of hex digits only.
    const std::string body = "device=" + device + "&fresh=" + (fresh ? "1" : "0");
    StoreReply reply = PostStoreForm(url, body, stop, kMaxReplyBytes);
    if (!reply.error.empty()) {
        result.detail = reply.error;
        return result;
    }
    if (reply.status != 200) {
        result.detail = "store service answered " + std::to_string(reply.status);
        return result;
    }
    if (!IsAccountCodeFor(reply.body, device)) {
        result.detail = "store service answered no account code for this device";
        // The rejected reply may still be a code for another device, so it is overwritten before
        // its memory is released, and its text stays out of the log detail.
        sodium_memzero(reply.body.data(), reply.body.size());
        return result;
    }
    result.ok = true;
    result.code = std::move(reply.body);
    return result;
}

// The worker touches only results_, under mutex_, and the atomic busy. The other members belong to
// the main thread and have no lock.
class Sdk {
public:
    // The worker uses members of this object, so it must have ended before they go; destroying a
    // joinable std::thread would also end the program.
    ~Sdk() { Halt(); }

    void Halt() {
        // The flag is raised before the join, which would otherwise wait for the request to run
        // its course. The stopped worker still queues a result.
        if (stop_) stop_->store(true);
        if (thread_.joinable()) thread_.join();
        stop_.reset();
    }

    // Logs in with the stored device account; a new one is made when there is none or
    // newAccount asks for it.
    void Start(bool newAccount) {
        std::string device = engine::UserDefault::instance().getStringForKey(kDeviceKey);
        // A missing or malformed stored id is treated like a request for a new account.
        const bool fresh = newAccount || !IsDeviceId(device);
        if (fresh) device = NewDeviceId();
        StartWith(device, fresh);
    }

    // Logs in with the given device account, which becomes the stored one.
    void StartWith(const std::string& device, bool fresh) {
        // The old worker must be joined first: assigning to thread_ while it is joinable would end
        // the program.
        Halt();
        engine::Scheduler& scheduler = engine::Director::instance().scheduler();
        scheduler.unschedule(this, kRetryKey);
        // Stored before the answer is known, so the retry after a failure uses the same account.
        engine::UserDefault::instance().setStringForKey(kDeviceKey, device);
        RememberAccount(device);
        status = TARVO_STATUS_RUNNING;
        const std::uint64_t job = ++job_;
        // Each login has its own flag, so stopping an old one cannot stop the next. The worker
        // holds a share of it.
        auto stop = std::make_shared<std::atomic<bool>>(false);
        stop_ = stop;
        // Raised before the thread starts, so TarvoBusy() is true at once and the worker cannot
        // lower it first.
        ++busy;
        const std::string url = TarvoStoreBaseUrl() + "store/login";
        thread_ = std::thread([this, url, device, fresh, stop, job] {
            LoginResult result = RequestAccountCode(url, device, fresh, *stop);
            result.job = job;
            result.device = device;
            {
                std::lock_guard lock(mutex_);
                results_.push_back(std::move(result));
            }
            // Lowered only after the result is queued, so once busy reads 0 the result is there
            // for Deliver() to find.
            --busy;
        });
        if (!scheduler.isUpdateScheduled(this, kPollKey)) {
            scheduler.scheduleUpdate(this, kPollKey, [](double) { TarvoPoll(); });
        }
    }

    // Runs on the main thread: hands the finished login to the callback.
    void Deliver() {
        std::vector<LoginResult> ready;
        {
            std::lock_guard lock(mutex_);
            // The results are taken out under the lock and handled without it, so a callback can
            // start another login without holding up its worker.
            ready.swap(results_);
        }
        for (LoginResult& result : ready) {
            // If login 1 is stopped for login 2, its result still arrives with job 1 while job_ is
            // 2, and is dropped.
            if (result.job != job_) continue;  // superseded by a later login
            // The worker has already queued this result and has only busy left to lower, so the
            // wait is short. After it, the test at the end no longer counts this worker.
            if (thread_.joinable()) thread_.join();
            if (result.ok) {
                SetUserCode(std::move(result.code));
                RememberAccount(result.device);
                status = TARVO_STATUS_LOGGED_IN;
                engine::Log("TarvoSdk, login succeeded");
                if (callback) callback(true, "");
            } else {
                // TarvoLogin() acts only in this state, so the retry scheduled below depends on
                // it. The retry is set up before the callback runs: a callback that logs in itself
                // cancels it through StartWith().
                status = TARVO_STATUS_NONE;
                engine::Log("TarvoSdk, login failed: " + result.detail);
                engine::Director::instance().scheduler().scheduleOnce(
                    this, kRetryKey, [](double) { TarvoLogin(); }, TARVO_RETRY_SECONDS);
                if (callback) callback(false, kLoginFailedText);
            }
        }
        // Checked after the callbacks, because one of them may have started a new login that still
        // needs polling.
        if (busy.load() == 0 && status != TARVO_STATUS_RUNNING) {
            engine::Director::instance().scheduler().unscheduleUpdate(this, kPollKey);
        }
    }

    void Forget() {
        Halt();
        {
            // Cleared after Halt(), since the stopped worker queues its result before it ends.
            std::lock_guard lock(mutex_);
            results_.clear();
        }
        // Also voids results that Deliver() has already taken out of the queue, should a callback
        // lead here.
        ++job_;
        engine::Director::instance().scheduler().unscheduleAllForTarget(this);
        status = TARVO_STATUS_NONE;
        callback = nullptr;
        quit = nullptr;
    }

    int status = TARVO_STATUS_NONE;
    TarvoLoginCallback callback;
    std::function<void()> quit;
    std::atomic<int> busy{0};

private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::uint64_t job_ = 0;
    std::mutex mutex_;
    std::vector<LoginResult> results_;
};

// Made on first use. Its address is the scheduler target for both the poll and the retry.
Sdk& TheSdk() {
    static Sdk sdk;
    return sdk;
}

}  // namespace

// A non-empty environment variable wins over the built-in address. The result always ends in '/',
// so callers can append a path such as "store/login".
std::string TarvoStoreBaseUrl() {
    const char* env = std::getenv("MOONSTAR_STORE_BASE_URL");
    std::string base = (env && *env) ? env : MOONSTAR_STORE_BASE_URL;
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

std::string TarvoDeviceId() {
    const std::string id = engine::UserDefault::instance().getStringForKey(kDeviceKey);
    return IsDeviceId(id) ? id : std::string();
}

// Does nothing while a login is running or after one has succeeded, so repeated calls and a late
// retry are harmless.
void TarvoLogin() {
    Sdk& sdk = TheSdk();
    if (sdk.status != TARVO_STATUS_NONE) return;
    sdk.Start(false);
}

int TarvoGetLoginStatus() {
    return TheSdk().status;
}

std::vector<TarvoAccount> TarvoAccounts() {
    return LoadAccounts();
}

void SetTarvoClock(std::function<std::int64_t()> clock) {
    Clock() = std::move(clock);
}

void TarvoSwitchAccount() {
    engine::Log("TarvoSwitchAccount");
    // An account made before the list was kept is listed too.
    const std::string current = TarvoDeviceId();
    std::vector<TarvoAccount> accounts = LoadAccounts();
    if (!current.empty() && std::none_of(accounts.begin(), accounts.end(),
                                         [&](const auto& a) { return a.device == current; })) {
        RememberAccount(current);
        accounts = LoadAccounts();
    }
    // Most recently used first; of two used in the same second, the one made later.
    std::reverse(accounts.begin(), accounts.end());
    // The stable sort keeps the reversed order among equal times. Stored as A (100), B (100), C
    // (50), the list is reversed to C, B, A and sorted to B, A, C.
    std::stable_sort(
        accounts.begin(), accounts.end(),
        [](const TarvoAccount& a, const TarvoAccount& b) { return a.lastUsed > b.lastUsed; });
    std::vector<TarvoSheetOption> options;
    for (const TarvoAccount& account : accounts) {
        // The device is captured by value because accounts is gone by the time an option is
        // chosen.
        options.push_back(
            {AccountLabel(account, account.device == current), [device = account.device] {
                 Sdk& sdk = TheSdk();
                 // Checked at the moment of choice, as the login may have changed while the sheet
                 // was open. The current account is logged in again if it is not signed in.
                 if (device == TarvoDeviceId() && sdk.status == TARVO_STATUS_LOGGED_IN) {
                     return;  // already signed in with it
                 }
                 engine::Log("TarvoSwitchAccount, chose an account");
                 // The former account's code is replaced before the login starts, so a failed
                 // login does not leave it in use.
                 SetUserCode("");
                 sdk.StartWith(device, false);
             }});
    }
    options.push_back({kNewAccountText, [] {
                           engine::Log("TarvoSwitchAccount, new account");
                           SetUserCode("");
                           TheSdk().Start(true);
                       }});
    ShowTarvoSheet(kSwitchTitle, std::move(options), kCancelText);
}

void TarvoQuit() {
    engine::Log("TarvoQuit");
    // The back key on a sheet closes it, as on a store's own sheet.
    if (IsTarvoSheetShown()) {
        CloseTarvoSheet();
        return;
    }
    auto quit = [] {
        engine::Log("TarvoQuit, confirmed");
        // The handler is looked up on confirmation, so one set while the sheet is open is used;
        // without a handler nothing happens.
        if (TheSdk().quit) TheSdk().quit();
    };
    // When the sheet reports that it was not shown, the game quits without asking.
    if (!ShowTarvoSheet(kQuitTitle, {{kQuitConfirmText, quit}}, kCancelText)) quit();
}

void SetTarvoLoginCallback(TarvoLoginCallback callback) {
    TheSdk().callback = std::move(callback);
}

void SetTarvoQuitHandler(std::function<void()> handler) {
    TheSdk().quit = std::move(handler);
}

void TarvoPoll() {
    TheSdk().Deliver();
}

// Turns false when the worker is done, which may be before TarvoPoll() has delivered its result.
bool TarvoBusy() {
    return TheSdk().busy.load() > 0;
}

void ResetTarvoSdk() {
    CloseTarvoSheet();
    ResetTarvoPay();
    SetTarvoClock(nullptr);
    // Joins the worker and drops its result, so no login can set a user code after the one cleared
    // below.
    TheSdk().Forget();
    SetUserCode("");
}
