// The idle battle screen drawn headless by the software renderer in the middle of a ten-fighter
// fight: projectiles in flight, hit numbers, skill texts, effect labels, a fallen fighter and the
// power glow. The frame is saved as idlebattle-midfight.png in the build directory; the test
// checks that the fight is drawn where the battle view places it.

#include "tests/client/BattleScreenshotFixture.h"

namespace {

using IdleBattleScreenshotTest = BattleScreenshotFixture;

TEST_F(IdleBattleScreenshotTest, MidFight) {
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    const Surface before = Draw();
    ASSERT_TRUE(before);

    BattleStart start;
    start.ids = {1, 100, 2, 101, 3, 100, 4, 101, 5, 100};
    for (std::size_t pos = 0; pos < 10; ++pos) {
        start.maxHP[pos] = 2000;
        start.curHP[pos] = pos == 7 ? 0 : 1500;
        start.power[pos] = pos == 4 ? 100 : 20;
    }
    ReceiveBattleStart(start);
    Receive("MSG_SC_BATTLESKILL", Ints({0, 0, 5}));
    ReceiveHp(1, -420, 1080, 1, 0, 0);
    ReceiveHp(5, -130, 1370, 0, 0, 2);
    Receive("MSG_SC_BATTLEBUFF", Ints({0, 3, 26, 28, 0, 0, 100, 0, 0, 0}));
    Receive("MSG_SC_BATTLEBUFF", Ints({0, 6, 32, 0, 0, 0, 0, 0, 0, 0}));
    Advance(0.75);  // the first two hits arrive
    Receive("MSG_SC_BATTLESKILL", Ints({0, 9, 0}));
    ReceiveHp(8, -260, 1240, 0, 0, 9);
    ReceiveHp(2, 300, 1800, 0, 0, 2);
    ReceiveHp(4, -90, 1410, 0, 1, 3);
    Receive("MSG_SC_BATTLERES", Ints({0, 1}));
    Advance(0.4);  // a projectile half way, the last numbers rising
    const Surface frame = Draw();
    ASSERT_TRUE(frame);

    const auto path = std::filesystem::path(MOONSTAR_BINARY_DIR) / "idlebattle-midfight.png";
    ASSERT_EQ(IMG_SavePNG(frame.get(), path.c_str()), 0) << path;

    // Every fighter's portrait is drawn over the battle background.
    for (int pos = 0; pos < 10; ++pos)
        EXPECT_GT(AreaDifference(*before, *frame, BattlePortraitPos(pos)), 10.0) << pos;
    // Between the rows, away from the fighters, the background is unchanged.
    const engine::Vec2 empty = *IDLEBATTLE_CENTERPOS + engine::Vec2{-250.0f, 0.0f};
    EXPECT_LT(AreaDifference(*before, *frame, empty), 2.0);
}

}  // namespace
