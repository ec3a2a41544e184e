// Experience goods and enchanting end to end: the reference server's executable on 127.0.0.1
// and the whole client in this process over real sockets. A new account redeems a kit of
// experience goods, enchant materials and gold; it holds the strongest experience goods in the
// popup of the hero details' experience bar until its hero passes level 100, wears slot 1's
// piece through the slot's goods detail, and enchants it on the enchant screen until the piece
// shows its enchant star and its property grows.
//
// Both sides read the shipped data tables, with two changes written to the writable directory
// (which both search first): slot 1's first piece of the first hero is worn from level 100, so
// that its goods rank (2) can be enchanted, and idle wins pay no money. The enchant screen is
// opened directly: the main screen's button waits for a team level of 100, which a new account does
// not have.

#include <fstream>

#include "client/GameScene/EnchantLayer.h"
#include "client/GameScene/HeroLayer.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/popup/UseExpGoods.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/Enchant.h"
#include "tests/client/EndToEndFixture.h"

#ifdef MOONSTAR_SERVER_EXECUTABLE

namespace {

constexpr int kHero = 1;
constexpr int kPill = 907;      // the largest experience goods
constexpr int kMaterial = 908;  // the smallest enchant material
constexpr int kEnchantLevel = 100;
constexpr std::size_t kGoodsWearLevel = 4;  // the goods table's column

class EnchantEndToEndTest : public GameEndToEndTest {
protected:
    void PrepareServer() override {
        InitScripts();
        piece = g_jinjieInfo.at(tables::JinJieKey(kHero, 0))[0];
        const std::string pieceID = std::to_string(piece);
        WriteChangedTable("Goods", [&](std::vector<std::string>& f) {
            if (f.size() > kGoodsWearLevel && f[0] == pieceID)
                f[kGoodsWearLevel] = std::to_string(kEnchantLevel);
        });
        IdleWinsPayNoMoney();
        InitScripts();  // again, with the changed tables
        ASSERT_EQ(g_goodsInfo.at(piece).rank, 2);
        std::ofstream(dataDir / "giftcodes.txt")
            << "FEED,200000,0," << kPill << "+25+" << kMaterial << "+40\n";
    }

    static const HeroData& Hero() { return g_heroData.at(kHero); }
    static int Held(int goodsID) {
        const auto held = g_packageData.find(goodsID);
        return held != g_packageData.end() ? held->second : 0;
    }

    // Holds a touch on node for the given seconds of frames, then releases it there.
    void HoldFor(const std::shared_ptr<engine::Node>& node, double seconds) {
        ASSERT_TRUE(node);
        const engine::Size size = node->contentSize();
        const engine::Vec2 world = node->convertToWorldSpace({size.width / 2, size.height / 2});
        director().touchDispatcher().touchBegan(1, world);
        const int frames = static_cast<int>(seconds * 60.0);
        int frame = 0;
        ASSERT_TRUE(FramesUntil([&] { return ++frame > frames; }));
        director().touchDispatcher().touchEnded(1, world);
    }

    int piece = 0;
};

TEST_F(EnchantEndToEndTest, HoldExperienceGoodsToLevelAHeroThenEnchantItsWornPiece) {
    EnterGame();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([] { return g_heroData[kHero].IsOwned(); }));
    CloseNewbieNotice();
    ASSERT_EQ(Held(piece), 1) << "a new account holds slot 1's piece";
    SendGetGift("FEED");
    ASSERT_TRUE(FramesUntil([] { return Held(kMaterial) == 40; }));

    // The hero details, the plus beside the experience bar, and a long hold on the pills: a
    // request every 0.2 s after the first second, two pills each after the eleventh.
    Tap(gameMenuLayer->getChildByTag(GAMELAYER_HERO));
    ASSERT_TRUE(FramesUntil([] { return GetHeroLayerCell(kHero) != nullptr; }));
    Tap(GetHeroLayerCell(kHero)->shared_from_this());
    const auto details = Popup("HeroStats");
    ASSERT_TRUE(details);
    Tap(Find(details, "expPlus"));
    const auto feed = Popup("UseExpGoods");
    ASSERT_TRUE(feed) << "the experience goods popup";
    HoldFor(Find(feed, "goods" + std::to_string(kPill)), 1.0 + 13 * 0.2 + 0.05);
    ASSERT_TRUE(FramesUntil([] { return Hero().level >= kEnchantLevel && Held(kPill) <= 10; }))
        << "level " << Hero().level << ", pills left " << Held(kPill);
    const std::string levelText =
        std::dynamic_pointer_cast<engine::ui::Text>(Find(feed, "level"))->string();
    EXPECT_EQ(levelText, "LV:" + std::to_string(Hero().level));
    const engine::Vec2 corner{VisibleRect::left().x + 20.0f, VisibleRect::top().y - 20.0f};
    director().touchDispatcher().touchBegan(1, corner);
    director().touchDispatcher().touchEnded(1, corner);
    ASSERT_FALSE(Popup("UseExpGoods"));

    // Wearing slot 1's piece, now that the hero's level allows it.
    Tap(Find(details, "slot1"));
    const auto detail = Popup("GoodsDetail");
    ASSERT_TRUE(detail);
    Tap(Find(detail, "equip"));
    ASSERT_TRUE(FramesUntil([] { return Hero().hasEquip[0] > 0; })) << "slot 1 was not worn";
    Tap(Find(details, "close"));

    // The enchant screen: the hero, its slot 1, twenty materials of 10: one enchant level.
    ChangeMainMutexLayer(GAMELAYER_ENCHANTSHOP);
    const auto screen = gameScene->getChildByTag(GAMELAYER_ENCHANTSHOP);
    Tap(screen->getChildByName("heroBtn"));
    ASSERT_TRUE(Popup("SingleHeroSel"));
    Tap(Find(Popup("SingleHeroSel"), "hero" + std::to_string(kHero)));
    const auto slot1 = screen->getChildByName("hero")->getChildByTag(ENCHANT_TAG_SLOT + 1);
    ASSERT_TRUE(slot1);
    Tap(slot1);
    const auto material = screen->getChildByTag<engine::ui::ScrollView>(ENCHANT_TAG_MATERIALS)
                              ->innerContainer()
                              ->getChildByTag(kMaterial);
    for (int i = 0; i < 20; ++i)
        Tap(material);
    ASSERT_EQ(GetEnchantSelection().materials.at(kMaterial), 20);
    const int money = g_actorData.money;
    const auto prop = std::dynamic_pointer_cast<engine::ui::Text>(screen->getChildByName("prop1"));
    const std::string preview = prop->string();
    Tap(screen->getChildByName("enchantBtn"));
    ASSERT_TRUE(FramesUntil([] { return Hero().equipExp[0] > 0; })) << "no enchanting";

    EXPECT_EQ(GetEnchantRankByExp(2, Hero().equipExp[0]).level, 1);
    EXPECT_EQ(g_actorData.money, money - game::EnchantCost(2, 200));
    EXPECT_EQ(Held(kMaterial), 20);
    EXPECT_TRUE(GetEnchantSelection().materials.empty());
    const auto redrawn = screen->getChildByName("hero")->getChildByTag(ENCHANT_TAG_SLOT + 1);
    EXPECT_EQ(redrawn->getChildByTag(EQUIPCELL_TAG_STARS)->children().size(), 1u) << "one star";
    EXPECT_EQ(prop->string(), preview) << "the preview showed the property after enchanting";
}

}  // namespace

#endif  // MOONSTAR_SERVER_EXECUTABLE
