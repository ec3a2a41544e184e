// The hero details popup: opening from the roster, the header and pages, skill learning and its
// badge, the slots' tips, rank-up and star-up, the redraw on the hero's notification, reopening
// for another hero and closing.

#include "client/GameScene/GameScene.h"
#include "tests/client/HeroStatsFixture.h"

namespace {

using engine::ui::Button;
using engine::ui::ImageView;
using engine::ui::LoadingBar;

class HeroStatsTest : public HeroStatsFixture {};

// Growth is the table value times the stars: at 2 stars 1.5 * 2 prints 3 and 0.75 * 2 prints 1.5;
// at 3 stars they become 4.5 and 2.25. The bar starts at 25 of 100 experience.
TEST_F(HeroStatsTest, OpensFromTheRosterOnTheAttributesPageAndRedrawsOnTheHerosNotification) {
    ReceiveHero({.level = 30, .star = 2, .rank = 2, .strength = 1500});
    ASSERT_NE(OpenFromRoster(1), nullptr);
    EXPECT_EQ(HeroStatsHeroID(), 1);
    EXPECT_EQ(TextOf("name"), "阿尔法");
    EXPECT_EQ(TextOf("rank"), "+2");
    EXPECT_EQ(TextOf("level"), "等级：30");
    EXPECT_EQ(TextOf("strength"), "战力：1500");
    EXPECT_FLOAT_EQ(Part<LoadingBar>("expBar")->percent(), 25.0f);
    EXPECT_EQ(TextOf("strGrow"), "力量成长：3");
    EXPECT_EQ(TextOf("intGrow"), "智力成长：1.5");
    EXPECT_EQ(TextOf("agiGrow"), "敏捷成长：2");
    EXPECT_EQ(TextOf("prop1"), "最大生命:11");
    EXPECT_EQ(TextOf("prop10"), "暴击:110");
    EXPECT_FALSE(Part<Button>("tabProp")->isTouchEnabled()) << "the page shown";
    EXPECT_TRUE(Part<Button>("tabSkill")->isTouchEnabled());
    EXPECT_EQ(Part<engine::ui::PageView>("pages")->currentPageIndex(),
              std::size_t{HEROSTATS_PAGE_PROP});

    // A star-up reaches the popup through the roster's delayed redraw.
    Receive("MSG_SC_HEROSTAR", Ints({1, 3}));
    // Still the old number: the redraw is deferred, and it takes the Advance below to run it.
    EXPECT_EQ(TextOf("strGrow"), "力量成长：3");
    Advance(0.3);
    EXPECT_EQ(TextOf("strGrow"), "力量成长：4.5");
    EXPECT_EQ(TextOf("intGrow"), "智力成长：2.25");

    // The experience message redraws the bar at once.
    Receive("MSG_SC_HEROEXP", Ints({1, 75}));
    EXPECT_FLOAT_EQ(Part<LoadingBar>("expBar")->percent(), 75.0f);
}

TEST_F(HeroStatsTest, GrowthIsPrintedWithoutTrailingZeros) {
    EXPECT_EQ(FormatHeroGrowth(3.0), "3");
    EXPECT_EQ(FormatHeroGrowth(1.5 * 3), "4.5");
    EXPECT_EQ(FormatHeroGrowth(0.75), "0.75");
    // In binary 0.1 * 3 comes out as 0.30000000000000004; rounding to 14 digits drops the tail.
    EXPECT_EQ(FormatHeroGrowth(0.1 * 3), "0.3") << "14 significant digits hide the binary rest";
}

// One row of the learn button table. `position` counts from 1, as the row names do; `shown` covers
// the button, the cost and the coin sign together, while `touchable` also needs enough money.
// `cost` and `desc` are compared even when the button is hidden.
struct SkillCase {
    const char* what;
    int level;
    std::array<int, 3> skillLv;
    int money;
    int position;
    bool shown;
    bool touchable;
    const char* cost;
    const char* desc;
};

// Skill 1's costs here fit 500 times the next level squared: 500 * 2 * 2 = 2000 at level 1 and 500
// * 101 * 101 = 5100500 at level 100. The description gives 100 + 10 * (level - 1), so level 100
// reads 1090, and an unlearned skill shows the level 1 figure, 100.
TEST_F(HeroStatsTest, LearnButtonFollowsTheHerosLevelAndThePlayersMoney) {
    const SkillCase cases[] = {
        {"at the highest level",
         200,
         {100, 0, 0},
         100000000,
         1,
         false,
         false,
         "5100500",
         "伤害1090"},
        {"level 49 for skill 2 at 1",
         49,
         {1, 1, 0},
         100000000,
         2,
         false,
         false,
         "100000",
         "伤害100"},
        {"level 50 for skill 2 at 1", 50, {1, 1, 0}, 100000000, 2, true, true, "100000", "伤害100"},
        {"one gold short", 10, {1, 0, 0}, 1999, 1, true, false, "2000", "伤害100"},
        {"skill 3 at 0 needs level 100",
         99,
         {1, 0, 0},
         100000000,
         3,
         false,
         false,
         "300000",
         "伤害100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiveHero({.level = c.level, .skillLv = c.skillLv}, c.money);
        // Creating the layer again redraws it for the hero just received, so the checks below need
        // no Advance for the delayed refresh.
        AddPopupAboveScreens(CreateHeroStatsLayer(1));
        const std::string row = "skill" + std::to_string(c.position);
        const auto learn = Part<Button>("learn", row);
        ASSERT_NE(learn, nullptr);
        EXPECT_EQ(learn->isVisible(), c.shown);
        EXPECT_EQ(Part("cost", row)->isVisible(), c.shown);
        EXPECT_EQ(Part("moneySign", row)->isVisible(), c.shown);
        EXPECT_EQ(Touchable(learn), c.touchable);
        EXPECT_EQ(Part<engine::LabelAtlas>("cost", row)->string(), c.cost);
        EXPECT_EQ(TextOf("desc", row), c.desc);
    }
}

// The purse holds exactly skill 1's price, which must be enough, while skill 2's price is far
// beyond it. Both taps go in before the messages are read, so a single message proves that the
// dimmed button stayed silent.
TEST_F(HeroStatsTest, LearningSendsTheSkillsOwnIDAndADimmedButtonSendsNothing) {
    ReceiveHero({.level = 50, .skillLv = {1, 1, 0}}, 2000);
    AddPopupAboveScreens(CreateHeroStatsLayer(1));
    Tap(Part<Button>("tabSkill"));
    // Gives the page time to finish turning, so the buttons are in place when tapped.
    Advance(1.0);
    // Drops whatever opening the popup may have sent, so the count below belongs to the two taps.
    server.ClearSent();
    Tap(Part<Button>("learn", "skill2"));  // 100000 gold: dimmed
    Tap(Part<Button>("learn", "skill1"));  // 2000 gold, level 10 needed
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_STUDYSKILL");
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[0]), 1);
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[1]), 11) << "the skill ID, not its place";
    EXPECT_EQ(TextOf("lv", "skill1"), "LV:1") << "the server changes the level";

    // The description box shows while the skill's icon is held.
    const auto icon = Part("icon", "skill1");
    // A point just inside the icon. Began and ended are sent separately here, because the box has
    // to be checked while the finger is down.
    const engine::Vec2 onIcon = icon->convertToWorldSpace({10.0f, 10.0f});
    director().touchDispatcher().touchBegan(1, onIcon);
    EXPECT_TRUE(Part("descBox", "skill1")->isVisible());
    EXPECT_EQ(TextOf("text", "descBox"), "伤害100");
    director().touchDispatcher().touchEnded(1, onIcon);
    EXPECT_FALSE(Part("descBox", "skill1")->isVisible());

    // The cost's sign moves with the width of the number.
    const float signBefore = Part("moneySign", "skill1")->position().x;
    // Level 9 raises the cost to 500 * 10 * 10 = 50000, one digit more than 2000, which pushes the
    // sign to the left.
    Receive("MSG_SC_HEROSKILL", Ints({1, 9, 1, 0}));
    Advance(0.3);
    EXPECT_EQ(TextOf("lv", "skill1"), "LV:9");
    EXPECT_EQ(Part<engine::LabelAtlas>("cost", "skill1")->string(), "50000");
    EXPECT_LT(Part("moneySign", "skill1")->position().x, signBefore);
}

