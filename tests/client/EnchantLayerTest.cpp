// The enchant screen: picking a hero and a slot, adding materials by tap and hold on the manual
// clock, removing them, the preview and its cost, the request, and the server's answers.

#include "client/GameScene/EnchantLayer.h"

#include "client/GameScene/MainMutexLayer.h"
#include "client/functions.h"
#include "client/requests.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tests/client/EnchantFixture.h"

namespace {

// Each test drives the whole screen: messages arrive as if from the server, taps go through real
// nodes, and results are read back from the screen's texts, GetEnchantSelection and the messages
// sent.
class EnchantLayerTest : public EnchantFixture {
protected:
    // The level enters the cost: the 48000 expected in the preview test is (3 - 1) x 200 x 120, so
    // another level here changes that figure.
    void BeforeGameScene() override { g_actorData.level = 120; }

    // Hero 1 shown, slot 1 (goods rank 3) chosen, with this bag.
    void PickSlot1(const std::map<int, int>& bag, int equipExp1 = 0) {
        // Heroes and bag arrive before the screen is opened, and the hero is chosen before the
        // slot, because another hero clears the slot. Whatever was sent on the way is dropped at
        // the end, so a test sees just the requests it causes itself.
        ReceiveHeroes(equipExp1);
        ReceiveBag(bag);
        ChangeMainMutexLayer(GAMELAYER_ENCHANTSHOP);
        Frame();
        OnEnchantHeroChosen(1);
        Tap(Slot(1));
        server.TakeSentMessages();
    }

    // Looked up anew on each call, so no test holds on to a node the screen may have replaced.
    static std::shared_ptr<engine::Node> Screen() {
        return gameScene->getChildByTag(GAMELAYER_ENCHANTSHOP);
    }
    static std::shared_ptr<engine::Node> Slot(int slot) {
        return Screen()->getChildByName("hero")->getChildByTag(ENCHANT_TAG_SLOT + slot);
    }
    static engine::Node* Materials() {
        return Screen()
            ->getChildByTag<engine::ui::ScrollView>(ENCHANT_TAG_MATERIALS)
            ->innerContainer();
    }
    // The material's cell, the list scrolled to show it.
    static std::shared_ptr<engine::Node> Material(int goodsID) {
        // A material without a cell gives null and leaves the list where it is.
        const auto cell = Materials()->getChildByTag(goodsID);
        if (!cell) return cell;
        const auto list = Screen()->getChildByTag<engine::ui::ScrollView>(ENCHANT_TAG_MATERIALS);
        // A tap is aimed at the cell's place on screen, so the cell has to lie inside the list's
        // window. Inner y plus cell y comes to half the list's height plus 40, whichever row the
        // cell is in.
        list->setInnerPosition({0.0f, list->contentSize().height / 2 - cell->position().y + 40});
        return cell;
    }
    // The held number alone while none is chosen ("7"), otherwise chosen/held ("2/5").
    static std::string CountText(int goodsID) {
        return Material(goodsID)->getChildByTag<engine::ui::Text>(GOODSCELL_TAG_COUNT)->string();
    }
    static bool MinusShown(int goodsID) {
        return Material(goodsID)->getChildByTag(ENCHANT_CELL_TAG_MINUS)->isVisible();
    }
    static std::string Text(const char* name) {
        return Screen()->getChildByName<engine::ui::Text>(name)->string();
    }
    // The materials' goods IDs from the top-left, row by row.
    static std::vector<int> ListedMaterials() {
        // A copy of the pointers, so that sorting leaves the container's own child order alone.
        std::vector<std::shared_ptr<engine::Node>> cells(Materials()->children().begin(),
                                                         Materials()->children().end());
        // y grows upwards, so the greater y comes first. The comparison is exact: cells of one row
        // must have the same y to be ordered by x.
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
            if (a->position().y != b->position().y) return a->position().y > b->position().y;
            return a->position().x < b->position().x;
        });
        std::vector<int> ids;
        for (const auto& cell : cells)
            ids.push_back(cell->tag());
        return ids;
    }
    // Returns a copy. Reading a missing material with [] therefore gives 0 without adding an entry
    // to the selection itself.
    std::map<int, int> Chosen() const { return GetEnchantSelection().materials; }
};

