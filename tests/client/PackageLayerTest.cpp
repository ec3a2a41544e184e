// The bag screen: goods ID order six to a row, the counts, the bag changes, cells made once, the
// detail popup from a cell and the bottom menu's bag button.

#include "tests/client/GoodsFixture.h"

namespace {

// Sends bag and single-goods messages to the client and reads the result back from the live cell
// grid. ReceiveBag replaces the whole bag and ReceiveGoods changes one entry, after which
// ShownCells turns the grid into (goods ID, label) pairs to compare. The large-bag test also
// watches how many cells were made, and the tap test goes from the menu button to a cell and its
// detail popup.
class PackageLayerTest : public GoodsFixture {
protected:
    static engine::ui::CellGrid& Grid() { return *GetPackageGrid(); }

    // (goods ID, count label) of every entry, in entry order.
    static std::vector<std::pair<int, std::string>> ShownCells() {
        std::vector<std::pair<int, std::string>> shown;
        for (std::size_t i = 0; i < Grid().count(); ++i) {
            engine::Node* cell = Grid().cellAt(i);
            // Entries outside the rows in view may have no cell and are skipped. A missing label
            // reads "?", which keeps it apart from the empty text shown for a count of 1.
            if (!cell) continue;
            const auto label = cell->getChildByTag<engine::ui::Text>(GOODSCELL_TAG_COUNT);
            shown.emplace_back(cell->tag(), label ? label->string() : "?");
        }
        return shown;
    }
};

using Cells = std::vector<std::pair<int, std::string>>;

TEST_F(PackageLayerTest, CellsFollowTheBagInGoodsIDOrder) {
    ReceiveBag({{705, 2}, {3, 1}, {601, 12}, {702, 4}});
    EXPECT_EQ(ShownCells(), (Cells{{3, ""}, {601, "12"}, {702, "4"}, {705, "2"}}));
    EXPECT_EQ(Grid().layout().columns, 6);

    struct Change {
        const char* what;
        int goodsID;
        int count;
        Cells expected;
    };
    const std::vector<Change> changes{
        {"to 1: no number", 601, 1, {{3, ""}, {601, ""}, {702, "4"}, {705, "2"}}},
        {"to 0: the cell goes", 702, 0, {{3, ""}, {601, ""}, {705, "2"}}},
        {"absent to 5: a cell in ID order", 602, 5, {{3, ""}, {601, ""}, {602, "5"}, {705, "2"}}},
        {"0 for a goods without a cell", 999, 0, {{3, ""}, {601, ""}, {602, "5"}, {705, "2"}}},
        {"a number again", 3, 30, {{3, "30"}, {601, ""}, {602, "5"}, {705, "2"}}},
    };
    // The changes build on one another: 601 stays without a number from the first row on, so
    // reordering the rows breaks the expected lists.
    for (const Change& c : changes) {
        ReceiveGoods(c.goodsID, c.count);
        EXPECT_EQ(ShownCells(), c.expected) << c.what;
    }

    // The full bag message starts over.
    ReceiveBag({{707, 1}});
    EXPECT_EQ(ShownCells(), (Cells{{707, ""}}));
}

TEST_F(PackageLayerTest, ABigBagKeepsItsCellsThroughBagMessages) {
    std::map<int, int> bag;
    // Counts run from 1 to 7 (goods 7 gets 0 + 1), never 0, so all 300 goods keep an entry.
    for (int goodsID = 1; goodsID <= 300; ++goodsID)
        bag[goodsID] = goodsID % 7 + 1;
    ReceiveBag(bag);
    ChangeMainMutexLayer(GAMELAYER_PACKAGE);
    Frame();
    const std::size_t made = Grid().cellsMade();
    EXPECT_LT(made, 120u) << "only the rows in view have cells";
    // Touches goods 7, 14, up to 280: the odd steps set 9, the even ones remove the entry. The bag
    // message after it brings all 300 back.
    for (int goodsID = 1; goodsID <= 40; ++goodsID)
        ReceiveGoods(goodsID * 7, goodsID % 2 == 0 ? 0 : 9);
    ReceiveBag(bag);
    Grid().jumpToBottom();
    Frame();
    // Scrolling to the other end after all those changes must reuse the cells already made.
    EXPECT_EQ(Grid().cellsMade(), made);
    EXPECT_EQ(Grid().count(), 300u);
    EXPECT_EQ(PackageGoodsAt(299), 300);
}

TEST_F(PackageLayerTest, TheBagButtonOpensTheBagAndACellItsDetailWithOK) {
    ReceiveBag({{601, 2}, {606, 1}});
    Tap(MenuButton(GAMELAYER_PACKAGE)->shared_from_this());
    Frame();
    ASSERT_TRUE(gameScene->getChildByTag(GAMELAYER_PACKAGE)->isVisible());

    // Equipment opened from the bag offers no equip button.
    Tap(Grid().cellAt(0)->shared_from_this());
    Frame();
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(DetailButton(), "ok");
    EXPECT_EQ(Detail()->getChildByName("have"), nullptr);
    Tap(Detail()->getChildByName("ok"));
    Frame();
    EXPECT_EQ(Detail(), nullptr);
}

TEST_F(PackageLayerTest, ChangesBeforeTheScreenExistsAreLogged) {
    InitPackageLayerUnit();
    UpdateGoodsInfo(601, 3);
    EXPECT_TRUE(log.contains("ReflushGoodsInfo, layer=nil"));
}

}  // namespace
