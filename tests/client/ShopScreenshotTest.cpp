// The gold shop, the honour shop popup, the treasure shop and the gold purchase popup drawn
// headless by the software renderer; the frames are saved as moneyshop.png, honorshop.png,
// treasureshop.png and buymoney.png in the build directory. Each test checks that what it shows
// is drawn where it is placed.

#include "client/GameScene/CurrencyShop.h"
#include "client/GameScene/TreasureShopLayer.h"
#include "client/popup/BuyMoney.h"
#include "client/popup/HonorShop.h"
#include "engine/Layer.h"
#include "tests/client/BattleScreenshotFixture.h"

namespace {

// Each test draws one frame, changes one thing, draws again and compares the area around a widget
// between the two frames. What arrives before the first draw is in both pictures and cannot make a
// test pass, so the place of that draw among the messages decides what is tested.
class ShopScreenshotTest : public BattleScreenshotFixture {
protected:
    // The base tables are filled first and these entries go on top of them. Ids 300 to 305 are the
    // goods FillShop puts on sale, and 1021 is the prize the treasure shop test receives; a change
    // of id here has to be made there too.
    void FillTables() override {
        BattleScreenshotFixture::FillTables();
        const char* names[] = {"铁矿石",     "经验丹",   "微光附魔石",
                               "一阶锻造石", "力量精华", "青铜宝箱"};
        for (int i = 0; i < 6; ++i) {
            auto& goods = g_goodsInfo[300 + i];
            goods.name = names[i];
            goods.resID1 = i % 6 + 1;
            goods.resID2 = 10 + i;
            goods.resScale = 80.0;
        }
        g_goodsInfo[1021].name = "青铜长剑";
        g_goodsInfo[1021].resID1 = 3;
        g_goodsInfo[1021].resID2 = 40;
        g_goodsInfo[1021].resScale = 80.0;
        g_goodsInfo[1021].propList = std::vector<tables::PropBonus>{{2, 35, 4}, {6, 12, 2}};
        g_VIPInfo[2].buyMoneyNum = 15;
    }
    // The middle is taken in the node's own space and then converted, so the point is right
    // however deeply the node is nested. A node of 80 by 80 gives the local point (40, 40).
    static engine::Vec2 WorldCentre(const engine::Node& node) {
        const engine::Size size = node.contentSize();
        return node.convertToWorldSpace({size.width * 0.5f, size.height * 0.5f});
    }
    // One message goes out per slot, counted from 0. Slot 4, for example, carries goods 304, count
    // 4 % 3 + 1 = 2 and price 20. Shop 1 uses type 1 for all six slots, while another shop mixes
    // types 0 and 3.
    void FillShop(int shop) {
        const int prices[] = {1000, 2400, 3000, 5000, 20, 30};
        const int types[] = {0, 0, 0, 0, 3, 3};
        for (int slot = 0; slot < 6; ++slot) {
            const int honourType = shop == 1 ? 1 : types[slot];
            Receive("MSG_SC_SHOPDATA", Ints({shop, slot, 300 + slot, slot % 3 + 1, honourType,
                                             prices[slot], slot == 1 ? 1 : 0, slot == 3 ? 1 : 0}));
        }
        Receive("MSG_SC_SHOPNUM", Ints({2, 4, 0}));
    }
    void Account() {
        Receive("MSG_SC_ACTORINFO",
                {std::int64_t{100001}, std::string("星辰"), std::int64_t{11}, std::int64_t{35},
                 std::int64_t{123456}, std::int64_t{880}, std::int64_t{10}, std::int64_t{100},
                 std::int64_t{4321}, std::int64_t{0}, std::int64_t{250}});
    }
};

TEST_F(ShopScreenshotTest, GoldShop) {
    ChangeMainMutexLayer(GAMELAYER_MONEYSHOP);
    // The shop is already open but has no data yet, so a difference at a cell comes from the
    // messages that follow.
    const Surface before = Draw();
    Account();
    FillShop(0);
    const Surface frame = Draw();
    // Both frames are dereferenced below, so a failed draw has to end the test here.
    ASSERT_TRUE(before && frame);
    Save(frame, "moneyshop.png");
    const auto slots = CurrencyShopContent(0)->getChildByTag(SHOP_TAG_SLOTS);
    for (int slot : {1, 4, 6}) {
        const auto cell = slots->getChildByTag(slot)->getChildByName("goods");
        EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*cell)), 10.0) << slot;
    }
}

TEST_F(ShopScreenshotTest, HonourShopPopup) {
    Account();
    FillShop(1);
    // The shop data is already in when this frame is drawn, which leaves the popup as the only
    // change at the centre of the screen.
    const Surface before = Draw();
    AddPopupAboveScreens(CreateHonorShopLayer());
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "honorshop.png");
    EXPECT_GT(AreaDifference(*before, *frame, VisibleRect::center()), 10.0);
}

TEST_F(ShopScreenshotTest, TreasureShop) {
    Account();
    ChangeMainMutexLayer(GAMELAYER_TREASURESHOP);
    const Surface before = Draw();
    Receive("MSG_SC_BAOWUDATA", Ints({4000, 1021, 1}));
    Receive("MSG_SC_SGZTNUM", Ints({1, 3}));
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "treasureshop.png");
    const auto prize = gameScene->getChildByTag(GAMELAYER_TREASURESHOP)
                           ->getChildByName("panel")
                           ->getChildByTag(TREASURE_TAG_PRIZE);
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*prize->getChildByName("goods"))), 10.0);
}

TEST_F(ShopScreenshotTest, GoldPurchasePopup) {
    Account();
    Receive("MSG_SC_BUYMONEY", Ints({27500, 10, 0}));
    const Surface before = Draw();
    AddPopupAboveScreens(CreateBuyMoneyLayer());
    // The same message came once before the popup existed and comes again while it is shown, with
    // 11 for 10 and 1 for 0, so the saved picture follows an update of the open popup.
    Receive("MSG_SC_BUYMONEY", Ints({27500, 11, 1}));
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "buymoney.png");
    EXPECT_GT(AreaDifference(*before, *frame, VisibleRect::center()), 10.0);
}

}  // namespace
