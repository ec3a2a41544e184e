// The whole login over real sockets on 127.0.0.1: from a fresh writable directory the client
// downloads and verifies an update and the server list from the local HTTP host, signs in with
// the store stand-in, logs in to a game server over TCP, and logs in again after a trip to the
// background. The game server is a small one polled by the test between the clock steps.

#include <asio.hpp>
#include <chrono>
#include <thread>

#include "protocol/Codec.h"
#include "protocol/FrameDecoder.h"
#include "protocol/MessageIds.h"
#include "tests/client/LoginFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Accepts any number of connections one after another; answers each login request with a user
// ID, the login reply and one account message, and remembers the account codes it was sent.
class PolledGameServer {
public:
    PolledGameServer() : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}) { Accept(); }

    int port() const { return acceptor_.local_endpoint().port(); }
    const std::vector<std::string>& loginCodes() const { return loginCodes_; }
    int accepted() const { return accepted_; }

    void poll() {
        io_.restart();
        io_.poll();
    }

private:
    struct Peer {
        explicit Peer(asio::io_context& io) : socket(io) {}
        asio::ip::tcp::socket socket;
        std::array<std::uint8_t, 4096> buffer{};
        protocol::FrameDecoder decoder;
    };

    void Accept() {
        auto peer = std::make_shared<Peer>(io_);
        acceptor_.async_accept(peer->socket, [this, peer](const asio::error_code& error) {
            if (error) return;
            ++accepted_;
            Read(peer);
            Accept();
        });
    }

    void Read(const std::shared_ptr<Peer>& peer) {
        peer->socket.async_read_some(
            asio::buffer(peer->buffer), [this, peer](const asio::error_code& error, std::size_t n) {
                if (error) return;  // the client closed the link
                peer->decoder.feed(std::span(peer->buffer).first(n),
                                   [this, peer](std::span<const std::uint8_t> payload) {
                                       OnPayload(*peer, payload);
                                   });
                Read(peer);
            });
    }

    void OnPayload(Peer& peer, std::span<const std::uint8_t> payload) {
        auto message = protocol::DecodePayload(payload);
        if (!message || message.value->id != MSG_CS_USERLOGIN) return;
        loginCodes_.push_back(std::get<std::string>(message.value->values.at(0)));
        for (const auto& [name, values] :
             std::vector<std::pair<const char*, std::vector<protocol::Value>>>{
                 {"MSG_SC_USERID", {std::string("user-") + std::to_string(accepted_)}},
                 {"MSG_SC_USERLOGINRET", {1, std::string()}},
                 {"MSG_SC_ACTORMONEY", {1000 + accepted_}}}) {
            auto frame = protocol::EncodeFrame(name, values);
            asio::write(peer.socket, asio::buffer(*frame.value));
        }
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::vector<std::string> loginCodes_;
    int accepted_ = 0;
};

class LoginEndToEndTest : public LoginFixture {
protected:
    // Steps the clock (letting the background downloads and the game server run between the
    // steps) until done() holds; bounded, so a broken login fails instead of hanging.
    template <typename Done>
    bool StepUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            game_.poll();
            if (done()) return true;
            std::this_thread::yield();
            game_.poll();
            Tick();
        }
        return false;
    }

    PolledGameServer game_;
};

TEST_F(LoginEndToEndTest, UpdatesLogsInOverTcpAndReconnectsAfterTheBackground) {
    PublishUpdate(12);
    http_.SetSignedFile("/server.txt",
                        ServerListText("[c255+255+0]welcome",
                                       {"1,local,1,127.0.0.1," + std::to_string(game_.port())}),
                        key_.secret);
    StartLogin();
    ASSERT_TRUE(StepUntil([] { return loginScene->getChildByName("ServerSelLayer") != nullptr; }));
    EXPECT_EQ(Stored("current-version-code"), "12");
    EXPECT_EQ(testhttp::ReadFile(dir_.path() / "scripts/Notes.script"), kUpdatedTable);
    EXPECT_EQ(g_noticeDesc, "[c255+255+0]welcome");
    const std::string code = GetUserCode();
    ASSERT_FALSE(code.empty());

    // The notice box covers the screen; OK closes it.
    auto notice = loginScene->getChildByName("InfoBoxBig");
    ASSERT_TRUE(notice);
    Tap(notice->getChildByName("ok"));
    ASSERT_FALSE(loginScene->getChildByName("InfoBoxBig"));

    Tap(loginScene->getChildByName("ServerSelLayer")->getChildByTag(SERVERSEL_TAG_ENTER));
    ASSERT_TRUE(
        StepUntil([] { return gameScene && director().runningScene() == gameScene.get(); }));
    EXPECT_EQ(game_.loginCodes(), std::vector<std::string>{code});
    EXPECT_EQ(g_userID, "user-1");
    ASSERT_TRUE(StepUntil([] { return g_actorData.money == 1001; }));

    OnAppEnterBackground();
    ASSERT_EQ(CountChildrenNamed(*gameScene, "ReConnecting"), 1);
    OnAppEnterForeground();
    ASSERT_TRUE(StepUntil([this] {
        return CountChildrenNamed(*gameScene, "ReConnecting") == 0 && g_actorData.money == 1002;
    }));
    EXPECT_EQ(game_.accepted(), 2);
    EXPECT_EQ(game_.loginCodes(), (std::vector<std::string>{code, code}));
    EXPECT_EQ(g_userID, "user-1");
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));
}

}  // namespace
