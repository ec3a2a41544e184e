// The three currency shops, the treasure shop and the gold purchase popup, driven by server
// messages and taps: what a slot shows, which taps reach a confirmation and what it sends, the
// refresh price steps, the popups filled from the state, the treasure shop's prize area and
// count, and the gold purchase's price, limit and result.

#include <optional>

#include "bridge/RichText.h"
#include "client/GameScene/CurrencyShop.h"
#include "client/GameScene/MoneyShopLayer.h"
#include "client/GameScene/SelArenaLayer.h"
#include "client/GameScene/SelBattleFieldLayer.h"
#include "client/GameScene/TreasureShopLayer.h"
#include "client/functions.h"
#include "client/popup/BuyMoney.h"
#include "client/popup/HonorShop.h"
#include "client/popup/MedalShop.h"
#include "engine/Layer.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "tests/client/GameSceneFixture.h"

namespace {

// Shop numbers as they appear in the messages. The medal shop is number 2 and is written out where
// it is used.
constexpr int kGold = 0;
constexpr int kHonor = 1;

// Shop data enters through Receive and what the client sends is collected with Sent. Buying takes
// two steps: TapForConfirm opens the box and returns its text, then Confirm presses ok and leaves
// the message for the next Sent.
class ShopLayersTest : public GameSceneFixture {
protected:
    void FillTables() override {
        g_goodsInfo[7] = {};
        g_goodsInfo[7].name = "Sword";
        g_goodsInfo[7].resID1 = 1;
        // Goods 7 has attributes and goods 8 only a description, so the treasure shop can be
        // tested with both. The entries {2, 30, 5} and {10, 4, 1} are later expected as the texts
        // "物理攻击: 30" and "暴击: 4"; the third number is not part of the text.
        g_goodsInfo[7].propList = std::vector<tables::PropBonus>{{2, 30, 5}, {10, 4, 1}};
        g_goodsInfo[8] = {};
        g_goodsInfo[8].name = "Potion";
        g_goodsInfo[8].desc = "Heals a little";
        g_goodsInfo[8].resID1 = 2;
    }

    std::vector<protocol::Message> Sent() { return server.TakeSentMessages(); }

