// The hero roster: its arrangement, the cell forms, the call and source touches, the redraw
// debounce and the roster badges.

#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tests/client/HeroLayerFixture.h"

namespace {

class HeroLayerTest : public HeroLayerFixture {
protected:
    // Login order: bag, then heroes. Hero 1 owned (strength 100), hero 2 owned (300), hero 3
    // holds exactly its 10 souls, hero 4 only 3.
    void ReceiveLoginState() {
        ReceiveBag({{3, 10}, {4, 3}});
        ReceiveHeroes({{1, 5, 1, 1, 0, 100}, {2, 7, 2, 1, 0, 300}});
        Advance(HEROCELL_REDRAW_DELAY + 0.05);
    }
    static std::string TextOf(int heroID, int tag) {
        return Cell(heroID)->getChildByTag<engine::ui::Text>(tag)->string();
    }
    // Counts the "UpdateHeroData<ID>" notifications of heroes 1 to 4 from now on.
    void CountRedraws() {
        redraws.clear();
        for (int id = 1; id <= 4; ++id) {
            engine::NotificationCenter::instance().addObserver(
                this, "UpdateHeroData" + std::to_string(id),
                [this, id](const std::any&) { ++redraws[id]; });
        }
    }
    std::map<int, int> redraws;
};

TEST_F(HeroLayerTest, CallableFirstThenOwnedByStrengthThenTheRestUnderTheHeader) {
    ReceiveLoginState();
    EXPECT_EQ(ShownOrder(), (std::vector<int>{3, 2, 1, 4}));
    // The full list draws every cell but adds no cell badge; the heroes button shows that a
    // hero can be called.
    EXPECT_TRUE(Shows(3, HEROCELL_TAG_CALL));
    EXPECT_FALSE(HasBadge(Cell(3), MSG_SC_HEROINFO));
    EXPECT_TRUE(HasBadge(MenuButton(GAMELAYER_HERO), MSG_SC_HEROINFO));

    EXPECT_EQ(TextOf(4, HEROCELL_TAG_LOWER), "3/10");
    EXPECT_EQ(TextOf(4, HEROCELL_TAG_UPPER), "德尔塔之魂");
    EXPECT_FALSE(Shows(4, HEROCELL_TAG_CALL));
    EXPECT_TRUE(Shows(4, HEROCELL_TAG_UNACTIVE));
    EXPECT_EQ(TextOf(2, HEROCELL_TAG_LOWER), std::string(strHeroStrength) + "300");
    EXPECT_EQ(TextOf(2, HEROCELL_TAG_LEVEL), "LV:7");
    EXPECT_FALSE(Shows(2, HEROCELL_TAG_UNACTIVE));
    // A two-character name gets the wide space; a three-character one stays as it is.
    EXPECT_EQ(TextOf(2, HEROCELL_TAG_NAME), std::string("贝") + strBlank + "塔");
    EXPECT_EQ(TextOf(1, HEROCELL_TAG_NAME), "阿尔法");
}

TEST_F(HeroLayerTest, HeaderHiddenWhenNoHeroIsLeftOver) {
    ReceiveBag({{3, 10}, {4, 12}});
    ReceiveHeroes({{1, 5, 1, 1, 0, 100}, {2, 7, 2, 1, 0, 300}});
    const auto list = HeroScreen()->getChildByTag<engine::ui::ScrollView>(HEROLAYER_TAG_LIST);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->innerContainer()->getChildByTag(HEROLAYER_TAG_HEADER)->isVisible());
    EXPECT_EQ(ShownOrder(), (std::vector<int>{3, 4, 2, 1}));
}

TEST_F(HeroLayerTest, SoulGoodsRedrawTheirHeroOnceAfterTheDelay) {
    ReceiveLoginState();
    CountRedraws();
    // Three changes of hero 4's souls within 0.2 s: one redraw, which makes it callable.
    ReceiveGoods(4, 5);
    Advance(0.1);
    ReceiveGoods(4, 8);
    Advance(0.1);
    ReceiveGoods(4, 10);
    Advance(0.15);
    EXPECT_EQ(redraws[4], 0);
    EXPECT_FALSE(Shows(4, HEROCELL_TAG_CALL));
    Advance(0.1);
    EXPECT_EQ(redraws[4], 1);
    EXPECT_TRUE(Shows(4, HEROCELL_TAG_CALL));
    EXPECT_TRUE(HasBadge(Cell(4), MSG_SC_HEROINFO));
    EXPECT_EQ(ShownOrder(), (std::vector<int>{3, 4, 2, 1}));

    // Goods above 25 are no soul goods of any hero.
    CountRedraws();
    ReceiveGoods(26, 4);
    Advance(0.5);
    EXPECT_TRUE(redraws.empty());
}

TEST_F(HeroLayerTest, CallingMovesTheHeroIntoTheOwnedGroup) {
    ReceiveLoginState();
    ReceiveGoods(3, 10);  // a soul change gives the cell its badge
    Advance(0.3);
    ASSERT_TRUE(HasBadge(Cell(3), MSG_SC_HEROINFO));
    server.TakeSentMessages();

    ChangeMainMutexLayer(GAMELAYER_HERO);
    Frame();
    Tap(Cell(3)->shared_from_this());
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_CALLHERO");
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[0]), 3);
    EXPECT_FALSE(g_heroData[3].IsOwned());

    // The server's answers: souls spent, strength, level 1.
    ReceiveGoods(3, 0);
    Receive("MSG_SC_HEROPROP", Ints({3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 200}));
    Receive("MSG_SC_HEROLEVEL", Ints({3, 1, 100}));
    Advance(0.3);
    EXPECT_FALSE(HasBadge(Cell(3), MSG_SC_HEROINFO));
    EXPECT_FALSE(Shows(3, HEROCELL_TAG_CALL));
    EXPECT_EQ(ShownOrder(), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_FALSE(HasBadge(MenuButton(GAMELAYER_HERO), MSG_SC_HEROINFO));
}

TEST_F(HeroLayerTest, AHeroNeitherOwnedNorCallableShowsWhereItsSoulsComeFrom) {
    ReceiveLoginState();
    ChangeMainMutexLayer(GAMELAYER_HERO);
    Frame();
    server.TakeSentMessages();
    Tap(Cell(4)->shared_from_this());
    EXPECT_TRUE(server.TakeSentMessages().empty());
    ASSERT_EQ(Popups("InfoBoxSmall").size(), 1u);
}

}  // namespace
