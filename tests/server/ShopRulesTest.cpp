// The economy over real TCP: what the login sends, purchases in the currency shops, paid
// refreshes, treasure draws and gold purchases with their prices, limits and refusals, and what
// a later login finds stored.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "game/ScriptCodec.h"
#include "server/rules/ShopStock.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// One device serves all tests: each has its own data folder, and a second login with it finds the
// same account again.
constexpr const char* kDevice = "5e0b5e0b5e0b5e0b";
// What the server gives a new account. The tests count from these two amounts, so they must follow
// the server's values.
constexpr int kStartMoney = 5000;
constexpr int kStartDiamond = 100;

// The harness's heroes and goods, a few goods of every shop's stock and of both treasure draws,
// and VIP 0 allowing two gold purchases and one diamond draw a day, never doubled.
server::ServerConfig ShopConfig(const std::filesystem::path& dir) {
    // Must run first, as it writes the default tables that the two WriteScript calls then replace.
    server::ServerConfig config = TestConfig(dir);
    std::vector<std::string> goods{"501,Alpha soul,soul,1+2+100,,,,,,drop",
                                   "502,Beta soul,soul,1+3+100,,,,,,drop",
                                   "601,Sword,equip,4+5+100,1,,,,2+10+2,shop"};
    // Each ID becomes a minimal row, such as "300,goods 300,desc,1+2+100,,,,,,". Rolls and draws
    // offer only goods that exist in this table, so these IDs decide what the tests can meet.
    for (int id : {1, 2, 300, 301, 311, 317, 330, 898, 902, 908, 912, 1001, 1500, 1501})
        goods.push_back(std::to_string(id) + ",goods " + std::to_string(id) +
                        ",desc,1+2+100,,,,,,");
    WriteScript(dir / "assets", "Goods.script", goods);
    // The limits asserted below rest on this row: one diamond draw, two gold purchases and no
    // doubling.
    WriteScript(dir / "assets", "Vip.script", {"0,0,5,2,2,1,0,0,0,0,0,0,0,0,0,1"});
    return config;
}

// The fields stand in the order of the message's values, and SlotOf() fills them by position, so
// the two must change together. A goodsID of 0 is an empty slot, and isGone is 1 once it is sold
// out.
struct Slot {
    std::int64_t shop, slot, goodsID, goodsNum, priceType, priceValue, isDiscount, isGone;
};
Slot SlotOf(const protocol::Message& m) {
    return {Int(m, 0), Int(m, 1), Int(m, 2), Int(m, 3), Int(m, 4), Int(m, 5), Int(m, 6), Int(m, 7)};
}
// Keeps the order of arrival, which lets the login test compare two logins slot by slot.
std::vector<Slot> Slots(const std::vector<protocol::Message>& messages) {
    std::vector<Slot> slots;
    for (const auto& m : messages)
        if (m.name == "MSG_SC_SHOPDATA") slots.push_back(SlotOf(m));
    return slots;
}

// The member order carries the set-up and the clean-up: config needs dir's path, and on
// destruction the client goes first, then the server is stopped and joined, and the folder is
// removed last.
class ShopRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<RunningServer>(config);
        LogIn();
    }
    void LogIn() {
        // Closes the old connection before the new one opens; assigning alone would build the new
        // client while the old one was still connected.
        client.reset();
        client = std::make_unique<TestClient>(server->gamePort());
        atLogin = client->login(server->codeFor(kDevice));
        economy = client->economyAtLogin();
    }
    // On success the last message returned is the one named `last`, so tests read it with back()
    // and look up the earlier ones with Find().
    std::vector<protocol::Message> Ask(std::string_view request,
                                       const std::vector<protocol::Value>& values,
                                       std::string_view last) {
        client->send(request, values);
        return client->readUntil(last);
    }
    // The request is refused with this floating text, and nothing comes before it.
    void ExpectRefused(std::string_view request, const std::vector<protocol::Value>& values,
                       const std::string& text) {
        client->send(request, values);
        // Takes just the next message, so anything left unread from an earlier answer would be
        // mistaken for the reply. Tests therefore read each answer to its end first.
        const auto reply = client->read();
        ASSERT_TRUE(reply) << request;
        ASSERT_EQ(reply->name, "MSG_SC_FLOATMSG") << request;
        EXPECT_EQ(Text(*reply, 0), text) << request;
    }
    // The first slot of the shop with this currency that costs at most `budget`.
    std::optional<Slot> Offer(int shop, int priceType, std::int64_t budget) {
        // Looks at the slots of the latest login, which a purchase or refresh does not update.
        // Empty slots are passed over, and a budget of 1 << 30 serves as no limit.
        for (const Slot& slot : Slots(economy))
            if (slot.shop == shop && slot.goodsID > 0 && slot.priceType == priceType &&
                slot.priceValue <= budget)
                return slot;
        return std::nullopt;
    }

    TempDir dir;
    server::ServerConfig config = ShopConfig(dir.path());
    std::unique_ptr<RunningServer> server;
    std::unique_ptr<TestClient> client;
    std::vector<protocol::Message> atLogin, economy;
};