    // MSG_SC_SHOPDATA: shop, wire slot, goods, count, price type, price, discount, sold out.
    void ReceiveSlot(int shop, int wireSlot, int goodsID, int count, int priceType, int price,
                     int discount = 0, int gone = 0) {
        Receive("MSG_SC_SHOPDATA",
                Ints({shop, wireSlot, goodsID, count, priceType, price, discount, gone}));
    }
    // Takes the widget's slot from 1 to 6, one more than the slot in the message. Returns null
    // while the shop's content does not exist, as with a popup shop that is not open.
    static std::shared_ptr<engine::ui::Panel> SlotOf(int shop, int slot) {
        const auto content = CurrencyShopContent(shop);
        if (!content) return nullptr;
        return content->getChildByTag(SHOP_TAG_SLOTS)->getChildByTag<engine::ui::Panel>(slot);
    }
    static std::string SlotName(int shop, int slot) {
        return SlotOf(shop, slot)->getChildByTag<engine::ui::Text>(SHOP_SLOT_NAME)->string();
    }
    static std::string SlotCount(int shop, int slot) {
        return SlotOf(shop, slot)
            ->getChildByName("goods")
            ->getChildByTag<engine::ui::Text>(GOODSCELL_TAG_COUNT)
            ->string();
    }
    static bool Shown(const std::shared_ptr<engine::Node>& node) { return node->isVisible(); }
    // Taps a widget and returns the text of the confirmation box it opened, if any.
    std::optional<std::string> TapForConfirm(const std::shared_ptr<engine::Node>& node) {
        Tap(node);
        Frame();
        const auto boxes = Popups("ConfirmBox");
        if (boxes.empty()) return std::nullopt;
        return boxes[0]->getChildByName<engine::ui::Text>("text")->string();
    }
    void Confirm() {
        const auto boxes = Popups("ConfirmBox");
        ASSERT_EQ(boxes.size(), 1u);
        // Throws away earlier messages, so that the caller finds only what the ok button sent.
        Sent();
        Tap(boxes[0]->getChildByName("ok"));
        Frame();
    }
    void ShowGoldShop() {
        ChangeMainMutexLayer(GAMELAYER_MONEYSHOP);
        Frame();
    }
};

// ---------------------------------------------------------------------------------------------
// Currency shops

TEST_F(ShopLayersTest, ASlotShowsItsGoodsCountPriceAndMarks) {
    // Slot 2 in the message is widget slot 3. The values after the goods are a count of 5, price
    // type 3, a price of 120 and the discount mark.
    ReceiveSlot(kGold, 2, 7, 5, 3, 120, 1);
    EXPECT_EQ(SlotName(kGold, 3), "Sword");
    EXPECT_EQ(SlotCount(kGold, 3), "5");
    const auto slot = SlotOf(kGold, 3);
    EXPECT_TRUE(Shown(slot->getChildByTag(SHOP_SLOT_DISCOUNT)));
    EXPECT_EQ(slot->getChildByTag<engine::LabelAtlas>(SHOP_SLOT_PRICE)->string(), "120");
    EXPECT_TRUE(Shown(slot->getChildByTag(SHOP_SLOT_PRICESIGN)));
    EXPECT_FALSE(Shown(slot->getChildByTag(SHOP_SLOT_SOLDOUT)));

    // Fills the same slot again. The panel fetched above is still used for the checks, so the
    // message has to update the widget in place and also take the discount mark away.
    ReceiveSlot(kGold, 2, 8, 1, 0, 900, 0);
    EXPECT_EQ(SlotName(kGold, 3), "Potion");
    EXPECT_EQ(SlotCount(kGold, 3), "") << "a count of 1 is not shown";
    EXPECT_FALSE(Shown(slot->getChildByTag(SHOP_SLOT_DISCOUNT)));
    // The records are indexed by the slot in the message, here 2, and a record is empty until its
    // slot has been received.
    ASSERT_TRUE(g_moneyShopData[2]);
    EXPECT_EQ(g_moneyShopData[2]->priceValue, 900);

    // Another shop number or a slot outside 0 to 5 changes nothing.
    ReceiveSlot(3, 2, 7, 5, 0, 1);
    ReceiveSlot(kGold, 6, 7, 5, 0, 1);
    ReceiveSlot(kGold, -1, 7, 5, 0, 1);
    EXPECT_EQ(SlotName(kGold, 3), "Potion");
    // Slot 6 must be dropped and not moved to the last record, so record 5 has to be empty still.
    EXPECT_FALSE(g_moneyShopData[5]);
}

TEST_F(ShopLayersTest, ASoldOutSlotIgnoresTapsUntilItIsOfferedAgain) {
    ShowGoldShop();
    // The last value marks the slot as sold out. Sending the same slot with 0 below makes it
    // available again.
    ReceiveSlot(kGold, 0, 7, 2, 0, 300, 0, 1);
    EXPECT_TRUE(Shown(SlotOf(kGold, 1)->getChildByTag(SHOP_SLOT_SOLDOUT)));
    EXPECT_FALSE(TapForConfirm(SlotOf(kGold, 1)));

    ReceiveSlot(kGold, 0, 7, 2, 0, 300, 0, 0);
    EXPECT_FALSE(Shown(SlotOf(kGold, 1)->getChildByTag(SHOP_SLOT_SOLDOUT)));
    const auto text = TapForConfirm(SlotOf(kGold, 1));
    ASSERT_TRUE(text);
    // Price type 0 is paid in gold. The text joins the price 300, the count 2 and the goods' name.
    EXPECT_EQ(*text, "确定花费300金币购买2个Sword吗？");
    Confirm();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_BUYSHOPGOODS");
    // The purchase names the shop and the slot as the server counts it, so widget slot 1 goes out
    // as 0.
    EXPECT_EQ(sent[0].values, Ints({kGold, 0}));
}

TEST_F(ShopLayersTest, TheRefreshConfirmationQuotesThePriceOfTheRefreshesMade) {
    ShowGoldShop();
    const auto refresh = CurrencyShopContent(kGold)->getChildByTag(SHOP_TAG_REFRESH);
    // The pairs lie on both sides of each price step: up to 2 refreshes made the price is 50, from
    // 3 to 7 it is 100, and at 8 it is 200.
    const std::pair<int, int> prices[] = {{0, 50}, {2, 50}, {3, 100}, {7, 100}, {8, 200}};
    for (auto [made, price] : prices) {
        SCOPED_TRACE(made);
        // One refresh count per shop, in the order of the shop numbers, so the gold shop's count
        // comes first.
        Receive("MSG_SC_SHOPNUM", Ints({made, 0, 0}));
        EXPECT_EQ(CurrencyShopContent(kGold)
                      ->getChildByTag<engine::ui::Text>(SHOP_TAG_FLUSHNUM)
                      ->string(),
                  strTodayReflushNum + ": " + std::to_string(made));
        const auto text = TapForConfirm(refresh);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, "花费" + std::to_string(price) + "钻石刷新商店中的物品？");
        // Also closes the box. Without that, the next round would read the old price from the box
        // still open.
        Confirm();
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, "MSG_CS_REFRESHSHOP");
        EXPECT_EQ(sent[0].values, Ints({kGold}));
    }
}

