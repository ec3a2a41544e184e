// The economy end to end: the reference server's executable on 127.0.0.1 and the whole client in
// this process over real sockets, with the shipped data tables. A new account buys in the gold
// shop (reached from the main screen's shop button), refreshes it, draws a treasure and buys
// gold through the main screen's gold plus; the balances on the main screen then match what the
// server stored in its database.
//
// The client's manual clock is stepped one frame at a time while the test waits for each
// answer; the one real-time limit of a wait only turns a silent server into a failure.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "bridge/Net.h"
#include "bridge/TarvoSdk.h"
#include "client/GameScene/CurrencyShop.h"
#include "client/GameScene/TreasureShopLayer.h"
#include "client/requests.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "engine/text/LabelAtlas.h"
#include "game/ShopRefresh.h"
#include "protocol/MessageIds.h"
#include "server/PlayerStore.h"
#include "tests/client/GameSceneFixture.h"
#include "tests/server/ServerProcess.h"

namespace {

using WallClock = std::chrono::steady_clock;
constexpr double kDeadlineSeconds = 120.0;

class ShopEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        director().reset();
        engine::NotificationCenter::instance().reset();
        ResetGameSceneUnits();
        InitScripts();
        ResetTarvoSdk();
        char pattern[] = "/tmp/moonstar-shop-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dataDir = pattern;
        std::filesystem::create_directories(dataDir / "client");
        engine::FileUtils::instance().setWritablePath(dataDir / "client");
        engine::UserDefault::instance().purge();
        std::string error;
        auto started =
            servertest::StartServerProcess(MOONSTAR_SERVER_EXECUTABLE, dataDir, 1, error);
        ASSERT_TRUE(started) << error;
        server = std::move(started->process);
        gamePort = started->gamePort;
        httpPort = started->httpPort;
    }

    void TearDown() override {
        director().reset();
        engine::NotificationCenter::instance().reset();
        NetClose();
        ResetTarvoSdk();
        unsetenv("MOONSTAR_STORE_BASE_URL");
        engine::UserDefault::instance().purge();
        engine::FileUtils::instance().reset();
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
        ResetGameSceneUnits();
        engine::SetLogToStderr(true);
    }

    static engine::Director& director() { return engine::Director::instance(); }

    template <class Done>
    bool FramesUntil(Done done) {
        const auto deadline = WallClock::now() + std::chrono::duration<double>(kDeadlineSeconds);
        while (!done()) {
            if (WallClock::now() > deadline) return false;
            NetPoll();
            TarvoPoll();
            director().step(1.0 / 60.0);
        }
        return true;
    }

    static void Tap(const std::shared_ptr<engine::Node>& node) {
        ASSERT_TRUE(node);
        const engine::Size size = node->contentSize();
        const engine::Vec2 world = node->convertToWorldSpace({size.width / 2, size.height / 2});
        director().touchDispatcher().touchBegan(1, world);
        director().touchDispatcher().touchEnded(1, world);
        director().step(1.0 / 60.0);
    }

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

    void EnterGame() {
        setenv("MOONSTAR_STORE_BASE_URL",
               ("http://127.0.0.1:" + std::to_string(httpPort) + "/").c_str(), 1);
        TarvoLogin();
        ASSERT_TRUE(FramesUntil([] { return TarvoGetLoginStatus() == TARVO_STATUS_LOGGED_IN; }));
        NetConnect("127.0.0.1", gamePort);
        ASSERT_TRUE(FramesUntil([] { return GetNetStatus() == NET_STATUS_CONNECTED; }));
        SendUserLogin();
        int result = -1;
        ASSERT_TRUE(FramesUntil([&] {
            if (GetNetPack() <= 0) return false;
            if (GetRecvLong() != MSG_SC_USERLOGINRET) return false;
            result = GetRecvLong();
            return true;
        }));
        ASSERT_EQ(result, 1);
        director().runWithScene(CreateGameScene());
        // The economy's part of the login comes after the account: the gold purchase state is
        // among its last messages.
        ASSERT_TRUE(FramesUntil([] {
            return g_actorData.actorID.has_value() && g_buyMoney.buyNum.has_value() &&
                   g_moneyShopData[0].has_value();
        }));
        if (const auto notice = Popup("InfoBoxBig")) Tap(notice->getChildByName("ok"));
    }

    static std::string TopBarDigits(int tag) {
        const auto bar =
            gameScene->getChildByTag(GAMELAYER_MAINUI)->getChildByTag(MAINUI_TAG_TOPBAR);
        const auto digits = bar->getChildByTag<engine::LabelAtlas>(tag);
        return digits ? digits->string() : "";
    }

    std::filesystem::path dataDir;
    std::unique_ptr<servertest::ChildProcess> server;
    int gamePort = 0;
    int httpPort = 0;
};

TEST_F(ShopEndToEndTest, BuyRefreshDrawAndBuyGoldLeaveTheMainScreenOnTheStoredBalances) {
    EnterGame();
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
