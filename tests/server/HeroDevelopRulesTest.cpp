// Developing a hero over real TCP: skills, equipment, rank-up and star-up, each refusal leaving
// the account as it was.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Plays the ways of developing a hero against a running server: skills, equipment, rank and star.
// The tables and gift codes are written while the fixture's config is built, before the server
// starts. Tests redeem a code for the means they need, send requests and read the replies up to
// the hero's attributes, then log in again to compare what was stored.
constexpr const char* kDevice = "00000000000000d1";
constexpr std::int64_t kHero = 1;

// Field positions in the messages read below.
constexpr std::size_t kPropStrength = 12;  // heroID, prop0, 10 attributes, strength
// These positions hold for the first hero in the list only, counted from the number of heroes at
// position 0.
constexpr std::size_t kInfoStar = 5;       // count, heroID, level, exp, nextExp, star, rank
constexpr std::size_t kInfoRank = 6;
constexpr std::size_t kInfoBits = 7;
// The enchant experience of the six slots lies between the worn bits and the skills, at 8 to 13,
// so the first skill is at 14.
constexpr std::size_t kInfoSkill2 = 15;
constexpr std::size_t kInfoStrength = 28;

// Hero 1 (one star, souls 501, skills 1 to 3) with six pieces at rank 0 that a level 1 hero
// wears, and at rank 1 pieces 611 (level 1) and 612 (level 5). There is no rank 2.
server::ServerConfig DevelopConfig(const std::filesystem::path& dir) {
    server::ServerConfig config = TestConfig(dir);
    const auto root = dir / "assets";
    // Each pass adds a piece for both ranks, 601 with 611 up to 606 with 616. Only 612 asks for
    // level 5, which a level 1 hero cannot meet even with the piece in the bag.
    std::vector<std::string> goods = {"501,Alpha soul,soul,1+2+100,,,,,,drop"};
    for (int slot = 1; slot <= 6; ++slot) {
        goods.push_back(std::to_string(600 + slot) + ",Piece,equip,4+5+100,1,,,,2+10+2,shop");
        goods.push_back(std::to_string(610 + slot) + ",Better,equip,4+5+100," +
                        (slot == 2 ? "5" : "1") + ",,,,2+30+2,shop");
    }
    WriteScript(root, "Goods.script", goods);
    WriteScript(root, "JinJie.script",
                {"1,0,601,602,603,604,605,606", "1,1,611,612,613,614,615,616"});
    // Append mode keeps the codes already in the file. The stream is a temporary, so the file is
    // closed at the end of this statement, before a server can read it. KIT holds all six rank 0
    // pieces but only 611 and 612 of rank 1.
    std::ofstream(dir / "giftcodes.txt", std::ios::app)
        << "KIT,400000,0,601+1+602+1+603+1+604+1+605+1+606+1+611+1+612+1+501+40\n"
        << "SOULS20,0,0,501+20\n";
    return config;
}

class HeroDevelopRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<RunningServer>(config);
        client = std::make_unique<TestClient>(server->gamePort());
        firstLogin = client->login(server->codeFor(kDevice));
        const auto* heroes = Find(firstLogin, "MSG_SC_HEROINFO");
        ASSERT_NE(heroes, nullptr);
        // The strength before any change, from which the equipment test measures its first gain.
        startStrength = Int(*heroes, kInfoStrength);
    }

    void redeem(const std::string& code) {
        // The floating message ends the answer to a gift; reading up to it leaves nothing behind
        // for expectRefused to trip over.
        client->send("MSG_CS_GETGIFT", {code});
        client->readUntil("MSG_SC_FLOATMSG");
    }

    // The answer to an accepted request, which ends with the hero's attributes.
    std::vector<protocol::Message> accepted(std::string_view request,
                                            const std::vector<protocol::Value>& values) {
        // The attributes close each accepted answer, so callers find them in back() and the
        // connection has no unread messages left for the next request.
        client->send(request, values);
        return client->readUntil("MSG_SC_HEROPROP");
    }

    void expectRefused(std::string_view request, const std::vector<protocol::Value>& values,
                       const std::string& why) {
        client->send(request, values);
        // Only one message is read, so a change announced ahead of the refusal fails the name
        // check.
        auto reply = client->read();
        ASSERT_TRUE(reply) << request << " " << why;
        EXPECT_EQ(reply->name, "MSG_SC_FLOATMSG") << request << " " << why;
        if (reply->name == "MSG_SC_FLOATMSG") {
            EXPECT_FALSE(Text(*reply, 0).empty()) << why;
        }
    }

    // What a new login of the account finds.
    std::vector<protocol::Message> relogin() {
        // The old connection is closed first, then a new one takes its place in the same member,
        // so a test can go on sending requests after this.
        client.reset();
        client = std::make_unique<TestClient>(server->gamePort());
        return client->login(server->codeFor(kDevice));
    }

    // config needs the path of dir, so dir is declared before it. The client and the server are
    // destroyed before the directory.
    TempDir dir;
    server::ServerConfig config = DevelopConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> client;
    std::vector<protocol::Message> firstLogin;
    std::int64_t startStrength = 0;
};

