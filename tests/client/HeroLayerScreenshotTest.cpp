// The hero roster drawn headless by the software renderer with a callable hero, two owned heroes
// (one with equipment tips) and a locked hero under the header. The frame is saved as
// heroroster.png in the build directory, to be looked at; the test checks the order of the
// groups and that the roster is drawn over the main screen.

#include <SDL_image.h>

#include "tests/client/HeroLayerFixture.h"
#include "tests/client/OffscreenFrame.h"

namespace {

class HeroLayerScreenshotTest : public HeroLayerFixture {
protected:
    void BeforeGameScene() override {
        display = CreateOffscreenDisplay();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        HeroLayerFixture::TearDown();
        display.reset();
    }

    Surface Draw() {
        Frame();
        return ReadRgbaFrame(*display);
    }

    std::unique_ptr<engine::Display> display;
};

TEST_F(HeroLayerScreenshotTest, CallableOwnedAndLockedHeroes) {
    ReceiveBag({{3, 10}, {4, 3}, {602, 1}, {701, 1}, {702, 3}});
    ReceiveHeroes({{1, 10, 2, 1, 1 << 4, 1500}, {2, 30, 4, 1, 0b11, 2400}});
    ReceiveGoods(3, 10);
    Advance(0.3);
    const Surface mainScreen = Draw();
    ASSERT_TRUE(mainScreen);
    ChangeMainMutexLayer(GAMELAYER_HERO);
    const Surface frame = Draw();
    ASSERT_TRUE(frame);
    const auto path = std::filesystem::path(MOONSTAR_BINARY_DIR) / "heroroster.png";
    ASSERT_EQ(IMG_SavePNG(frame.get(), path.c_str()), 0) << path;

    EXPECT_EQ(ShownOrder(), (std::vector<int>{3, 2, 1, 4}));
    // The roster covers the main screen it replaced.
    EXPECT_GT(ShareOfPixelsChanged(*mainScreen, *frame, 0, frame->h / 2), 0.3);
}

}  // namespace
