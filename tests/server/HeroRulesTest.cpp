// Calling a hero from its soul goods over real TCP, with its refusals.

#include <gtest/gtest.h>

#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

constexpr const char* kDevice = "0000000000000007";

class HeroRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<RunningServer>(config);
        client = std::make_unique<TestClient>(server->gamePort());
        client->login(server->codeFor(kDevice));
    }

    std::vector<protocol::Message> call(std::int64_t heroID) {
        client->send("MSG_CS_CALLHERO", {heroID});
        return client->readUntil(heroID == 2 ? "MSG_SC_HEROLEVEL" : "MSG_SC_FLOATMSG");
    }

    void expectRefused(std::int64_t heroID) {
        client->send("MSG_CS_CALLHERO", {heroID});
        auto reply = client->read();
        ASSERT_TRUE(reply) << heroID;
        EXPECT_EQ(reply->name, "MSG_SC_FLOATMSG") << heroID;
    }

    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> client;
};

TEST_F(HeroRulesTest, UnknownOwnedOrUnaffordableHeroesAreRefused) {
    // Hero 1 is owned from the start; hero 2 (two base stars) needs 30 of goods 502, held 0.
    for (std::int64_t heroID : {std::int64_t{1}, std::int64_t{2}, std::int64_t{0}, std::int64_t{3},
                                std::int64_t{-2}, std::int64_t{1002}}) {
        expectRefused(heroID);
    }
}

TEST_F(HeroRulesTest, ExactSoulCountCallsTheHeroOnceAndIsKept) {
    client->send("MSG_CS_GETGIFT", {std::string("SOULS")});
    client->readUntil("MSG_SC_FLOATMSG");

    auto answer = call(2);
    const auto* goods = Find(answer, "MSG_SC_ACTORGOODS");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(Int(*goods, 0), 502);
    EXPECT_EQ(Int(*goods, 1), 0);
    const auto* star = Find(answer, "MSG_SC_HEROSTAR");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(Int(*star, 1), 2);
    ASSERT_EQ(answer.back().name, "MSG_SC_HEROLEVEL");
    EXPECT_EQ(Int(answer.back(), 0), 2);
    EXPECT_EQ(Int(answer.back(), 1), 1);

    expectRefused(2);  // owned now, and the souls are spent

    // A new login finds the hero owned and the souls gone.
    client.reset();
    TestClient again(server->gamePort());
    auto state = again.login(server->codeFor(kDevice));
    const auto* heroes = Find(state, "MSG_SC_HEROINFO");
    ASSERT_NE(heroes, nullptr);
    EXPECT_EQ(Int(*heroes, 0), 2);
    const auto* bag = Find(state, "MSG_SC_PACKAGEINFO");
    ASSERT_NE(bag, nullptr);
    for (std::size_t i = 1; i + 1 < bag->values.size(); i += 2)
        EXPECT_NE(Int(*bag, i), 502);
}

}  // namespace
}  // namespace servertest
