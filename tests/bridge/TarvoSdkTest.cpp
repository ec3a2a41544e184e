/*
 * Runs the login, account, quit and payment calls against a local HTTP server that plays the
 * store. A request finishes in the background, but its result reaches the game on a director
 * frame, so the tests wait for the busy flag to clear and then step once. Server handlers record
 * what they were asked under a mutex shared with the test, while the game-side callbacks fill
 * plain variables. Choices on the sheet are made with simulated touches on buttons found by name,
 * which needs a running scene. Every test starts from reset singletons and a scratch directory.
 */
#include "bridge/TarvoSdk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "bridge/Net.h"
#include "bridge/TarvoSheet.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/UserDefault.h"
#include "engine/ui/Button.h"
#include "tests/bridge/UpdateTestHttp.h"

namespace {

// Plays the store's account service: answers a well-formed device with a code for it.
class TarvoSdkTest : public ::testing::Test {
protected:
    // The singletons outlive a test, so each one is reset here. The writable path is set before
    // any preference is stored, and the login callback is registered after ResetTarvoSdk, the
    // order the tests that reset again also follow.
    void SetUp() override {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        engine::FileUtils::instance().setWritablePath(dir_.path());
        engine::UserDefault::instance().purge();
        ResetTarvoSdk();
        setenv("MOONSTAR_STORE_BASE_URL", http_.BaseUrl().c_str(), 1);
        http_.SetPost("/store/login", [this](const httplib::Request& req, httplib::Response& res) {
            // The server calls this on a thread of its own, so the vectors are shared with the
            // test. The request is recorded before the refusal is decided, so refused attempts
            // count in Devices() too.
            std::lock_guard lock(mutex_);
            devices_.push_back(req.get_param_value("device"));
            fresh_.push_back(req.get_param_value("fresh"));
            if (refuse_) {
                res.status = 400;
                return;
            }
            res.set_content(malformed_ ? "not a code" : CodeFor(req.get_param_value("device")),
                            "text/plain");
        });
        SetTarvoLoginCallback(
            [this](bool ok, const std::string& message) { results_.emplace_back(ok, message); });
    }
    void TearDown() override {
        // The login callback captures the fixture, so the SDK is reset while the fixture still
        // exists.
        ResetTarvoSdk();
        unsetenv("MOONSTAR_STORE_BASE_URL");
        engine::Director::instance().reset();
        engine::UserDefault::instance().purge();
        engine::FileUtils::instance().reset();
        engine::SetLogToStderr(true);
    }

    // The code depends on the device alone, so a test can work out the expected one from
    // TarvoDeviceId(). The service's other answer, "not a code", comes with a success status but
    // lacks this dotted form.
    static std::string CodeFor(const std::string& device) {
        return "MS1." + device + ".AbCdEfGhIjKlMnOpQrSt-_";
    }

    // Lets the background request finish, then runs a frame to hand its result over.
    void Finish() {
        // The busy flag clearing means the request has ended, not that the game knows the result;
        // the step after it delivers that. Checking the status or results_ before the step would
        // be too early.
        ASSERT_TRUE(testhttp::WaitFor([] { return !TarvoBusy(); }));
        engine::Director::instance().step(1.0 / 60.0);
    }

    std::vector<std::string> Devices() {
        std::lock_guard lock(mutex_);
        return devices_;
    }
    void RunScene() { engine::Director::instance().runWithScene(engine::Scene::create()); }
    // Looks the sheet up afresh on each call, because it comes and goes during a test. The result
    // is null without a scene or with no sheet open.
    static std::shared_ptr<engine::Node> Panel() {
        auto* scene = engine::Director::instance().runningScene();
        auto sheet = scene ? scene->getChildByName("TarvoSheet") : nullptr;
        return sheet ? sheet->getChildByName("panel") : nullptr;
    }
    // The sheet's button titles from the top down.
    static std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        auto panel = Panel();
        if (!panel) return rows;
        // Options are named option1, option2 and so on without gaps, so the first missing name
        // ends the list. The cancel button has its own name and is added last.
        for (int i = 1;; ++i) {
            auto row = panel->getChildByName<engine::ui::Button>("option" + std::to_string(i));
            if (!row) break;
            rows.push_back(row->titleText());
        }
        if (auto cancel = panel->getChildByName<engine::ui::Button>("cancel")) {
            rows.push_back(cancel->titleText());
        }
        return rows;
    }
    static void Tap(const std::string& name) {
        auto panel = Panel();
        ASSERT_TRUE(panel);
        auto row = panel->getChildByName(name);
        ASSERT_TRUE(row) << name;
        const engine::Size size = row->contentSize();
        // The centre is given in the button's own coordinates and converted to world space, where
        // touches are dispatched. Began and ended use the same touch id and point, so the pair
        // counts as a tap and not a drag.
        const engine::Vec2 at = row->convertToWorldSpace({size.width / 2, size.height / 2});
        engine::Director::instance().touchDispatcher().touchBegan(1, at);
        engine::Director::instance().touchDispatcher().touchEnded(1, at);
    }

