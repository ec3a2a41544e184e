// Idle battles end to end (tests/client/EndToEndFixture.h): a new account puts its hero into
// the idle team through the team popup, and wins battles whose experience and gold reach the
// main screen's top bar; a new account redeems a gift code of soul goods and calls a hero from
// the roster; a daily task reward is taken after battles won.

#include <fstream>

#include "client/GameScene/HeroLayer.h"
#include "client/GameScene/TaskLayer.h"
#include "client/functions.h"
#include "engine/text/Label.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollView.h"
#include "game/HeroCall.h"
#include "tests/client/EndToEndFixture.h"

#ifdef MOONSTAR_SERVER_EXECUTABLE

namespace {

class IdleBattleEndToEndTest : public GameEndToEndTest {
protected:
    // A gift code of the server's gift code file ("SOULS") worth exactly the soul goods that
    // calling the second hero of the hero table takes; the first is the new account's own.
    void PrepareServer() override {
        ASSERT_GE(g_heroInfo.size(), 2u);
        const auto& [heroID, info] = *std::next(g_heroInfo.begin());
        calledHero = heroID;
        std::ofstream(dataDir / "giftcodes.txt")
            << "SOULS,0,0," << info.goodsID << "+" << game::SoulsToCall(info).value_or(0) << "\n";
    }

    int calledHero = 0;
};

TEST_F(IdleBattleEndToEndTest, ANewAccountSetsItsTeamAndWinsBattlesPayingExperienceAndGold) {
    EnterGame();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([] {
        return g_actorData.actorID.has_value() &&
               std::any_of(g_heroData.begin(), g_heroData.end(),
                           [](const auto& hero) { return hero.second.IsOwned(); });
    }));
    // The server fights from the login on: a slow client may read these after a battle paid.
    EXPECT_EQ(g_actorData.level, 1);
    const int startExp = g_actorData.exp;
    const int startMoney = g_actorData.money;
    const std::string shownMoney = TopBarDigits(MAINUI_TOP_MONEY);
    EXPECT_EQ(shownMoney, std::to_string(startMoney));

    CloseNewbieNotice();

    // The team through the idle battle screen's team popup.
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);
    const auto screen = gameScene->getChildByTag(GAMELAYER_IDLEBATTLE);
    Tap(screen->getChildByTag(IDLEBATTLE_TAG_TEAM));
    std::shared_ptr<engine::Node> popup;
    for (const auto& child : gameScene->children())
        if (child->name() == "HeroSel") popup = child;
    ASSERT_TRUE(popup);
    const auto panel = popup->getChildByName("panel");
    const auto list = panel->getChildByName<engine::ui::ScrollView>("heroList");
    ASSERT_FALSE(list->innerContainer()->children().empty());
    const auto firstHero = list->innerContainer()->children().front();
    if (g_curSelHero[0] > 0) Tap(panel->getChildByName("slot1"));  // start from an empty team
    Tap(firstHero);
    Tap(panel->getChildByName("save"));
    ASSERT_TRUE(FramesUntil([] { return g_curSelHero[0] > 0; })) << "no team answer";

    // Battles on the idle screen, won, paying experience and gold.
    bool sawBattle = false;
    bool sawWin = false;
    const bool paid = FramesUntil([&] {
        const auto layer = GetIdleBattleLayer();
        sawBattle = sawBattle || layer->getChildByTag(BattleViewTag(BATTLEVIEW_TAG_HEAD, 0));
        for (const auto& item : GetIdleBattleFlowText()->liveItems()) {
            auto label = std::dynamic_pointer_cast<engine::Label>(item->children().front());
            sawWin = sawWin || (label && label->string() == "战斗胜利");
        }
        return sawWin && g_actorData.money > startMoney &&
               (g_actorData.exp > startExp || g_actorData.level > 1);
    });
    EXPECT_TRUE(sawBattle);
    EXPECT_TRUE(sawWin);
    ASSERT_TRUE(paid) << "money " << g_actorData.money << " (from " << startMoney << "), exp "
                      << g_actorData.exp << " (from " << startExp << "), level "
                      << g_actorData.level;
    EXPECT_EQ(TopBarDigits(MAINUI_TOP_MONEY), std::to_string(g_actorData.money));
}