TEST_F(ShopLayersTest, AnHonourShopOpenedBeforeItsDataShowsBlankSlotsThatIgnoreTaps) {
    AddPopupAboveScreens(CreateHonorShopLayer());
    Frame();
    ASSERT_EQ(Popups("HonorShop").size(), 1u);
    // The popup opens without any slot data. Its six slots exist but are blank, and with no goods
    // to buy a tap must not lead to a confirmation.
    for (int slot = 1; slot <= 6; ++slot) {
        EXPECT_EQ(SlotName(kHonor, slot), "") << slot;
        EXPECT_FALSE(TapForConfirm(SlotOf(kHonor, slot))) << slot;
    }
    // A slot arriving while it is open is drawn and bought with shop number 1.
    ReceiveSlot(kHonor, 0, 8, 3, 1, 40);
    EXPECT_EQ(SlotName(kHonor, 1), "Potion");
    ASSERT_TRUE(TapForConfirm(SlotOf(kHonor, 1)));
    Confirm();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].values, Ints({kHonor, 0}));
    // Creating the shop while it is open returns the open popup. The cast gives both sides of the
    // comparison the same pointer type.
    EXPECT_EQ(std::static_pointer_cast<engine::Node>(CreateHonorShopLayer()),
              Popups("HonorShop")[0])
        << "one at a time";
}

TEST_F(ShopLayersTest, APopupShopIsFilledFromTheStateAndFollowsItsBalance) {
    // Slot, refresh count and balance all arrive before the popup exists. They have to be kept in
    // the state and drawn when it opens.
    ReceiveSlot(kHonor, 5, 7, 1, 1, 70);
    Receive("MSG_SC_SHOPNUM", Ints({0, 4, 0}));
    Receive("MSG_SC_ACTORHONOR", Ints({1234}));
    EXPECT_FALSE(CurrencyShopContent(kHonor)) << "not built until opened";

    AddPopupAboveScreens(CreateHonorShopLayer());
    Frame();
    const auto content = CurrencyShopContent(kHonor);
    ASSERT_TRUE(content);
    EXPECT_EQ(SlotName(kHonor, 6), "Sword");
    EXPECT_EQ(content->getChildByTag<engine::ui::Text>(SHOP_TAG_FLUSHNUM)->string(),
              strTodayReflushNum + ": 4");
    // Looks the digits up again on each call, so the second check reads the label as it is after
    // the new balance message.
    const auto digits = [&] {
        return content->getChildByTag(SHOP_TAG_BALANCE)
            ->getChildByTag(kHonor)
            ->getChildByTag<engine::LabelAtlas>(SHOP_BALANCE_DIGITS)
            ->string();
    };
    EXPECT_EQ(digits(), "1234");
    Receive("MSG_SC_ACTORHONOR", Ints({99}));
    EXPECT_EQ(digits(), "99");

    Tap(content->getChildByTag(SHOP_TAG_CLOSE));
    Frame();
    EXPECT_TRUE(Popups("HonorShop").empty());
    // Closing the popup also ends its content, so messages that arrive later go to the state alone
    // until the shop is opened again.
    EXPECT_FALSE(CurrencyShopContent(kHonor));
    // The medal shop is the same body with its own records.
    ReceiveSlot(2, 1, 8, 2, 2, 15);
    AddPopupAboveScreens(CreateMedalShopLayer());
    Frame();
    EXPECT_EQ(SlotName(2, 2), "Potion");
}

