// The rules of boss challenges without a server: the challenges of a game day, what a fight and
// a purchase need, the line-up against a boss, and the prize with its treasure box and bonus.

#include <gtest/gtest.h>

#include "server/BossBattle.h"
#include "server/IdleBattle.h"

namespace {

using server::BossPrize;
using server::BossState;
using server::GameData;
using server::Player;

constexpr std::int64_t kDay = 24 * 3600;

// Two maps, each with two monsters and a boss; goods 601 (main prize), 908 (side prize) and the
// treasure boxes 1500 and 1501. VIP 1 doubles boss goods and allows more purchases.
GameData TwoBosses() {
    GameData data;
    data.maps[1] = {"Field", 1, 1, 60, 100};
    data.maps[2] = {"Forest", 2, 10, 80, 170};
    data.monsters[100] = {"Rabbit", 1, 1, 0};
    data.monsters[101] = {"Mole", 2, 1, 0};
    data.monsters[102] = {"Chief", 3, 3, 1};
    data.monsters[105] = {"Bear", 4, 12, 1};
    data.bosses = {{102, {601}, {908}, 1, 1}, {105, {601}, {908}, 2, 10}};
    for (int goodsID : {501, 601, 908, 1500, 1501})
        data.goods[goodsID] = {};
    data.vip[0] = {};
    data.vip[0].buyFightBossNum = 2;
    data.vip[1] = {};
    data.vip[1].needPayValue = 10;
    data.vip[1].buyFightBossNum = 4;
    data.vip[1].isDoubleBossItem = 1;
    return data;
}

Player OneHero() {
    Player player;
    player.actor.actorID = 7;
    player.actor.diamond = 100;
    server::Hero hero;
    hero.heroID = 1;
    player.heroes[1] = hero;
    return player;
}

// A new game day tops the challenges up to the free ones and starts the purchases again;
// within the same day nothing changes, and challenges kept from before are not taken away.
TEST(BossRulesTest, ANewGameDayRestoresTheChallengesAndThePurchases) {
    struct Case {
        std::int64_t storedDay;
        int left;
        int bought;
        std::int64_t now;
        int leftAfter;
        int boughtAfter;
    };
    const std::int64_t today = 20000;
    const Case cases[] = {
        {0, 0, 0, today * kDay, 5, 0},          // a new player
        {today - 1, 0, 3, today * kDay, 5, 0},  // yesterday's used up
        {today - 1, 2, 1, today * kDay + kDay - 1, 5, 0},
        {today - 1, 8, 4, today * kDay, 8, 0},         // more than a day's are kept
        {today, 0, 3, today * kDay + kDay - 1, 0, 3},  // the last second of the same day
        {today, 2, 1, today * kDay, 2, 1},
    };
    for (const auto& c : cases) {
        BossState state;
        state.day = c.storedDay;
        state.left = c.left;
        state.bought = c.bought;
        server::RollBossDay(state, c.now);
        EXPECT_EQ(state.day, c.now / kDay);
        EXPECT_EQ(state.left, c.leftAfter) << "day " << c.storedDay << " left " << c.left;
        EXPECT_EQ(state.bought, c.boughtAfter) << "day " << c.storedDay << " left " << c.left;
    }
}

TEST(BossRulesTest, AFightNeedsAnOpenBossATeamOfOwnedHeroesAndAChallenge) {
    GameData data = TwoBosses();
    Player player = OneHero();
    server::IdleState idle;
    idle.openMapID = 1;
    BossState ready;
    ready.team = {1, 0, 0, 0, 0};
    ready.left = 1;
    struct Case {
        const char* name;
        int mapID;
        server::Team team;
        int left;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"ready", 1, ready.team, 1, std::nullopt},
        {"map not open", 2, ready.team, 1, "这个地图还没有开放"},
        {"no such map", 3, ready.team, 1, "没有这个地图"},
        {"map 0", 0, ready.team, 1, "没有这个地图"},
        {"empty team", 1, {0, 0, 0, 0, 0}, 1, "请先设置挑战首领的队伍"},
        {"hero not owned", 1, {2, 0, 0, 0, 0}, 1, "还没有拥有这个英雄"},
        {"no challenge left", 1, ready.team, 0, "今天的挑战次数已经用完了"},
    };
    for (const auto& c : cases) {
        BossState state = ready;
        state.team = c.team;
        state.left = c.left;
        EXPECT_EQ(server::CheckBossFight(c.mapID, state, player, idle, data), c.refusal) << c.name;
    }
    data.monsters.erase(102);
    EXPECT_EQ(server::CheckBossFight(1, ready, player, idle, data), "这个地图没有首领");
}

// The price steps and the VIP level's limit of a day's purchases.
TEST(BossRulesTest, PurchasesStopAtTheVipLimitOrWhenDiamondsRunShort) {
    GameData data = TwoBosses();
    Player player = OneHero();
    struct Case {
        int payValue;
        int bought;
        int diamond;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {0, 0, 30, std::nullopt},  {0, 0, 29, "钻石不足"},
        {0, 1, 30, std::nullopt},  {0, 2, 1000, "今天的购买次数已经用完了"},
        {10, 2, 30, std::nullopt}, {10, 3, 59, "钻石不足"},
        {10, 3, 60, std::nullopt}, {10, 4, 1000, "今天的购买次数已经用完了"},
    };
    for (const auto& c : cases) {
        player.actor.payValue = c.payValue;
        player.actor.diamond = c.diamond;
        BossState state;
        state.bought = c.bought;
        EXPECT_EQ(server::CheckBossPurchase(state, player, data), c.refusal)
            << "paid " << c.payValue << ", bought " << c.bought << ", diamonds " << c.diamond;
    }
}

