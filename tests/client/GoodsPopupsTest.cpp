// The goods detail popup (its button by mode and state, properties with the enchant bonus, the
// equip request, the bag changes), the goods source popup and the combine popup's path walk,
// material texts and unwinding as the bag changes.

#include "bridge/RichText.h"
#include "tests/client/GoodsFixture.h"

namespace {

class GoodsPopupsTest : public GoodsFixture {
protected:
    // Hero 1 at level 10 wearing slot 2 (602) only; hero 2 at level 30 wearing nothing.
    void ReceiveHeroesAndBag(const std::map<int, int>& bag) {
        ReceiveBag(bag);
        // The fifth value is the equipment bit field, in which bit 0 stands for slot 1: 0b10 marks
        // slot 2 as worn, and 0 marks no slot.
        ReceiveHeroes({{1, 10, 1, 1, 0b10, 100}, {2, 30, 1, 1, 0, 100}});
    }

    // Returns the text of each run of the "props" child in order and leaves line breaks out. A
    // detail popup must be open, since Detail() is used without a check.
    static std::vector<std::string> PropertyLines() {
        std::vector<std::string> lines;
        const auto props = Detail()->getChildByName<RichText>("props");
        for (const RichTextElement& element : props->elements())
            if (const auto* run = std::get_if<RichTextRun>(&element)) lines.push_back(run->text);
        return lines;
    }
};

TEST_F(GoodsPopupsTest, TheDetailButtonFollowsModeSlotBagAndLevel) {
    struct Case {
        const char* what;
        // Hero 0 with slot 0 stands for a popup opened from the bag, where no hero can equip the
        // goods.
        int goodsID, heroID, slot;
        const char* button;
    };
    // Bag: 601 (needs level 20) and 604 held; 603 and 605 not held, 603 has a recipe.
    const std::vector<Case> cases{
        {"from the bag", 604, 0, 0, "ok"},
        {"worn slot", 602, 1, 2, "ok"},
        {"not held, with a recipe", 603, 1, 3, "combinePath"},
        {"not held, no recipe", 605, 1, 5, "ok"},
        {"held, level reached", 604, 1, 4, "equip"},
        {"held, level too low", 601, 1, 1, "ok"},
        {"held, level reached by another hero", 601, 2, 1, "equip"},
    };
    ReceiveHeroesAndBag({{601, 1}, {604, 2}});
    for (const Case& c : cases) {
        OpenDetail(c.goodsID, c.heroID, c.slot);
        EXPECT_EQ(DetailButton(), c.button) << c.what;
        const bool haveLine = Detail()->getChildByName("have") != nullptr;
        // The line with the held count belongs to a hero's slot that is not worn. Slot 2 is the
        // one worn slot among the cases, so comparing with 2 is enough here.
        EXPECT_EQ(haveLine, c.heroID > 0 && c.slot != 2) << c.what;
        // The popup must be gone before the next case: while one is open, CreateGoodsDetailLayer
        // returns it and the next case would check the old goods.
        TapBeside();
        Frame();
        ASSERT_EQ(Detail(), nullptr) << c.what;
    }

    // The level line is red only for a hero below it.
    OpenDetail(601, 1, 1);
    const auto needLv = Detail()->getChildByName<engine::ui::Text>("needLv");
    ASSERT_TRUE(needLv);
    EXPECT_EQ(needLv->string(), std::string(strEquipNeedLv) + "20");
    EXPECT_EQ(needLv->textColor(), (engine::Color3B{255, 30, 30}));
    EXPECT_EQ(Detail()->getChildByName<engine::ui::Text>("have")->string(),
              FormatText(strHaveGoodsNum, 1));
    // A further call while open hands back the same popup.
    EXPECT_EQ(CreateGoodsDetailLayer(604, 0, 0), Detail());
}

TEST_F(GoodsPopupsTest, EquipSendsTheSlotIndexAndCloses) {
    ReceiveHeroesAndBag({{604, 1}});
    // Drops the messages sent so far, so that the count below covers the tap alone.
    server.TakeSentMessages();
    OpenDetail(604, 1, 4);
    Tap(Detail()->getChildByName("equip"));
    Frame();
    const auto sent = SentNamed("MSG_CS_EQUIP");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[0]), 1);
    // The request carries the slot counted from 0, so slot 4 is sent as 3.
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[1]), 3);
    EXPECT_EQ(Detail(), nullptr);
}

