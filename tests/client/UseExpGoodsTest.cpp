// The experience goods popup: taps and holds on the manual clock, dimmed goods, and the bag and
// hero messages that redraw it.

#include "client/popup/UseExpGoods.h"

#include "client/functions.h"
#include "client/popup/HeroStats.h"
#include "engine/Layer.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tests/client/EnchantFixture.h"

namespace {

// Opens the popup on a known bag and hero, drives it with touches on the manual clock or with
// server messages, and checks two outlets: the requests the fake server receives and the texts,
// colours and bar on the panel. The helpers look their nodes up again on each call, starting from
// the popup field, so they read what the panel holds after a redraw.
class UseExpGoodsTest : public EnchantFixture {
protected:
    // Heroes and bag come in before the popup is created, so it has them to show from the start.
    // Goods 899 is left out of the bag on purpose. Messages sent so far are dropped at the end, so
    // a test counts only its own.
    void Open(int heroID = 1) {
        ReceiveHeroes();
        ReceiveBag({{898, 200}, {900, 1}, {930, 4}});
        popup = CreateUseExpGoodsLayer(heroID);
        AddPopupAboveScreens(popup);
        Frame();
        server.TakeSentMessages();
    }
    std::shared_ptr<engine::Node> Panel() const { return popup->getChildByName("panel"); }
    std::shared_ptr<engine::ui::Panel> Cell(int goodsID) const {
        const auto list = Panel()->getChildByTag<engine::ui::ScrollView>(USEEXPGOODS_TAG_LIST);
        return list->innerContainer()->getChildByTag<engine::ui::Panel>(goodsID);
    }
    std::string CountText(int goodsID) const {
        return Cell(goodsID)->getChildByTag<engine::ui::Text>(GOODSCELL_TAG_COUNT)->string();
    }
    std::string LevelText() const {
        return Panel()->getChildByName<engine::ui::Text>("level")->string();
    }
    float BarPercent() const {
        return Panel()->getChildByName<engine::ui::LoadingBar>("expBar")->percent();
    }