    std::vector<std::string> Fresh() {
        std::lock_guard lock(mutex_);
        return fresh_;
    }

    testhttp::ScratchDir dir_;
    testhttp::LocalHttpServer http_;
    std::mutex mutex_;
    std::vector<std::string> devices_;
    std::vector<std::string> fresh_;
    // Atomic because the test sets these flags without the mutex while a server thread may read
    // them.
    std::atomic<bool> refuse_{false};
    std::atomic<bool> malformed_{false};
    // Needs no lock: results are handed over while the test itself steps the director.
    std::vector<std::pair<bool, std::string>> results_;
};

TEST_F(TarvoSdkTest, FirstLoginMakesAndKeepsADeviceAccountAndNeverLogsTheCode) {
    engine::LogCapture log;
    TarvoLogin();
    EXPECT_EQ(TarvoGetLoginStatus(), TARVO_STATUS_RUNNING);
    Finish();

    const std::string device = TarvoDeviceId();
    ASSERT_EQ(device.size(), 16u);
    EXPECT_EQ(engine::UserDefault::instance().getStringForKey("TarvoDeviceId"), device);
    EXPECT_EQ(Devices(), std::vector<std::string>{device});
    // "1" tells the service that the device id was made just now; a stored id is sent with "0".
    EXPECT_EQ(Fresh(), std::vector<std::string>{"1"});
    EXPECT_EQ(TarvoGetLoginStatus(), TARVO_STATUS_LOGGED_IN);
    EXPECT_EQ(GetUserCode(), CodeFor(device));
    ASSERT_EQ(results_.size(), 1u);
    EXPECT_EQ(results_[0], std::make_pair(true, std::string()));
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(CodeFor(device)), std::string::npos) << line;
    }
    // The code is kept in memory only.
    auto stored = testhttp::ReadFile(engine::UserDefault::instance().filePath());
    ASSERT_TRUE(stored);
    // Searching for the prefix, not the whole code, also catches a code that was stored in part.
    EXPECT_EQ(stored->find("MS1."), std::string::npos);

    // Logged in already: a second call asks nothing.
    TarvoLogin();
    EXPECT_EQ(Devices().size(), 1u);
}

TEST_F(TarvoSdkTest, LaterRunsReuseTheStoredAccountAndReplaceADamagedOne) {
    engine::UserDefault::instance().setStringForKey("TarvoDeviceId", "0123456789abcdef");
    TarvoLogin();
    Finish();
    EXPECT_EQ(Devices(), std::vector<std::string>{"0123456789abcdef"});
    EXPECT_EQ(Fresh(), std::vector<std::string>{"0"});

    // Stands in for a restart: the SDK's state in memory is dropped while the preferences stay.
    ResetTarvoSdk();
    SetTarvoLoginCallback([](bool, const std::string&) {});
    // This value is 9 characters long and holds dots and slashes, unlike the 16-character ids. It
    // is replaced by a new id and not sent, so the request counts as fresh.
    engine::UserDefault::instance().setStringForKey("TarvoDeviceId", "../../etc");
    TarvoLogin();
    Finish();
    const std::string device = TarvoDeviceId();
    EXPECT_EQ(device.size(), 16u);
    EXPECT_NE(device, "0123456789abcdef");
    EXPECT_EQ(Fresh().back(), "1");
    EXPECT_EQ(GetUserCode(), CodeFor(device));
}

