// The arena and the battlefield end to end: the reference server's executable on 127.0.0.1 and
// the whole client in this process over real sockets. A new account feeds its hero experience
// goods from a gift code until it outgrows the ladder's bottom bots and the first stage; it sets
// its arena team, beats the lowest opponent and takes its rank; then it fights the battlefield's
// first stage, collects its prize, and resets the run.
//
// Both sides read the shipped tables with two changes written to the writable directory (which
// both search first): VIP level 0 may reset the battlefield once a day, so a new account can;
// and every hero but the account's first grows almost nothing with its level, so that the
// ladder's bottom bot and the first stage's enemy lose whatever the battle's draws.
// The two screens are opened directly: the main screen's buttons wait for team levels a new
// account does not have.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/SelArenaLayer.h"
#include "client/GameScene/SelBattleFieldLayer.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/ScriptCodec.h"
#include "game/string_split.h"
#include "tests/client/EndToEndFixture.h"

#ifdef MOONSTAR_SERVER_EXECUTABLE

namespace {

constexpr int kHero = 1;
constexpr int kPill = 907;  // the largest experience goods
constexpr int kPills = 25;
constexpr int kTargetLevel = 60;

class ChallengeModesEndToEndTest : public GameEndToEndTest {
protected:
    void PrepareServer() override {
        // An idle win during the battlefield's prize would move the money the test checks.
        IdleWinsPayNoMoney();
        // VIP level 0: one battlefield reset a day (column 6).
        WriteChangedTable("Vip", [](std::vector<std::string>& f) {
            if (f.size() > 5 && f[0] == "0") f[5] = "1";
        });
        // Heroes other than the first: growth 0.01 of each attribute (columns 10 to 12).
        WriteChangedTable("Hero", [](std::vector<std::string>& f) {
            if (f.size() < 12 || f[0] == std::to_string(kHero) ||
                f[0].find_first_not_of("0123456789") != std::string::npos) {
                return;
            }
            f[9] = f[10] = f[11] = "1";
        });
        std::ofstream(dataDir / "giftcodes.txt") << "FEED,0,0," << kPill << "+" << kPills << "\n";
    }

    static int Held(int goodsID) {
        const auto held = g_packageData.find(goodsID);
        return held != g_packageData.end() ? held->second : 0;
    }
    static std::shared_ptr<engine::Node> Screen(int id) { return gameScene->getChildByTag(id); }

    // The team popup of a screen: the first hero of its list in the team, saved.
    void ChooseFirstHero(const std::shared_ptr<engine::Node>& teamButton) {
        Tap(teamButton);
        const auto heroSel = Popup("HeroSel");
        ASSERT_TRUE(heroSel);
        const auto panel = heroSel->getChildByName("panel");
        const auto heroes = panel->getChildByName<engine::ui::ScrollView>("heroList");
        ASSERT_FALSE(heroes->innerContainer()->children().empty());
        Tap(heroes->innerContainer()->children().front());
        Tap(panel->getChildByName("save"));
    }

    // The result popup of a challenge mode, its text and its button.
    void AcknowledgeResult(const char* popupName, bool& won) {
        std::shared_ptr<engine::Node> popup;
        ASSERT_TRUE(FramesUntil([&] { return (popup = Popup(popupName)) != nullptr; }))
            << "no " << popupName;
        const auto text = std::dynamic_pointer_cast<engine::ui::Text>(Find(popup, "text"));
        ASSERT_TRUE(text);
        won = text->string() == strBattleWin;
        Tap(Find(popup, "ok"));
    }
};

TEST_F(ChallengeModesEndToEndTest, ClimbTheArenaThenClearCollectAndResetTheBattlefield) {
    EnterGame();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([] { return g_heroData[kHero].IsOwned(); }));
    CloseNewbieNotice();
    SendGetGift("FEED");
    ASSERT_TRUE(FramesUntil([] { return Held(kPill) == kPills; })) << "no gift";
    for (int left = kPills; left > 0 && g_heroData[kHero].level < kTargetLevel; --left) {
        const int before = Held(kPill);
        SendExpGoods(kHero, kPill, 1);
        ASSERT_TRUE(FramesUntil([&] { return Held(kPill) < before; }));
    }
    ASSERT_GE(g_heroData[kHero].level, kTargetLevel);