    // The lookup helpers dereference this, so Open or the test itself must set it first.
    std::shared_ptr<engine::Layer> popup;
};

TEST_F(UseExpGoodsTest, HoldsSendMoreAndMorePerRequest) {
    Open();
    struct Case {
        const char* what;
        double seconds;
        bool cancel;
        std::vector<std::int64_t> counts;
    };
    std::vector<std::int64_t> longHold(11, 1);
    longHold.insert(longHold.end(), {2, 2});
    // Repetitions start after a wait of one second and come every 0.2 s, and a release sends one
    // more request, while a cancelled touch does not. So 1.4 s gives two repetitions plus the
    // release, three requests, or two when cancelled. Twelve repetitions plus the release make 13:
    // eleven of count 1, then two of count 2.
    const std::vector<Case> cases{
        {"a tap", 0.0, false, {1}},
        {"held one second, released before the first repetition", 1.0, false, {1}},
        {"held for two repetitions", 1.4, false, {1, 1, 1}},
        {"held for twelve repetitions", 1.0 + 12 * 0.2, false, longHold},
        {"held, then the finger leaves the goods", 1.4, true, {1, 1}},
        {"left before the wait ended", 0.5, true, {}},
    };
    for (const Case& c : cases) {
        Hold(*Cell(898), c.seconds, c.cancel);
        EXPECT_EQ(SentCounts("MSG_CS_EXPGOODS", 2), c.counts) << c.what;
        // Nothing goes on after the touch.
        Advance(2.0);
        EXPECT_TRUE(server.TakeSentMessages().empty()) << c.what;
    }
    Tap(Cell(900));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // The values are hero, goods and count, which is why SentCounts reads index 2.
    EXPECT_EQ(sent[0].values, Ints({1, 900, 1}));
}

TEST_F(UseExpGoodsTest, GoodsNotHeldAreDimmedUntilTheBagBringsThem) {
    Open();
    for (int goodsID = USEEXPGOODS_FIRST_ID; goodsID <= USEEXPGOODS_LAST_ID; ++goodsID)
        ASSERT_TRUE(Cell(goodsID)) << goodsID;
    EXPECT_EQ(CountText(898), "200");
    EXPECT_EQ(CountText(900), "");  // a count of 1 shows no number
    EXPECT_EQ(Cell(899)->color(), (engine::Color3B{80, 80, 80}));
    Tap(Cell(899));
    EXPECT_TRUE(server.TakeSentMessages().empty());

    ReceiveGoods(899, 3);
    EXPECT_EQ(CountText(899), "3");
    EXPECT_EQ(Cell(899)->color(), engine::Color3B::white());
    Tap(Cell(899));
    EXPECT_EQ(SentCounts("MSG_CS_EXPGOODS", 2), std::vector<std::int64_t>{1});

    // The last one used: a hold in progress stops with it.
    const engine::Size size = Cell(898)->contentSize();
    auto& touches = director().touchDispatcher();
    const engine::Vec2 centre = Cell(898)->convertToWorldSpace({size.width / 2, size.height / 2});
    // The touch is driven by hand because the bag message must arrive while the finger is down. By
    // 1.2 s one repetition has sent its request; the count then drops to 0, so neither the next
    // second nor the release may add another.
    touches.touchBegan(1, centre);
    Advance(1.2);
    ReceiveGoods(898, 0);
    Advance(1.0);
    touches.touchEnded(1, centre);
    EXPECT_EQ(SentCounts("MSG_CS_EXPGOODS", 2), std::vector<std::int64_t>{1});
    EXPECT_EQ(Cell(898)->color(), (engine::Color3B{80, 80, 80}));
}

TEST_F(UseExpGoodsTest, RedrawsOnlyForItsGoodsAndItsHero) {
    Open();
    EXPECT_EQ(LevelText(), "LV:12");
    EXPECT_FLOAT_EQ(BarPercent(), 8.0f);

    ReceiveGoods(930, 9);  // not an experience goods
    ReceiveGoods(908, 9);
    EXPECT_EQ(Panel()
                  ->getChildByTag<engine::ui::ScrollView>(USEEXPGOODS_TAG_LIST)
                  ->innerContainer()
                  ->children()
                  .size(),
              10u);

    // Hero 2 would show LV:9 and 450 of 900, a bar at 50, if the popup took messages for other
    // heroes.
    Receive("MSG_SC_HEROLEVEL", Ints({2, 9, 900}));
    Receive("MSG_SC_HEROEXP", Ints({2, 450}));
    EXPECT_EQ(LevelText(), "LV:12");
    EXPECT_FLOAT_EQ(BarPercent(), 8.0f);

    Receive("MSG_SC_HEROLEVEL", Ints({1, 13, 800}));
    EXPECT_EQ(LevelText(), "LV:13");
    // The level message set 800 as the experience needed, so 200 fills a quarter of the bar.
    Receive("MSG_SC_HEROEXP", Ints({1, 200}));
    EXPECT_FLOAT_EQ(BarPercent(), 25.0f);
}

TEST_F(UseExpGoodsTest, OneAtATimeAndClosedByTheBackdrop) {
    Open();
    // While one popup is open, asking for another hero returns the same layer.
    EXPECT_EQ(CreateUseExpGoodsLayer(2), popup);
    ASSERT_EQ(Popups("UseExpGoods").size(), 1u);
    TapAt({VisibleRect::left().x + 20.0f, VisibleRect::top().y - 20.0f});
    EXPECT_TRUE(Popups("UseExpGoods").empty());
    // Closed, it hears nothing.
    ReceiveGoods(899, 5);
    EXPECT_TRUE(server.TakeSentMessages().empty());
    // The popup field still holds the closed layer, so a new one cannot reuse its address and the
    // comparison means something.
    EXPECT_NE(CreateUseExpGoodsLayer(2), popup);
}

TEST_F(UseExpGoodsTest, OpenedByThePlusBesideTheHeroDetailsExperienceBar) {
    ReceiveHeroes();
    AddPopupAboveScreens(CreateHeroStatsLayer(2));
    Frame();
    Tap(Popups("HeroStats").front()->getChildByName("panel")->getChildByName("expPlus"));
    ASSERT_EQ(Popups("UseExpGoods").size(), 1u);
    popup = std::dynamic_pointer_cast<engine::Layer>(Popups("UseExpGoods").front());
    // Hero 1 would read LV:12, so this level shows that the hero of the details screen was passed
    // on.
    EXPECT_EQ(LevelText(), "LV:3");
}

}  // namespace
