// The bag and the three goods popups drawn headless by the software renderer, saved in the build
// directory to be looked at: bag.png (a bag of 39 goods), goodsdetail.png (a worn slot with its
// properties), goodssource.png and goodscombine.png (two levels down a recipe, one material
// short). Each check is that the picture changed where the screen or popup draws.

#include <SDL_image.h>

#include "tests/client/GoodsFixture.h"
#include "tests/client/OffscreenFrame.h"

namespace {

class GoodsScreenshotTest : public GoodsFixture {
protected:
    void FillTables() override {
        GoodsFixture::FillTables();
        int icon = 7;
        for (auto& [goodsID, goods] : g_goodsInfo) {
            goods.resID1 = 1 + goodsID % 6;
            goods.resID2 = icon++;
            goods.resScale = 80;
        }
    }
    void BeforeGameScene() override {
        display = CreateOffscreenDisplay();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        GoodsFixture::TearDown();
        display.reset();
    }

    Surface Save(const char* file) {
        Frame();
        Surface frame = ReadRgbaFrame(*display);
        EXPECT_TRUE(frame);
        if (!frame) return frame;
        const auto path = std::filesystem::path(MOONSTAR_BINARY_DIR) / file;
        EXPECT_EQ(IMG_SavePNG(frame.get(), path.c_str()), 0) << path;
        return frame;
    }

    // Share of the pixels of the middle third of the height that differ.
    static double MiddleChanged(const SDL_Surface& a, const SDL_Surface& b) {
        return ShareOfPixelsChanged(a, b, a.h / 3, 2 * a.h / 3);
    }

    void ShowBag() {
        std::map<int, int> bag{{1, 12}, {2, 1}, {3, 250}};
        for (int goodsID = 601; goodsID <= 606; ++goodsID)
            bag[goodsID] = goodsID - 599;
        for (int goodsID : {701, 702, 703, 704, 705, 707})
            bag[goodsID] = 1 + goodsID % 4;
        for (int goodsID = 800; goodsID < 824; ++goodsID) {
            g_goodsInfo[goodsID] = g_goodsInfo[701];
            g_goodsInfo[goodsID].resID2 = goodsID - 700;
            bag[goodsID] = goodsID % 3 == 0 ? 1 : goodsID - 790;
        }
        ReceiveBag(bag);
        ReceiveHeroes({{1, 10, 4, 1, 0b10, 1500}});
        Receive("MSG_SC_HEROEQUIP", Ints({1, 0b10, 0, 35, 0, 0, 0, 0}));
        ChangeMainMutexLayer(GAMELAYER_PACKAGE);
        Advance(0.3);
    }

    std::unique_ptr<engine::Display> display;
};

TEST_F(GoodsScreenshotTest, TheBag) {
    const Surface mainScreen = Save("bag-main.png");
    ShowBag();
    const Surface bag = Save("bag.png");
    ASSERT_TRUE(mainScreen && bag);
    EXPECT_EQ(GetPackageGrid()->count(), 39u);
    EXPECT_GT(MiddleChanged(*mainScreen, *bag), 0.2);
}

TEST_F(GoodsScreenshotTest, TheDetailOfAWornSlot) {
    ShowBag();
    const Surface bag = Save("bag.png");
    OpenDetail(602, 1, 2);
    const Surface detail = Save("goodsdetail.png");
    ASSERT_TRUE(bag && detail);
    EXPECT_GT(MiddleChanged(*bag, *detail), 0.2);
}

TEST_F(GoodsScreenshotTest, TheSourceOfAMaterial) {
    ShowBag();
    const Surface bag = Save("bag.png");
    AddPopupAboveScreens(CreateGoodsSourceLayer(705));
    const Surface source = Save("goodssource.png");
    ASSERT_TRUE(bag && source);
    EXPECT_GT(MiddleChanged(*bag, *source), 0.2);
}

TEST_F(GoodsScreenshotTest, TheCombinePathTwoLevelsDown) {
    ShowBag();
    ReceiveGoods(606, 0);
    ReceiveGoods(701, 0);
    OpenDetail(606, 1, 6);
    Tap(Detail()->getChildByName("combinePath"));
    Frame();
    const Surface top = Save("goodscombine-top.png");
    Tap(Material(1));
    Frame();
    ASSERT_EQ(GoodsCombinePath(), (std::vector<int>{606, 701}));
    const Surface combine = Save("goodscombine.png");
    ASSERT_TRUE(top && combine);
    EXPECT_GT(MiddleChanged(*top, *combine), 0.01);
}

}  // namespace
