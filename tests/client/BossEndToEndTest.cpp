// The boss challenge end to end (tests/client/EndToEndFixture.h): a new account sets its boss
// team on the boss selection screen, fights the first boss from its popup on the boss battle
// screen, sees the boss prize box, and finds the next map open and choosable on the idle
// screen. The server's first boss is made weak enough for a new account's one hero (its
// hit points, attack and defence are server columns of the monster table); what the client
// reads of the table stays as shipped.

#include <fstream>
#include <sstream>

#include "bridge/EncodeScript.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/MainUILayer.h"
#include "client/GameScene/SelBossLayer.h"
#include "client/popup/InfoBoxBig.h"
#include "client/strings.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "game/ScriptCodec.h"
#include "tests/client/EndToEndFixture.h"

#ifdef MOONSTAR_SERVER_EXECUTABLE

namespace {

class BossEndToEndTest : public GameEndToEndTest {
protected:
    void PrepareServer() override {
        auto text = EncodeScript("scripts/Monster.script");
        ASSERT_TRUE(text);
        ASSERT_FALSE(g_bossInfo.empty());
        const std::string boss = std::to_string(g_bossInfo[0].id) + ",";
        std::istringstream lines(*text);
        std::string line;
        std::string weakened;
        while (std::getline(lines, line)) {
            if (line.rfind(boss, 0) == 0) {
                // Columns 1 to 5 as shipped; hit points, attack and defence of a weak boss.
                std::size_t cut = 0;
                for (int column = 0; column < 5; ++column)
                    cut = line.find(',', cut) + 1;
                line = line.substr(0, cut) + "200,10,5\r";
            }
            weakened += line + "\n";
        }
        const auto scripts = dataDir / "assets" / "scripts";
        std::filesystem::create_directories(scripts);
        std::ofstream(scripts / "Monster.script", std::ios::binary)
            << scriptcodec::Encode(weakened);
        // That folder first; every other table from where the client reads them.
        serverArgs = {"--assets", (dataDir / "assets").string()};
        for (const auto& path : engine::FileUtils::instance().searchPaths()) {
            if (std::filesystem::exists(path / "scripts" / "Map.script"))
                serverArgs.insert(serverArgs.end(), {"--assets", path.string()});
        }
    }

    static std::shared_ptr<engine::Node> Screen(int id) { return gameScene->getChildByTag(id); }

    static std::shared_ptr<engine::Node> Popup(const std::string& name) {
        std::shared_ptr<engine::Node> found;
        for (const auto& child : gameScene->children())
            if (child->name() == name) found = child;
        return found;
    }

    static std::string BoxText(const std::shared_ptr<engine::Node>& box) {
        std::string text;
        const auto rich = GetInfoBoxBigRichText(std::dynamic_pointer_cast<engine::Layer>(box));
        for (const RichTextElement& element : rich->elements()) {
            if (const auto* run = std::get_if<RichTextRun>(&element)) text += run->text;
        }
        return text;
    }
};

TEST_F(BossEndToEndTest, ANewAccountBeatsTheFirstBossAndTheNextMapOpens) {
    EnterGame();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([] {
        return g_actorData.actorID.has_value() && g_canIdleMapID == 1 && g_fightBossNum > 0;
    })) << "no boss challenges at login";
    CloseNewbieNotice();

    // The main screen's boss button opens the boss selection screen.
    const auto mainUI = Screen(GAMELAYER_MAINUI);
    Tap(mainUI->getChildByTag(MAINUI_TAG_CENTER)->getChildByTag(MAINUI_BTN_BOSS));
    const auto selBoss = Screen(GAMELAYER_SELBOSS);
    ASSERT_TRUE(selBoss->isVisible());
    const auto list = selBoss->getChildByTag<engine::ui::ScrollView>(SELBOSS_TAG_LIST);
    ASSERT_EQ(list->innerContainer()->children().size(), 1u) << "the first map's boss";

    // The boss team through the team popup.
    Tap(selBoss->getChildByTag(SELBOSS_TAG_TEAM)->getChildByTag(SELBOSS_TEAM_BUTTON));
    const auto heroSel = Popup("HeroSel");
    ASSERT_TRUE(heroSel);
    const auto panel = heroSel->getChildByName("panel");
    const auto heroes = panel->getChildByName<engine::ui::ScrollView>("heroList");
    ASSERT_FALSE(heroes->innerContainer()->children().empty());
    Tap(heroes->innerContainer()->children().front());
    Tap(panel->getChildByName("save"));
    ASSERT_TRUE(FramesUntil([] { return g_curBossHero[0] > 0; })) << "no boss team answer";
    const int challenges = g_fightBossNum;

    // The boss popup's fight button: the fight comes to the front on the boss battle screen.
    Tap(list->innerContainer()->getChildByTag(1));
    const auto fightBoss = Popup("FightBoss");
    ASSERT_TRUE(fightBoss);
    Tap(fightBoss->getChildByName("fight"));
    ASSERT_TRUE(FramesUntil([] { return g_isFightingBoss; })) << "the fight did not start";
    EXPECT_TRUE(Screen(GAMELAYER_BOSSBATTLE)->isVisible());
    EXPECT_EQ(g_fightBossNum, challenges - 1);

    // It is won; the prize box shows on the battle screen, and the next map opens.
    std::shared_ptr<engine::Node> box;
    ASSERT_TRUE(FramesUntil([&] {
        box = g_isFightingBoss ? nullptr : Popup("InfoBoxBig");
        return box != nullptr;
    })) << "no boss prize";
    EXPECT_NE(BoxText(box).find(strBossFightWin1), std::string::npos) << BoxText(box);
    EXPECT_FALSE(g_curBossPrize.has_value());
    ASSERT_TRUE(FramesUntil([] { return g_canIdleMapID == 2; })) << "the next map did not open";
    Tap(box->getChildByName("ok"));
    EXPECT_TRUE(selBoss->isVisible()) << "closing the box returns to the boss selection";
    EXPECT_EQ(list->innerContainer()->children().size(), 2u);

    // The idle screen lists map 2 as open: choosing it moves the idle team there.
    Tap(gameMenuLayer->getChildByTag(GAMELAYER_IDLEBATTLE));
    const auto idle = Screen(GAMELAYER_IDLEBATTLE);
    ASSERT_TRUE(idle->isVisible());
    const auto pages = idle->getChildByTag<engine::ui::PageView>(IDLEBATTLE_TAG_PAGES);
    Tap(idle->getChildByTag(IDLEBATTLE_TAG_TABMAP));
    ASSERT_TRUE(FramesUntil([&] { return pages->currentPageIndex() == 1; }));
    for (int frame = 0; frame < 60; ++frame)  // the page slides in
        director().step(1.0 / 60.0);
    const auto maps =
        pages->pages()[1]->getChildByTag<engine::ui::ListView>(IDLEBATTLE_TAG_MAPLIST);
    ASSERT_EQ(maps->items().size(), 3u) << "two open maps and the next, locked";
    Tap(maps->item(1)->getChildByTag(IDLEBATTLE_MAPCELL_ICON)->shared_from_this());
    ASSERT_TRUE(FramesUntil([] { return g_curSelMapID == 2; })) << "map 2 was not chosen";
}

}  // namespace

#endif  // MOONSTAR_SERVER_EXECUTABLE
