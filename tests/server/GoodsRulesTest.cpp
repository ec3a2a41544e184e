// Combining goods over real TCP: what a combination takes and gives, and its refusals.

#include <gtest/gtest.h>

#include <map>

#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Combines goods through a running server and checks the replies, then the bag and gold a new
// login reports. The account is not prepared beforehand: it gets its materials by redeeming a gift
// code, so a test chooses when the bag is filled.
constexpr const char* kDevice = "0000000000000008";
constexpr int kStartMoney = 5000;

class GoodsRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<RunningServer>(config);
        client = std::make_unique<TestClient>(server->gamePort());
        client->login(server->codeFor(kDevice));
    }

    // Reads up to the floating message that answers the gift, so that its messages are not
    // mistaken for the reply to a combination. Afterwards the bag holds three of 701 and one of
    // 702.
    void receiveMaterials() {
        client->send("MSG_CS_GETGIFT", {std::string("MATS")});
        client->readUntil("MSG_SC_FLOATMSG");
    }

    // The bag and the money as a new login finds them.
    std::pair<std::map<int, int>, int> storedState() {
        // The fixture's client is gone after this, so it has to be a test's last step.
        client.reset();
        TestClient again(server->gamePort());
        const auto state = again.login(server->codeFor(kDevice));
        std::map<int, int> bag;
        const auto* listing = Find(state, "MSG_SC_PACKAGEINFO");
        const auto* actor = Find(state, "MSG_SC_ACTORINFO");
        // EXPECT and an early return stand in for ASSERT, which cannot be used in a function that
        // returns a value.
        EXPECT_NE(listing, nullptr);
        EXPECT_NE(actor, nullptr);
        if (!listing || !actor) return {};
        for (std::size_t i = 1; i + 1 < listing->values.size(); i += 2)
            bag[static_cast<int>(Int(*listing, i))] = static_cast<int>(Int(*listing, i + 1));
        return {bag, static_cast<int>(Int(*actor, 4))};
    }

    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> client;
};

TEST_F(GoodsRulesTest, OneCombinationSpendsItsMaterialsAndGoldAndIsKept) {
    receiveMaterials();
    client->send("MSG_CS_COMGOODS", {std::int64_t{710}});
    // The gold arrives before the goods, so reading stops there and the three goods messages are
    // still to come.
    const auto answer = client->readUntil("MSG_SC_ACTORMONEY");
    EXPECT_EQ(Int(answer.back(), 0), kStartMoney - 500);
    std::vector<std::pair<std::int64_t, std::int64_t>> counts;
    for (int i = 0; i < 3; ++i) {
        const auto next = client->read();
        ASSERT_TRUE(next);
        ASSERT_EQ(next->name, "MSG_SC_ACTORGOODS");
        counts.emplace_back(Int(*next, 0), Int(*next, 1));
    }
    // Materials first, the product last.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected{{701, 1}, {702, 0}, {710, 1}};
    // These are the counts left: the recipe took two of the three 701 and the only 702.
    EXPECT_EQ(counts, expected);
    // The combination counts for the daily task of combining (task 4, one piece).
    const auto task = client->read();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->name, "MSG_SC_TASKDATA");
    EXPECT_EQ(Int(*task, 0), 4);
    EXPECT_EQ(Text(*task, 3), "1/1");

    const auto [bag, money] = storedState();
    EXPECT_EQ(money, kStartMoney - 500);
    EXPECT_EQ(bag.count(701) ? bag.at(701) : 0, 1);
    // Goods used up are missing from the listing altogether, not listed with a count of 0.
    EXPECT_FALSE(bag.contains(702));
    EXPECT_EQ(bag.count(710) ? bag.at(710) : 0, 1);
}

TEST_F(GoodsRulesTest, RefusalsSayWhyAndChangeNothing) {
    struct Case {
        const char* what;
        std::int64_t goodsID;
        bool withMaterials;
        const char* text;
    };
    const std::vector<Case> cases{
        {"materials missing", 710, false, "合成材料不足"},
        {"a goods the table lacks", 999, true, "这个物品不能合成"},
        {"no goods", 0, true, "这个物品不能合成"},
        {"a goods without a recipe", 701, true, "这个物品不能合成"},
        // 710 could itself be combined from the bag, but a combination takes held goods only.
        {"a material that is not held but combinable", 711, true, "合成材料不足"},
        {"gold short", 712, true, "金钱不足"},
    };
    // The gift is redeemed once, just before the first case that needs it, and cannot be taken
    // back. A case without materials placed after that point would run with a full bag, which the
    // check in the loop catches.
    bool materials = false;
    for (const Case& c : cases) {
        if (c.withMaterials && !materials) {
            receiveMaterials();
            materials = true;
        }
        ASSERT_EQ(c.withMaterials, materials) << "cases with materials come last";
        client->send("MSG_CS_COMGOODS", {c.goodsID});
        const auto reply = client->readUntil("MSG_SC_FLOATMSG");
        EXPECT_EQ(Text(reply.back(), 0), c.text) << c.what;
        // The reply holds everything up to the refusal text, so this also catches goods changed
        // before the refusal.
        EXPECT_EQ(Find(reply, "MSG_SC_ACTORGOODS"), nullptr) << c.what;
    }
    const auto [bag, money] = storedState();
    EXPECT_EQ(money, kStartMoney);
    EXPECT_EQ(bag.at(701), 3);
    EXPECT_EQ(bag.at(702), 1);
    EXPECT_FALSE(bag.contains(710));
}

}  // namespace
}  // namespace servertest