TEST_F(GoodsPopupsTest, PropertiesShowTheEnchantBonusOnlyOnAWornSlot) {
    ReceiveHeroesAndBag({});
    // A worn slot shows its bonus even when it is zero, hence "+0" and not a bare base value.
    OpenDetail(602, 1, 2);  // worn, enchant experience 0: level 0
    EXPECT_EQ(PropertyLines(),
              (std::vector<std::string>{HeroPropName[2] + ": 10+0", HeroPropName[4] + ": 20+0"}));
    Tap(Detail()->getChildByName("ok"));
    Frame();

    // 15 experience passes the first threshold (10): enchant level 1.
    Receive("MSG_SC_HEROEQUIP", Ints({1, 0b10, 0, 15, 0, 0, 0, 0}));
    // The message put 15 into the second of the six experience fields, which is slot 2. As 15 lies
    // between the thresholds 10 and 20, the level is 1 and the properties gain 3 and 5.
    OpenDetail(602, 1, 2);
    EXPECT_EQ(PropertyLines(),
              (std::vector<std::string>{HeroPropName[2] + ": 10+3", HeroPropName[4] + ": 20+5"}));
    Tap(Detail()->getChildByName("ok"));
    Frame();

    OpenDetail(602, 0, 0);  // from the bag: base values only
    EXPECT_EQ(PropertyLines(),
              (std::vector<std::string>{HeroPropName[2] + ": 10", HeroPropName[4] + ": 20"}));
}

TEST_F(GoodsPopupsTest, ABagChangeTurnsTheDetailButtonIntoEquipOrOK) {
    ReceiveHeroesAndBag({});
    OpenDetail(603, 1, 3);
    ASSERT_EQ(DetailButton(), "combinePath");
    ReceiveGoods(701, 4);  // another goods: still none of 603
    EXPECT_EQ(DetailButton(), "combinePath");
    // The popup stays open while the bag changes; its button and its count line must follow
    // without opening it again.
    ReceiveGoods(603, 2);
    EXPECT_EQ(DetailButton(), "equip");
    EXPECT_EQ(Detail()->getChildByName<engine::ui::Text>("have")->string(),
              FormatText(strHaveGoodsNum, 2));
    TapBeside();
    Frame();

    // Hero 1 is below 601's level 20: held, but only OK.
    OpenDetail(601, 1, 1);
    ReceiveGoods(601, 1);
    EXPECT_EQ(DetailButton(), "ok");
}

TEST_F(GoodsPopupsTest, TheSourcePopupNamesTheGoodsAndWhereItIsFound) {
    AddPopupAboveScreens(CreateGoodsSourceLayer(705));
    Frame();
    const auto popups = Popups("GoodsSource");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->getChildByName<engine::ui::Text>("name")->string(), "材料705");
    EXPECT_EQ(popups[0]->getChildByName<engine::ui::Text>("source")->string(), "来自705");
    // Asking for 707 while the popup for 705 is open returns the open one, so the new goods ID has
    // no effect.
    EXPECT_EQ(CreateGoodsSourceLayer(707), popups[0]);
    Tap(popups[0]->getChildByName("ok"));
    Frame();
    EXPECT_TRUE(Popups("GoodsSource").empty());
}

