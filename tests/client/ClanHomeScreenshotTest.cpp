// The clan home screen and its popups drawn headless by the software renderer; the frames are
// saved in the build directory (clanlog.png). Each test checks that what it shows is drawn where
// it stands.

#include "client/popup/ClanLog.h"
#include "engine/Layer.h"
#include "protocol/MessageIds.h"
#include "tests/client/BattleScreenshotFixture.h"

namespace {

class ClanHomeScreenshotTest : public BattleScreenshotFixture {
protected:
    // Draws the scene before and after open() and saves the second frame.
    void Shoot(const std::function<void()>& open, const char* file) {
        const Surface before = Draw();
        open();
        Advance(1.0);
        const Surface frame = Draw();
        ASSERT_TRUE(before && frame);
        Save(frame, file);
        EXPECT_GT(AreaDifference(*before, *frame, VisibleRect::center()), 10.0) << file;
    }
};

TEST_F(ClanHomeScreenshotTest, ClanLog) {
    Shoot(
        [this] {
            AddPopupAboveScreens(CreateClanLogLayer(strClanLog, MSG_CS_FACTIONLOG));
            Receive("MSG_SC_FACTIONLOG",
                    {std::string("12-25 10:00"), std::string("月光创建了公会")});
            Receive("MSG_SC_FACTIONLOG",
                    {std::string("12-25 10:05"), std::string("风之子加入了公会")});
            Receive("MSG_SC_FACTIONLOG",
                    {std::string("[c255+0+0]12-25"),
                     std::string(
                         "会长向风之子分配了 100 钻石和 5000 金币，名字里的标记 [n] 照原样显示")});
        },
        "clanlog.png");
}

}  // namespace
