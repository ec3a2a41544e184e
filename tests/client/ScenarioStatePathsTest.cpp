// State paths over the game's records: lists count from 1, maps are keyed by the decimal key,
// absent values are left out.

#include <gtest/gtest.h>

#include "client/maindef.h"
#include "client/scenario/StatePaths.h"

namespace {

using scenario::Json;
using scenario::LookupIn;
using scenario::LookupState;

// LookupIn works on any JSON tree, so the path rules are tested here on a small literal without
// the game's records.
TEST(ScenarioStatePaths, WalksObjectsListsFromOneAndMapKeys) {
    const Json root = Json::parse(R"({"r": {"list": [10, 20, null], "map": {"901": {"n": 3}}}})");
    struct Case {
        const char* path;
        std::optional<Json> want;
    };
    // r.list.1 is 10, the element that C++ counts as 0. Place 0, place 4, the name x, an unknown
    // key, a step below a plain number and an empty last name all give nullopt, and so does the
    // null in place 3: absent and out of range look alike.
    const Case cases[] = {
        {"r.list.1", Json(10)},      {"r.list.2", Json(20)},          {"r.list.0", std::nullopt},
        {"r.list.3", std::nullopt},  // an absent entry
        {"r.list.4", std::nullopt},  {"r.list.x", std::nullopt},      {"r.map.901.n", Json(3)},
        {"r.map.902", std::nullopt}, {"r.list.1.more", std::nullopt}, {"r.", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupIn(root, c.path), c.want) << c.path;
}

class ScenarioRecords : public ::testing::Test {
protected:
    // The records are globals, so they are reset before a test and again after it.
    void SetUp() override { InitMaindefUnit(); }
    void TearDown() override { InitMaindefUnit(); }
};

TEST_F(ScenarioRecords, ReadTheLiveRecords) {
    g_actorData.level = 57;
    g_packageData[901] = 4;
    g_heroData[3].level = 2;
    // Index 1 in C++ is place 2 in the path, because lists count from 1. The 3 of g_heroData is a
    // map key and stays as it is.
    g_heroData[3].hasEquip[1] = 1;
    // Index 1 again becomes place 2 in the path, and the fourth value, 100, is read back as
    // priceValue.
    g_moneyShopData[1] = ShopSlot{5, 2, 0, 100, 0, 0};
    EXPECT_EQ(LookupState("g_actorData.level"), Json(57));
    EXPECT_EQ(LookupState("g_packageData.901"), Json(4));
    EXPECT_EQ(LookupState("g_heroData.3.hasEquip.2"), Json(1));
    EXPECT_EQ(LookupState("g_heroData.3.hasEquip.1"), Json(0));
    EXPECT_EQ(LookupState("g_moneyShopData.2.priceValue"), Json(100));
    EXPECT_FALSE(LookupState("g_moneyShopData.1"));     // an empty slot is absent
    EXPECT_FALSE(LookupState("g_actorData.payValue"));  // not yet sent
    EXPECT_FALSE(LookupState("g_arenaData"));
    // Once set, a value of 0 is found as 0, so zero and "not yet sent" stay apart.
    SetActorPayValue(g_actorData, 0);
    EXPECT_EQ(LookupState("g_actorData.payValue"), Json(0));
}

TEST_F(ScenarioRecords, SnapshotLeavesAbsentRecordsOutAndKeysMapsByDecimalText) {
    g_mailData[12].title = "hi";
    const Json state = scenario::StateSnapshot();
    EXPECT_FALSE(state.contains("g_arenaData"));
    EXPECT_FALSE(state["g_actorData"].contains("actorID"));
    EXPECT_EQ(state["g_mailData"]["12"]["title"], "hi");
    EXPECT_TRUE(state["g_curSelHero"].is_array());
    // State paths and widget paths are told apart by their text: the first names a record, the
    // second does not.
    EXPECT_TRUE(scenario::IsStatePath("g_mailData.12.title"));
    EXPECT_FALSE(scenario::IsStatePath("game/1/2"));
}

}  // namespace
