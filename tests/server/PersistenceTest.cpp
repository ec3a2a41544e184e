// What a player earned survives a restart of the server: the database, the account secret and
// the gift code redemptions.

#include <gtest/gtest.h>

#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Plays a short session against one server, destroys it, and starts a second on the same config
// and so the same data directory. The first block changes name, gift and face, and reads each
// answer before going on, so every change has been handled before the server stops. The second
// part logs in with the code issued earlier and compares the player with what was left.
constexpr const char* kDevice = "0a0b0c0d0e0f1011";

TEST(PersistenceTest, StateAndAccountCodesSurviveARestart) {
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    std::string code;
    std::int64_t actorID = 0;
    {
        RunningServer server(config);
        code = server.codeFor(kDevice);
        TestClient client(server.gamePort());
        actorID = Int(*Find(client.login(code), "MSG_SC_ACTORINFO"), 0);
        client.send("MSG_CS_RENAME", {std::string("Keeper")});
        client.readUntil("MSG_SC_ACTORNAME");
        client.send("MSG_CS_GETGIFT", {std::string("WELCOME")});
        client.readUntil("MSG_SC_FLOATMSG");
        client.send("MSG_CS_SETFACE", {std::int64_t{11}});
        client.readUntil("MSG_SC_ACTORFACE");
    }
    RunningServer restarted(config);
    EXPECT_EQ(restarted.codeFor(kDevice), code) << "the account secret is kept";
    TestClient client(restarted.gamePort());
    auto messages = client.login(code);
    const auto* actor = Find(messages, "MSG_SC_ACTORINFO");
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(Int(*actor, 0), actorID);
    EXPECT_EQ(Text(*actor, 1), "Keeper");
    EXPECT_EQ(Int(*actor, 2), 11);
    // The sums keep the starting amount apart from the gift: a gift lost in the restart would show
    // 5000.
    EXPECT_EQ(Int(*actor, 4), 5000 + 1000);
    const auto* bag = Find(messages, "MSG_SC_PACKAGEINFO");
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(Int(*bag, 1), 501);
    EXPECT_EQ(Int(*bag, 2), 5 + 3);

    client.send("MSG_CS_GETGIFT", {std::string("WELCOME")});
    auto again = client.readUntil("MSG_SC_FLOATMSG");
    // The only message is the floating text, so nothing was granted along with it.
    EXPECT_EQ(again.size(), 1u) << "a redeemed code stays redeemed";
}

}  // namespace
}  // namespace servertest