TEST_F(TarvoSdkTest, AFailedLoginIsReportedAndTriedAgainLater) {
    for (bool malformed : {false, true}) {
        SCOPED_TRACE(malformed ? "malformed answer" : "refused");
        ResetTarvoSdk();
        results_.clear();
        SetTarvoLoginCallback(
            [this](bool ok, const std::string& message) { results_.emplace_back(ok, message); });
        // Exactly one fault is active per round: a 400 status first, then a 200 whose text is not
        // a code. Both must end in the same state, with no status, no code and one failed result.
        refuse_ = !malformed;
        malformed_ = malformed;
        TarvoLogin();
        Finish();
        EXPECT_EQ(TarvoGetLoginStatus(), TARVO_STATUS_NONE);
        EXPECT_EQ(GetUserCode(), "");
        ASSERT_EQ(results_.size(), 1u);
        EXPECT_FALSE(results_[0].first);
        EXPECT_FALSE(results_[0].second.empty());

        refuse_ = false;
        malformed_ = false;
        const std::size_t asked = Devices().size();
        // The retry comes from the SDK without another TarvoLogin. The two advances add up to
        // TARVO_RETRY_SECONDS plus 0.1: nothing is asked half a second before the limit, and one
        // request goes out just after it.
        engine::Director::instance().advance(TARVO_RETRY_SECONDS - 0.5);
        EXPECT_EQ(Devices().size(), asked);
        engine::Director::instance().advance(0.6);
        Finish();
        EXPECT_EQ(TarvoGetLoginStatus(), TARVO_STATUS_LOGGED_IN);
        ASSERT_EQ(results_.size(), 2u);
        EXPECT_TRUE(results_[1].first);
    }
}

TEST_F(TarvoSdkTest, AnUnreachableServiceFails) {
    setenv("MOONSTAR_STORE_BASE_URL", "http://127.0.0.1:1", 1);
    // The base URL gains a trailing slash when it has none, so paths can be appended directly.
    EXPECT_EQ(TarvoStoreBaseUrl(), "http://127.0.0.1:1/");
    TarvoLogin();
    Finish();
    EXPECT_EQ(TarvoGetLoginStatus(), TARVO_STATUS_NONE);
    ASSERT_EQ(results_.size(), 1u);
    EXPECT_FALSE(results_[0].first);
}

// The account sheet keeps every account made: cancelling changes nothing, a new account comes
// beside the old one, and the old one can be chosen again.
TEST_F(TarvoSdkTest, SwitchingAccountsKeepsEveryAccountAndCancellingChangesNothing) {
    std::int64_t now = 1766671200;  // 2025-12-25 14:00 UTC
    // The clock captures now by reference, so adding 3600 below moves the SDK's time from 14:00 to
    // 15:00.
    SetTarvoClock([&] { return now; });
    // The sheet shows local time, so the zone is fixed for the expected texts. tzset makes the C
    // library pick up the changed variable, here and after the unset at the end.
    setenv("TZ", "UTC", 1);
    tzset();
    RunScene();
    TarvoLogin();
    Finish();
    const std::string first = TarvoDeviceId();
    const std::string firstCode = GetUserCode();

    TarvoSwitchAccount();
    // The title shortens the 16-character id to its first and last four: 0123456789abcdef would
    // read 0123…cdef.
    ASSERT_EQ(Rows(),
              (std::vector<std::string>{"账号 " + first.substr(0, 4) + "…" + first.substr(12) +
                                            "（当前）  上次 2025-12-25 14:00",
                                        "新建账号", "取消"}));
    Tap("cancel");
    EXPECT_FALSE(IsTarvoSheetShown());
    EXPECT_EQ(TarvoDeviceId(), first);
    EXPECT_EQ(GetUserCode(), firstCode);
    EXPECT_EQ(Devices().size(), 1u);

    now += 3600;
    TarvoSwitchAccount();
    Tap("option2");  // 新建账号
    // The old code is gone as soon as the switch starts, so nothing can be sent under the previous
    // account while the new login is running.
    EXPECT_EQ(GetUserCode(), "");
    Finish();
    const std::string second = TarvoDeviceId();
    EXPECT_NE(second, first);
    EXPECT_EQ(GetUserCode(), CodeFor(second));
    EXPECT_EQ(TarvoAccounts().size(), 2u);

    // The account in use is chosen: nothing to do.
    TarvoSwitchAccount();
    ASSERT_EQ(Rows().size(), 4u);
    EXPECT_NE(Rows()[0].find(second.substr(12) + "（当前）  上次 2025-12-25 15:00"),
              std::string::npos);
    // The spaces follow the id directly, so this also proves that the old account no longer
    // carries the mark of the current one. The rows run from the latest login to the oldest.
    EXPECT_NE(Rows()[1].find(first.substr(12) + "  上次 2025-12-25 14:00"), std::string::npos);
    Tap("option1");
    EXPECT_FALSE(TarvoBusy());
    EXPECT_EQ(Devices().size(), 2u);

    TarvoSwitchAccount();
    Tap("option2");  // the first account again
    Finish();
    EXPECT_EQ(TarvoDeviceId(), first);
    EXPECT_EQ(GetUserCode(), CodeFor(first));
    // Three logins for two accounts: choosing the one in use asked nothing, and returning to the
    // first reused its stored id, hence the final "0".
    EXPECT_EQ(Devices(), (std::vector<std::string>{first, second, first}));
    EXPECT_EQ(Fresh(), (std::vector<std::string>{"1", "1", "0"}));
    unsetenv("TZ");
    tzset();
}

