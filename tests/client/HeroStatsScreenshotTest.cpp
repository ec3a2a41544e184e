// The hero details popup drawn headless by the software renderer on both pages: a ranked hero
// with four of six pieces worn (one enchanted), slot tips, a soul bar half full and three
// skills of which one is out of reach. The frames are saved as herostats-attributes.png and
// herostats-skills.png in the build directory, to be looked at; the test checks that the
// popup covers the roster and that turning the page changes what is drawn.

#include <SDL_image.h>

#include "client/GameScene/GameScene.h"
#include "tests/client/HeroStatsFixture.h"
#include "tests/client/OffscreenFrame.h"

namespace {

class HeroStatsScreenshotTest : public HeroStatsFixture {
protected:
    void BeforeGameScene() override {
        display = CreateOffscreenDisplay();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        HeroStatsFixture::TearDown();
        display.reset();
    }

    Surface DrawAndSave(const char* file) {
        Frame();
        Surface frame = ReadRgbaFrame(*display);
        const auto path = std::filesystem::path(MOONSTAR_BINARY_DIR) / file;
        EXPECT_EQ(IMG_SavePNG(frame.get(), path.c_str()), 0) << path;
        return frame;
    }

    std::unique_ptr<engine::Display> display;
};

TEST_F(HeroStatsScreenshotTest, AttributesAndSkillsPages) {
    ReceiveBag({{1, 10}, {601, 1}, {702, 6}});
    ReceiveHero({.level = 50,
                 .exp = 60,
                 .star = 4,
                 .rank = 1,
                 .equipBits = 0b011010,
                 .equipExp = {0, 15, 0, 0, 0, 0},
                 .skillLv = {3, 1, 0},
                 .strength = 2760},
                60000);
    const auto popup = OpenFromRoster(1);
    ASSERT_NE(popup, nullptr);
    Advance(0.3);  // the equipment tip check
    const Surface attributes = DrawAndSave("herostats-attributes.png");
    ASSERT_TRUE(attributes);

    Tap(Part<engine::ui::Button>("tabSkill"));
    Advance(1.0);
    const Surface skills = DrawAndSave("herostats-skills.png");
    ASSERT_TRUE(skills);
    EXPECT_GT(ShareOfPixelsChanged(*attributes, *skills, skills->h / 2, skills->h), 0.05);
}

}  // namespace