TEST_F(IdleBattleEndToEndTest, ANewAccountCallsAHeroFromGiftedSoulGoods) {
    EnterGame();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([this] {
        return g_actorData.actorID.has_value() && !g_heroData[calledHero].IsOwned() &&
               std::any_of(g_heroData.begin(), g_heroData.end(),
                           [](const auto& hero) { return hero.second.IsOwned(); });
    }));
    CloseNewbieNotice();

    SendGetGift("SOULS");
    const auto cell = [this] { return GetHeroLayerCell(calledHero); };
    ASSERT_TRUE(FramesUntil([&] { return cell()->getChildByTag(HEROCELL_TAG_CALL)->isVisible(); }))
        << "the soul goods did not make the hero callable";

    // From the bottom menu to the roster, and a touch on the callable hero.
    Tap(gameMenuLayer->getChildByTag(GAMELAYER_HERO));
    ASSERT_TRUE(gameScene->getChildByTag(GAMELAYER_HERO)->isVisible());
    const float callableRowY = cell()->position().y;
    Tap(cell()->shared_from_this());
    ASSERT_TRUE(FramesUntil([&] {
        return g_heroData[calledHero].IsOwned() &&
               !cell()->getChildByTag(HEROCELL_TAG_CALL)->isVisible();
    })) << "the hero was not called";
    EXPECT_TRUE(cell()->getChildByTag(HEROCELL_TAG_LEVEL)->isVisible());
    EXPECT_FALSE(cell()->getChildByTag(REDSIGN_BASETAG + MSG_SC_HEROINFO));
    // It left the callable group: the owned heroes now start the grid where it stood.
    EXPECT_EQ(g_packageData.count(g_heroInfo.at(calledHero).goodsID), 0u);
    EXPECT_LE(cell()->position().y, callableRowY);
}

// The daily task of ten idle battles won becomes claimable from real battles; a touch on it in
// the task screen takes its reward once: the reward popup, the goods in the bag, the entry gone.
TEST_F(IdleBattleEndToEndTest, ATaskRewardIsClaimedAfterWinningBattles) {
    static constexpr int kBattleTask = 2;  // ten idle battles won today
    EnterGame();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([] { return g_taskData.contains(kBattleTask); }));
    // The server's battles run on its own clock meanwhile: on a slow machine some of them may
    // already count when the entry is first seen.
    EXPECT_TRUE(g_taskData.at(kBattleTask).proc.ends_with("/10"))
        << g_taskData.at(kBattleTask).proc;
    if (const auto notice = gameScene->getChildByName("InfoBoxBig"))
        Tap(notice->getChildByName("ok"));

    ASSERT_TRUE(FramesUntil([] { return g_taskData.at(kBattleTask).canGet > 0; }))
        << "progress " << g_taskData.at(kBattleTask).proc;
    EXPECT_EQ(g_taskData.at(kBattleTask).proc, "10/10");
    EXPECT_TRUE(gameMenuLayer->getChildByTag(GAMELAYER_TASK)
                    ->getChildByTag(REDSIGN_BASETAG + MSG_SC_TASKDATA));
    const GoodsCount reward = g_taskData.at(kBattleTask).goods[0];
    const int held = g_packageData.contains(reward.goodsID) ? g_packageData.at(reward.goodsID) : 0;

    Tap(gameMenuLayer->getChildByTag(GAMELAYER_TASK));
    ASSERT_TRUE(gameScene->getChildByTag(GAMELAYER_TASK)->isVisible());
    std::shared_ptr<engine::Node> item;
    for (const auto& entry : GetTaskList()->items())
        if (entry->tag() == kBattleTask) item = entry;
    Tap(item);
    ASSERT_TRUE(FramesUntil([] { return gameScene->getChildByName("TaskFinish") != nullptr; }));
    EXPECT_FALSE(g_taskData.contains(kBattleTask)) << "a taken reward leaves the list";
    ASSERT_TRUE(g_packageData.contains(reward.goodsID));
    // Battles go on meanwhile and may drop goods of their own, never fewer.
    EXPECT_GE(g_packageData.at(reward.goodsID), held + reward.count);
    for (const auto& entry : GetTaskList()->items())
        EXPECT_NE(entry->tag(), kBattleTask);
}

}  // namespace

#endif  // MOONSTAR_SERVER_EXECUTABLE