TEST_F(HeroDevelopRulesTest, RefusalsSayWhyAndChangeNothing) {
    redeem("SOULS20");  // 25 souls: enough for the second star, but 5000 gold is not 20000
    // Taken after the gift, so that the souls it brought are part of the state the refusals must
    // preserve.
    const auto before = relogin();
    struct Case {
        const char* request;
        std::vector<protocol::Value> values;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"MSG_CS_STUDYSKILL", {std::int64_t{2}, std::int64_t{4}}, "hero not owned"},
        {"MSG_CS_STUDYSKILL", {kHero, std::int64_t{4}}, "another hero's skill"},
        {"MSG_CS_STUDYSKILL", {kHero, std::int64_t{1}}, "skill 1 at level 1 needs hero level 10"},
        {"MSG_CS_STUDYSKILL", {kHero, std::int64_t{3}}, "skill 3 needs hero level 100"},
        {"MSG_CS_STUDYSKILL", {kHero, std::int64_t{2}}, "skill 2 costs 25000"},
        {"MSG_CS_EQUIP", {kHero, std::int64_t{6}}, "no seventh slot"},
        {"MSG_CS_EQUIP", {kHero, std::int64_t{-1}}, "no slot before the first"},
        {"MSG_CS_EQUIP", {kHero, std::int64_t{1}}, "piece 602 is not in the bag"},
        {"MSG_CS_EQUIP", {std::int64_t{2}, std::int64_t{0}}, "hero not owned"},
        {"MSG_CS_JINJIE", {kHero}, "nothing worn"},
        {"MSG_CS_JINJIE", {std::int64_t{99}}, "hero not owned"},
        {"MSG_CS_JINHUA", {kHero}, "souls held but not the gold"},
        {"MSG_CS_JINHUA", {std::int64_t{0}}, "hero not owned"},
    };
    for (const auto& c : cases)
        expectRefused(c.request, c.values, c.why);

    const auto after = relogin();
    for (const char* name : {"MSG_SC_ACTORINFO", "MSG_SC_PACKAGEINFO", "MSG_SC_HEROINFO"}) {
        ASSERT_NE(Find(after, name), nullptr) << name;
        // Whole messages are compared, so a change to any reported value of the account, bag or
        // heroes shows up, not just to those a case aims at.
        EXPECT_EQ(Find(after, name)->values, Find(before, name)->values) << name;
    }
}