TEST_F(EnchantLayerTest, MaterialsAreListedInTheirOrderAndFollowTheBag) {
    ReceiveHeroes();
    ReceiveBag({{921, 2}, {930, 5}, {909, 1}, {920, 3}, {908, 7}});
    // 930 is held but absent from the enchant goods list, and 910 to 917 are in the list but not
    // held; neither sort gets a cell.
    EXPECT_EQ(ListedMaterials(), (std::vector<int>{908, 909, 920, 921}));
    EXPECT_EQ(CountText(909), "1");  // a single unit still shows its number
    EXPECT_FALSE(MinusShown(908));

    ReceiveGoods(930, 8);  // not a material
    EXPECT_EQ(ListedMaterials(), (std::vector<int>{908, 909, 920, 921}));
    ReceiveGoods(909, 0);
    ReceiveGoods(910, 0);
    // A count of zero takes the cell of 909 away, and for 910, which had none, adds none.
    EXPECT_EQ(ListedMaterials(), (std::vector<int>{908, 920, 921}));
    ReceiveGoods(909, 4);
    // 909 returns to its place between 908 and 920 instead of going to the end.
    EXPECT_EQ(ListedMaterials(), (std::vector<int>{908, 909, 920, 921}));
    EXPECT_EQ(CountText(909), "4");
    ReceiveGoods(908, 6);
    EXPECT_EQ(CountText(908), "6");
}

TEST_F(EnchantLayerTest, HoldingAddsOneAtATimeThenMoreUpToWhatIsHeld) {
    // The fixture's limit of 300 would stop the hold early. The most added here is 5 x 10 + 30 x
    // 20 = 650, below even the first threshold of 1000, so what is held is the only limit.
    g_enchantExpInfo[3] = {1000, 1000};
    PickSlot1({{908, 5}, {909, 30}}, 0);
    struct Case {
        int goodsID;
        double seconds;
        int chosen;
    };
    // 908: 5 held, a long hold adds 1 five times and then nothing. 909: 30 held, after eleven
    // additions of 1 they come 2 at a time: 1 + 0.1 x 15 s makes 15 additions and the release one
    // more, 11 x 1 + 5 x 2 = 21.
    for (const Case c : {Case{908, 3.0, 5}, Case{909, 1.0 + 15 * 0.1, 21}}) {
        Hold(*Material(c.goodsID), c.seconds);
        EXPECT_EQ(Chosen()[c.goodsID], c.chosen) << c.goodsID;
    }
    EXPECT_EQ(CountText(908), "5/5");
    EXPECT_EQ(CountText(909), "21/30");
    EXPECT_EQ(GetEnchantSelection().pendingExp, 5 * 10 + 21 * 20);
    // The rest of 909 is 9: the hold's step is lowered to what remains.
    Hold(*Material(909), 1.0 + 12 * 0.1);
    // 21 + 9 = 30, all that is held; the ticks left over in the hold add nothing.
    EXPECT_EQ(Chosen()[909], 30);
    Hold(*Material(909), 0.0, true);
    EXPECT_EQ(Chosen()[909], 30);
}

TEST_F(EnchantLayerTest, NoAdditionsOnceTheHighestLevelIsReached) {
    // Goods rank 3: highest enchant level 2, reached at 100 + 200 experience.
    PickSlot1({{908, 50}, {909, 50}}, 270);
    // 270 + 20 = 290 is still below 300, so the second tap is accepted and ends at 310. The tap on
    // 908 then finds the limit passed and is refused.
    Tap(Material(909));
    Tap(Material(909));
    EXPECT_EQ(Chosen()[909], 2);  // the second carries it past 300: the test comes before each
    EXPECT_TRUE(FlowTexts().empty());
    Tap(Material(908));
    // Tested with count, since a refused addition must leave no entry at all, not even one of
    // zero.
    EXPECT_EQ(Chosen().count(908), 0u);
    EXPECT_EQ(FlowTexts(), std::vector<std::string>{strExpIsFull});
    // The current level includes the chosen materials: 270 alone would be level 1 (100 used, 170
    // of 200), 310 is level 2. At the top the next level repeats the current one.
    EXPECT_EQ(Text("curLevel"), FormatText(strEnchantLv, 2));
    EXPECT_EQ(Text("nextLevel"), FormatText(strEnchantLv, 2));
    EXPECT_EQ(Text("expText"), strEnchantMax);
}