// A learnable skill gets its badge when the layer is created, not on the delayed refresh. The test
// therefore makes a skill learnable by message first, sees no badge, and then creates the layer
// again to get one.
TEST_F(HeroStatsTest, SkillBadgeComesWithTheBuildAndGoesWithTheSkillsPage) {
    const int badge = REDSIGN_BASETAG + MSG_SC_HEROSKILL;
    ReceiveHero({.level = 5, .skillLv = {1, 0, 0}}, 100);  // nothing learnable
    AddPopupAboveScreens(CreateHeroStatsLayer(1));
    EXPECT_EQ(Part("panel")->getChildByTag(badge), nullptr);

    ReceiveHero({.level = 50, .skillLv = {1, 0, 0}});  // skill 2 at 0 needs level 0
    Advance(0.3);
    EXPECT_EQ(Part("panel")->getChildByTag(badge), nullptr) << "the refresh adds no badge";

    CreateHeroStatsLayer(1);
    ASSERT_NE(Part("panel")->getChildByTag(badge), nullptr);
    // Swiping to the skills page selects its tab and takes the badge away.
    const auto pages = Part<engine::ui::PageView>("pages");
    const engine::Vec2 from = pages->convertToWorldSpace({450.0f, 300.0f});
    auto& touches = director().touchDispatcher();
    touches.touchBegan(1, from);
    // The drag goes left in ten moves of 35 points, ending 350 from its start, where the touch is
    // released.
    for (int step = 1; step <= 10; ++step)
        touches.touchMoved(1, from - engine::Vec2{35.0f * step, 0.0f});
    touches.touchEnded(1, from - engine::Vec2{350.0f, 0.0f});
    Advance(1.0);
    EXPECT_EQ(pages->currentPageIndex(), std::size_t{HEROSTATS_PAGE_SKILL});
    EXPECT_FALSE(Part<Button>("tabSkill")->isTouchEnabled());
    EXPECT_TRUE(Part<Button>("tabProp")->isTouchEnabled());
    EXPECT_EQ(Part("panel")->getChildByTag(badge), nullptr);

    Tap(Part<Button>("tabProp"));
    Advance(1.0);
    EXPECT_EQ(pages->currentPageIndex(), std::size_t{HEROSTATS_PAGE_PROP});
    EXPECT_EQ(Part("panel")->getChildByTag(badge), nullptr) << "it does not come back";
}

