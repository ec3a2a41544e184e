// The store stand-in's payment service: its payment sheet, the settling request on a worker
// thread, and the result handed to the main thread in the frame.

#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "bridge/Net.h"
#include "bridge/TarvoSdk.h"
#include "bridge/TarvoSheet.h"
#include "bridge/TarvoStoreHttp.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"

namespace {

// Names this object's per-frame update in the scheduler; scheduling, testing and unscheduling have
// to use the same key.
constexpr const char* kPollKey = "TarvoSdk.payPoll";
constexpr std::size_t kMaxReplyBytes = 1024;
constexpr const char* kPayText = "支付";
constexpr const char* kCancelText = "取消";
constexpr const char* kCloseText = "确定";
constexpr const char* kPaidTitle = "支付成功";
constexpr const char* kFailedTitle = "支付失败，未扣款";
constexpr const char* kNoAccountTitle = "支付失败：商店账号未登录";

// "12.50元" for 1250 hundredths; nothing for what is not a positive number.
std::optional<std::string> PriceText(const std::string& amount) {
    int hundredths = 0;
    // from_chars stops at the first character that is not part of the number, so the end is
    // compared too: "12.50" stops at the point and gives nothing. A number too big for int sets
    // ec.
    auto [end, ec] = std::from_chars(amount.data(), amount.data() + amount.size(), hundredths);
    if (ec != std::errc() || end != amount.data() + amount.size() || hundredths <= 0) {
        return std::nullopt;
    }
    std::string cents = std::to_string(hundredths % 100);
    // Pads to two digits: 1205 leaves 5, which becomes "05" and gives "12.05元".
    if (cents.size() < 2) cents.insert(0, "0");
    return std::to_string(hundredths / 100) + "." + cents + "元";
}

// Owns copies of the strings, because the player may press the pay button long after the caller's
// references are gone.
struct Order {
    std::string amount;
    std::string offer;
    std::string actorID;
    std::string note;
};

// Carries one payment from the pay button to the callback. Start posts the order on a worker
// thread, the worker leaves the reply in result_ under mutex_, and Deliver, run each frame
// meanwhile, takes it on the main thread.
class Pay {
public:
    ~Pay() { Halt(); }

    // Raises the flag the request watches, waits for the worker and lowers the flag again, or the
    // next request would start out stopped.
    void Halt() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        stop_ = false;
    }

    // The sheet test covers the time the player is still choosing, busy the time the request runs.
    bool Idle() const { return !busy && !IsTarvoSheetShown(); }

    void Start(Order order) {
        // Joins an earlier worker, since assigning to a thread that is still joinable ends the
        // program.
        Halt();
        const std::string code = GetUserCode();
        if (code.empty()) {
            ShowTarvoSheet(kNoAccountTitle, {}, kCloseText);
            return;
        }
        std::string body = "code=" + FormValue(code) + "&actor=" + FormValue(order.actorID) +
                           "&offer=" + FormValue(order.offer) +
                           "&amount=" + FormValue(order.amount) + "&note=" + FormValue(order.note);
        busy = true;
        const std::string url = TarvoStoreBaseUrl() + "store/pay";
        thread_ = std::thread([this, url, body = std::move(body)] {
            StoreReply reply = PostStoreForm(url, body, stop_, kMaxReplyBytes);
            std::lock_guard lock(mutex_);
            result_ = std::move(reply);
            // Cleared after the reply is stored, so once TarvoPayBusy turns false the reply is
            // there for Deliver.
            busy = false;
        });
        engine::Scheduler& scheduler = engine::Director::instance().scheduler();
        if (!scheduler.isUpdateScheduled(this, kPollKey)) {
            scheduler.scheduleUpdate(this, kPollKey, [this](double) { Deliver(); });
        }
    }

    // On the main thread: the store's answer, once it came.
    void Deliver() {
        std::optional<StoreReply> reply;
        {
            std::lock_guard lock(mutex_);
            reply.swap(result_);
        }
        if (!reply) return;
        // The worker has already stored its reply, so this waits for its last steps at most.
        if (thread_.joinable()) thread_.join();
        engine::Director::instance().scheduler().unscheduleUpdate(this, kPollKey);
        if (reply->status == 200) {
            engine::Log("TarvoSdkPay, paid");
            ShowTarvoSheet(kPaidTitle, {}, kCloseText);
            if (success) success();
            return;
        }
        // Any status but 200 ends here, as does a request without an answer. The player sees one
        // text for all of them; the log holds the reason.
        engine::Log("TarvoSdkPay, failed: " +
                    (reply->error.empty() ? "store service answered " +
                                                std::to_string(reply->status) + " " + reply->body
                                          : reply->error));
        ShowTarvoSheet(kFailedTitle, {}, kCloseText);
    }

    void Forget() {
        // Must come first: with the worker ended, nothing can store a reply after result_ is
        // cleared.
        Halt();
        {
            std::lock_guard lock(mutex_);
            result_.reset();
        }
        busy = false;
        engine::Director::instance().scheduler().unscheduleAllForTarget(this);
        success = nullptr;
    }

    std::function<void()> success;
    std::atomic<bool> busy{false};

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::optional<StoreReply> result_;
};

Pay& ThePay() {
    static Pay pay;
    return pay;
}

}  // namespace

void TarvoSdkPay(const std::string& /*userID*/, const std::string& amount, const std::string& title,
                 const std::string& offer, const std::string& /*name*/, const std::string& actorID,
                 const std::string& note) {
    engine::Log("TarvoSdkPay, offer " + offer);
    Pay& pay = ThePay();
    // Tested before the sheet is built, so a second tap neither replaces the first order nor
    // starts another request.
    if (!pay.Idle()) return;
    const std::optional<std::string> price = PriceText(amount);
    if (!price) {
        engine::Log("TarvoSdkPay, not a price: " + amount);
        return;
    }
    Order order{amount, offer, actorID, note};
    ShowTarvoSheet(title + "  " + *price,
                   {{std::string(kPayText) + " " + *price,
                     [order = std::move(order)] { ThePay().Start(order); }}},
                   kCancelText);
}

void SetTarvoPaySuccessCallback(std::function<void()> callback) {
    ThePay().success = std::move(callback);
}

bool TarvoPayBusy() {
    return ThePay().busy.load();
}

void ResetTarvoPay() {
    ThePay().Forget();
}
