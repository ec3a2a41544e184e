#include "bridge/TarvoSdk.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "bridge/Net.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/UserDefault.h"
#include "tests/bridge/UpdateTestHttp.h"

namespace {

// Plays the store's account service: answers a well-formed device with a code for it.
class TarvoSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        engine::FileUtils::instance().setWritablePath(dir_.path());
        engine::UserDefault::instance().purge();
        ResetTarvoSdk();
        setenv("MOONSTAR_STORE_BASE_URL", http_.BaseUrl().c_str(), 1);
        http_.SetPost("/store/login", [this](const httplib::Request& req, httplib::Response& res) {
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
        ResetTarvoSdk();
        unsetenv("MOONSTAR_STORE_BASE_URL");
        engine::Director::instance().reset();
        engine::UserDefault::instance().purge();
        engine::FileUtils::instance().reset();
        engine::SetLogToStderr(true);
    }

    static std::string CodeFor(const std::string& device) {
        return "MS1." + device + ".AbCdEfGhIjKlMnOpQrSt-_";
    }

    // Lets the background request finish, then runs a frame to hand its result over.
    void Finish() {
        ASSERT_TRUE(testhttp::WaitFor([] { return !TarvoBusy(); }));
        engine::Director::instance().step(1.0 / 60.0);
    }

    std::vector<std::string> Devices() {
        std::lock_guard lock(mutex_);
        return devices_;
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
    std::atomic<bool> refuse_{false};
    std::atomic<bool> malformed_{false};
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

    ResetTarvoSdk();
    SetTarvoLoginCallback([](bool, const std::string&) {});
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
    EXPECT_EQ(TarvoStoreBaseUrl(), "http://127.0.0.1:1/");
    TarvoLogin();
    Finish();
    EXPECT_EQ(TarvoGetLoginStatus(), TARVO_STATUS_NONE);
    ASSERT_EQ(results_.size(), 1u);
    EXPECT_FALSE(results_[0].first);
}

TEST_F(TarvoSdkTest, SwitchingAccountLogsInWithANewDeviceAccount) {
    TarvoLogin();
    Finish();
    const std::string first = TarvoDeviceId();

    TarvoSwitchAccount();
    EXPECT_EQ(GetUserCode(), "");
    Finish();
    const std::string second = TarvoDeviceId();
    EXPECT_NE(second, first);
    EXPECT_EQ(Devices(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(Fresh(), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(GetUserCode(), CodeFor(second));
    EXPECT_EQ(results_.size(), 2u);
}

TEST_F(TarvoSdkTest, QuitRunsTheQuitHandler) {
    int quits = 0;
    TarvoQuit();  // no handler yet: nothing happens
    SetTarvoQuitHandler([&] { ++quits; });
    TarvoQuit();
    EXPECT_EQ(quits, 1);
}

}  // namespace