// Five worn slots are not enough for the rank-up; the sixth arrives by message. Slot 2 carries
// enchant experience 10 against the thresholds (10, 20), so reaching a threshold exactly earns its
// star, and slot 1 with 0 has none.
TEST_F(HeroStatsTest, RankUpOnlyWithAllSixSlotsWornAndWornSlotsShowTheirEnchantStars) {
    ReceiveHero({.equipBits = 0b011111, .equipExp = {0, 10, 0, 0, 0, 0}});
    AddPopupAboveScreens(CreateHeroStatsLayer(1));
    EXPECT_FALSE(Touchable(Part<Button>("rankUp")));
    server.ClearSent();
    Tap(Part<Button>("rankUp"));
    EXPECT_TRUE(SentNames().empty());
    // Slot 6's bit is clear, so its cover has to be visible.
    EXPECT_FALSE(Part("slot6")->getChildByTag(EQUIPCELL_TAG_COVER)->isVisible() == false);
    EXPECT_EQ(Part("slot2")->getChildByTag(EQUIPCELL_TAG_STARS)->children().size(), 1u)
        << "enchant experience 10 reaches the first threshold of rank 2";
    EXPECT_TRUE(Part("slot1")->getChildByTag(EQUIPCELL_TAG_STARS)->children().empty());

    // After the hero ID come the worn bits, now all six, and then the six enchant experiences.
    Receive("MSG_SC_HEROEQUIP", Ints({1, 0b111111, 0, 10, 0, 0, 0, 0}));
    Advance(0.3);
    EXPECT_FALSE(Part("slot6")->getChildByTag(EQUIPCELL_TAG_COVER)->isVisible());
    ASSERT_TRUE(Touchable(Part<Button>("rankUp")));
    Tap(Part<Button>("rankUp"));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_JINJIE");
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[0]), 1);

    // The next rank brings six empty slots of its own goods and the green "+2".
    g_jinjieInfo[tables::JinJieKey(1, 2)] = {602, 601, 603, 604, 605, 606};
    Receive("MSG_SC_HEROJINJIE", Ints({1, 2}));
    Receive("MSG_SC_HEROEQUIP", Ints({1, 0, 0, 0, 0, 0, 0, 0}));
    // Both messages are in by now, so one wait shows the new rank together with its emptied slots.
    Advance(0.3);
    EXPECT_EQ(TextOf("rank"), "+2");
    EXPECT_EQ(Part("slot1")->getChildByTag(EQUIPCELL_TAG_COVER)->isVisible(), true);
    EXPECT_FALSE(Touchable(Part<Button>("rankUp")));
}

