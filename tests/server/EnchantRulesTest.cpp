// Experience goods and enchanting over real TCP: level-ups from the goods' experience, enchant
// experience with its gold cost and the highest level of the goods rank, and the refusals, which
// change nothing.

#include <gtest/gtest.h>

#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Runs enchanting and experience goods against a server over TCP, on tables and an account written
// just for these tests. The fixture writes the script tables, stores one prepared account, then
// starts the server and logs in. That order matters, because the server has to find both in place.
// Tests send requests over that connection and compare the replies, then log in afresh to see what
// was kept.
constexpr const char* kDevice = "00000000000000e1";
// Sized for the gold checks at 200 gold per experience: feeding 80 and then 150 costs 46000 and
// leaves 4000, feeding 250 costs exactly 50000, and feeding 260 costs 52000, which is too much.
constexpr int kStartMoney = 50000;

// Hero 1 (level 5, rank 1) wears slot 1, Sword 601 of goods rank 2 (one enchant level at 200
// experience), and slot 2, Shield 602 of goods rank 1; slot 3 holds 603 unworn. Experience goods
// 898 (100 each) and 899 (1000 each); materials 908 (10) and 909 (50); 930 is neither.
void WriteEnchantTables(const std::filesystem::path& assets) {
    const std::string header = "h1\r\nh2\r\n";
    const auto scripts = assets / "scripts";
    WriteEncoded(
        scripts / "Goods.script",
        header +
            Crlf({"501,Alpha soul,soul,1+2+100,,,,,,drop",
                  "601,Sword,equip,4+5+100,150,,,,2+10+2,shop",
                  "602,Shield,equip,4+6+100,1,,,,4+10+2,shop",
                  "603,Helm,equip,4+7+100,250,,,,1+50+5,shop",
                  "604,Boots,equip,4+8+100,1,,,,8+5+1,shop",
                  "605,Ring,equip,4+9+100,1,,,,3+10+2,shop",
                  "606,Cape,equip,4+10+100,1,,,,5+10+2,shop",
                  "898,Small pill,exp,1+32+90,,,,,,drop,100", "899,Pill,exp,1+33+90,,,,,,drop,1000",
                  "900,Big pill,exp,1+34+90,,,,,,drop,", "908,Spark,enchant,1+42+90,,10,,,,drop,",
                  "909,Glow,enchant,1+43+90,,50,,,,drop,", "930,Stone,plain,1+44+90,,,,,,drop,"}));
    // The sword's experience stops at 200, the first number of row 2; the 400 and 600 after it are
    // not reached by goods of rank 2.
    WriteEncoded(scripts / "FuMo.script", header + Crlf({"2,200,400,600", "3,450,900"}));
    WriteEncoded(scripts / "JinJie.script", header + Crlf({"1,1,601,602,603,604,605,606"}));
}

server::Player StartingState() {
    server::Player player;
    player.actor.money = kStartMoney;
    server::Hero hero;
    hero.heroID = 1;
    hero.level = 5;
    hero.star = 1;
    hero.rank = 1;
    // Bit 0 stands for slot 1 and bit 1 for slot 2. Requests count slots from 0, so slot 0 in a
    // request is the sword and slot 1 the shield.
    hero.equipBits = 0b11;
    hero.skillLv = {1, 0, 0};
    player.heroes[1] = hero;
    // The refusal cases lean on these counts: 21 of 898 and 11 of 909 are one too many, while 30
    // of 908 are enough for the request of 26 to fail on gold alone.
    player.bag = {{898, 20}, {899, 5}, {908, 30}, {909, 10}, {930, 3}};
    return player;
}

class EnchantRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteEnchantTables(config.assetRoots.front());
        {
            // The inner scope closes the store before the server starts on the same data
            // directory, so the account is complete by the time of the login.
            server::PlayerStore store(config.dataDir / "players.db");
            store.create(kDevice, StartingState(), 0);
        }
        server = std::make_unique<RunningServer>(config);
        client = std::make_unique<TestClient>(server->gamePort());
        client->login(server->codeFor(kDevice));
    }

    // Takes just the next message, so a refusal has to be the first thing the server sends.
    // Callers must have read everything from earlier requests, or a leftover message is taken for
    // the reply. A failed ASSERT leaves only this helper, and the calling test goes on.
    void expectRefused(std::string_view name, const std::vector<protocol::Value>& values,
                       const std::string& what) {
        client->send(name, values);
        const auto reply = client->read();
        ASSERT_TRUE(reply) << what;
        EXPECT_EQ(reply->name, "MSG_SC_FLOATMSG") << what;
    }

    // The enchant request for slot (0..5) with these materials, padded to 42 + 42.
    static std::vector<protocol::Value> Fumo(std::int64_t heroID, std::int64_t slot,
                                             const std::vector<std::pair<int, int>>& materials) {
        // The request is 86 values long: hero, slot, 42 goods IDs, then 42 counts. With {908, 3}
        // and {909, 1} the IDs stand at positions 2 and 3 and their counts at 44 and 45. Unused
        // places are 0, and materials past the 42nd would be dropped.
        std::vector<protocol::Value> values{heroID, slot};
        for (std::size_t k = 0; k < 42; ++k)
            values.emplace_back(std::int64_t{k < materials.size() ? materials[k].first : 0});
        for (std::size_t k = 0; k < 42; ++k)
            values.emplace_back(std::int64_t{k < materials.size() ? materials[k].second : 0});
        return values;
    }

    // What a fresh login reports: the hero's entry and the bag.
    struct Stored {
        // Position 0 of the message is skipped, so each index here is one lower than in the
        // message: level is 1, experience 2, and the enchant experience of slot 1 is 7.
        std::vector<std::int64_t> hero;  // heroID, level, exp, nextExp, star, rank, bits, exp x 6
        std::map<int, int> bag;
    };
    // Drops the fixture's connection and leaves client null, so a test can send nothing through it
    // afterwards and calls this as its last exchange. A missing message leaves its part of the
    // result empty, which is why tests check the size of hero before indexing it.
    Stored relogin() {
        client.reset();
        TestClient again(server->gamePort());
        const auto state = again.login(server->codeFor(kDevice));
        Stored stored;
        if (const auto* heroes = Find(state, "MSG_SC_HEROINFO"))
            for (std::size_t i = 1; i <= 13; ++i)
                stored.hero.push_back(Int(*heroes, i));
        // Goods and counts alternate from position 1. The bound i + 1 keeps the loop from reading
        // a count past the end.
        if (const auto* bag = Find(state, "MSG_SC_PACKAGEINFO"))
            for (std::size_t i = 1; i + 1 < bag->values.size(); i += 2)
                stored.bag[static_cast<int>(Int(*bag, i))] = static_cast<int>(Int(*bag, i + 1));
        return stored;
    }

    // The order of these members matters: config is built from dir.path(), so dir comes first.
    // Destruction runs the other way, closing the client before the server and the directory last.
    TempDir dir;
    server::ServerConfig config = TestConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> client;
};

TEST_F(EnchantRulesTest, ExperienceGoodsRaiseTheLevelAndAreSpent) {
    // 2 x 1000 experience at level 5: 1250 to level 6, 750 left of the 1800 it needs.
    client->send("MSG_CS_EXPGOODS", {std::int64_t{1}, std::int64_t{899}, std::int64_t{2}});
    auto answer = client->readUntil("MSG_SC_HEROEXP");
    // The exact order is checked first because the lines below pick messages by index.
    EXPECT_EQ(Names(answer), (std::vector<std::string>{"MSG_SC_ACTORGOODS", "MSG_SC_HEROLEVEL",
                                                       "MSG_SC_HEROPROP", "MSG_SC_HEROEXP"}));
    // The reply carries the count left, not the count spent: 5 held less 2 used is 3.
    EXPECT_EQ(answer[0].values, (std::vector<protocol::Value>{std::int64_t{899}, std::int64_t{3}}));
    EXPECT_EQ(answer[1].values,
              (std::vector<protocol::Value>{std::int64_t{1}, std::int64_t{6}, std::int64_t{1800}}));
    EXPECT_EQ(answer[3].values, (std::vector<protocol::Value>{std::int64_t{1}, std::int64_t{750}}));

    // Without a level-up only the bag and the experience change.
    client->send("MSG_CS_EXPGOODS", {std::int64_t{1}, std::int64_t{898}, std::int64_t{1}});
    answer = client->readUntil("MSG_SC_HEROEXP");
    EXPECT_EQ(Names(answer), (std::vector<std::string>{"MSG_SC_ACTORGOODS", "MSG_SC_HEROEXP"}));
    // The 750 left over from the first request plus one pill of 100.
    EXPECT_EQ(Int(answer[1], 1), 850);

    const Stored stored = relogin();
    ASSERT_GE(stored.hero.size(), 3u);
    EXPECT_EQ(stored.hero[1], 6);
    EXPECT_EQ(stored.hero[2], 850);
    EXPECT_EQ(stored.bag.at(899), 3);
    EXPECT_EQ(stored.bag.at(898), 19);
}

TEST_F(EnchantRulesTest, ExperienceGoodsRefusalsChangeNothing) {
    using V = std::int64_t;
    // Each case but those about the count asks for a single piece, so the amount is not what makes
    // it fail. The last one asks for 21 of the 20 held.
    const struct {
        const char* what;
        V heroID, goodsID, count;
    } cases[] = {
        {"a hero not owned", 2, 898, 1},
        {"no hero", 0, 898, 1},
        {"an enchant material", 1, 908, 1},
        {"an experience goods without experience", 1, 900, 1},
        {"a goods outside the experience goods", 1, 930, 1},
        {"none", 1, 898, 0},
        {"fewer than none", 1, 898, -3},
        {"more than held", 1, 898, 21},
    };
    for (const auto& c : cases)
        expectRefused("MSG_CS_EXPGOODS", {c.heroID, c.goodsID, c.count}, c.what);
    // One look at the stored account after all cases is enough, since anything a refused request
    // had changed would still show here.
    const Stored stored = relogin();
    ASSERT_GE(stored.hero.size(), 3u);
    EXPECT_EQ(stored.hero[1], 5);
    EXPECT_EQ(stored.hero[2], 0);
    EXPECT_EQ(stored.bag.at(898), 20);
}

