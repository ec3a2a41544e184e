// Developing a hero end to end: the reference server's executable on 127.0.0.1 and the whole
// client in this process over real sockets. A new account redeems a kit (four pieces of its
// hero's first equipment, the materials of a fifth, soul goods and gold), combines and wears all
// six pieces through the slots' goods detail and combine popups, ranks the hero up and stars it
// up from the hero details popup, and the roster shows the hero stronger than it started.
//
// Both sides read the shipped data tables, with one change written to the writable directory
// (which both search first): the first two ranks of the first hero's equipment can be worn from
// level 1, as a new hero has no levels yet (tests/client/EndToEndFixture.h drives the session).

#include <fstream>
#include <sstream>

#include "client/GameScene/HeroLayer.h"
#include "client/popup/HeroStats.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ScriptCodec.h"
#include "game/string_split.h"
#include "tests/client/EndToEndFixture.h"

#ifdef MOONSTAR_SERVER_EXECUTABLE

namespace {

constexpr int kHero = 1;
constexpr int kCombinedSlot = 2;  // its piece is made from the kit's materials

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class HeroDevelopEndToEndTest : public GameEndToEndTest {
protected:
    void PrepareServer() override {
        writable = dataDir / "client";
        std::filesystem::create_directories(writable / "scripts");
        WriteWearableEquipment();
        InitScripts();  // again, with the changed table
        ASSERT_TRUE(g_jinjieInfo.contains(tables::JinJieKey(kHero, 0)));
        rankZero = g_jinjieInfo.at(tables::JinJieKey(kHero, 0));
        WriteKitGiftCode();
        serverArgs = {"--assets", writable.string(),    "--assets", MOONSTAR_SOURCE_ASSETS,
                      "--assets", MOONSTAR_BUILD_ASSETS};
    }

    // The shipped goods table with the first hero's rank 0 and rank 1 pieces wearable at level
    // 1, encoded into the writable directory.
    void WriteWearableEquipment() {
        std::istringstream csv(
            ReadFile(std::filesystem::path(MOONSTAR_SOURCE_ASSETS) / "data" / "Goods.csv"));
        std::string text;
        std::string line;
        while (std::getline(csv, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto fields = string_split(line, ",");
            const int goodsID = std::atoi(fields.empty() ? "" : fields[0].c_str());
            const bool firstHerosPiece =
                (goodsID >= 1001 && goodsID <= 1006) || (goodsID >= 1021 && goodsID <= 1026);
            if (firstHerosPiece && fields.size() > 4) {
                fields[4] = "1";
                line.clear();
                for (std::size_t i = 0; i < fields.size(); ++i)
                    line += (i ? "," : "") + fields[i];
            }
            text += line + "\r\n";
        }
        std::ofstream(writable / "scripts" / "Goods.script", std::ios::binary)
            << scriptcodec::Encode(text);
    }

    // "KIT": the new account holds slot 1's piece; the kit brings slots 3 to 6, the materials of
    // slot 2's piece, the souls of the second star and the gold of combining and starring up.
    void WriteKitGiftCode() {
        const auto recipe = g_goodsInfo.at(rankZero[kCombinedSlot - 1]).combineList;
        ASSERT_TRUE(recipe && !recipe->empty()) << "slot 2's piece has a recipe";
        std::string goods;
        for (int slot = 3; slot <= 6; ++slot)
            goods += std::to_string(rankZero[static_cast<std::size_t>(slot - 1)]) + "+1+";
        for (const auto& material : *recipe)
            goods += std::to_string(material.goodsID) + "+" + std::to_string(material.count) + "+";
        const tables::HeroInfo& hero = g_heroInfo.at(kHero);
        goods += std::to_string(hero.goodsID) + "+" + std::to_string(20);
        std::ofstream(dataDir / "giftcodes.txt") << "KIT,100000,0," << goods << "\n";
    }

    void EnterOwningTheHero() {
        EnterGame();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(FramesUntil([] { return g_heroData[kHero].IsOwned(); }));
        CloseNewbieNotice();
    }

    static const HeroData& Hero() { return g_heroData.at(kHero); }

    static std::string RosterStrength() {
        const auto cell = GetHeroLayerCell(kHero);
        const auto lower =
            cell ? cell->getChildByTag<engine::ui::Text>(HEROCELL_TAG_LOWER) : nullptr;
        return lower ? lower->string() : "";
    }

    std::filesystem::path writable;
    std::array<int, 6> rankZero{};
};

TEST_F(HeroDevelopEndToEndTest, CombineAndWearSixPiecesRankUpStarUpAndTheRosterShowsItStronger) {
    EnterOwningTheHero();
    if (HasFatalFailure()) return;
    const int startStrength = Hero().strength;
    const int startStar = Hero().star;
    ASSERT_EQ(Hero().rank, 0);

    SendGetGift("KIT");
    const int madeGoods = rankZero[kCombinedSlot - 1];
    ASSERT_TRUE(FramesUntil([&] { return g_packageData.contains(rankZero[5]); }));

    // From the bottom menu to the roster, and the hero's details.
    Tap(gameMenuLayer->getChildByTag(GAMELAYER_HERO));
    ASSERT_TRUE(FramesUntil([] { return !RosterStrength().empty(); }));
    Tap(GetHeroLayerCell(kHero)->shared_from_this());
    const auto details = Popup("HeroStats");
    ASSERT_TRUE(details) << "the hero details popup";
    const auto rankUp = std::dynamic_pointer_cast<engine::ui::Button>(Find(details, "rankUp"));
    ASSERT_TRUE(rankUp);
    EXPECT_FALSE(rankUp->isEnabled());

    // Each slot opens its goods' detail: slot 2's piece is combined from its materials through
    // the combine path first; then every piece is worn with the detail's equip button.
    for (int slot = 1; slot <= 6; ++slot) {
        SCOPED_TRACE(slot);
        Tap(Find(details, "slot" + std::to_string(slot)));
        const auto detail = Popup("GoodsDetail");
        ASSERT_TRUE(detail) << "the goods detail popup";
        if (slot == kCombinedSlot) {
            Tap(Find(detail, "combinePath"));
            const auto combine = Popup("GoodsCombine");
            ASSERT_TRUE(combine) << "the goods combine popup";
            Tap(Find(combine, "combine"));
            ASSERT_TRUE(FramesUntil([&] {
                return g_packageData.contains(madeGoods) && !Popup("GoodsCombine");
            })) << "the combination was not made";
            ASSERT_TRUE(FramesUntil([&] { return Find(detail, "equip") != nullptr; }));
        }
        Tap(Find(detail, "equip"));
        ASSERT_TRUE(FramesUntil([slot] { return Hero().hasEquip[SlotIndex(slot)] > 0; }))
            << "slot " << slot << " was not worn";
        EXPECT_FALSE(Popup("GoodsDetail"));
    }
    ASSERT_TRUE(FramesUntil([&] { return rankUp->isEnabled(); })) << "the popup was not redrawn";
    const int wornStrength = Hero().strength;
    EXPECT_GT(wornStrength, startStrength);

    // Rank-up from the popup: six new, empty slots, and the rank beside the name.
    Tap(rankUp);
    ASSERT_TRUE(FramesUntil([] { return Hero().rank == 1; })) << "no rank-up";
    ASSERT_TRUE(FramesUntil([] {
        const auto rank =
            std::dynamic_pointer_cast<engine::ui::Text>(Find(Popup("HeroStats"), "rank"));
        return rank && rank->string() == "+1";
    }));
    EXPECT_EQ(Hero().hasEquip, (std::array<int, 6>{}));
    EXPECT_GE(Hero().strength, wornStrength) << "a rank-up never weakens a hero";

    // Star-up from the popup, after the confirmation.
    const auto starUp = std::dynamic_pointer_cast<engine::ui::Button>(Find(details, "starUp"));
    ASSERT_TRUE(starUp && starUp->isEnabled());
    Tap(starUp);
    const auto confirm = Popup("ConfirmBox");
    ASSERT_TRUE(confirm);
    Tap(Find(confirm, "ok"));
    ASSERT_TRUE(FramesUntil([&] { return Hero().star == startStar + 1; })) << "no star-up";

    // Closed, the roster shows the stronger hero.
    Tap(Find(details, "close"));
    EXPECT_FALSE(Popup("HeroStats"));
    ASSERT_TRUE(FramesUntil([&] {
        return RosterStrength() == std::string(strHeroStrength) + std::to_string(Hero().strength);
    }));
    EXPECT_GT(Hero().strength, startStrength);
}

}  // namespace

#endif  // MOONSTAR_SERVER_EXECUTABLE
