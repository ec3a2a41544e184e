// Rename, portrait and gift codes over real TCP, each with its refusals.

#include <gtest/gtest.h>

#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Runs account requests against a server started anew for each test, with one account already
// logged in as client. A test passes a request to ask and judges the first reply by its message
// name, then reads on when a request answers with several messages. Those extra messages have to
// be read before the next ask, or they would be taken for its reply. The diamonds member is the
// balance that later amounts are measured against.
class AccountRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to run first, because login needs its port and a code made by it.
        server = std::make_unique<RunningServer>(config);
        client = login("0000000000000001");
    }

    std::unique_ptr<TestClient> login(const std::string& device) {
        auto c = std::make_unique<TestClient>(server->gamePort());
        auto messages = c->login(server->codeFor(device));
        EXPECT_NE(Find(messages, "MSG_SC_HEROINFO"), nullptr);
        // Each login overwrites diamonds, so it holds the starting balance of the account that
        // logged in last, which need not be client.
        if (auto* actor = Find(messages, "MSG_SC_ACTORINFO")) diamonds = Int(*actor, 5);
        return c;
    }

    // Sends the request and returns the first reply (a refusal is a floating message).
    protocol::Message ask(TestClient& c, std::string_view request,
                          const std::vector<protocol::Value>& values) {
        c.send(request, values);
        auto reply = c.read();
        EXPECT_TRUE(reply) << "no reply to " << request;
        // Without a reply, an empty message is returned, so the caller's name check fails instead
        // of an empty optional being read.
        return reply.value_or(protocol::Message{});
    }

    TempDir dir;
    // Initialised from dir, so dir must stay declared above it. Members are destroyed in reverse
    // order, so the client goes first, then the server, and the directory last.
    server::ServerConfig config = TestConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> client;
    std::int64_t diamonds = 0;
};

TEST_F(AccountRulesTest, RenameRefusesBadNames) {
    const std::vector<std::string> refused = {
        "",
        "12345678901",               // eleven characters
        "一二三四五六七八abc",       // eleven characters in 27 bytes
        std::string("bad\x01name"),  // control character
        std::string("\xff\xfe"),     // not UTF-8
        std::string("\xc0\xaf"),     // overlong form
        " padded",
    };
    for (const auto& name : refused) {
        auto reply = ask(*client, "MSG_CS_RENAME", {name});
        EXPECT_EQ(reply.name, "MSG_SC_FLOATMSG") << name;
    }
    // Ten characters in 30 bytes are accepted, so the limit of ten counts characters and not
    // bytes.
    auto ok = ask(*client, "MSG_CS_RENAME", {std::string("一二三四五六七八九十")});
    EXPECT_EQ(ok.name, "MSG_SC_ACTORNAME");
    EXPECT_EQ(Text(ok, 0), "一二三四五六七八九十");
}

TEST_F(AccountRulesTest, FirstNameIsFreeLaterNamesCostDiamondsAndNamesAreUnique) {
    auto first = ask(*client, "MSG_CS_RENAME", {std::string("Hero")});
    ASSERT_EQ(first.name, "MSG_SC_ACTORNAME");
    EXPECT_EQ(Text(first, 0), "Hero");

    auto other = login("0000000000000002");
    auto taken = ask(*other, "MSG_CS_RENAME", {std::string("Hero")});
    EXPECT_EQ(taken.name, "MSG_SC_FLOATMSG");

    auto second = ask(*client, "MSG_CS_RENAME", {std::string("Hero2")});
    ASSERT_EQ(second.name, "MSG_SC_ACTORNAME");
    // A paid rename answers twice, first the name and then the new balance. ask took the first
    // message, and this reads the second.
    auto paid = client->read();
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->name, "MSG_SC_ACTORDIAMOND");
    // The first name cost nothing, so one renameCost is missing after two renames. The second
    // account's login set diamonds last, so this relies on new accounts starting with equal
    // balances.
    EXPECT_EQ(Int(*paid, 0), diamonds - config.renameCost);

    // The old name is free again.
    auto reuse = ask(*other, "MSG_CS_RENAME", {std::string("Hero")});
    EXPECT_EQ(reuse.name, "MSG_SC_ACTORNAME");
}

TEST_F(AccountRulesTest, NamesThatLookTheSameAreTheSameName) {
    // Here é is one code point, U+00E9. The second account below sends a plain e followed by the
    // combining accent U+0301: different bytes, but the same name once normalised.
    auto first = ask(*client, "MSG_CS_RENAME", {std::string("Jos\xc3\xa9")});
    ASSERT_EQ(first.name, "MSG_SC_ACTORNAME");
    auto other = login("00000000000000ab");
    auto decomposed = ask(*other, "MSG_CS_RENAME", {std::string("Jose\xcc\x81")});
    EXPECT_EQ(decomposed.name, "MSG_SC_FLOATMSG") << "the decomposed form took the name again";
}