TEST_F(ShopLayersTest, TheArenaOpensTheHonourShopAndTheBattlefieldTheMedalShop) {
    const struct {
        int screen, button;
        const char* popup;
    } openers[] = {{GAMELAYER_SELARENA, SELARENA_TAG_SHOP, "HonorShop"},
                   {GAMELAYER_SELBATTLEFIELD, SELBATTLEFIELD_TAG_SHOP, "MedalShop"}};
    // Each round brings one screen to the front and taps its own shop button, expecting exactly
    // one popup of the matching shop.
    for (const auto& opener : openers) {
        ChangeMainMutexLayer(opener.screen);
        Frame();
        Tap(gameScene->getChildByTag(opener.screen)->getChildByTag(opener.button));
        Frame();
        const auto popups = Popups(opener.popup);
        ASSERT_EQ(popups.size(), 1u) << opener.popup;
        // Takes the popup away so that it does not cover the next screen's button.
        popups[0]->removeFromParent();
    }
}

TEST_F(ShopLayersTest, TheGoldShopFollowsGoldAndDiamondsWhileHidden) {
    Receive("MSG_SC_ACTORMONEY", Ints({4321}));
    Receive("MSG_SC_ACTORDIAMOND", Ints({56}));
    // Unlike the popup shops, the gold shop has its content without being opened, so it must
    // follow the balances while another screen is in front. Tag 0 holds the gold and tag 3 the
    // diamonds.
    const auto area = CurrencyShopContent(kGold)->getChildByTag(SHOP_TAG_BALANCE);
    EXPECT_EQ(
        area->getChildByTag(0)->getChildByTag<engine::LabelAtlas>(SHOP_BALANCE_DIGITS)->string(),
        "4321");
    EXPECT_EQ(
        area->getChildByTag(3)->getChildByTag<engine::LabelAtlas>(SHOP_BALANCE_DIGITS)->string(),
        "56");
}

// ---------------------------------------------------------------------------------------------
// Treasure shop

class TreasureShopTest : public ShopLayersTest {
protected:
    static std::shared_ptr<engine::Node> Content() {
        // Found through gameScene, so the checks also work while the treasure shop is not the
        // screen in front.
        return gameScene->getChildByTag(GAMELAYER_TREASURESHOP)->getChildByName("panel");
    }
    static std::shared_ptr<engine::Node> Prize() {
        return Content()->getChildByTag(TREASURE_TAG_PRIZE);
    }
    static std::string PrizeName() {
        return Prize()->getChildByTag<engine::ui::Text>(TREASURE_PRIZE_NAME)->string();
    }
    static std::vector<std::string> PropTexts() {
        std::vector<std::string> texts;
        const auto props = Prize()->getChildByTag<RichText>(TREASURE_PRIZE_PROPS);
        // Each text run becomes one entry and other elements are left out, so two attributes give
        // two strings.
        for (const RichTextElement& element : props->elements())
            if (const auto* run = std::get_if<RichTextRun>(&element)) texts.push_back(run->text);
        return texts;
    }
    static std::string Count() {
        return Content()->getChildByTag<engine::ui::Text>(TREASURE_TAG_COUNT)->string();
    }
};

TEST_F(TreasureShopTest, TheCountIsShownOnlyBelowTheNoLimitMark) {
    // The first value is the number of draws made today and the second the limit. A limit of 999
    // counts as none and leaves the label empty, while 10 gives "3/10".
    Receive("MSG_SC_SGZTNUM", Ints({3, 999}));
    EXPECT_EQ(Count(), "");
    Receive("MSG_SC_SGZTNUM", Ints({3, 10}));
    EXPECT_EQ(Count(), "今日抽取次数：3/10");
}