TEST_F(ShopRulesTest, LoginSendsEveryShopSlotFromTheStockAndEveryCounter) {
    const auto slots = Slots(economy);
    // Three shops with six slots each; empty slots are sent as well and count here.
    ASSERT_EQ(slots.size(), 18u);
    std::set<std::pair<std::int64_t, std::int64_t>> places;
    for (const Slot& slot : slots) {
        // The set exposes repeats: 18 messages with one place sent twice would leave 17 entries.
        places.insert({slot.shop, slot.slot});
        if (slot.goodsID == 0) continue;
        // Every offer is a goods of a stock row of its shop, at the row's currency and count.
        bool inStock = false;
        for (const server::StockRow& row : server::ShopStockTable()) {
            if (row.shop != slot.shop || slot.goodsID < row.firstGoods ||
                slot.goodsID > row.lastGoods)
                continue;
            inStock = slot.priceType == row.priceType && slot.goodsNum == row.count;
        }
        EXPECT_TRUE(inStock) << slot.shop << " goods " << slot.goodsID;
        EXPECT_GT(slot.priceValue, 0);
        EXPECT_EQ(slot.isGone, 0);
    }
    EXPECT_EQ(places.size(), 18u) << "shops 0 to 2, slots 0 to 5";
    ASSERT_TRUE(Offer(0, 0, 1 << 30)) << "the gold shop sells for gold";

    // A missing message gives an empty list, so the comparison fails with a readable text and no
    // null pointer is followed.
    auto values = [&](const char* name) {
        const auto* m = Find(economy, name);
        std::vector<std::int64_t> v;
        if (m)
            for (std::size_t i = 0; i < m->values.size(); ++i)
                v.push_back(Int(*m, i));
        return v;
    };
    using V = std::vector<std::int64_t>;
    // In order: refreshes made in each shop; the next gold draw's price with the goods and count
    // last drawn; diamond draws made and allowed; and the gold one purchase gives, the purchases
    // made and a doubling value that stays 0 here.
    EXPECT_EQ(values("MSG_SC_SHOPNUM"), (V{0, 0, 0}));
    EXPECT_EQ(values("MSG_SC_BAOWUDATA"), (V{2000, 0, 0}));
    EXPECT_EQ(values("MSG_SC_SGZTNUM"), (V{0, 1})) << "VIP 0's diamond draws";
    EXPECT_EQ(values("MSG_SC_BUYMONEY"), (V{10500, 0, 0}));
    // login() ends the economy part at MSG_SC_BUYMONEY and keeps these two apart, so neither may
    // turn up in it.
    EXPECT_EQ(Find(economy, "MSG_SC_PKSORTNUM"), nullptr) << "the arena sends its own count";
    EXPECT_EQ(Find(economy, "MSG_SC_XFZCRESET"), nullptr) << "the battlefield sends its own";

    // Copied first, because LogIn() overwrites `economy`.
    const auto before = Slots(economy);
    LogIn();
    const auto again = Slots(economy);
    ASSERT_EQ(again.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(again[i].goodsID, before[i].goodsID) << "the day's assortment is kept";
}

TEST_F(ShopRulesTest, APurchaseTakesThePriceGivesTheGoodsAndSellsTheSlotOut) {
    // The budget is the starting money, so the purchase cannot fail for lack of gold.
    const auto offer = Offer(0, 0, kStartMoney);
    ASSERT_TRUE(offer);
    // The changed slot closes the answer, so the new balance and the goods must have arrived
    // before it.
    auto answer = Ask("MSG_CS_BUYSHOPGOODS", {offer->shop, offer->slot}, "MSG_SC_SHOPDATA");
    ASSERT_NE(Find(answer, "MSG_SC_ACTORMONEY"), nullptr);
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORMONEY"), 0), kStartMoney - offer->priceValue);
    ASSERT_NE(Find(answer, "MSG_SC_ACTORGOODS"), nullptr);
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORGOODS"), 0), offer->goodsID);
    EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORGOODS"), 1), offer->goodsNum);
    const Slot sold = SlotOf(answer.back());
    EXPECT_EQ(sold.slot, offer->slot);
    EXPECT_EQ(sold.goodsID, offer->goodsID);
    EXPECT_EQ(sold.isGone, 1);
    // The same slot again: the text says that this item is sold out.
    ExpectRefused("MSG_CS_BUYSHOPGOODS", {offer->shop, offer->slot}, "这件商品已经卖完了");

    // Money, goods and the sold-out slot were stored together.
    LogIn();
    // Value 4 of MSG_SC_ACTORINFO is the money; value 5, used further down, is the diamonds.
    EXPECT_EQ(Int(*Find(atLogin, "MSG_SC_ACTORINFO"), 4), kStartMoney - offer->priceValue);
    const auto* bag = Find(atLogin, "MSG_SC_PACKAGEINFO");
    ASSERT_NE(bag, nullptr);
    bool held = false;
    // Goods ID and count pairs start at value 1, so five values hold pairs at 1-2 and 3-4. The
    // bound i + 1 keeps the count within range.
    for (std::size_t i = 1; i + 1 < bag->values.size(); i += 2)
        held = held || (Int(*bag, i) == offer->goodsID && Int(*bag, i + 1) == offer->goodsNum);
    EXPECT_TRUE(held);
    for (const Slot& slot : Slots(economy))
        if (slot.shop == offer->shop && slot.slot == offer->slot) {
            EXPECT_EQ(slot.isGone, 1);
        }
}

TEST_F(ShopRulesTest, PurchasesOutsideTheShopsOrBeyondTheBalanceAreRefused) {
    // Shops run from 0 to 2 and slots from 0 to 5, so the first four rows fall just outside. The
    // texts say there is no such shop, no goods at this place, not enough honour and not enough
    // medals; a new account has neither of those currencies.
    const struct {
        std::int64_t shop, slot;
        const char* text;
    } refused[] = {
        {3, 0, "没有这个商店"},      {-1, 0, "没有这个商店"}, {0, 6, "这个位置没有商品"},
        {0, -1, "这个位置没有商品"}, {1, 0, "荣誉不足"},      {2, 0, "勋章不足"},
    };
    for (const auto& c : refused)
        ExpectRefused("MSG_CS_BUYSHOPGOODS", {c.shop, c.slot}, c.text);
    // The stock is rolled, so this case runs only when the first gold offer costs more than the
    // 5000 the account has.
    if (const auto dear = Offer(0, 0, 1 << 30); dear && dear->priceValue > kStartMoney)
        ExpectRefused("MSG_CS_BUYSHOPGOODS", {dear->shop, dear->slot}, "金币不足");

    // Nothing of it was kept.
    LogIn();
    EXPECT_EQ(Int(*Find(atLogin, "MSG_SC_ACTORINFO"), 4), kStartMoney);
    for (const Slot& slot : Slots(economy))
        EXPECT_EQ(slot.isGone, 0);
}

TEST_F(ShopRulesTest, RefreshesCostRisingDiamondsAndRollTheShopAnew) {
    for (const char* gift : {"WELCOME", "GEMS"}) {
        client->send("MSG_CS_GETGIFT", {std::string(gift)});
        // Reads to the end of each gift's answer, so nothing of it is left for the checks below.
        client->readUntil("MSG_SC_FLOATMSG");
    }
    // The two gifts add 50 and 20, which makes 170; three refreshes at 50 leave 120, 70 and 20.
    std::int64_t diamonds = kStartDiamond + 50 + 20;
    for (int made = 0; made < 3; ++made) {
        auto answer = Ask("MSG_CS_REFRESHSHOP", {std::int64_t{1}}, "MSG_SC_SHOPNUM");
        diamonds -= 50;
        EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORDIAMOND"), 0), diamonds) << made;
        // A refresh sends the six slots of its own shop and no others.
        const auto slots = Slots(answer);
        ASSERT_EQ(slots.size(), 6u);
        for (const Slot& slot : slots)
            EXPECT_EQ(slot.shop, 1);
        EXPECT_EQ(Int(answer.back(), 1), made + 1) << "the honour shop's count";
        EXPECT_EQ(Int(answer.back(), 0), 0);
    }
    ASSERT_EQ(diamonds, 20);
    ExpectRefused("MSG_CS_REFRESHSHOP", {std::int64_t{1}}, "钻石不足");  // the fourth costs 100
    ExpectRefused("MSG_CS_REFRESHSHOP", {std::int64_t{5}}, "没有这个商店");

    LogIn();
    EXPECT_EQ(Int(*Find(atLogin, "MSG_SC_ACTORINFO"), 5), 20);
    EXPECT_EQ(Int(*Find(economy, "MSG_SC_SHOPNUM"), 1), 3);
}

TEST_F(ShopRulesTest, TreasureDrawsChargeTheirPriceAndTheDiamondDrawsAreLimited) {
    // Kind 0 pays with gold: 5000 less 2000 leaves 3000.
    auto gold = Ask("MSG_CS_CALLBAOWU", {std::int64_t{0}}, "MSG_SC_BAOWUDATA");
    EXPECT_EQ(Int(*Find(gold, "MSG_SC_ACTORMONEY"), 0), kStartMoney - 2000);
    const auto& drawn = gold.back();
    EXPECT_EQ(Int(drawn, 0), 4000) << "the next gold draw costs more";
    std::set<std::int64_t> goldGoods;
    for (const server::TreasureRow& row : server::TreasureOddsTable())
        if (row.drawKind == 0)
            for (int id = row.firstGoods; id <= row.lastGoods; ++id)
                goldGoods.insert(id);
    EXPECT_TRUE(goldGoods.contains(Int(drawn, 1))) << Int(drawn, 1);
    EXPECT_GT(Int(drawn, 2), 0);
    EXPECT_EQ(Int(*Find(gold, "MSG_SC_ACTORGOODS"), 0), Int(drawn, 1));

    // Kind 1 costs 100 diamonds, the whole starting balance.
    auto diamond = Ask("MSG_CS_CALLBAOWU", {std::int64_t{1}}, "MSG_SC_SGZTNUM");
    EXPECT_EQ(Int(*Find(diamond, "MSG_SC_ACTORDIAMOND"), 0), kStartDiamond - 100);
    EXPECT_EQ(Int(diamond.back(), 0), 1);
    EXPECT_EQ(Int(diamond.back(), 1), 1);
    // The account has no diamonds left either, yet the text names the daily limit: the limit is
    // checked before the balance.
    ExpectRefused("MSG_CS_CALLBAOWU", {std::int64_t{1}}, "今天的钻石抽取次数已经用完了");
    ExpectRefused("MSG_CS_CALLBAOWU", {std::int64_t{2}}, "没有这种抽取方式");
    ExpectRefused("MSG_CS_CALLBAOWU", {std::int64_t{0}}, "金币不足");  // 4000 of 3000 left

    LogIn();
    EXPECT_EQ(Int(*Find(atLogin, "MSG_SC_ACTORINFO"), 4), kStartMoney - 2000);
    EXPECT_EQ(Int(*Find(economy, "MSG_SC_BAOWUDATA"), 0), 4000);
    EXPECT_EQ(Int(*Find(economy, "MSG_SC_SGZTNUM"), 0), 1);
}

TEST_F(ShopRulesTest, GoldPurchasesCostTheQuotedDiamondsUpToTheVipLimit) {
    // Each purchase costs 10 diamonds and gives 10500 gold, so the balances go to 90 and 15500,
    // then to 80 and 26000.
    for (int bought = 1; bought <= 2; ++bought) {
        auto answer = Ask("MSG_CS_BUYMONEY", {}, "MSG_SC_BUYMONEY");
        EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORDIAMOND"), 0), kStartDiamond - 10 * bought);
        EXPECT_EQ(Int(*Find(answer, "MSG_SC_ACTORMONEY"), 0), kStartMoney + 10500 * bought);
        EXPECT_EQ(Int(answer.back(), 0), 10500);
        EXPECT_EQ(Int(answer.back(), 1), bought);
        EXPECT_EQ(Int(answer.back(), 2), 0) << "VIP 0 never doubles";
    }
    // There are still 80 diamonds, so only the daily limit can refuse this one.
    ExpectRefused("MSG_CS_BUYMONEY", {}, "今天的金币购买次数已经用完了");

    LogIn();
    EXPECT_EQ(Int(*Find(economy, "MSG_SC_BUYMONEY"), 1), 2);
    EXPECT_EQ(Int(*Find(atLogin, "MSG_SC_ACTORINFO"), 5), kStartDiamond - 20);
}

// ---------------------------------------------------------------------------------------------
// The stock and odds tables

tables::GoodsTable Goods(std::initializer_list<int> ids) {
    tables::GoodsTable goods;
    for (int id : ids)
        goods[id].name = "g";
    return goods;
}

TEST(ShopStockTest, AnAssortmentOffersDistinctHeldGoodsOfItsShopAndLeavesTheRestEmpty) {
    // The honour shop's stock holds souls 1 to 25; only three of them exist here.
    const auto goods = Goods({1, 2, 3, 300, 501});
    // A fixed seed makes the rolls the same on each run.
    server::ShopRng rng(7);
    const server::ShopAssortment slots = server::RollAssortment(1, goods, rng);
    std::set<int> offered;
    for (const auto& slot : slots)
        if (slot.goodsID > 0) offered.insert(slot.goodsID);
    // Goods 300 and 501 exist but are not in this shop's stock. The three that are fill the first
    // slots once each, and the others stay at 0 rather than repeat one.
    EXPECT_EQ(offered, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(slots[3].goodsID, 0);
    EXPECT_EQ(slots[5].goodsID, 0);
    const auto none = server::RollAssortment(2, Goods({501}), rng);
    for (const auto& slot : none)
        EXPECT_EQ(slot.goodsID, 0) << "nothing of the medal shop's stock exists";
}

TEST(ShopStockTest, ADrawGivesOnlyHeldGoodsOfItsKind) {
    // With a single goods to draw for each kind, the result is certain whatever the generator
    // gives; fifty rounds would show a stray one.
    const auto goods = Goods({898, 1001});  // a gold draw row and a diamond draw row
    server::ShopRng rng(11);
    for (int i = 0; i < 50; ++i) {
        const auto gold = server::DrawTreasure(0, goods, rng);
        ASSERT_TRUE(gold);
        EXPECT_EQ(gold->goodsID, 898);
        EXPECT_EQ(gold->count, 2);
        const auto diamond = server::DrawTreasure(1, goods, rng);
        ASSERT_TRUE(diamond);
        EXPECT_EQ(diamond->goodsID, 1001);
    }
    // With no goods of the kind in the table, or with an unknown kind, the draw returns nothing.
    EXPECT_FALSE(server::DrawTreasure(0, Goods({501}), rng));
    EXPECT_FALSE(server::DrawTreasure(3, goods, rng));
}

}  // namespace
}  // namespace servertest