TEST(BossRulesTest, TheTeamFacesTheBossWithAGuardForEveryHeroAfterTheFirst) {
    GameData data = TwoBosses();
    Player player = OneHero();
    server::Hero second;
    second.heroID = 2;
    player.heroes[2] = second;
    server::BattleTables tables;
    tables.maps[1].monsters = {100, 101};
    auto ids = [&](const server::Team& team) {
        server::LineUp lineUp = server::BossLineUp(player, team, 1, data, tables);
        std::array<int, server::kBattlePositions> result{};
        for (std::size_t pos = 0; pos < lineUp.size(); ++pos)
            result[pos] = lineUp[pos] ? lineUp[pos]->id : 0;
        return result;
    };
    using Ids = std::array<int, server::kBattlePositions>;
    EXPECT_EQ(ids({1, 0, 0, 0, 0}), (Ids{1, 102, 0, 0, 0, 0, 0, 0, 0, 0})) << "the boss alone";
    EXPECT_EQ(ids({2, 1, 0, 0, 0}), (Ids{2, 102, 1, 100, 0, 0, 0, 0, 0, 0}));
    player.heroes[3].heroID = 3;
    player.heroes[4].heroID = 4;
    EXPECT_EQ(ids({2, 1, 3, 4, 0}), (Ids{2, 102, 1, 100, 3, 101, 4, 0, 0, 0}))
        << "as many guards as the map has";

    server::LineUp lineUp = server::BossLineUp(player, {2, 1, 0, 0, 0}, 1, data, tables);
    EXPECT_TRUE(lineUp[1]->enrages) << "the boss";
    EXPECT_FALSE(lineUp[3]->enrages);
    EXPECT_GT(lineUp[1]->maxHP, lineUp[3]->maxHP);
}

// The map's prize columns say what a beaten boss gives: here the main prize always and the
// side draw always finds a box. The box opens when the boss fell within ten rounds, and each
// goods is paid once more for VIP double goods and box-level times more for an opened box.
TEST(BossRulesTest, ABeatenBossPaysItsPrizeWithTheBoxAndVipBonus) {
    GameData data = TwoBosses();
    server::BattleTables tables;
    std::string text =
        "h1\r\nh2\r\n1,Field,1,1,60,100,100,501,10,300,40,102,3,100+2+601,1+1501\r\n";
    server::ParseBossPrizeColumns(text, tables.bossPrizes);
    ASSERT_EQ(tables.bossPrizes.count(1), 1u);
    struct Case {
        int payValue;
        int rounds;
        bool opened;
        int bonus;
    };
    for (const Case& c : {Case{0, 10, true, 2}, Case{0, 11, false, 0}, Case{10, 4, true, 3},
                          Case{10, 20, false, 1}}) {
        Player player = OneHero();
        player.actor.payValue = c.payValue;
        server::BattleRng rng(5);
        BossPrize prize = server::WonBossPrize(1, c.rounds, player, data, tables, rng);
        EXPECT_EQ(prize.money, 300);
        EXPECT_EQ(prize.exp, 40);
        EXPECT_EQ(prize.goods, (std::vector<std::pair<int, int>>{{601, 2}}));
        EXPECT_EQ(prize.boxLevel, 2);
        EXPECT_EQ(prize.boxOpened, c.opened) << c.rounds << " rounds";
        EXPECT_EQ(prize.bonus, c.bonus) << "paid " << c.payValue << ", " << c.rounds << " rounds";
        EXPECT_EQ(server::PaidBossGoods(prize), (std::map<int, int>{{601, 2 * (1 + c.bonus)}}));
    }
}

// Without prize columns a boss pays twenty battles of its map and draws from the boss table's
// prizes; goods the goods table does not know are never paid.
TEST(BossRulesTest, APrizeWithoutColumnsFallsBackToTheBossTable) {
    GameData data = TwoBosses();
    data.bosses[0].mainPrize = {601, 9999};
    data.bosses[0].subPrize = {908, 8888};
    server::BossPrizeInfo info = server::BossPrizeOfMap(1, data, server::BattleTables{});
    EXPECT_EQ(info.money, 20 * 100);
    EXPECT_EQ(info.exp, 20 * 60);
    EXPECT_EQ(info.mainPercent, 30);
    EXPECT_EQ(info.mainCount, 1);
    EXPECT_EQ(info.mainGoods, std::vector<int>{601});
    EXPECT_EQ(info.sideCount, 2);
    EXPECT_EQ(info.sideGoods, std::vector<int>{908});
    EXPECT_EQ(server::BossPrizeOfMap(9, data, server::BattleTables{}).mainCount, 0);

    EXPECT_EQ(server::BoxLevelOf(1499), 0);
    EXPECT_EQ(server::BoxLevelOf(1500), 1);
    EXPECT_EQ(server::BoxLevelOf(1504), 5);
    EXPECT_EQ(server::BoxLevelOf(1505), 0);
}

}  // namespace