    // The arena: a team puts the account on the ladder; it challenges the lowest opponent.
    ChangeMainMutexLayer(GAMELAYER_SELARENA);
    const auto arena = Screen(GAMELAYER_SELARENA);
    ASSERT_TRUE(arena->isVisible());
    ChooseFirstHero(arena->getChildByTag(SELARENA_TAG_TEAM)->getChildByTag(SELARENA_TEAM_BUTTON));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([] {
        return g_curArenaHero[0] == kHero && g_arenaData && g_arenaData->selfRank <= 10000;
    })) << "the team did not put the account on the ladder";
    const int ownRank = g_arenaData->selfRank;
    const auto& enemies = g_arenaData->enemyInfo;
    const auto lowest = std::max_element(enemies.begin(), enemies.end(),
                                         [](auto& a, auto& b) { return a.rank < b.rank; });
    const int enemyRank = lowest->rank;
    ASSERT_LT(enemyRank, ownRank) << "an opponent above the account";
    const int index = static_cast<int>(lowest - enemies.begin());
    const int fightsLeft = g_fightArenaLeftNum;
    ASSERT_GT(fightsLeft, 0);
    Tap(arena->getChildByTag(SELARENA_TAG_ENEMY1 + index)->getChildByTag(SELARENA_CARD_FIGHT));
    ASSERT_TRUE(FramesUntil([] { return GetCurMainMutexLayerID() == GAMELAYER_ARENABATTLE; }))
        << "the arena battle screen did not come to the front";
    bool won = false;
    AcknowledgeResult("ArenaPrize", won);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(won) << "the fight was lost";
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELARENA);
    ASSERT_TRUE(FramesUntil([&] { return g_arenaData->selfRank == enemyRank; }))
        << "rank " << g_arenaData->selfRank << ", expected " << enemyRank;
    EXPECT_EQ(g_fightArenaLeftNum, fightsLeft - 1);

    // The battlefield: stage 1 fought, its prize collected, then the run reset.
    ChangeMainMutexLayer(GAMELAYER_SELBATTLEFIELD);
    const auto field = Screen(GAMELAYER_SELBATTLEFIELD);
    ASSERT_TRUE(FramesUntil([] { return g_battleFieldData && g_battleFieldData->stageID == 1; }));
    ASSERT_NE(g_battleFieldData->enemyHero[0].heroID, kHero) << "the stage's enemy is a weak hero";
    ChooseFirstHero(
        field->getChildByTag(SELBATTLEFIELD_TAG_TEAM)->getChildByTag(SELBATTLEFIELD_TEAM_BUTTON));
    if (HasFatalFailure()) return;
    ASSERT_EQ(g_curBattleFieldHero[0], kHero);
    Tap(field->getChildByTag(SELBATTLEFIELD_TAG_ACTION));
    ASSERT_TRUE(
        FramesUntil([] { return GetCurMainMutexLayerID() == GAMELAYER_BATTLEFIELDBATTLE; }));
    AcknowledgeResult("BattleFieldPrize", won);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(won) << "the fight was lost";
    ASSERT_TRUE(FramesUntil([] { return g_battleFieldData->canGetPrize > 0; }))
        << "no prize waiting";
    const int money = g_actorData.money;
    const int prize = g_battleFieldData->moneyPrize;
    Tap(field->getChildByTag(SELBATTLEFIELD_TAG_ACTION));
    ASSERT_TRUE(FramesUntil([] {
        return g_battleFieldData->stageID == 2 && g_battleFieldData->canGetPrize == 0;
    })) << "the prize was not collected";
    ASSERT_TRUE(FramesUntil([&] { return g_actorData.money == money + prize; }));

    ASSERT_TRUE(FramesUntil([] { return g_battleFieldCanResetNum == 1; }));
    Tap(field->getChildByTag(SELBATTLEFIELD_TAG_RESET));
    const auto confirm = Popup("ConfirmBox");
    ASSERT_TRUE(confirm);
    Tap(Find(confirm, "ok"));
    ASSERT_TRUE(FramesUntil([] {
        return g_battleFieldData->stageID == 1 && g_battleFieldCanResetNum == 0;
    })) << "the run was not reset";
    EXPECT_EQ(g_battleFieldData->selfHeroList[kHero - 1], -1) << "a reset heals the team";
}

}  // namespace

#endif  // MOONSTAR_SERVER_EXECUTABLE