TEST_F(AccountRulesTest, RenameWithoutEnoughDiamondsIsRefused) {
    // Uses up the free name, so every rename in the loop is a paid one and left starts at the full
    // balance.
    ASSERT_EQ(ask(*client, "MSG_CS_RENAME", {std::string("A1")}).name, "MSG_SC_ACTORNAME");
    std::int64_t left = diamonds;
    // Numbers the names so that they differ, and caps the loop at 100 in case the balance never
    // falls.
    int renames = 0;
    // Each paid rename costs renameCost; the starting diamonds pay for a bounded number.
    while (left >= config.renameCost && renames < 100) {
        auto reply = ask(*client, "MSG_CS_RENAME", {"B" + std::to_string(renames)});
        ASSERT_EQ(reply.name, "MSG_SC_ACTORNAME");
        left = Int(*client->read(), 0);
        ++renames;
    }
    auto refused = ask(*client, "MSG_CS_RENAME", {std::string("Broke")});
    EXPECT_EQ(refused.name, "MSG_SC_FLOATMSG");
}

TEST_F(AccountRulesTest, PortraitOnlyOfOwnedHeroes) {
    // Hero 1 (portrait 11) is owned, hero 2 (portrait 12) is not; 1 is a hero ID, not a portrait.
    for (std::int64_t refused :
         {std::int64_t{12}, std::int64_t{1}, std::int64_t{0}, std::int64_t{-11}}) {
        // -11 is the owned portrait with its sign turned, so a check that ignored the sign would
        // let it through.
        EXPECT_EQ(ask(*client, "MSG_CS_SETFACE", {refused}).name, "MSG_SC_FLOATMSG") << refused;
    }
    auto ok = ask(*client, "MSG_CS_SETFACE", {std::int64_t{11}});
    ASSERT_EQ(ok.name, "MSG_SC_ACTORFACE");
    EXPECT_EQ(Int(ok, 0), 11);
}

TEST_F(AccountRulesTest, GiftCodeGivesItsRewardOncePerAccount) {
    // Lower case and surrounding spaces are accepted. The second attempt below spells the same
    // code in capitals and still counts as used.
    client->send("MSG_CS_GETGIFT", {std::string(" welcome ")});
    auto reward = client->readUntil("MSG_SC_FLOATMSG");
    EXPECT_EQ(Names(reward), (std::vector<std::string>{"MSG_SC_ACTORMONEY", "MSG_SC_ACTORDIAMOND",
                                                       "MSG_SC_ACTORGOODS", "MSG_SC_FLOATMSG"}));
    ASSERT_EQ(reward.size(), 4u);
    // The messages carry new totals and not the amounts gained, so each expected value is the old
    // balance plus the gift.
    EXPECT_EQ(Int(reward[0], 0), 5000 + 1000);
    EXPECT_EQ(Int(reward[1], 0), diamonds + 50);
    EXPECT_EQ(Int(reward[2], 0), 501);
    EXPECT_EQ(Int(reward[2], 1), 5 + 3);

    auto again = ask(*client, "MSG_CS_GETGIFT", {std::string("WELCOME")});
    EXPECT_EQ(again.name, "MSG_SC_FLOATMSG");
    // Success and refusal both end in a floating message, so the text is what tells them apart.
    EXPECT_NE(Text(again, 0), Text(reward[3], 0));

    // Another account may use it too.
    auto other = login("0000000000000003");
    other->send("MSG_CS_GETGIFT", {std::string("WELCOME")});
    EXPECT_EQ(other->readUntil("MSG_SC_FLOATMSG").size(), 4u);
}

TEST_F(AccountRulesTest, UnknownOrMalformedGiftCodesAreRefused) {
    for (const std::string code : {"NOPE", "", "WEL-COME", "WELCOME'; DROP TABLE accounts;--"}) {
        auto reply = ask(*client, "MSG_CS_GETGIFT", {code});
        EXPECT_EQ(reply.name, "MSG_SC_FLOATMSG") << code;
    }
    // The account is untouched: the real code still pays out in full.
    client->send("MSG_CS_GETGIFT", {std::string("GEMS")});
    auto reward = client->readUntil("MSG_SC_FLOATMSG");
    // This code gives diamonds alone, so two messages arrive. The list must match before reward[0]
    // is read as the balance.
    ASSERT_EQ(Names(reward), (std::vector<std::string>{"MSG_SC_ACTORDIAMOND", "MSG_SC_FLOATMSG"}));
    EXPECT_EQ(Int(reward[0], 0), diamonds + 20);
}

}  // namespace
}  // namespace servertest
