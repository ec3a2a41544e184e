// The clan list screen, the founding popup and its emblem chooser drawn headless by the software
// renderer; the frames are saved in the build directory (clanlist.png, createclan.png,
// clanicons.png). Each test checks that what it shows is drawn where it stands.

#include "client/GameScene/SelClanLayer.h"
#include "client/popup/CreateClan.h"
#include "engine/Layer.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"
#include "tests/client/BattleScreenshotFixture.h"

namespace {

// Compares software-rendered frames taken before and after a screen opens, so a widget counts as
// drawn when the pixels around its centre changed enough. The clan list is opened first and then
// filled by a server message; the founding popup is reached from its button, and the emblem
// chooser from that popup. Each picture serves as the baseline for the next layer, so the order of
// drawing and tapping matters. A saved frame is for viewing, while the assertions work on the
// surfaces in memory.
class ClanListScreenshotTest : public BattleScreenshotFixture {
protected:
    // Twelve skills with a damage type, so the chooser shows rows of five and a short last row.
    void FillTables() override {
        BattleScreenshotFixture::FillTables();
        // Twelve different resIDs give twelve cells, 5 + 5 + 2, so index 11 is the second cell of
        // the third row.
        for (int id = 1; id <= 12; ++id) {
            g_skillInfo[id].resID = id;
            g_skillInfo[id].damType = 1;
        }
    }

    static engine::Vec2 WorldCentre(const engine::Node& node) {
        // Half the content size is a point in the node's own space; converting it to world space
        // makes it usable for nested widgets such as a row's join button.
        const engine::Size size = node.contentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }

    void ShowClanList() {
        // The screen has to be showing before the message arrives, since a list received while it
        // is hidden is ignored.
        ChangeMainMutexLayer(GAMELAYER_SELCLAN);
        Frame();
        std::vector<protocol::Value> values;
        const std::vector<ClanListEntry> clans{
            {3, 4, "星辰公会", 18}, {7, 9, "[c255+0+0]Wolves", 5}, {12, 2, "<b>月光</b>", 20}};
        // The message is laid out by column: 20 IDs, 20 icons, 20 names, then 20 member counts, 80
        // values in all. Slots 3 to 19 are filled from a default entry.
        const auto slots = [&](auto value) {
            for (std::size_t slot = 0; slot < 20; ++slot)
                values.push_back(slot < clans.size() ? value(clans[slot]) : value(ClanListEntry{}));
        };
        slots([](const ClanListEntry& c) { return protocol::Value{std::int64_t{c.id}}; });
        slots([](const ClanListEntry& c) { return protocol::Value{std::int64_t{c.icon}}; });
        slots([](const ClanListEntry& c) { return protocol::Value{c.name}; });
        slots([](const ClanListEntry& c) { return protocol::Value{std::int64_t{c.memNum}}; });
        Receive("MSG_SC_FACTIONLIST", values);
    }

    std::shared_ptr<engine::Node> OpenFounding() {
        Tap(gameScene->getChildByTag(GAMELAYER_SELCLAN)->getChildByName("create"));
        Frame();
        const auto popups = Popups("CreateClan");
        // Null tells the caller that no popup opened, so it must be checked before use.
        return popups.empty() ? nullptr : popups[0];
    }
};

TEST_F(ClanListScreenshotTest, ClanList) {
    // The baseline must be drawn before the list opens, or there would be nothing to differ from.
    const Surface before = Draw();
    ShowClanList();
    const Surface frame = Draw();
    ASSERT_TRUE(before && frame);
    Save(frame, "clanlist.png");
    const auto screen = gameScene->getChildByTag(GAMELAYER_SELCLAN);
    EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*screen->getChildByName("create"))),
              10.0);
    const auto list = screen->getChildByTag<engine::ui::ListView>(SELCLAN_TAG_LIST);
    // Three rows from twenty slots: the seventeen empty ones add none.
    ASSERT_EQ(list->items().size(), 3u);
    for (const auto& row : list->items())
        EXPECT_GT(AreaDifference(*before, *frame, WorldCentre(*row->getChildByName("join"))), 10.0)
            << row->name();
}

TEST_F(ClanListScreenshotTest, FoundingPopupAndEmblemChooser) {
    ShowClanList();
    const Surface clanList = Draw();
    const auto popup = OpenFounding();
    ASSERT_TRUE(popup);
    const auto panel = popup->getChildByName("panel");
    // The name is typed before drawing so that the saved picture shows a filled field.
    panel->getChildByTag<engine::ui::TextField>(CREATECLAN_TAG_NAME)->insertText("星辰");
    const Surface founding = Draw();
    ASSERT_TRUE(clanList && founding);
    Save(founding, "createclan.png");
    for (const char* name : {"changeIcon", "create", "price"})
        EXPECT_GT(AreaDifference(*clanList, *founding, WorldCentre(*panel->getChildByName(name))),
                  10.0)
            << name;

    Tap(panel->getChildByName("changeIcon"));
    const Surface chooser = Draw();
    ASSERT_TRUE(chooser);
    Save(chooser, "clanicons.png");
    const auto chooserPopup = Popups("ClanIconChooser");
    ASSERT_EQ(chooserPopup.size(), 1u);
    const auto cell = chooserPopup[0]->getChildByName("panel")->getChildByName("icons");
    // The cast is to a reference, so a node of another type throws and fails the test instead of
    // giving null.
    const auto& cells = dynamic_cast<engine::ui::ScrollView&>(*cell).innerContainer()->children();
    ASSERT_EQ(cells.size(), 12u);
    // The first and last cells stand for the whole grid, including its short row.
    for (const std::size_t i : {std::size_t{0}, std::size_t{11}})
        EXPECT_GT(AreaDifference(*founding, *chooser, WorldCentre(*cells[i])), 10.0) << i;
}

}  // namespace
