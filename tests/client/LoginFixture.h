#pragma once
// The login scene from a fresh writable directory, with a local HTTP server (127.0.0.1, a free
// port) standing in for the update host and the store's account service, a loopback game server,
// and update packages signed with a key the test trusts. The test drives the manual clock one
// 0.5 s step of the login timers at a time; before each step it lets the background downloads
// finish, so every step sees the same results on every run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "bridge/TarvoSdk.h"
#include "bridge/UpdateManager.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/LoginScene/CheckUpdateLayer.h"
#include "client/LoginScene/ServerSelLayer.h"
#include "client/VisibleRect.h"
#include "client/loginstrings.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/ReConnecting.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/UserDefault.h"
#include "engine/ui/Text.h"
#include "tests/bridge/UpdateTestHttp.h"
#include "tests/client/TouchSupport.h"

class LoginFixture : public ::testing::Test {
protected:
    static constexpr double kTick = 0.5;

    void SetUp() override {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        engine::NotificationCenter::instance().reset();
        engine::FileUtils::instance().setWritablePath(dir_.path());
        engine::UserDefault::instance().purge();
        setenv("MOONSTAR_UPDATE_BASE_URL", http_.BaseUrl().c_str(), 1);
        setenv("MOONSTAR_STORE_BASE_URL", http_.BaseUrl().c_str(), 1);
        ResetUnits();

        ConfigureUpdates();

        http_.SetPost("/store/login", [this](const httplib::Request& req, httplib::Response& res) {
            ++storeLogins_;
            if (refuseStore_) {
                res.status = 400;
                return;
            }
            res.set_content(CodeFor(req.get_param_value("device")), "text/plain");
        });
    }

    void TearDown() override {
        ResetUnits();
        ResetUpdateManager();
        unsetenv("MOONSTAR_UPDATE_BASE_URL");
        unsetenv("MOONSTAR_STORE_BASE_URL");
        engine::Director::instance().reset();
        engine::NotificationCenter::instance().reset();
        engine::UserDefault::instance().purge();
        engine::FileUtils::instance().reset();
        InitLoginstringsUnit();
        engine::SetLogToStderr(true);
    }

    // The update manager on the engine's writable directory and storage, trusting key_.
    void ConfigureUpdates() {
        UpdateManagerSettings settings;
        settings.writableDir = dir_.path();
        settings.publicKey = key_.pub;
        settings.readKey = [](std::string_view key) {
            return engine::UserDefault::instance().getStringForKey(std::string(key));
        };
        settings.writeKey = [](std::string_view key, std::string_view value) {
            engine::UserDefault::instance().setStringForKey(std::string(key), std::string(value));
        };
        ConfigureUpdateManager(settings);
    }

    static void ResetUnits() {
        ResetTarvoSdk();
        InitGameUnits();
        InitServerSelLayerUnit();
        InitMainUnit();
    }

    static std::string CodeFor(const std::string& device) {
        return "MS1." + device + ".AbCdEfGhIjKlMnOpQrSt-_";
    }

    static engine::Director& director() { return engine::Director::instance(); }

    // One step of the login timers, once the background work has reached its end.
    void Tick() {
        ASSERT_TRUE(testhttp::WaitFor([] { return !UpdateManagerBusy() && !TarvoBusy(); }));
        director().advance(kTick);
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i)
            Tick();
    }

    // The login scene, shown, with its update check started.
    void StartLogin() {
        director().runWithScene(CreateLoginScene());
        log_.clear();
    }

    // Publishes a package holding one data table, signed for the given version.
    void PublishUpdate(int version, std::optional<int> minClient = std::nullopt) {
        const std::string zip = testhttp::MakeZip({{"scripts/Notes.script", kUpdatedTable}});
        http_.SetFile("/update.zip", zip);
        http_.SetFile("/ver.txt", testhttp::VersionFileFor(zip, version, key_, minClient));
    }

    // server.txt as the reference server writes it: comment, notice, comment, servers.
    static std::string ServerListText(const std::string& notice,
                                      const std::vector<std::string>& servers) {
        std::string text =
            "# moonstar server list\r\n" + notice + "\r\n# index,name,status,ip,port";
        for (const std::string& line : servers)
            text += "\r\n" + line;
        return text + "\r\n";
    }

    static std::string Stored(const std::string& key) {
        return engine::UserDefault::instance().getStringForKey(key);
    }

    // The label with the tag directly under node.
    static std::string LabelText(const std::shared_ptr<engine::Node>& node, int tag) {
        if (!node) return "<no node>";
        auto label = node->getChildByTag<engine::ui::Text>(tag);
        return label ? label->string() : "<no label>";
    }

    static int CountChildrenNamed(const engine::Node& parent, std::string_view name) {
        int count = 0;
        for (const auto& child : parent.children())
            count += child->name() == name ? 1 : 0;
        return count;
    }

    static void Tap(const std::shared_ptr<engine::Node>& node) {
        ASSERT_TRUE(node);
        TapCentre(*node);
    }

    inline static const std::string kUpdatedTable = "id,text\r\n1,updated\r\n";

    testhttp::ScratchDir dir_;
    testhttp::LocalHttpServer http_;
    testhttp::SigningKey key_;
    std::atomic<int> storeLogins_{0};
    std::atomic<bool> refuseStore_{false};
    engine::LogCapture log_;
};