TEST_F(TreasureShopTest, TheDrawnGoodsShowsItsAttributesOrElseItsDescription) {
    // The first value is the price of a gold draw and the second the goods drawn.
    Receive("MSG_SC_BAOWUDATA", Ints({2500, 7, 2}));
    EXPECT_EQ(Content()
                  ->getChildByTag(TREASURE_TAG_GOLDDRAW)
                  ->getChildByTag<engine::LabelAtlas>(TREASURE_DRAW_PRICE)
                  ->string(),
              "2500");
    EXPECT_EQ(PrizeName(), "Sword");
    EXPECT_EQ(PropTexts(), (std::vector<std::string>{"物理攻击: 30", "暴击: 4"}));
    ASSERT_TRUE(Prize()->getChildByName("goods"));
    EXPECT_EQ(Prize()->getChildByName("goods")->tag(), 7);

    Receive("MSG_SC_BAOWUDATA", Ints({2500, 8, 1}));
    EXPECT_EQ(PrizeName(), "Potion");
    // Goods 8 has no attributes, so its description takes their place as a single run.
    EXPECT_EQ(PropTexts(), (std::vector<std::string>{"Heals a little"}));
    EXPECT_EQ(Prize()->getChildByName("goods")->tag(), 8) << "the old cell was replaced";
}

TEST_F(TreasureShopTest, OpeningEmptiesThePrizeAreaAndTheDrawButtonsSendAtOnce) {
    // Fills the prize area before the screen opens; otherwise the empty area checked below would
    // prove nothing.
    Receive("MSG_SC_BAOWUDATA", Ints({2500, 7, 2}));
    ChangeMainMutexLayer(GAMELAYER_TREASURESHOP);
    Frame();
    // Opening the screen clears the stored goods as well as the widgets, so an old prize cannot be
    // drawn again from the state.
    EXPECT_EQ(g_treasureShopData.goodsID, 0);
    EXPECT_EQ(PrizeName(), "");
    EXPECT_TRUE(PropTexts().empty());
    EXPECT_FALSE(Prize()->getChildByName("goods"));
    // The diamond price does not come from the message above, whose 2500 belongs to the gold draw.
    EXPECT_EQ(Content()
                  ->getChildByTag(TREASURE_TAG_DIAMONDDRAW)
                  ->getChildByTag<engine::LabelAtlas>(TREASURE_DRAW_PRICE)
                  ->string(),
              "100");

    Sent();
    // Both taps happen before the frame runs and must give two messages in the order of the taps,
    // with 0 for the gold draw and 1 for the diamond draw.
    Tap(Content()->getChildByTag(TREASURE_TAG_GOLDDRAW)->getChildByTag(TREASURE_DRAW_BUTTON));
    Tap(Content()->getChildByTag(TREASURE_TAG_DIAMONDDRAW)->getChildByTag(TREASURE_DRAW_BUTTON));
    Frame();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "MSG_CS_CALLBAOWU");
    EXPECT_EQ(sent[0].values, Ints({0}));
    EXPECT_EQ(sent[1].values, Ints({1}));
    EXPECT_TRUE(Popups("ConfirmBox").empty()) << "draws need no confirmation";
}

// ---------------------------------------------------------------------------------------------
// Gold purchase

class BuyMoneyTest : public ShopLayersTest {
protected:
    // Replaces the goods of the base class. These tests need only the five purchases a day for VIP
    // level 0.
    void FillTables() override { g_VIPInfo[0].buyMoneyNum = 5; }
    static std::shared_ptr<engine::Node> Panel() {
        // Takes the first popup without a check, so the popup has to be open before a label is
        // read.
        return Popups("BuyMoney")[0]->getChildByName("panel");
    }
    static std::string Label(const char* name) {
        return Panel()->getChildByName<engine::ui::Text>(name)->string();
    }
    void Open() {
        AddPopupAboveScreens(CreateBuyMoneyLayer());
        Frame();
        ASSERT_EQ(Popups("BuyMoney").size(), 1u);
    }
    // The values are the gold one purchase brings, the number of purchases made today and whether
    // the last one was doubled.
    void ReceiveBuyMoney(int moneyNum, int bought, int doubled) {
        Receive("MSG_SC_BUYMONEY", Ints({moneyNum, bought, doubled}));
    }
};