TEST_F(EnchantRulesTest, EnchantingAddsExperienceForGoldUpToTheHighestLevel) {
    // 3 x 10 + 1 x 50 = 80 experience on goods rank 2: (2 - 1) x 200 x 80 gold.
    client->send("MSG_CS_FUMO", Fumo(1, 0, {{908, 3}, {909, 1}}));
    auto answer = client->readUntil("MSG_SC_HEROEQUIP");
    // There is one goods message per material, in the order of the request, then the gold, the
    // attributes and the equipment.
    EXPECT_EQ(Names(answer), (std::vector<std::string>{"MSG_SC_ACTORGOODS", "MSG_SC_ACTORGOODS",
                                                       "MSG_SC_ACTORMONEY", "MSG_SC_HEROPROP",
                                                       "MSG_SC_HEROEQUIP"}));
    EXPECT_EQ(Int(answer[0], 1), 27);
    EXPECT_EQ(Int(answer[1], 1), 9);
    // 80 experience at 200 gold each is 16000, which leaves 34000.
    EXPECT_EQ(Int(answer[2], 0), kStartMoney - 16000);
    // Hero, worn bits, then the enchant experience of the six slots. Only the first slot has
    // moved, to 80.
    EXPECT_EQ(answer[4].values,
              (std::vector<protocol::Value>{std::int64_t{1}, std::int64_t{0b11}, std::int64_t{80},
                                            std::int64_t{0}, std::int64_t{0}, std::int64_t{0},
                                            std::int64_t{0}, std::int64_t{0}}));

    // 150 more would pass 200, the one level of rank 2: the piece stops at 200, the gold is paid
    // for what was fed.
    client->send("MSG_CS_FUMO", Fumo(1, 0, {{909, 3}}));
    answer = client->readUntil("MSG_SC_HEROEQUIP");
    // All 150 experience is charged, 30000 gold, although only 120 of it fits under the limit;
    // 4000 gold is left.
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORMONEY"), 0), kStartMoney - 16000 - 30000);
    EXPECT_EQ(Int(answer.back(), 2), 200);

    // One spark would cost 2000 of the 4000 gold left and 27 are held, so neither gold nor
    // materials can be the reason for this refusal.
    expectRefused("MSG_CS_FUMO", Fumo(1, 0, {{908, 1}}), "at the highest level");

    const Stored stored = relogin();
    // Index 7, the experience of slot 1, is read next, so at least eight values must be there.
    ASSERT_GE(stored.hero.size(), 8u);
    EXPECT_EQ(stored.hero[7], 200);
    EXPECT_EQ(stored.bag.at(908), 27);
    EXPECT_EQ(stored.bag.at(909), 6);
}

TEST_F(EnchantRulesTest, EnchantRefusalsChangeNothing) {
    // Each request departs from a valid one in a single respect. The two pairs of the zero count
    // case matter: a good second material does not rescue a request with a bad first one.
    const struct {
        const char* what;
        std::vector<protocol::Value> request;
    } cases[] = {
        {"a rank-1 piece", Fumo(1, 1, {{908, 1}})},
        {"a slot not worn", Fumo(1, 2, {{908, 1}})},
        {"a slot past the last", Fumo(1, 6, {{908, 1}})},
        {"a slot before the first", Fumo(1, -1, {{908, 1}})},
        {"a hero not owned", Fumo(2, 0, {{908, 1}})},
        {"no materials", Fumo(1, 0, {})},
        {"not a material", Fumo(1, 0, {{930, 1}})},
        {"a material twice", Fumo(1, 0, {{908, 1}, {908, 1}})},
        {"more than held", Fumo(1, 0, {{909, 11}})},
        {"a count of none", Fumo(1, 0, {{908, 0}, {909, 1}})},
        {"a count without a goods", Fumo(1, 0, {{0, 2}})},
        {"more gold than held", Fumo(1, 0, {{908, 26}})},  // 260 x 200 = 52000
    };
    for (const auto& c : cases)
        expectRefused("MSG_CS_FUMO", c.request, c.what);

    // Exactly the gold held is enough.
    client->send("MSG_CS_FUMO", Fumo(1, 0, {{908, 25}}));
    const auto answer = client->readUntil("MSG_SC_HEROEQUIP");
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORMONEY"), 0), 0);
    EXPECT_EQ(Int(answer.back(), 2), 200);  // 250 fed, 200 kept
    const Stored stored = relogin();
    // Of 30 sparks 25 were spent here and none by the refusals; the other two goods still have
    // their starting counts.
    EXPECT_EQ(stored.bag.at(908), 5);
    EXPECT_EQ(stored.bag.at(909), 10);
    EXPECT_EQ(stored.bag.at(930), 3);
}

}  // namespace
}  // namespace servertest