TEST_F(TarvoSdkTest, QuitAsksFirstAndOnlyTheConfirmationRunsTheQuitHandler) {
    int quits = 0;
    SetTarvoQuitHandler([&] { ++quits; });
    TarvoQuit();  // no scene to ask on: the handler runs at once
    EXPECT_EQ(quits, 1);

    RunScene();
    TarvoQuit();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"退出游戏", "取消"}));
    Tap("cancel");
    TarvoQuit();
    // The second call in a row acts as a toggle: it closes the open sheet and leaves the quit
    // count alone.
    TarvoQuit();  // the back key on the sheet closes it
    EXPECT_FALSE(IsTarvoSheetShown());
    EXPECT_EQ(quits, 1);
    TarvoQuit();
    Tap("option1");
    EXPECT_EQ(quits, 2);
    EXPECT_FALSE(IsTarvoSheetShown());
}

}  // namespace

// The payment sheet: the offer and its price, paying settles the order with the store service
// and only a settled order reaches the game; cancelling or a refusal reports nothing.
TEST_F(TarvoSdkTest, PaymentSheetSettlesWithTheStoreAndReportsOnlyAPaidOrder) {
    std::vector<httplib::Params> orders;
    std::atomic<int> answer{200};
    http_.SetPost("/store/pay", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        orders.push_back(req.params);
        res.status = answer.load();
        res.set_content(answer.load() == 200 ? "0123456789abcdef" : "refused", "text/plain");
    });
    int paid = 0;
    SetTarvoPaySuccessCallback([&] { ++paid; });
    RunScene();
    TarvoLogin();
    Finish();
    // The amount is in hundredths of a yuan, so "100000" is shown as 1000.00元 on the pay button.
    const auto pay = [] { TarvoSdkPay("dev", "100000", "10000钻石", "7", "Ann", "52", "3_52_7"); };

    pay();
    ASSERT_TRUE(IsTarvoSheetShown());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"支付 1000.00元", "取消"}));
    // A call while the sheet is open is ignored: the single cancel below closes everything, and no
    // second sheet is waiting behind it.
    pay();  // one payment at a time
    Tap("cancel");
    EXPECT_FALSE(IsTarvoSheetShown());
    EXPECT_FALSE(TarvoPayBusy());

    pay();
    Tap("option1");
    // Finish() would not do here, as it watches the login's flag; payments have their own. The
    // frame that follows hands the outcome to the game.
    ASSERT_TRUE(testhttp::WaitFor([] { return !TarvoPayBusy(); }));
    engine::Director::instance().step(1.0 / 60.0);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"确定"})) << "the store says it is paid";
    // The button titled 确定 on the result sheet still has the name "cancel".
    Tap("cancel");
    {
        std::lock_guard lock(mutex_);
        // The cancelled payment sent nothing, so the one confirmed with option1 is the single
        // order the store has seen.
        ASSERT_EQ(orders.size(), 1u);
        // "(none)" keeps a missing parameter apart from one sent with an empty value.
        const auto value = [&](const char* key) {
            auto it = orders[0].find(key);
            return it == orders[0].end() ? std::string("(none)") : it->second;
        };
        EXPECT_EQ(value("code"), GetUserCode());
        EXPECT_EQ(value("actor"), "52");
        EXPECT_EQ(value("offer"), "7");
        EXPECT_EQ(value("amount"), "100000");
        EXPECT_EQ(value("note"), "3_52_7");
    }

    // From here the store refuses with 409. The sheet must stay open to show that, while the paid
    // count remains at 1.
    answer = 409;
    pay();
    Tap("option1");
    ASSERT_TRUE(testhttp::WaitFor([] { return !TarvoPayBusy(); }));
    engine::Director::instance().step(1.0 / 60.0);
    EXPECT_EQ(paid, 1) << "a refused payment reaches nothing";
    EXPECT_TRUE(IsTarvoSheetShown()) << "the store tells why";
}