TEST_F(BuyMoneyTest, TheOfferQuotesThePriceOfThePurchasesMade) {
    Open();
    EXPECT_EQ(Label("offer"), "花费10钻石购买0金币") << "an empty record counts as 0";
    // The pairs lie on both sides of the price steps: 10 diamonds up to 9 purchases, 20 from 10 to
    // 29, and 40 at 30.
    const std::pair<int, int> prices[] = {{9, 10}, {10, 20}, {29, 20}, {30, 40}};
    for (auto [bought, price] : prices) {
        // An empty record makes the next message count as the first one after login, with no
        // earlier number to compare it to.
        g_buyMoney = {};
        ReceiveBuyMoney(8000, bought, 0);
        EXPECT_EQ(Label("offer"), "花费" + std::to_string(price) + "钻石购买8000金币") << bought;
    }
}

TEST_F(BuyMoneyTest, TheResultShowsWhatAPurchaseJustMadeCost) {
    Open();
    // A purchase is recognised only when the count grows by exactly one over a known earlier
    // count, which neither this first message nor the jump from 4 to 6 does.
    ReceiveBuyMoney(8000, 4, 0);
    EXPECT_EQ(Label("result"), "") << "the first message after login is no purchase";
    ReceiveBuyMoney(8000, 6, 0);
    EXPECT_EQ(Label("result"), "") << "4 then 6 is no purchase just made";
    struct Case {
        int before, after, doubled;
        const char* result;
    };
    // The cost shown is the price before the purchase. Going from 9 to 10 cost 10, although the
    // next one costs 20, and going from 10 to 11 cost 20. A doubled purchase adds a note behind
    // the amount, which stays at 8000 in the text.
    for (const Case& c :
         {Case{9, 10, 0, "花费10钻石，获得8000金币"}, Case{10, 11, 0, "花费20钻石，获得8000金币"},
          Case{11, 12, 0, "花费20钻石，获得8000金币"},
          Case{31, 32, 1, "花费40钻石，获得8000金币(暴击！金币翻倍x2)"}}) {
        // Without this, the step from the previous case's count could be taken for a purchase; now
        // only the step from before to after can be one.
        g_buyMoney = {};
        ReceiveBuyMoney(8000, c.before, 0);
        ReceiveBuyMoney(8000, c.after, c.doubled);
        EXPECT_EQ(Label("result"), c.result) << c.after;
    }
}

TEST_F(BuyMoneyTest, NoPurchaseLeftGreysTheButtonAndItIgnoresTaps) {
    // The gold plus of the main screen opens the popup.
    Tap(gameScene->getChildByTag(GAMELAYER_MAINUI)
            ->getChildByTag(MAINUI_TAG_TOPBAR)
            ->getChildByTag(MAINUI_TOP_MONEYPLUS));
    Frame();
    ASSERT_EQ(Popups("BuyMoney").size(), 1u);
    // Three of the five purchases are used, so two are left and the button still works.
    ReceiveBuyMoney(8000, 3, 0);
    EXPECT_EQ(Label("left"), "今日还可购买2次");
    EXPECT_EQ(Label("vip"), "当前VIP等级：0");
    // The same button is checked again after the next message, so it has to be disabled in place
    // and not replaced.
    const auto buy = Panel()->getChildByName<engine::ui::Button>("buy");
    EXPECT_TRUE(buy->isEnabled());
    Sent();
    Tap(buy);
    Frame();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_BUYMONEY");

    // With 5 of 5 made, nothing is left. The label changes to the text for that case, and the tap
    // below must send nothing.
    ReceiveBuyMoney(8000, 5, 0);
    EXPECT_FALSE(buy->isEnabled());
    EXPECT_EQ(Label("left"), strBuyMoneyNoneNum);
    Tap(buy);
    Frame();
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
