// Many players at once: every connection gets its own answers, in order, while the others are
// served in between.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

TEST(ManyClientsTest, InterleavedPlayersEachGetTheirOwnAnswers) {
    TempDir dir;
    constexpr int kPlayers = 64;
    auto config = TestConfig(dir.path());
    // All of them wait for their login at once, from the one loopback address.
    config.maxUnauthenticatedPerAddress = kPlayers;
    RunningServer server(config);
    std::vector<std::unique_ptr<TestClient>> clients;
    auto device = [](int n) {
        char text[17];
        std::snprintf(text, sizeof text, "%016x", 0xc0de0000 + n);
        return std::string(text);
    };
    // Every login is on the wire before any answer is read.
    for (int n = 0; n < kPlayers; ++n) {
        clients.push_back(std::make_unique<TestClient>(server.gamePort()));
        clients.back()->send("MSG_CS_USERLOGIN",
                             {server.codeFor(device(n)), std::string(), std::int64_t{4}});
    }
    std::set<std::int64_t> actorIDs;
    for (auto& client : clients) {
        auto messages = client->readUntil("MSG_SC_PAYINFO");  // the end of the login
        ASSERT_NE(Find(messages, "MSG_SC_ACTORINFO"), nullptr);
        actorIDs.insert(Int(*Find(messages, "MSG_SC_ACTORINFO"), 0));
    }
    EXPECT_EQ(actorIDs.size(), static_cast<std::size_t>(kPlayers));

    for (int n = 0; n < kPlayers; ++n) {
        clients[n]->send("MSG_CS_RENAME", {"P" + std::to_string(n)});
        clients[n]->send("MSG_CS_SETFACE", {std::int64_t{11}});
    }
    for (int n = kPlayers - 1; n >= 0; --n) {
        auto name = clients[n]->read();
        auto face = clients[n]->read();
        ASSERT_TRUE(name && face);
        EXPECT_EQ(name->name, "MSG_SC_ACTORNAME");
        EXPECT_EQ(Text(*name, 0), "P" + std::to_string(n));
        EXPECT_EQ(face->name, "MSG_SC_ACTORFACE");
    }
}

}  // namespace
}  // namespace servertest
