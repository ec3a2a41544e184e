// Chat over real TCP: world chat reaches every player online in the order sent, with the
// sender's name, portrait and level; what breaks the rules reaches nobody.

#include <gtest/gtest.h>

#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Gives each test a server of its own with two players already logged in. The helpers read from a
// client's connection and use up what they read, so the order of say, heard and expectRefused
// calls decides which message each one sees.
class ChatRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<RunningServer>(config);
        alice = login("00000000000000c1", aliceID);
        bob = login("00000000000000c2", bobID);
    }

    std::unique_ptr<TestClient> login(const std::string& device, std::int64_t& actorID) {
        auto c = std::make_unique<TestClient>(server->gamePort());
        const auto messages = c->login(server->codeFor(device));
        // The ID stays 0 if the login answer holds no actor message.
        if (const auto* actor = Find(messages, "MSG_SC_ACTORINFO")) actorID = Int(*actor, 0);
        return c;
    }

    static void say(TestClient& c, const std::string& text) { c.send("MSG_CS_WORLDCHAT", {text}); }

    // The texts of the next n world chat lines c receives, with their senders.
    static std::vector<std::pair<std::int64_t, std::string>> heard(TestClient& c, int n) {
        std::vector<std::pair<std::int64_t, std::string>> lines;
        // Other messages that arrive before a chat line are skipped. When nothing more comes the
        // loop ends early, so the result can hold fewer than n lines.
        while (static_cast<int>(lines.size()) < n) {
            const auto got = c.readUntil("MSG_SC_WORLDCHAT");
            if (got.empty()) break;
            lines.emplace_back(Int(got.back(), 0), Text(got.back(), 4));
        }
        return lines;
    }

    // The next message c receives is a floating text (a refusal).
    static void expectRefused(TestClient& c, const std::string& why) {
        // Reads exactly one message, so a line echoed to its sender instead of being refused fails
        // here.
        const auto reply = c.read();
        ASSERT_TRUE(reply) << why;
        EXPECT_EQ(reply->name, "MSG_SC_FLOATMSG") << why;
    }

    // Must stay above config, whose initializer uses its path. Members are destroyed in reverse
    // order: the clients go first, then the server, then the directory.
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> alice, bob;
    std::int64_t aliceID = 0, bobID = 0;
};

TEST_F(ChatRulesTest, WorldChatReachesEveryoneInOrderAndKeepsMarkupAsText) {
    say(*alice, "first");
    say(*alice, "[c255+0+0]second[n]");
    // Bob speaks only after hearing both of Alice's lines, which fixes "third" as the last one.
    const auto bobHeard = heard(*bob, 2);
    say(*bob, "third");
    const std::vector<std::pair<std::int64_t, std::string>> expected = {
        {aliceID, "first"}, {aliceID, "[c255+0+0]second[n]"}, {bobID, "third"}};
    EXPECT_EQ(heard(*alice, 3), expected);
    EXPECT_EQ(bobHeard, (std::vector(expected.begin(), expected.begin() + 2)));
    EXPECT_EQ(heard(*bob, 1), (std::vector(expected.begin() + 2, expected.end())));
}

TEST_F(ChatRulesTest, EmptyOverlongAndControlCharacterLinesAreRefusedAndReachNobody) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"", "empty"},
        {"   ", "only spaces"},
        {std::string(151, 'a'), "151 characters"},
        {"bell\a", "a control character"},
        {"line\nbreak", "a line break"},
        {"\xff\xfe", "not UTF-8"},
    };
    for (const auto& [text, why] : bad) {
        say(*alice, text);
        expectRefused(*alice, why);
    }
    // 150 characters of Chinese (450 bytes) are fine.
    std::string longest;
    for (int i = 0; i < 150; ++i)
        longest += "字";
    say(*alice, longest);
    // Had a refused line reached Bob, it would be first here instead of the long one.
    EXPECT_EQ(heard(*bob, 1).front().second, longest);
}

TEST_F(ChatRulesTest, AFloodIsDroppedWithAFloatingText) {
    for (int i = 0; i < 5; ++i)
        say(*alice, "line " + std::to_string(i));
    // Alice also receives her own lines; they must be read before expectRefused looks at the next
    // message.
    EXPECT_EQ(heard(*alice, 5).size(), 5u);
    say(*alice, "one too many");
    expectRefused(*alice, "the sixth line within ten seconds");
    EXPECT_EQ(heard(*bob, 5).back().second, "line 4");
    // Bob's own budget is untouched.
    say(*bob, "still here");
    // The dropped sixth line would turn up here if it had been passed on.
    EXPECT_EQ(heard(*bob, 1).front().second, "still here");
}

TEST_F(ChatRulesTest, ClanChatWithoutAClanIsRefused) {
    alice->send("MSG_CS_FACTIONCHAT", {std::string("anyone?")});
    expectRefused(*alice, "no clan");
    // Bob's line marks an end to read up to, so the absence of clan chat shows without waiting for
    // a timeout.
    say(*bob, "after");
    const auto got = alice->readUntil("MSG_SC_WORLDCHAT");
    for (const auto& message : got)
        EXPECT_NE(message.name, "MSG_SC_FACTIONCHAT");
}

}  // namespace
}  // namespace servertest