// Goods 1102 has no thresholds, so it counts as full from the start and every addition is refused
// with the same message.
TEST_F(EnchantLayerTest, ARankOneEquipmentCannotBeEnchanted) {
    PickSlot1({{908, 50}});
    Tap(Slot(2));
    ASSERT_EQ(GetEnchantSelection().slot, 2);
    // A tap, then a hold of 1.5 s. A refused addition does not end the hold: it tries again at
    // each 0.1 s tick and once more on release.
    for (double seconds : {0.0, 1.5}) {
        Hold(*Material(908), seconds);
        EXPECT_TRUE(Chosen().empty());
    }
    EXPECT_EQ(FlowTexts().size(), 7u);  // one per attempted addition: 1 + 5 + 1
    for (const std::string& text : FlowTexts())
        EXPECT_EQ(text, strExpIsFull);
    Tap(Screen()->getChildByName("enchantBtn"));
    EXPECT_TRUE(server.TakeSentMessages().empty());
}

TEST_F(EnchantLayerTest, PreviewShowsLevelPropertiesAndCost) {
    PickSlot1({{908, 20}}, 80);
    EXPECT_EQ(Text("goodsName"), "烈焰之剑");
    EXPECT_EQ(Text("prop1"), HeroPropName[2] + ": 100+0");
    EXPECT_EQ(Text("prop2"), HeroPropName[6] + ": 20+0");
    // The goods has two properties, so the third row is hidden.
    EXPECT_FALSE(Screen()->getChildByName("prop3")->isVisible());
    EXPECT_EQ(Text("expText"), "80/100");
    EXPECT_EQ(Text("cost"), "0");

    for (int i = 0; i < 12; ++i)
        Tap(Material(908));
    // 12 units of 10 experience on goods rank 3: (3 - 1) x 200 x 120.
    EXPECT_EQ(Text("cost"), "48000");
    // 80 + 120 = 200 experience: the first 100 buys level 1 and 100 remains of the 200 for level
    // 2, hence "100/200" and 50 percent. One level adds each property's growth once, 15 and 4.
    EXPECT_EQ(Text("curLevel"), FormatText(strEnchantLv, 1));
    EXPECT_EQ(Text("nextLevel"), FormatText(strEnchantLv, 2));
    EXPECT_EQ(Text("prop1"), HeroPropName[2] + ": 100+15");
    EXPECT_EQ(Text("prop2"), HeroPropName[6] + ": 20+4");
    EXPECT_EQ(Text("expText"), "100/200");
    EXPECT_FLOAT_EQ(Screen()->getChildByName<engine::ui::LoadingBar>("expBar")->percent(), 50.0f);
}

TEST_F(EnchantLayerTest, MinusTakesOneBackAndTheLastRemovesTheEntry) {
    PickSlot1({{908, 7}, {909, 3}});
    Tap(Material(908));
    Tap(Material(909));
    Tap(Material(909));
    ASSERT_TRUE(MinusShown(908));
    // The minus is a child of the cell, yet its tap must not also count as an addition: 909 goes
    // from 2 to 1.
    Tap(Material(909)->getChildByTag(ENCHANT_CELL_TAG_MINUS));
    EXPECT_EQ(Chosen(), (std::map<int, int>{{908, 1}, {909, 1}}));
    Tap(Material(908)->getChildByTag(ENCHANT_CELL_TAG_MINUS));
    // Comparing whole maps shows that the entry of 908 is erased; one left at 0 would fail here.
    EXPECT_EQ(Chosen(), (std::map<int, int>{{909, 1}}));
    EXPECT_FALSE(MinusShown(908));
    EXPECT_EQ(CountText(908), "7");
    EXPECT_EQ(GetEnchantSelection().pendingExp, 20);
}

TEST_F(EnchantLayerTest, PickingAndTouchingEmptyTheChosenMaterials) {
    PickSlot1({{908, 7}});
    Tap(Material(908));
    OnEnchantHeroChosen(1);  // the same hero: the slot stays
    EXPECT_EQ(GetEnchantSelection().slot, 1);
    EXPECT_TRUE(Chosen().empty());
    EXPECT_EQ(CountText(908), "7");

    Tap(Material(908));
    Tap(Slot(1));
    // Tapping the slot already chosen empties the materials as well.
    EXPECT_TRUE(Chosen().empty());

    // A slot not worn takes no touch; another hero clears the slot.
    Tap(Slot(3));
    EXPECT_EQ(GetEnchantSelection().slot, 1);
    OnEnchantHeroChosen(2);
    EXPECT_EQ(GetEnchantSelection().slot, 0);
    EXPECT_EQ(Text("expText"), strEnchantMax);
    // With no slot chosen a tap adds nothing and shows no message, unlike a tap on full equipment.
    Tap(Material(908));
    EXPECT_TRUE(Chosen().empty());
    EXPECT_TRUE(FlowTexts().empty());
}