TEST_F(HeroDevelopRulesTest, SixPiecesWornRankUpToEmptySlotsAndAreKept) {
    redeem("KIT");
    std::int64_t strength = startStrength;
    for (std::int64_t slot = 0; slot < 6; ++slot) {
        const auto answer = accepted("MSG_CS_EQUIP", {kHero, slot});
        const auto* goods = Find(answer, "MSG_SC_ACTORGOODS");
        ASSERT_NE(goods, nullptr) << slot;
        EXPECT_EQ(Int(*goods, 0), 601 + slot);
        // The account starts with one 601 and the kit adds another, so one is left after wearing
        // it. The other five pieces come from the kit alone and drop to 0.
        EXPECT_EQ(Int(*goods, 1), slot == 0 ? 1 : 0) << "the starting piece and the kit's";
        const auto* equip = Find(answer, "MSG_SC_HEROEQUIP");
        ASSERT_NE(equip, nullptr);
        // One bit per worn slot, filled from the lowest: slot 0 gives 1, slot 2 gives 7 and slot 5
        // gives 63.
        EXPECT_EQ(Int(*equip, 1), (2 << slot) - 1) << "slots 1 to " << slot + 1;
        EXPECT_GT(Int(answer.back(), kPropStrength), strength) << slot;
        strength = Int(answer.back(), kPropStrength);
    }
    // A second 601 is still in the bag, so the refusal can only come from the slot being filled.
    expectRefused("MSG_CS_EQUIP", {kHero, std::int64_t{0}}, "slot 1 is worn");

    const auto ranked = accepted("MSG_CS_JINJIE", {kHero});
    ASSERT_NE(Find(ranked, "MSG_SC_HEROJINJIE"), nullptr);
    EXPECT_EQ(Int(*Find(ranked, "MSG_SC_HEROJINJIE"), 1), 1);
    ASSERT_NE(Find(ranked, "MSG_SC_HEROEQUIP"), nullptr);
    EXPECT_EQ(Int(*Find(ranked, "MSG_SC_HEROEQUIP"), 1), 0) << "six new, empty slots";
    // Ranking up empties the slots without lowering strength, so the six pieces given up must go
    // on counting.
    EXPECT_EQ(Int(ranked.back(), kPropStrength), strength) << "the worn rank still counts";

    // The kit put 612 in the bag and the slot is empty, which leaves the hero's level as the
    // reason.
    expectRefused("MSG_CS_EQUIP", {kHero, std::int64_t{1}}, "piece 612 needs level 5");
    // Has to come before the next request, which puts on the first piece of rank 1.
    expectRefused("MSG_CS_JINJIE", {kHero}, "rank 1 has nothing worn");
    const auto better = accepted("MSG_CS_EQUIP", {kHero, std::int64_t{0}});
    EXPECT_GT(Int(better.back(), kPropStrength), strength);

    const auto state = relogin();
    const auto* heroes = Find(state, "MSG_SC_HEROINFO");
    ASSERT_NE(heroes, nullptr);
    EXPECT_EQ(Int(*heroes, kInfoRank), 1);
    EXPECT_EQ(Int(*heroes, kInfoBits), 1);
    // Strength reported at login must agree with the last answer, with both the finished rank and
    // the new piece counted.
    EXPECT_EQ(Int(*heroes, kInfoStrength), Int(better.back(), kPropStrength));
}

TEST_F(HeroDevelopRulesTest, StarUpSpendsTheStepsSoulsAndGold) {
    redeem("KIT");  // 45 souls, 405000 gold
    const auto answer = accepted("MSG_CS_JINHUA", {kHero});
    const auto* souls = Find(answer, "MSG_SC_ACTORGOODS");
    ASSERT_NE(souls, nullptr);
    EXPECT_EQ(Int(*souls, 0), 501);
    // 5 souls from the start and 40 from the kit make 45, less the 20 this step takes.
    EXPECT_EQ(Int(*souls, 1), 25) << "row 2 takes 20";
    ASSERT_NE(Find(answer, "MSG_SC_ACTORMONEY"), nullptr);
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORMONEY"), 0), 405000 - 20000) << "20000 x 1^4";
    ASSERT_NE(Find(answer, "MSG_SC_HEROSTAR"), nullptr);
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_HEROSTAR"), 1), 2);
    EXPECT_EQ(Int(answer.back(), 0), kHero) << "the attributes come last";

    expectRefused("MSG_CS_JINHUA", {kHero}, "row 3 takes 50 souls, 25 held");
    const auto state = relogin();
    EXPECT_EQ(Int(*Find(state, "MSG_SC_HEROINFO"), kInfoStar), 2);
}

TEST_F(HeroDevelopRulesTest, LearningASkillPaysItsCostAndRaisesItsLevelOnce) {
    redeem("KIT");
    const auto answer = accepted("MSG_CS_STUDYSKILL", {kHero, std::int64_t{2}});
    ASSERT_NE(Find(answer, "MSG_SC_ACTORMONEY"), nullptr);
    // The kit's 400000 gold on top of the starting 5000, less the price of the skill.
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORMONEY"), 0), 405000 - 25000);
    const auto* skill = Find(answer, "MSG_SC_HEROSKILL");
    ASSERT_NE(skill, nullptr);
    // The levels of the three skills follow the hero's ID. The first was known already, the second
    // has just gone from 0 to 1, and the third is still unlearned.
    EXPECT_EQ(Int(*skill, 1), 1);
    EXPECT_EQ(Int(*skill, 2), 1) << "the second skill";
    EXPECT_EQ(Int(*skill, 3), 0);

    expectRefused("MSG_CS_STUDYSKILL", {kHero, std::int64_t{2}}, "level 1 now needs 50");
    const auto state = relogin();
    // Still 1 after the refused second request, so that one did not raise the level.
    EXPECT_EQ(Int(*Find(state, "MSG_SC_HEROINFO"), kInfoSkill2), 1);
}

}  // namespace
}  // namespace servertest