TEST_F(GoodsPopupsTest, TheCombinePathWalksDownAndBackByTouches) {
    // One 701 of the two needed leaves the top step short, while five 707 are enough for a 702,
    // which needs two. That makes the lowest step the one that can be combined.
    ReceiveHeroesAndBag({{701, 1}, {707, 5}});
    OpenDetail(606, 1, 6);
    Tap(Detail()->getChildByName("combinePath"));
    Frame();
    ASSERT_NE(Combine(), nullptr);
    ASSERT_NE(Detail(), nullptr) << "the detail stays open below";
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606}));
    // The text is held over needed. Red marks a material that is short: 1 of 2 for 701, and 0 of 1
    // for 705.
    EXPECT_EQ(MaterialText(1)->string(), "1/2");
    EXPECT_EQ(MaterialText(1)->textColor(), (engine::Color3B{255, 50, 50}));
    EXPECT_EQ(MaterialText(2)->string(), "0/1");
    EXPECT_FALSE(CombineEnabled());

    Tap(Material(1));  // 701 has a recipe: one level down
    Frame();
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701}));
    // The counts run beside the path: one 606 is sought, and it needs two 701. One level further
    // down, each 701 needs three 702, which gives 1, 2, 3.
    EXPECT_EQ(GoodsCombineCounts(), (std::vector<int>{1, 2}));
    Tap(Material(1));
    Frame();
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701, 702}));
    EXPECT_EQ(GoodsCombineCounts(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(MaterialText(1)->string(), "5/2");
    EXPECT_EQ(MaterialText(1)->textColor(), engine::Color3B::white());
    EXPECT_TRUE(CombineEnabled());

    Tap(Material(1));  // 707 has no recipe: its source, the path unchanged
    Frame();
    EXPECT_EQ(Popups("GoodsSource").size(), 1u);
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701, 702}));
    Tap(Popups("GoodsSource")[0]->getChildByName("ok"));
    Frame();

    // Clears earlier requests, so that only the one sent by the combine button is counted.
    server.TakeSentMessages();
    Tap(CombinePart("combine"));
    Frame();
    const auto sent = SentNamed("MSG_CS_COMGOODS");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[0]), 702);
    EXPECT_NE(Combine(), nullptr) << "the popup stays open";

    Tap(PathCell(3));  // the last one: drawn again, unchanged
    Frame();
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701, 702}));
    // A tap on an earlier path cell cuts off the steps after it, in the counts as well as in the
    // path.
    Tap(PathCell(1));
    Frame();
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606}));
    EXPECT_EQ(GoodsCombineCounts(), (std::vector<int>{1}));
}

TEST_F(GoodsPopupsTest, EachSatisfiedStepUnwindsOneLevelAndTheSoughtGoodsCloses) {
    // 200 is below the 300 that 606 costs, so the price is red, yet the combine button must not
    // depend on it.
    Receive("MSG_SC_ACTORMONEY", Ints({200}));
    ReceiveHeroesAndBag({{707, 6}, {705, 1}});
    OpenDetail(606, 1, 6);
    Tap(Detail()->getChildByName("combinePath"));
    Frame();
    const auto price = std::dynamic_pointer_cast<engine::ui::Text>(CombinePart("price"));
    EXPECT_EQ(price->string(), "300");
    EXPECT_EQ(price->textColor(), (engine::Color3B{255, 50, 50})) << "200 gold is short of 300";
    Tap(Material(1));
    Frame();
    Tap(Material(1));
    Frame();
    ASSERT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701, 702}));

    // The server's answers to combining 702 three times, then 701 twice, then 606.
    ReceiveGoods(707, 4);
    ReceiveGoods(702, 1);
    // Each combining reports the used material first and the product after it: 707 falls from 6 to
    // 4, 2 and 0 while 702 rises to 1, 2 and 3.
    ReceiveGoods(707, 2);
    ReceiveGoods(702, 2);
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701, 702})) << "2 of 3";
    EXPECT_EQ(MaterialText(1)->string(), "2/2");
    // Between the two reports of the last combining there is no 707 left and only two 702, so the
    // button goes off but the path must stay.
    ReceiveGoods(707, 0);
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701, 702}));
    EXPECT_FALSE(CombineEnabled());
    ReceiveGoods(702, 3);
    // Three 702 meet the count of the last step, so that step is dropped and 701 is the goods to
    // combine again.
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701}));
    EXPECT_EQ(MaterialText(1)->string(), "3/3");
    EXPECT_TRUE(CombineEnabled());

    ReceiveGoods(702, 0);
    ReceiveGoods(701, 1);
    // Using up the 702 does not bring back the dropped step, and one 701 of two is not enough to
    // leave this one.
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701})) << "1 of 2";
    ReceiveGoods(701, 2);
    EXPECT_EQ(GoodsCombinePath(), (std::vector<int>{606}));
    EXPECT_EQ(MaterialText(1)->string(), "2/2");
    EXPECT_TRUE(CombineEnabled()) << "gold is the server's to check";

    // Losing the materials of 606 changes nothing about the sought goods, so the popup stays until
    // 606 itself arrives.
    ReceiveGoods(701, 0);
    ReceiveGoods(705, 0);
    EXPECT_NE(Combine(), nullptr);
    ReceiveGoods(606, 1);
    EXPECT_EQ(Combine(), nullptr);
    // Hero 1 (level 10) reaches 606's level 1: the detail below offers equip now.
    EXPECT_EQ(DetailButton(), "equip");
}

}  // namespace
