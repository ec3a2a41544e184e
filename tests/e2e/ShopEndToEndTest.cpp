// The economy end to end: the reference server's executable on 127.0.0.1 and the whole client in
// this process over real sockets, with the shipped data tables. A new account buys in the gold
// shop (reached from the main screen's shop button), refreshes it, draws a treasure and buys
// gold through the main screen's gold plus; the balances on the main screen then match what the
// server stored in its database. Idle wins pay no money here, so that the money moves by what
// the shops take and give alone.

#include <signal.h>

#include "client/GameScene/CurrencyShop.h"
#include "client/GameScene/TreasureShopLayer.h"
#include "game/ShopRefresh.h"
#include "server/PlayerStore.h"
#include "tests/client/EndToEndFixture.h"

namespace {

class ShopEndToEndTest : public GameEndToEndTest {
protected:
    void PrepareServer() override { IdleWinsPayNoMoney(); }

    static std::shared_ptr<engine::Node> Popup(std::string_view name) {
        for (const auto& child : gameScene->children())
            if (child->name() == name) return child;
        return nullptr;
    }

    void ConfirmBox() {
        const auto box = Popup("ConfirmBox");
        ASSERT_TRUE(box);
        Tap(box->getChildByName("ok"));
    }

    // In the game scene once the economy's part of the login arrived (the gold purchase state
    // is among its last messages), the newbie notice closed.
    void EnterShops() {
        EnterGame();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(FramesUntil([] {
            return g_actorData.actorID.has_value() && g_buyMoney.buyNum.has_value() &&
                   g_moneyShopData[0].has_value();
        }));
        CloseNewbieNotice();
    }
};

TEST_F(ShopEndToEndTest, BuyRefreshDrawAndBuyGoldLeaveTheMainScreenOnTheStoredBalances) {
    EnterShops();
    if (HasFatalFailure()) return;
    const int startMoney = g_actorData.money;
    const int startDiamond = g_actorData.diamond;

    // The gold shop from the main screen's shop button; the cheapest slot sold for gold.
    Tap(gameScene->getChildByTag(GAMELAYER_MAINUI)
            ->getChildByTag(MAINUI_TAG_CENTER)
            ->getChildByTag(MAINUI_BTN_SHOP));
    ASSERT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MONEYSHOP);
    int chosen = 0;
    for (int slot = 1; slot <= 6; ++slot) {
        const auto& offer = g_moneyShopData[SlotIndex(slot)];
        if (!offer || offer->goodsID <= 0 || offer->priceType != game::kPriceGold) continue;
        if (chosen == 0 || offer->priceValue < g_moneyShopData[SlotIndex(chosen)]->priceValue)
            chosen = slot;
    }
    ASSERT_NE(chosen, 0) << "the gold shop sells nothing for gold";
    const ShopSlot offer = *g_moneyShopData[SlotIndex(chosen)];
    ASSERT_LE(offer.priceValue, startMoney);
    const int heldBefore = g_packageData.contains(offer.goodsID) ? g_packageData[offer.goodsID] : 0;
    Tap(CurrencyShopContent(game::kGoldShop)->getChildByTag(SHOP_TAG_SLOTS)->getChildByTag(chosen));
    ConfirmBox();
    ASSERT_TRUE(FramesUntil([&] { return g_moneyShopData[SlotIndex(chosen)]->isGone > 0; }));
    EXPECT_EQ(g_actorData.money, startMoney - offer.priceValue);
    EXPECT_EQ(g_packageData[offer.goodsID], heldBefore + offer.goodsNum);

    // A paid refresh: 50 diamonds, the count goes to 1.
    Tap(CurrencyShopContent(game::kGoldShop)->getChildByTag(SHOP_TAG_REFRESH));
    ConfirmBox();
    ASSERT_TRUE(FramesUntil([] { return g_moneyShopReflushNum == 1; }));
    EXPECT_EQ(g_actorData.diamond, startDiamond - game::ShopRefreshPrice(0));

    // A treasure drawn with gold on the treasure shop, which no control opens.
    ChangeMainMutexLayer(GAMELAYER_TREASURESHOP);
    const int drawPrice = g_treasureShopData.needMoney;
    const int moneyBeforeDraw = g_actorData.money;
    ASSERT_GT(drawPrice, 0);
    ASSERT_LE(drawPrice, moneyBeforeDraw);
    Tap(gameScene->getChildByTag(GAMELAYER_TREASURESHOP)
            ->getChildByName("panel")
            ->getChildByTag(TREASURE_TAG_GOLDDRAW)
            ->getChildByTag(TREASURE_DRAW_BUTTON));
    ASSERT_TRUE(FramesUntil([] { return g_treasureShopData.goodsID > 0; }));
    EXPECT_EQ(g_actorData.money, moneyBeforeDraw - drawPrice);
    EXPECT_GT(g_treasureShopData.needMoney, drawPrice);

    // Gold bought through the main screen's gold plus.
    ChangeMainMutexLayer(GAMELAYER_MAINUI);
    Tap(gameScene->getChildByTag(GAMELAYER_MAINUI)
            ->getChildByTag(MAINUI_TAG_TOPBAR)
            ->getChildByTag(MAINUI_TOP_MONEYPLUS));
    const auto buyMoney = Popup("BuyMoney");
    ASSERT_TRUE(buyMoney);
    const int moneyBeforeBuy = g_actorData.money;
    const int diamondBeforeBuy = g_actorData.diamond;
    Tap(buyMoney->getChildByName("panel")->getChildByName("buy"));
    ASSERT_TRUE(FramesUntil([] { return g_buyMoney.buyNum == 1; }));
    const int gained = g_actorData.money - moneyBeforeBuy;
    EXPECT_TRUE(gained == *g_buyMoney.moneyNum || gained == 2 * *g_buyMoney.moneyNum) << gained;
    EXPECT_EQ(g_actorData.diamond, diamondBeforeBuy - 10);

    // The main screen shows the balances, and they are what the server stored.
    EXPECT_EQ(TopBarDigits(MAINUI_TOP_MONEY), std::to_string(g_actorData.money));
    EXPECT_EQ(TopBarDigits(MAINUI_TOP_DIAMOND), std::to_string(g_actorData.diamond));
    const std::int64_t actorID = *g_actorData.actorID;
    NetClose();
    server->signal(SIGTERM);
    ASSERT_EQ(server->wait(), 0);
    server::PlayerStore store(dataDir / "players.db");
    const auto stored = store.loadByActorID(actorID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::to_string(stored->actor.money), TopBarDigits(MAINUI_TOP_MONEY));
    EXPECT_EQ(std::to_string(stored->actor.diamond), TopBarDigits(MAINUI_TOP_DIAMOND));
    EXPECT_EQ(stored->bag.at(offer.goodsID), g_packageData[offer.goodsID]);
    EXPECT_EQ(stored->bag.at(g_treasureShopData.goodsID),
              g_packageData[g_treasureShopData.goodsID]);
}

}  // namespace
