// The bot in this process, on the manual clock, against the reference server as a process of its
// own: once logged in it closes the popups that cover the game, whatever kind they are, and it
// stops tapping while the link is lost and goes on once the reconnection has logged in again.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "client/bot/AutoPlayer.h"
#include "client/functions.h"
#include "tests/client/LoginFixture.h"
#include "tests/e2e/E2EHelpers.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Long enough never to end within a test, for the way in as for the play: the manual clock runs
// far ahead of the real time the server takes to answer.
constexpr double kEndlessSession = 1e6;

class AutoPlayerTest : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        if (HasFatalFailure()) return;
        // The server signs its list with the key this client trusts.
        key_.WriteSecretKeyFile(serverData_.path() / "update_sign.key");
        server_ = std::make_unique<ChildProcess>(
            ServerCommand(serverData_.path(), serverData_.path() / "update_sign.key"));
        const Ports ports = ReadPorts(*server_);
        ASSERT_NE(ports.http, 0);
        const std::string base = "http://127.0.0.1:" + std::to_string(ports.http) + "/";
        setenv("MOONSTAR_UPDATE_BASE_URL", base.c_str(), 1);
        setenv("MOONSTAR_STORE_BASE_URL", base.c_str(), 1);
        ResetUnits();
        ConfigureUpdates();
        StartLogin();
    }

    void TearDown() override {
        if (server_) {
            server_->signal(SIGTERM);
            EXPECT_EQ(server_->wait(), 0) << "the server did not stop cleanly";
        }
        LoginFixture::TearDown();
    }

    // Lets the bot look and act between 0.5 s steps of the clock until done() holds; bounded in
    // real time, so a bot that never gets there fails instead of hanging.
    bool PlayUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            if (!bot_.update()) return done();
            std::this_thread::yield();
            Tick();
        }
        return done();
    }

    // Steps, and whether a line matching the text was written since the last call.
    bool Said(const std::string& text) {
        for (std::size_t i = read_; i < lines_.size(); ++i) {
            if (lines_[i].find(text) != std::string::npos) {
                read_ = i + 1;
                return true;
            }
        }
        return false;
    }

    std::string Lines() const {
        std::string text;
        for (const auto& line : lines_)
            text += line + "\n";
        return text;
    }

    void LogIn() {
        ASSERT_TRUE(PlayUntil([this] { return bot_.loggedIn(); })) << Lines();
        EXPECT_TRUE(Said("bot: logged in as a player with no name yet, level 1, gold 5000"))
            << Lines();
    }

    TempDir serverData_;
    std::unique_ptr<ChildProcess> server_;
    std::vector<std::string> lines_;
    std::size_t read_ = 0;
    bot::AutoPlayer bot_{kEndlessSession,
                         [this](const std::string& line) { lines_.push_back(line); },
                         kEndlessSession};
};

// A popup of the kind no screen builds yet: a backdrop and nothing else; with closes, a touch of
// the backdrop removes it.
std::shared_ptr<engine::Node> BackdropOnlyPopup(const std::string& name, bool closes) {
    auto popup = engine::Layer::create();
    popup->setName(name);
    std::weak_ptr<engine::Node> self = popup;
    AddPopupBackdrop(*popup, [self, closes] {
        if (auto node = self.lock(); node && closes) node->removeFromParent();
    });
    return popup;
}

TEST_F(AutoPlayerTest, ClosesEveryPopupThatCoversTheGame) {
    LogIn();
    if (HasFatalFailure()) return;

    bool confirmed = false;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<engine::Node>()> make;
        const char* line;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"confirmation box",
         [&] { return CreateConfirmBoxLayer([&] { confirmed = true; }, "出售？"); },
         "bot: closing ConfirmBox with its cancel button", true},
        {"big information box", [] { return CreateInfoBoxBigLayer("公告"); },
         "bot: closing InfoBoxBig with its ok button", true},
        {"popup closed by its backdrop", [] { return BackdropOnlyPopup("Tip", true); },
         "bot: closing Tip with a touch beside it", true},
        {"popup that never closes", [] { return BackdropOnlyPopup("Stuck", false); },
         "bot: Stuck does not close; leaving it open", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto popup = c.make();
        ASSERT_TRUE(popup);
        AddPopupAboveScreens(popup);
        ASSERT_TRUE(PlayUntil([&] { return Said(c.line); })) << Lines();
        EXPECT_EQ(popup->parent() != nullptr, !c.closes);
    }
    EXPECT_FALSE(confirmed) << "the bot confirmed what it was asked";

    // Behind a popup that stays, the bot taps nothing more.
    const int taps = bot_.taps();
    const double until = director().time() + 5.0;
    ASSERT_TRUE(PlayUntil([&] { return director().time() >= until; }));
    EXPECT_EQ(bot_.taps(), taps) << Lines();
    EXPECT_EQ(bot_.exitCode(), bot::BOT_PLAYING);
}

TEST_F(AutoPlayerTest, WaitsOutALostLinkAndPlaysOnOnceReconnected) {
    LogIn();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PlayUntil([this] { return Said("bot: tapped bottom menu button 2"); })) << Lines();

    OnAppEnterBackground();
    ASSERT_TRUE(PlayUntil([this] { return Said("bot: the link to the server was lost"); }))
        << Lines();
    EXPECT_EQ(bot_.exitCode(), bot::BOT_FAILED);
    const int taps = bot_.taps();
    const double until = director().time() + 5.0;
    ASSERT_TRUE(PlayUntil([&] { return director().time() >= until; }));
    EXPECT_EQ(bot_.taps(), taps) << "the reconnection popup takes every touch";

    OnAppEnterForeground();
    ASSERT_TRUE(PlayUntil([this] { return Said("bot: reconnected"); })) << Lines();
    ASSERT_TRUE(PlayUntil([&] { return bot_.taps() > taps; })) << Lines();
    EXPECT_EQ(bot_.exitCode(), bot::BOT_PLAYING);
    EXPECT_TRUE(bot_.failure().empty());
}

}  // namespace
}  // namespace servertest