TEST_F(HeroStatsTest, ASlotOpensTheGoodsDetailOfItsGoodsAtTheHerosRank) {
    // Rank 2 lists the pieces in reverse, so slot 2 holds 605. Seeing that name in the detail
    // shows that the hero's current rank picked the row.
    g_jinjieInfo[tables::JinJieKey(1, 2)] = {606, 605, 604, 603, 602, 601};
    // One 605 in the bag lets the detail's equip button send its message.
    ReceiveBag({{605, 1}});
    ReceiveHero({.rank = 2});
    AddPopupAboveScreens(CreateHeroStatsLayer(1));
    Tap(Part("slot2"));
    const auto details = Popups("GoodsDetail");
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::ui::Text>(Find(details[0], "name"))->string(),
              "装备605");
    server.ClearSent();
    Tap(Find(details[0], "equip"));
    const auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MSG_CS_EQUIP");
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[0]), 1);
    EXPECT_EQ(std::get<std::int64_t>(sent[0].values[1]), 1) << "slot 2 travels as index 1";
    EXPECT_EQ(Popups("HeroStats").size(), 1u) << "the details stay open";
}

// One row of the star-up table: the hero's stars, the souls in the bag, and the bar text, fill and
// button state they should give.
struct StarCase {
    int star;
    int souls;
    const char* text;
    float percent;
    bool touchable;
};

// The need comes from the row after the hero's stars: 10 souls at 0 stars, 20 at 1 and 500 at 8.
// At 9 stars no next row exists, so the text is empty, the bar full and the button off however
// many souls are held. 10 of 20 fills 50 percent; 45 of 20 would be 225 and is capped at 100.
TEST_F(HeroStatsTest, SoulBarAndStarUpFollowTheNextRowOfTheTable) {
    const StarCase cases[] = {
        {8, 500, "500/500", 100.0f, true}, {9, 5000, "", 100.0f, false},
        {1, 20, "20/20", 100.0f, true},    {1, 10, "10/20", 50.0f, false},
        {1, 45, "45/20", 100.0f, true},  // a fill above 100 shows full
        {0, 0, "0/10", 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.star);
        // Zero souls travel as an empty bag, not as an entry with count 0, so the popup has to
        // cope with goods missing from the map.
        ReceiveBag(c.souls > 0 ? std::map<int, int>{{1, c.souls}} : std::map<int, int>{});
        ReceiveHero({.star = c.star});
        AddPopupAboveScreens(CreateHeroStatsLayer(1));
        EXPECT_EQ(TextOf("soulText"), c.text);
        EXPECT_FLOAT_EQ(Part<LoadingBar>("soulBar")->percent(), c.percent);
        EXPECT_EQ(Touchable(Part<Button>("starUp")), c.touchable);
    }
}

// 20 souls at 1 star just meet the need, which makes the button touchable; the default money
// covers the 20000 asked for.
TEST_F(HeroStatsTest, StarUpAsksWithTheCostAndOnlyOkSends) {
    ReceiveBag({{1, 20}});
    ReceiveHero({.star = 1});
    AddPopupAboveScreens(CreateHeroStatsLayer(1));
    server.ClearSent();
    Tap(Part<Button>("starUp"));
    auto boxes = Popups("ConfirmBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(Find(boxes[0], "text"), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::ui::Text>(Find(boxes[0], "text"))->string(),
              "英雄升星需要花费20000金币，确定升星吗？");
    Tap(Find(boxes[0], "cancel"));
    EXPECT_TRUE(SentNames().empty());

    Tap(Part<Button>("starUp"));
    // The list is read afresh because the earlier box was dismissed; a size of 1 also shows that
    // cancelling removed it.
    boxes = Popups("ConfirmBox");
    ASSERT_EQ(boxes.size(), 1u);
    Tap(Find(boxes[0], "ok"));
    EXPECT_EQ(SentNames(), std::vector<std::string>{"MSG_CS_JINHUA"});

    // The plus button tells where the souls come from.
    Tap(Part<Button>("soulPlus"));
    ASSERT_EQ(Popups("InfoBoxSmall").size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::ui::Text>(Find(Popups("InfoBoxSmall")[0], "text"))
                  ->string(),
              "掉落于地图1");
}

