/*
 * Feeds server messages through the game loop fixture and checks what they leave in the global
 * account, bag and hero records. Small helpers build the value lists in wire order. Tests use
 * Receive when one message should take effect at once, or queue several with Send and handle them
 * together with Frame. Full listings replace a record, while the smaller messages must change
 * their own fields and nothing else. Malformed lists are also covered, some written byte by byte
 * because the helpers state a true count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "client/requests.h"
#include "engine/NotificationCenter.h"
#include "tests/client/GameLoopFixture.h"

namespace {

using protocol::Value;

// The pointer pair selects the vector's range constructor, so each integer becomes one Value of
// its own.
std::vector<Value> Ints(std::initializer_list<std::int64_t> values) {
    return {values.begin(), values.end()};
}

// The order is the wire order: ID, name, head, level, money, diamond, exp, next exp, honor, medal,
// total paid. The fixed numbers all differ, so two swapped fields would fail the comparison.
std::vector<Value> ActorInfo(int actorID, const std::string& name, int payValue) {
    return {std::int64_t{actorID}, name,
            std::int64_t{7},       std::int64_t{33},
            std::int64_t{123456},  std::int64_t{789},
            std::int64_t{55},      std::int64_t{900},
            std::int64_t{321},     std::int64_t{654},
            std::int64_t{payValue}};
}

// Writes the entry count and then ID and count pairs in ascending ID order. A bag of {501: 3, 502:
// 0} becomes 2, 501, 3, 502, 0; empty entries are written and counted too.
std::vector<Value> PackageInfo(const std::map<int, int>& bag) {
    std::vector<Value> values{std::int64_t{static_cast<std::int64_t>(bag.size())}};
    for (const auto& [goodsID, count] : bag) {
        values.emplace_back(std::int64_t{goodsID});
        values.emplace_back(std::int64_t{count});
    }
    return values;
}

class AccountMessagesTest : public GameLoopFixture {};

// ---------------------------------------------------------------------------------------------
// Account

TEST_F(AccountMessagesTest, ActorInfoReplacesTheWholeRecord) {
    g_actorData.strName = "old";
    Receive("MSG_SC_ACTORINFO", ActorInfo(4711, "Moon", 250));
    EXPECT_EQ(g_actorData.actorID, 4711);
    EXPECT_EQ(g_actorData.strName, "Moon");
    EXPECT_EQ(g_actorData.headID, 7);
    EXPECT_EQ(g_actorData.level, 33);
    EXPECT_EQ(g_actorData.money, 123456);
    EXPECT_EQ(g_actorData.diamond, 789);
    EXPECT_EQ(g_actorData.exp, 55);
    EXPECT_EQ(g_actorData.nextExp, 900);
    EXPECT_EQ(g_actorData.honor, 321);
    EXPECT_EQ(g_actorData.medal, 654);
    EXPECT_EQ(g_actorData.payValue, 250);
    // The rank is not in the message; the client derives it from the total paid, here 250.
    EXPECT_EQ(g_actorData.vipRank, 2);

    // An empty name and a zero total must overwrite the old values instead of being taken as
    // absent.
    Receive("MSG_SC_ACTORINFO", ActorInfo(4711, "", 0));
    EXPECT_EQ(g_actorData.strName, "");
    EXPECT_EQ(g_actorData.vipRank, 0);
}

// The rank climbs level by level and stops at the first need that is not met. A total of 9 misses
// even level 0 and still gives 0, and 1100 meets the raised need of level 4 and goes on to 11.
TEST_F(AccountMessagesTest, VipRankFollowsTheTotalPaid) {
    struct Case {
        int payValue;
        int vipRank;
    };
    // Level 4 needs more than level 5 here: a total meeting 0 to 3 and 5 but not 4 stops at 3.
    g_VIPInfo[0].needPayValue = 10;
    g_VIPInfo[4].needPayValue = 1000;
    for (const Case c :
         {Case{9, 0}, Case{10, 0}, Case{100, 1}, Case{399, 3}, Case{600, 3}, Case{1100, 11}}) {
        SCOPED_TRACE(c.payValue);
        Receive("MSG_SC_ACTORINFO", ActorInfo(1, "a", c.payValue));
        EXPECT_EQ(g_actorData.vipRank, c.vipRank);
        EXPECT_EQ(g_actorData.payValue, c.payValue);
    }
}

// Each case applies its change to a copy of the record and then compares field by field, so an
// unwanted side effect fails as surely as a missing change.
TEST_F(AccountMessagesTest, SingleFieldMessagesChangeOnlyTheirField) {
    struct Case {
        const char* message;
        std::vector<Value> values;
        std::function<void(ActorData&)> expectedChange;
    };
    // The new values differ from those ActorInfo sends, so a message that did nothing would be
    // noticed. The level message carries the next experience limit as well.
    const std::vector<Case> cases = {
        {"MSG_SC_ACTORNAME", {std::string("Star")}, [](ActorData& a) { a.strName = "Star"; }},
        {"MSG_SC_ACTORFACE", Ints({12}), [](ActorData& a) { a.headID = 12; }},
        {"MSG_SC_ACTORLEVEL", Ints({34, 4000}),
         [](ActorData& a) {
             a.level = 34;
             a.nextExp = 4000;
         }},
        {"MSG_SC_ACTORMONEY", Ints({99}), [](ActorData& a) { a.money = 99; }},
        {"MSG_SC_ACTORDIAMOND", Ints({98}), [](ActorData& a) { a.diamond = 98; }},
        {"MSG_SC_ACTOREXP", Ints({97}), [](ActorData& a) { a.exp = 97; }},
        {"MSG_SC_ACTORHONOR", Ints({96}), [](ActorData& a) { a.honor = 96; }},
        {"MSG_SC_ACTORMEDAL", Ints({95}), [](ActorData& a) { a.medal = 95; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Restores the same starting record, so no case depends on the one before it.
        Receive("MSG_SC_ACTORINFO", ActorInfo(3, "Moon", 150));
        ActorData expected = g_actorData;
        c.expectedChange(expected);
        Receive(c.message, c.values);
        EXPECT_EQ(g_actorData.actorID, expected.actorID);
        EXPECT_EQ(g_actorData.strName, expected.strName);
        EXPECT_EQ(g_actorData.headID, expected.headID);
        EXPECT_EQ(g_actorData.level, expected.level);
        EXPECT_EQ(g_actorData.exp, expected.exp);
        EXPECT_EQ(g_actorData.nextExp, expected.nextExp);
        EXPECT_EQ(g_actorData.money, expected.money);
        EXPECT_EQ(g_actorData.diamond, expected.diamond);
        EXPECT_EQ(g_actorData.honor, expected.honor);
        EXPECT_EQ(g_actorData.medal, expected.medal);
        EXPECT_EQ(g_actorData.payValue, expected.payValue);
        EXPECT_EQ(g_actorData.vipRank, expected.vipRank);
    }
}

// The text arrives in pieces that are joined, with the mark [n] put before each piece, including
// the first.
TEST_F(AccountMessagesTest, EventNoticeChunksFollowLineBreakMarks) {
    Send("MSG_SC_PARTYMSG", {std::string("Double gold")});
    Send("MSG_SC_PARTYMSG", {std::string("this weekend")});
    Send("MSG_SC_PARTYMSGEND", {});
    Frame();
    EXPECT_EQ(g_partyMsg, "[n]Double gold[n]this weekend");
}

// ---------------------------------------------------------------------------------------------
// Bag

TEST_F(AccountMessagesTest, BagListingReplacesTheBagAndDropsEmptyEntries) {
    // Two goods that the listing does not name, so a merge instead of a replacement would leave
    // them behind.
    g_packageData = {{1, 1}, {2, 2}};
    // 65535 is the largest value of the 16-bit fields, so it also catches an ID or count that is
    // read as signed and turns into -1.
    Receive("MSG_SC_PACKAGEINFO", PackageInfo({{501, 3}, {502, 0}, {65535, 65535}}));
    EXPECT_EQ(g_packageData, (std::map<int, int>{{501, 3}, {65535, 65535}}));
    // The logged number is the count from the packet, so it includes the entry with count 0 that
    // is dropped.
    EXPECT_TRUE(Logged("OnRecvPackageData, goodsNum=3"));

    Receive("MSG_SC_PACKAGEINFO", PackageInfo({}));
    EXPECT_TRUE(g_packageData.empty());
}

TEST_F(AccountMessagesTest, GoodsCountSetsAndZeroRemoves) {
    Receive("MSG_SC_PACKAGEINFO", PackageInfo({{501, 3}, {600, 1}}));
    // The message carries the new total and not a difference: 3 becomes 8, not 11.
    Receive("MSG_SC_ACTORGOODS", Ints({501, 8}));
    Receive("MSG_SC_ACTORGOODS", Ints({700, 2}));
    EXPECT_EQ(g_packageData, (std::map<int, int>{{501, 8}, {600, 1}, {700, 2}}));

    Receive("MSG_SC_ACTORGOODS", Ints({600, 0}));
    EXPECT_FALSE(g_packageData.contains(600));
    // Removing goods that are not held must neither fail nor leave an entry with count 0.
    Receive("MSG_SC_ACTORGOODS", Ints({999, 0}));  // never held
    EXPECT_EQ(g_packageData, (std::map<int, int>{{501, 8}, {700, 2}}));
}

// ---------------------------------------------------------------------------------------------
// Heroes

TEST_F(AccountMessagesTest, HeroListRebuildsEveryHeroOfTheTable) {
    Receive("MSG_SC_HEROINFO", HeroInfoValues({SampleHero(3), SampleHero(25)}));
    // The map has an entry for each hero of the table whether owned or not. The size is asserted
    // first because the at calls below would throw on a missing ID.
    ASSERT_EQ(g_heroData.size(), static_cast<std::size_t>(kHeroCount));
    ExpectHeroHolds(g_heroData.at(3), SampleHero(3));
    ExpectHeroHolds(g_heroData.at(25), SampleHero(25));
    EXPECT_FALSE(g_heroData.at(1).IsOwned());

    // A later list is the whole truth: a hero it does not name is not owned any more.
    Receive("MSG_SC_HEROINFO", HeroInfoValues({SampleHero(4)}));
    EXPECT_FALSE(g_heroData.at(3).IsOwned());
    ExpectHeroHolds(g_heroData.at(4), SampleHero(4));
}

TEST_F(AccountMessagesTest, EmptyHeroListLeavesEveryHeroNotOwned) {
    Receive("MSG_SC_HEROINFO", HeroInfoValues({SampleHero(2)}));
    Receive("MSG_SC_HEROINFO", HeroInfoValues({}));
    ASSERT_EQ(g_heroData.size(), static_cast<std::size_t>(kHeroCount));
    // A hero that is not owned stays in the map with level 0, so code that walks the table still
    // finds it.
    for (const auto& [heroID, hero] : g_heroData)
        EXPECT_EQ(hero.level, 0) << heroID;
}

TEST_F(AccountMessagesTest, HeroOutsideTheHeroTableIsLoggedAndSkipped) {
    // The bad IDs stand between two good ones. Hero 5 comes out right only if the skipped entries
    // are still read to their end, which keeps the reader aligned.
    Receive("MSG_SC_HEROINFO", HeroInfoValues({SampleHero(2), SampleHero(26), SampleHero(0),
                                               SampleHero(-1), SampleHero(5)}));
    EXPECT_EQ(g_heroData.size(), static_cast<std::size_t>(kHeroCount));
    ExpectHeroHolds(g_heroData.at(2), SampleHero(2));
    ExpectHeroHolds(g_heroData.at(5), SampleHero(5));
    EXPECT_TRUE(Logged("hero ID outside the hero table, msgID=142, heroID=26"));
    EXPECT_TRUE(Logged("hero ID outside the hero table, msgID=142, heroID=0"));
    EXPECT_TRUE(Logged("hero ID outside the hero table, msgID=142, heroID=-1"));
}

// A list that claims far more entries than it carries: reading stops at the end of the packet.
TEST_F(AccountMessagesTest, ListCountBeyondThePacketStopsAtItsEnd) {
    protocol::PacketWriter heroes;
    heroes.writeInt32(MSG_SC_HEROINFO);
    // The claimed count, far above the entries that follow. The packet is written by hand because
    // HeroInfoValues works from the heroes it is given.
    heroes.writeInt32(1'000'000);
    SampleHero(6).WriteTo(heroes);
    SampleHero(7).WriteTo(heroes);
    // A third entry cut short by its last field.
    protocol::PacketWriter third;
    // Written to its own buffer first, so that its length is known and the end can be left off.
    SampleHero(8).WriteTo(third);
    // Copies all but the last 4 bytes. Adding 4 to the index, instead of subtracting it from the
    // size, avoids unsigned wrap-around for a short buffer.
    for (std::size_t i = 0; i + 4 < third.bytes().size(); ++i)
        heroes.writeUint8(third.bytes()[i]);
    SendRaw(heroes);

    protocol::PacketWriter bag;
    bag.writeInt32(MSG_SC_PACKAGEINFO);
    bag.writeInt32(1'000'000);
    // Two whole pairs: 4 of goods 501 and 5 of goods 502.
    for (std::uint16_t v : {501, 4, 502, 5})
        bag.writeUint16(v);
    bag.writeUint16(503);  // half an entry
    // Both packets wait for the same frame, so the bag also shows that a cut hero list does not
    // disturb the message after it.
    SendRaw(bag);
    Frame();

    EXPECT_EQ(g_heroData.size(), static_cast<std::size_t>(kHeroCount));
    ExpectHeroHolds(g_heroData.at(6), SampleHero(6));
    ExpectHeroHolds(g_heroData.at(7), SampleHero(7));
    // The cut entry is dropped as a whole, so the fields that did arrive must not make hero 8
    // owned.
    EXPECT_FALSE(g_heroData.at(8).IsOwned());
    // Reading on past the end would yield made-up IDs, and this line would then appear in the log.
    EXPECT_FALSE(Logged("hero ID outside the hero table"));
    EXPECT_TRUE(Logged("OnRecvHeroData, heroNum=1000000, the packet holds only 2 entries"));

    EXPECT_EQ(g_packageData, (std::map<int, int>{{501, 4}, {502, 5}}));
    EXPECT_TRUE(Logged("OnRecvPackageData, goodsNum=1000000"));
    EXPECT_TRUE(Logged("OnRecvPackageData, the packet holds only 2 entries"));
}

// A negative count acts like an empty list: the old bag is cleared and the hero table is still
// built in full.
TEST_F(AccountMessagesTest, NegativeListCountReadsNoEntry) {
    g_packageData = {{1, 1}};
    Receive("MSG_SC_PACKAGEINFO", Ints({-5}));
    Receive("MSG_SC_HEROINFO", Ints({-5}));
    EXPECT_TRUE(g_packageData.empty());
    EXPECT_EQ(g_heroData.size(), static_cast<std::size_t>(kHeroCount));
}

// Same scheme as for the account fields, with two additions: a neighbouring hero must stay
// untouched, and an unknown hero ID must change nothing.
TEST_F(AccountMessagesTest, HeroMessagesChangeOnlyTheirFields) {
    struct Case {
        const char* message;
        std::vector<Value> values;  // after the hero ID
        std::function<void(HeroData&)> expectedChange;
    };
    // The -1 sits in the place of attribute 0 and must not turn up in the record. Attributes 1 to
    // 10 follow as 11, 22 and so on to 110, then the strength.
    std::vector<Value> propValues{std::int64_t{-1}};  // attribute 0, skipped
    for (int p = 1; p <= 10; ++p)
        propValues.emplace_back(std::int64_t{p * 11});
    propValues.emplace_back(std::int64_t{8888});

    // The equipment message starts with a bit mask, lowest bit for the first slot. 0b100101 has
    // bits 0, 2 and 5 set and gives {1, 0, 1, 0, 0, 1}; the six numbers after it are the
    // experience of each slot.
    const std::vector<Case> cases = {
        {"MSG_SC_HEROLEVEL", Ints({41, 5100}),
         [](HeroData& h) {
             h.level = 41;
             h.nextExp = 5100;
         }},
        {"MSG_SC_HEROEXP", Ints({333}), [](HeroData& h) { h.exp = 333; }},
        {"MSG_SC_HEROSTAR", Ints({6}), [](HeroData& h) { h.star = 6; }},
        {"MSG_SC_HEROJINJIE", Ints({4}), [](HeroData& h) { h.rank = 4; }},
        {"MSG_SC_HEROEQUIP", Ints({0b100101, 1, 2, 3, 4, 5, 6}),
         [](HeroData& h) {
             h.hasEquip = {1, 0, 1, 0, 0, 1};
             h.equipExp = {1, 2, 3, 4, 5, 6};
         }},
        {"MSG_SC_HEROSKILL", Ints({7, 8, 9}),
         [](HeroData& h) {
             h.skillLv = {7, 8, 9};
         }},
        {"MSG_SC_HEROPROP", propValues,
         [](HeroData& h) {
             for (int p = 1; p <= 10; ++p)
                 h.prop[PropIndex(p)] = p * 11;
             h.strength = 8888;
         }},
    };
    constexpr int kHeroID = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Resets both heroes before each case; hero 10 is only there to be left alone.
        Receive("MSG_SC_HEROINFO", HeroInfoValues({SampleHero(kHeroID), SampleHero(10)}));
        HeroData expected = g_heroData.at(kHeroID);
        c.expectedChange(expected);
        // The hero ID leads each of these messages, so it is put before the values of the case.
        std::vector<Value> values{std::int64_t{kHeroID}};
        values.insert(values.end(), c.values.begin(), c.values.end());
        Receive(c.message, values);

        const HeroData& hero = g_heroData.at(kHeroID);
        EXPECT_EQ(hero.level, expected.level);
        EXPECT_EQ(hero.exp, expected.exp);
        EXPECT_EQ(hero.nextExp, expected.nextExp);
        EXPECT_EQ(hero.star, expected.star);
        EXPECT_EQ(hero.rank, expected.rank);
        EXPECT_EQ(hero.hasEquip, expected.hasEquip);
        EXPECT_EQ(hero.equipExp, expected.equipExp);
        EXPECT_EQ(hero.skillLv, expected.skillLv);
        EXPECT_EQ(hero.prop, expected.prop);
        EXPECT_EQ(hero.strength, expected.strength);
        // A message applied to the wrong hero would show here.
        ExpectHeroHolds(g_heroData.at(10), SampleHero(10));

        // The same message for a hero the table does not know changes nothing.
        log.clear();
        // The first ID past the table. The log was cleared just before, so the line expected below
        // must come from this message.
        values[0] = std::int64_t{kHeroCount + 1};
        Receive(c.message, values);
        // Looking the hero up with operator[] would have created an entry; the map must not grow.
        EXPECT_FALSE(g_heroData.contains(kHeroCount + 1));
        EXPECT_TRUE(Logged("hero ID outside the hero table"));
    }
}

// The event name ends in the hero ID, so only listeners for hero 4 may be called.
TEST_F(AccountMessagesTest, HeroExperienceNotifiesTheHerosDetails) {
    Receive("MSG_SC_HEROINFO", HeroInfoValues({SampleHero(4)}));
    int heard = 0;
    int otherHeard = 0;
    auto& center = engine::NotificationCenter::instance();
    // The address of the counter serves as the observer's identity, which lets each one be removed
    // separately at the end.
    center.addObserver(&heard, "UpdateHeroData4", [&](const std::any&) { ++heard; });
    center.addObserver(&otherHeard, "UpdateHeroData5", [&](const std::any&) { ++otherHeard; });
    Receive("MSG_SC_HEROEXP", Ints({4, 77}));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(otherHeard, 0);
    // The callbacks hold references to local counters, while the center outlives this test. They
    // must be removed before the counters go out of scope.
    center.removeAllObservers(&heard);
    center.removeAllObservers(&otherHeard);
}

// ---------------------------------------------------------------------------------------------
// Login burst

// A scripted server: it waits for the login request, then sends the account, a bag of 300 goods
// and 25 heroes at once; the next frame handles all of it.
TEST_F(AccountMessagesTest, LoginBurstFillsEveryRecordWithinOneFrame) {
    // Drops what was sent before, so that exactly one message is expected after the login call.
    server.ClearSent();
    SetUserCode("store-account-code");
    SendUserLogin();
    const auto sent = server.TakeSentMessages();
    // Asserted before the index is used, because sent[0] on an empty list is undefined.
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].id, MSG_CS_USERLOGIN);
    EXPECT_EQ(sent[0].values, (std::vector<Value>{std::string("store-account-code"), std::string(),
                                                  std::int64_t{4}}));

    std::map<int, int> bag;
    // Fills goods 1000 to 1299 with counts 1 to 300. No count is 0, so no entry is dropped and the
    // bag can be compared as a whole.
    for (int i = 0; i < 300; ++i)
        bag[1000 + i] = 1 + i % 999;
    std::vector<HeroEntryValues> heroes;
    for (int heroID = 1; heroID <= kHeroCount; ++heroID)
        heroes.push_back(SampleHero(heroID));
    // Send only queues here; the single Frame below has to handle the three messages, however long
    // the lists are.
    Send("MSG_SC_ACTORINFO", ActorInfo(90001, "Burst", 1100));
    Send("MSG_SC_PACKAGEINFO", PackageInfo(bag));
    Send("MSG_SC_HEROINFO", HeroInfoValues(heroes));
    Frame();

    EXPECT_EQ(g_actorData.actorID, 90001);
    EXPECT_EQ(g_actorData.strName, "Burst");
    EXPECT_EQ(g_actorData.level, 33);
    // The total of 1100 reaches rank 11 with the fixture's own limits.
    EXPECT_EQ(g_actorData.vipRank, 11);
    EXPECT_EQ(g_packageData, bag);
    // The list names each hero of the table once, so both sizes agree, and the at calls in the
    // loop depend on that.
    ASSERT_EQ(g_heroData.size(), heroes.size());
    for (const auto& hero : heroes) {
        SCOPED_TRACE(hero.heroID);
        ExpectHeroHolds(g_heroData.at(hero.heroID), hero);
    }
    EXPECT_FALSE(Logged("unknown msgID"));
}

}  // namespace