TEST_F(EnchantLayerTest, EnchantSendsTheChosenMaterialsAndTheAnswerRedrawsTheHero) {
    PickSlot1({{908, 7}, {909, 3}});
    Tap(Screen()->getChildByName("enchantBtn"));
    EXPECT_TRUE(server.TakeSentMessages().empty());  // nothing chosen yet

    Tap(Material(909));
    Tap(Material(908));
    Tap(Material(908));
    Tap(Screen()->getChildByName("enchantBtn"));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].name, "MSG_CS_FUMO");
    // Hero 1, then 0 for slot 1, then the materials by ascending ID, although 909 was tapped
    // first.
    std::vector<protocol::Value> expected = Ints({1, 0, 908, 909});
    // IDs and counts are two blocks of kFumoMaterialSlots fields, each filled up with zeros: the
    // ID at 2 + k has its count at 2 + kFumoMaterialSlots + k. Here that is 2 of 908 and 1 of 909.
    expected.resize(2 + kFumoMaterialSlots, std::int64_t{0});
    expected.push_back(std::int64_t{2});
    expected.push_back(std::int64_t{1});
    expected.resize(2 + 2 * kFumoMaterialSlots, std::int64_t{0});
    EXPECT_EQ(sent[0].values, expected);
    EXPECT_EQ(GetEnchantSelection().slot, 1);  // kept until the answers come

    ReceiveGoods(908, 5);
    ReceiveGoods(909, 2);
    // The goods counts come before the equipment answer, so the 2 chosen units still show against
    // the new 5; the equipment answer is what empties the choice.
    EXPECT_EQ(CountText(908), "2/5");
    std::vector<protocol::Value> equip = Ints({1, 0b11, 140, 0, 0, 0, 0, 0});
    Receive("MSG_SC_HEROEQUIP", equip);
    EXPECT_TRUE(Chosen().empty());
    EXPECT_EQ(GetEnchantSelection().slot, 1);
    EXPECT_EQ(CountText(908), "5");
    // The level comes from the server's 140 for slot 1, not from the 40 experience of the
    // materials sent: 140 passes the first threshold of 100, so level 1 and one star.
    EXPECT_EQ(Text("curLevel"), FormatText(strEnchantLv, 1));
    EXPECT_EQ(Slot(1)->getChildByTag(EQUIPCELL_TAG_STARS)->children().size(), 1u);

    // The slot is no longer worn: it is let go.
    Receive("MSG_SC_HEROEQUIP", Ints({1, 0b10, 140, 0, 0, 0, 0, 0}));
    // Mask 0b10 leaves slot 2 worn, but the choice falls back to 0 and does not move there.
    EXPECT_EQ(GetEnchantSelection().slot, 0);
}

TEST_F(EnchantLayerTest, TheFortyThirdKindIsRefused) {
    // 43 materials of 1 experience each, all held.
    std::map<int, int> bag;
    // The tables are extended before PickSlot1, since the bag's cells follow the goods list.
    for (int goodsID = 2001; goodsID <= 2043; ++goodsID) {
        g_enchantGoodsInfo.goodsList.push_back(goodsID);
        g_enchantGoodsInfo.enchantValue[goodsID] = 1;
        bag[goodsID] = 1;
    }
    // 42 experience stays far below 1000, so the refusal can come from the number of kinds alone.
    g_enchantExpInfo[3] = {1000, 1000};
    PickSlot1(bag);
    for (int goodsID = 2001; goodsID <= 2043; ++goodsID)
        Tap(Material(goodsID));
    EXPECT_EQ(Chosen().size(), kFumoMaterialSlots);
    EXPECT_EQ(Chosen().count(2043), 0u);
    EXPECT_EQ(FlowTexts(), std::vector<std::string>{strEnchantKindsFull});
    Tap(Screen()->getChildByName("enchantBtn"));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // The last ID field, just before the counts begin, holds the 42nd material: no ID is lost or
    // pushed into the counts.
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[2 + kFumoMaterialSlots - 1]), 2042);
}

}  // namespace