// One 603 takes 2 * 3 = 6 of goods 702, exactly what the second bag holds, so slot 3 turns from
// nothing to combinable through two levels of recipe. The 602 in the same bag makes slot 2 ready
// to equip.
TEST_F(HeroStatsTest, SlotTipsFollowTheEquipmentTipCheck) {
    // Slot 3 (goods 603 from 2 x 701, each from 3 x 702): nothing held, then enough 702.
    ReceiveHero({});
    Advance(0.3);  // the check runs before the popup opens: the build draws its result
    AddPopupAboveScreens(CreateHeroStatsLayer(1));
    // An absent sign reads as an empty string, so "no sign" can be compared like any image name.
    const auto state = [](int slot) {
        const auto sign = Part<ImageView>("stateSign", "slot" + std::to_string(slot));
        return sign ? sign->imageName() : std::string();
    };
    const auto plus = [](int slot) {
        const auto sign = Part<ImageView>("plusSign", "slot" + std::to_string(slot));
        return sign ? sign->imageName() : std::string();
    };
    EXPECT_EQ(state(3), "sign/noEquip.png");
    EXPECT_EQ(plus(3), "");

    ReceiveBag({{702, 6}, {602, 1}});
    Advance(0.3);
    EXPECT_EQ(state(3), "sign/canCombine.png");
    EXPECT_EQ(plus(3), "sign/canEquipPlus.png");
    EXPECT_EQ(state(2), "sign/canEquip.png");

    // Piece 601 needs level 20; worn slots carry no signs.
    Receive("MSG_SC_HEROEQUIP", Ints({1, 0b10, 0, 0, 0, 0, 0, 0}));
    ReceiveBag({{601, 1}});
    // Level 10 is below the 20 that piece 601 asks for, so slot 1 shows the held-but-not-wearable
    // signs. Bit 1 keeps slot 2 worn.
    ReceiveHero({.level = 10, .equipBits = 0b10});
    Advance(0.3);
    EXPECT_EQ(state(1), "sign/notEquip.png");
    EXPECT_EQ(plus(1), "sign/cannotEquipPlus.png");
    EXPECT_EQ(state(2), "");
    EXPECT_EQ(plus(2), "");

    // A hero with no computed states shows none.
    g_heroEquipTipStatus.erase(1);
    OnUpdateHeroStatsGoodsTip();
    EXPECT_EQ(state(1), "");
}

// The popup is a single node that is rebuilt for whichever hero is asked for. Reopening must move
// its subscription along: hero 1's level message may no longer redraw it, while hero 2's must.
TEST_F(HeroStatsTest, ReopeningFollowsTheNewHeroOnlyAndClosingForgetsIt) {
    ReceiveHero({.heroID = 1, .level = 30});
    ReceiveHero({.heroID = 2, .level = 40, .star = 3, .rank = 0});
    ReceiveHeroes({{1, 30, 2, 1, 0, 1500}, {2, 40, 3, 0, 0, 2400}});
    const auto first = CreateHeroStatsLayer(1);
    AddPopupAboveScreens(first);
    // Leaves the attributes page first, so the later page check shows that reopening turns back to
    // it.
    Tap(Part<Button>("tabSkill"));
    Advance(1.0);
    // The popup is not added to the scene again: it is already there, and the same node changes
    // hero.
    const auto again = CreateHeroStatsLayer(2);
    EXPECT_EQ(again, first) << "one popup";
    EXPECT_EQ(Popups("HeroStats").size(), 1u);
    EXPECT_EQ(TextOf("name"), "贝塔");
    EXPECT_EQ(TextOf("rank"), "") << "rank 0 shows no rank";
    EXPECT_EQ(Part<engine::ui::PageView>("pages")->currentPageIndex(),
              std::size_t{HEROSTATS_PAGE_PROP});

    Receive("MSG_SC_HEROLEVEL", Ints({1, 31, 100}));
    Advance(0.3);
    EXPECT_EQ(TextOf("level"), "等级：40") << "hero 1 is no longer heard";
    Receive("MSG_SC_HEROLEVEL", Ints({2, 41, 100}));
    Advance(0.3);
    EXPECT_EQ(TextOf("level"), "等级：41");

    Tap(Part<Button>("close"));
    EXPECT_TRUE(Popups("HeroStats").empty());
    // Closing empties the optional hero ID.
    EXPECT_FALSE(HeroStatsHeroID());
    Receive("MSG_SC_HEROLEVEL", Ints({2, 42, 100}));
    Advance(0.3);  // a notification with the popup gone changes nothing and breaks nothing

    // Opens it once more after the close, this time to dismiss it by a touch near the screen's
    // corner.
    AddPopupAboveScreens(CreateHeroStatsLayer(2));
    TapAt(VisibleRect::leftBottom() + engine::Vec2{5.0f, 5.0f});  // the backdrop
    EXPECT_TRUE(Popups("HeroStats").empty());
}

}  // namespace
