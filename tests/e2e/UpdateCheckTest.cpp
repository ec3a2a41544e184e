// The real client against the real server, each in its own process: the update check applies a
// signed package from the server, downloads the server list and signs in with the store
// stand-in, whose account code the game server then accepts.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "server/AccountCode.h"
#include "tests/e2e/E2EHelpers.h"
#include "tests/server/ChildProcess.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(UpdateCheckE2E, ClientUpdatesGetsTheServerListAndSignsIn) {
    if (!std::filesystem::exists(MOONSTAR_UPDATE_SIGNING_KEY)) {
        GTEST_SKIP() << "this build's update key is set from outside; no signing key to pack with";
    }
    TempDir dir;
    const auto serverData = dir.path() / "server";
    const auto clientDir = dir.path() / "client";
    std::filesystem::create_directories(clientDir);
    const std::string packaged = "scripts/Vip.script";

    ChildProcess pack({MOONSTAR_UPDATEPACK_EXECUTABLE, "build", "--key",
                       MOONSTAR_UPDATE_SIGNING_KEY, "--version", "12", "--out",
                       (serverData / "updates").string(), "--root", MOONSTAR_BUILD_ASSETS,
                       packaged});
    ASSERT_EQ(pack.wait(), 0) << "updatepack failed";

    ChildProcess server(ServerCommand(serverData));
    Ports ports = ReadPorts(server);
    ASSERT_NE(ports.http, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(ports.http) + "/";

    ChildProcess client(
        {MOONSTAR_CLIENT_EXECUTABLE, "--backend", "none", "--writable-dir", clientDir.string()},
        {"MOONSTAR_UPDATE_BASE_URL=" + base, "MOONSTAR_STORE_BASE_URL=" + base,
         "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
        STDERR_FILENO);
    auto lines = client.readUntil("TarvoSdk, login succeeded");
    ASSERT_TRUE(lines) << "the client never signed in with the store";
    EXPECT_TRUE(Contains(*lines, "UpdateManager, applied version 12"));
    EXPECT_FALSE(Contains(*lines, "update failed"));
    EXPECT_FALSE(Contains(*lines, "InitServerList failed"));

    // The update's file is in place and its version recorded.
    EXPECT_EQ(ReadAll(clientDir / packaged),
              ReadAll(std::filesystem::path(MOONSTAR_BUILD_ASSETS) / packaged));
    auto storage = nlohmann::json::parse(ReadAll(clientDir / "UserDefault.json"), nullptr, false);
    ASSERT_TRUE(storage.is_object());
    EXPECT_EQ(storage.value("current-version-code", nlohmann::json()).dump(), "\"12\"");

    // The server list the client keeps is the one the server gave, naming its game port.
    httplib::Client http("127.0.0.1", ports.http);
    auto list = http.Get("/server.txt");
    ASSERT_TRUE(list);
    EXPECT_EQ(ReadAll(clientDir / "server.list"), list->body);
    EXPECT_NE(list->body.find(",127.0.0.1," + std::to_string(ports.game)), std::string::npos);

    // The device account the store stand-in signed in with plays on the game server.
    std::string device = storage.value("TarvoDeviceId", std::string());
    ASSERT_TRUE(server::IsValidDeviceId(device)) << device;
    std::string error;
    auto key = server::LoadOrCreateAccountKey(serverData / "account.key", error);
    ASSERT_TRUE(key) << error;
    TestClient game(ports.game);
    EXPECT_NE(Find(game.login(server::MakeAccountCode(*key, device)), "MSG_SC_HEROINFO"), nullptr);

    client.signal(SIGTERM);
    client.wait();
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
}  // namespace servertest
