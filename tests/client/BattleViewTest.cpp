// The battle view, driven through the idle battle screen by battle messages of type 0: layout,
// hits with and without projectiles, deaths, power, effect labels, results, prizes, the wait
// countdown, bad positions and the paused engine.

#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/LoadingBar.h"
#include "tests/client/BattleFixture.h"

namespace {

// Drives one idle battle per test and reads the result back from the nodes on the battle layer and
// from the battle record. A battle start comes first, since it fills the positions that later
// messages refer to. Lasting parts such as portraits and bars are looked up by tag and position,
// passing ones such as projectiles and hit numbers by node name. Time moves only when a test
// advances it, so checks just before and after a moment pin down when a change shows. The helpers
// look nodes up afresh on each call, because messages can add or remove them.
class BattleViewTest : public BattleFixture {
protected:
    // Null when the position has no portrait, which the tests use to check that a position is
    // empty.
    static std::shared_ptr<engine::Sprite> Portrait(int pos) {
        return std::dynamic_pointer_cast<engine::Sprite>(Element(BATTLEVIEW_TAG_HEAD, pos));
    }
    static float BarPercent(int pos) {
        auto bar =
            std::dynamic_pointer_cast<engine::ui::LoadingBar>(Element(BATTLEVIEW_TAG_HPBAR, pos));
        // -1 stands for a missing bar: no percentage matches it, so the check fails with a
        // readable value instead of a crash.
        return bar ? bar->percent() : -1.0f;
    }
    static std::string LabelText(const std::shared_ptr<engine::Node>& node) {
        auto label = std::dynamic_pointer_cast<engine::Label>(node);
        return label ? label->string() : "<none>";
    }
    static std::string HpText(int pos) { return LabelText(Element(BATTLEVIEW_TAG_HPLABEL, pos)); }
    // The glow is a child of the portrait, so it moves and turns with it. False covers a missing
    // portrait too.
    static bool HasGlow(int pos) {
        const auto portrait = Portrait(pos);
        return portrait && portrait->getChildByTag(BATTLEVIEW_TAG_GLOW) != nullptr;
    }
    // The texts and colours floating on the idle battle screen, oldest first.
    static std::vector<std::pair<std::string, engine::Color3B>> Floating() {
        std::vector<std::pair<std::string, engine::Color3B>> texts;
        for (const auto& item : GetIdleBattleFlowText()->liveItems()) {
            // Relies on a live item having a label as its first child; neither the child nor the
            // cast is checked here.
            auto label = std::dynamic_pointer_cast<engine::Label>(item->children().front());
            texts.emplace_back(label->string(), label->color());
        }
        return texts;
    }
    // Dereferences IDLEBATTLE_CENTERPOS, so that must hold a value before a test calls this.
    static engine::Vec2 Centre() { return *IDLEBATTLE_CENTERPOS; }
};

TEST_F(BattleViewTest, LaysOutEvenPositionsAtTheBottomAndOddOnesAtTheTop) {
    BattleStart start;
    start.ids[0] = 1;
    start.ids[1] = 100;
    start.maxHP[0] = start.curHP[0] = 500;
    // 200 of 800 hit points gives the 25.00% expected below, while position 0 is full at 500 of
    // 500.
    start.maxHP[1] = 800;
    start.curHP[1] = 200;
    ReceiveBattleStart(start);

    const engine::Vec2 c = Centre();
    // Half of the 640 wide area to the left, then a margin of 30, then half of a portrait that is
    // 100 wide: the first column stands at c.x - 240.
    const float columnX = c.x - 320.0f + 30.0f + 50.0f;
    // The bottom row is measured upwards from c.y - 232: name at 7, portrait at 87, bar at 147.
    // The top row mirrors this downwards from c.y + 235, so the bars of both sides face the
    // middle.
    EXPECT_EQ(Element(BATTLEVIEW_TAG_NAME, 0)->position(), (engine::Vec2{columnX, c.y - 232 + 7}));
    EXPECT_EQ(Portrait(0)->position(), (engine::Vec2{columnX, c.y - 232 + 87}));
    EXPECT_EQ(Element(BATTLEVIEW_TAG_HPBAR, 0)->position(),
              (engine::Vec2{columnX, c.y - 232 + 147}));
    EXPECT_EQ(Element(BATTLEVIEW_TAG_NAME, 1)->position(), (engine::Vec2{columnX, c.y + 235 - 7}));
    EXPECT_EQ(Portrait(1)->position(), (engine::Vec2{columnX, c.y + 235 - 87}));
    EXPECT_EQ(Element(BATTLEVIEW_TAG_HPLABEL, 1)->position(),
              (engine::Vec2{columnX, c.y + 235 - 147}));
    EXPECT_FLOAT_EQ(Portrait(0)->boundingBox().size.width, 100.0f);
    // Positions left at ID 0 get no portrait at all.
    for (int pos = 2; pos < 10; ++pos)
        EXPECT_EQ(Portrait(pos), nullptr) << pos;
    EXPECT_EQ(HpText(0), "100.00%");
    EXPECT_EQ(HpText(1), "25.00%");
    EXPECT_FLOAT_EQ(BarPercent(1), 25.0f);

    // The last column: position 9 stands 4 x 120 further right.
    start.ids[9] = 2;
    ReceiveBattleStart(start);
    EXPECT_FLOAT_EQ(Portrait(9)->position().x, columnX + 480.0f);
}

TEST_F(BattleViewTest, NamesPortraitsAndEffectsComeFromTheTables) {
    // Empties existing entries, to tell an entry without a name from an ID without an entry: the
    // first keeps the empty name and logs a line, the second is called "ID" plus its number.
    g_heroInfo[3].name = "";
    g_heroInfo[3].resID = 0;
    g_monsterInfo[101].name = "";
    // What the record should hold for one fighter; the index of the case is also its battle
    // position.
    struct Case {
        int id;
        std::string name;
        int icon;
        int effect;  // 0: the battle's random effect, shared by all monsters
    };
    const std::vector<Case> cases{
        {1, "hero1", 11, 1},    // a hero with its entry
        {3, "", 1, 3},          // empty name and portrait
        {42, "ID42", 1, 1},     // a hero without entry
        {100, "slime", 30, 0},  // a monster
        {101, "", 1, 0},        // a monster without name and portrait
        {555, "ID555", 1, 0},   // an unknown monster
    };
    BattleStart start;
    for (std::size_t i = 0; i < cases.size(); ++i)
        start.ids[i] = cases[i].id;
    ReceiveBattleStart(start);
    const auto record = GetIdleBattleRecord();
    // Position 3 holds the first monster of the list. Its random effect serves as the expected
    // value for the other monsters.
    const int monsterEffect = (*record)[3].effect;
    EXPECT_GE(monsterEffect, 1);
    EXPECT_LE(monsterEffect, 5);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const BattleFighter& fighter = (*record)[i];
        EXPECT_EQ(fighter.name, cases[i].name) << cases[i].id;
        EXPECT_EQ(fighter.icon, cases[i].icon) << cases[i].id;
        // 42 and 555 both lack an entry, yet 42 gets the hero default of 1 and 555 the monsters'
        // shared effect, so the ID alone decides which kind a fighter is.
        EXPECT_EQ(fighter.effect, cases[i].effect > 0 ? cases[i].effect : monsterEffect)
            << cases[i].id;
        EXPECT_EQ(LabelText(Element(BATTLEVIEW_TAG_NAME, static_cast<int>(i))), cases[i].name);
    }
    EXPECT_EQ((*record)[6].id, 0);
    EXPECT_TRUE(Logged("heroname=nil, id=3"));
    EXPECT_TRUE(Logged("monstername=nil, id=101"));
}

TEST_F(BattleViewTest, FallenFightersAreGreyAndFullPowerGlows) {
    BattleStart start = FourFighters();
    // The looks must already be right at the start: 0 hit points gives grey at about half opacity,
    // and power of 100 gives the glow, while 99 does not.
    start.curHP[1] = 0;
    start.power[2] = 100;
    start.power[3] = 99;
    ReceiveBattleStart(start);
    EXPECT_EQ(Portrait(1)->color(), (engine::Color3B{127, 127, 127}));
    EXPECT_EQ(Portrait(1)->opacity(), 127);
    EXPECT_EQ(Portrait(0)->opacity(), 255);
    EXPECT_TRUE(HasGlow(2));
    EXPECT_FALSE(HasGlow(3));

    // Power messages: 99 removes the glow, exactly 100 adds it, once.
    Receive("MSG_SC_BATTLEPOW", Ints({0, 2, 99}));
    EXPECT_FALSE(HasGlow(2));
    Receive("MSG_SC_BATTLEPOW", Ints({0, 3, 100}));
    // 150 is still full power, so the glow stays. The child count of 1 below shows that the second
    // message did not add another.
    Receive("MSG_SC_BATTLEPOW", Ints({0, 3, 150}));
    EXPECT_TRUE(HasGlow(3));
    EXPECT_EQ(Portrait(3)->childCount(), 1u);
}

TEST_F(BattleViewTest, AProjectileFliesToTheTargetAndTheHitShowsOnArrival) {
    ReceiveBattleStart(FourFighters());
    // Arguments: target, change, new hit points, critical, miss, source. Position 3 strikes
    // position 0 critically, and below that position 2 strikes position 1.
    ReceiveHp(0, -300, 700, 1, 0, 3);
    ReceiveHp(1, -10, 990, 0, 0, 2);
    const auto projectiles = Named("projectile");
    ASSERT_EQ(projectiles.size(), 2u);
    const engine::Vec2 from = BattlePortraitPos(3);
    const engine::Vec2 to = BattlePortraitPos(0);
    // Uses the rounded 1.57 and 3.14 on purpose: with exact pi the angle would differ by
    // hundredths of a degree, more than the tolerance of 1e-3.
    const double expected = (-1.57 - std::atan2(from.y - to.y, from.x - to.x)) * 180.0 / 3.14;
    EXPECT_NEAR(projectiles[0]->rotation(), expected, 1e-3);

    // Exponential ease-in: slow at first.
    Advance(0.35);
    // Hero 2 attacks with effect 2.
    EXPECT_EQ(projectiles[1]->displayFrameName().rfind("move/fire/", 0), 0u);
    // Half of the flight time has passed. A curve of 2^(10(t - 1)) has covered 1/32 of the way at
    // t = 0.5, well under the tenth allowed here, while steady movement would be halfway.
    const float halfway = (projectiles[0]->position() - from).length();
    EXPECT_LT(halfway, (to - from).length() * 0.1f);
    EXPECT_EQ(HpText(0), "100.00%");  // not yet shown
    // The record waits for the arrival as well, so the data and the picture change together.
    EXPECT_EQ((*GetIdleBattleRecord())[0].curHP, 1000);

    // 0.71 s in total, just past the arrival of both projectiles.
    Advance(0.36);
    EXPECT_TRUE(Named("projectile").empty());
    EXPECT_EQ(HpText(0), "70.00%");
    EXPECT_FLOAT_EQ(BarPercent(0), 70.0f);
    EXPECT_EQ((*GetIdleBattleRecord())[0].curHP, 700);
    EXPECT_EQ(Named("impact").size(), 2u);
    const auto numbers = Named("hitNumber");
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_FLOAT_EQ(numbers[0]->scale(), 2.0f);  // critical
    const auto sign = numbers[0]->getChildByName<engine::Label>("sign");
    const auto digits = numbers[0]->getChildByName<engine::LabelAtlas>("digits");
    // The change of -300 is split over two nodes, a text label for the sign and an atlas label for
    // the digits, so the digits carry no minus.
    EXPECT_EQ(sign->string(), "-");
    EXPECT_EQ(sign->outlineColor(), engine::Color3B::black()) << "red on any ground stays legible";
    EXPECT_EQ(digits->string(), "300");

    // The number rises 100 units in 2 s and goes; the impact plays 6 frames of 0.05 s.
    const engine::Vec2 start = numbers[0]->position();
    Advance(1.0);
    EXPECT_TRUE(Named("impact").empty());
    // Half of the two seconds gives half of the 100 units. The tolerance of 1.5 allows for the
    // rise moving in whole frames.
    EXPECT_NEAR(numbers[0]->position().y - start.y, 50.0f, 1.5f);
    Advance(1.1);
    EXPECT_TRUE(Named("hitNumber").empty());
}

TEST_F(BattleViewTest, HitsWithoutSourceShowAfterOneSecondWithoutImpact) {
    ReceiveBattleStart(FourFighters());
    // One hit on position 0 and what it should show. The cases run in one battle, so the hit
    // points carry on from case to case.
    struct Case {
        int change, hp, crit, miss, source;
        std::string sign, digits;  // empty digits: the miss image
        float scale;
        float percent;
    };
    const std::vector<Case> cases{
        {120, 1000, 0, 0, 0, "+", "120", 1.0f, 100.0f},  // healing, source equal to the target
        {-50, 950, 1, 1, -1, "", "", 1.0f, 95.0f},       // a miss still takes the new hit points
        {-80, 870, 0, 0, -1, "-", "80", 1.0f, 87.0f},
    };
    for (const Case& c : cases) {
        ReceiveHp(0, c.change, c.hp, c.crit, c.miss, c.source);
        EXPECT_TRUE(Named("projectile").empty());
        // Nothing may show at 0.98 s; the next 0.02 s completes the second and the number appears.
        Advance(0.98);
        EXPECT_TRUE(Named("hitNumber").empty()) << c.change;
        Advance(0.02);
        const auto numbers = Named("hitNumber");
        ASSERT_EQ(numbers.size(), 1u) << c.change;
        if (c.digits.empty()) {
            // A miss is a plain image without sign or digits. It also stays at normal size
            // although that case sets the critical flag.
            auto miss = std::dynamic_pointer_cast<engine::Sprite>(numbers[0]);
            ASSERT_TRUE(miss);
            EXPECT_EQ(miss->childCount(), 0u);
        } else {
            EXPECT_EQ(numbers[0]->getChildByName<engine::Label>("sign")->string(), c.sign);
            EXPECT_EQ(numbers[0]->getChildByName<engine::LabelAtlas>("digits")->string(), c.digits);
        }
        EXPECT_FLOAT_EQ(numbers[0]->scale(), c.scale);
        EXPECT_FLOAT_EQ(BarPercent(0), c.percent);
        EXPECT_TRUE(Named("impact").empty());
        // Outlasts the two seconds a number lives, so that the next case again finds exactly one.
        Advance(2.1);
    }
}

TEST_F(BattleViewTest, AKilledFighterSpinsLosesItsGlowAndTurnsGrey) {
    BattleStart start = FourFighters();
    // Full power gives the fighter a glow, so that there is one to lose.
    start.power[1] = 100;
    ReceiveBattleStart(start);
    ReceiveHp(1, -1000, 0, 0, 0, 0);
    // The spin starts when the blow lands.
    constexpr double kFrame = 1.0 / 60.0;
    double waited = 0.0;
    // Steps frame by frame until the rotation changes instead of assuming a flight time. The limit
    // of 3 s keeps a spin that never comes from looping forever.
    while (Portrait(1)->rotation() == 0.0f && waited < 3.0) {
        Advance(kFrame);
        waited += kFrame;
    }
    ASSERT_LT(waited, 3.0) << "the fallen fighter never spins";
    EXPECT_FALSE(HasGlow(1));
    EXPECT_TRUE(Named("impact").empty());  // no impact on a killing blow
    // Two turns in one second, easing in: near its end the spin is still turning.
    Advance(0.9);
    EXPECT_GT(Portrait(1)->rotation(), 600.0f);
    EXPECT_LT(Portrait(1)->rotation(), 720.0f);
    Advance(0.2);
    // Accepts both 720 and 0, so it doesn't matter whether the angle is reset after the two turns.
    EXPECT_FLOAT_EQ(std::fmod(Portrait(1)->rotation(), 360.0f), 0.0f);
    Advance(2.0);
    // Checked well after the spin: a killed fighter ends up looking the same as one that starts
    // the battle with 0 hit points.
    EXPECT_EQ(Portrait(1)->color(), (engine::Color3B{127, 127, 127}));
    EXPECT_EQ(Portrait(1)->opacity(), 127);
    EXPECT_EQ(HpText(1), "0.00%");
}

TEST_F(BattleViewTest, TheSkillNameShowsBelowThePortraitAndThePortraitPulses) {
    ReceiveBattleStart(FourFighters());
    // Read before the skill message, because the pulse changes the scale that the later checks
    // compare with.
    const float base = Portrait(0)->scale();
    Receive("MSG_SC_BATTLESKILL", Ints({0, 0, 5}));
    Receive("MSG_SC_BATTLESKILL", Ints({0, 1, 0}));
    Receive("MSG_SC_BATTLESKILL", Ints({0, 2, 77}));  // unknown skill: a normal attack
    const auto texts = Named("skillText");
    ASSERT_EQ(texts.size(), 3u);
    // Takes the first label among the children, since the holder may contain other nodes; the
    // empty string means there was none.
    auto textOf = [](const std::shared_ptr<engine::Node>& holder) {
        for (const auto& child : holder->children())
            if (auto label = std::dynamic_pointer_cast<engine::Label>(child))
                return label->string();
        return std::string();
    };
    EXPECT_EQ(textOf(texts[0]), "Fireball");
    EXPECT_EQ(textOf(texts[1]), "普通攻击");
    EXPECT_EQ(textOf(texts[2]), "普通攻击");
    EXPECT_EQ(texts[0]->position(), (BattlePortraitPos(0) - engine::Vec2{0.0f, 35.0f}));

    // Samples two frames short of 0.3 s, near the peak of 1.2 times the normal size. After another
    // 0.15 s the portrait must be back at its own scale, or repeated skills would make it grow.
    Advance(0.3 - 2 * kFrame);
    EXPECT_NEAR(Portrait(0)->scale(), base * 1.2f, base * 0.01f);
    Advance(0.15);
    EXPECT_NEAR(Portrait(0)->scale(), base, 1e-4);
    Advance(1.1);
    EXPECT_TRUE(Named("skillText").empty());
}

TEST_F(BattleViewTest, EffectLabelsFillTwoRowsAndKeepAnExistingLabel) {
    ReceiveBattleStart(FourFighters());
    // After type and position come eight slots. This fills slot 1 with 26 and slot 5 with 100; the
    // next message fills slot 8 of position 1 with 46.
    Receive("MSG_SC_BATTLEBUFF", Ints({0, 0, 26, 0, 0, 0, 100, 0, 0, 0}));
    Receive("MSG_SC_BATTLEBUFF", Ints({0, 1, 0, 0, 0, 0, 0, 0, 0, 46}));
    const auto shield = std::dynamic_pointer_cast<engine::Label>(
        BattleLayer()->getChildByTag(BattleEffectTag(0, 1)));
    ASSERT_TRUE(shield);
    EXPECT_EQ(shield->string(), SkillBuffName.at(26));
    EXPECT_EQ(shield->color(), (engine::Color3B{24, 120, 240}));
    EXPECT_EQ(shield->outlineColor(), engine::Color3B::black()) << "this blue reads best on black";
    const engine::Vec2 p0 = BattlePortraitPos(0);
    // Slots stand four to a row, 25 apart. Slot 5 opens the second row, 25 further out at 105.
    // Slot 8 is the fourth there, so it sits 3 x 25 = 75 to the right, and below the portrait
    // because odd positions are mirrored.
    EXPECT_EQ(shield->position(), (engine::Vec2{p0.x - 50.0f, p0.y + 80.0f}));
    const auto stun = BattleLayer()->getChildByTag(BattleEffectTag(0, 5));
    EXPECT_EQ(stun->position(), (engine::Vec2{p0.x - 50.0f, p0.y + 105.0f}));
    const engine::Vec2 p1 = BattlePortraitPos(1);
    EXPECT_EQ(BattleLayer()->getChildByTag(BattleEffectTag(1, 8))->position(),
              (engine::Vec2{p1.x - 50.0f + 75.0f, p1.y - 105.0f}));

    // Slot 1 already shows a label: another ID leaves it; 0 removes slot 5.
    Receive("MSG_SC_BATTLEBUFF", Ints({0, 0, 28, 0, 0, 0, 0, 0, 0, 0}));
    // Compares the node itself, so a new label with the same text would fail too.
    EXPECT_EQ(BattleLayer()->getChildByTag(BattleEffectTag(0, 1)), shield);
    EXPECT_EQ(shield->string(), SkillBuffName.at(26));
    EXPECT_EQ(BattleLayer()->getChildByTag(BattleEffectTag(0, 5)), nullptr);
}

TEST_F(BattleViewTest, TheWaitCountsDownEverySecondAndGoesOneSecondAfterZero) {
    ReceiveBattleStart(FourFighters());
    Receive("MSG_SC_BATTLEWAIT", Ints({0, 3}));
    // Looks the label up again each time, as it disappears during the test.
    const auto wait = [] { return BattleLayer()->getChildByTag(BATTLEVIEW_TAG_WAIT); };
    EXPECT_EQ(LabelText(wait()), "3秒后开打下一场");
    EXPECT_EQ(wait()->position(), Centre());
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::Label>(wait())->outlineColor());
    // Zero is shown for a full second as well, so a wait of 3 stays on screen for 4 seconds.
    for (const char* shown : {"2", "1", "0"}) {
        Advance(1.0);
        EXPECT_EQ(LabelText(wait()), shown + std::string("秒后开打下一场"));
    }
    Advance(1.0);
    EXPECT_EQ(wait(), nullptr);

    // A wait of 0 shows nothing at all, not a label that reads 0.
    Receive("MSG_SC_BATTLEWAIT", Ints({0, 0}));
    EXPECT_EQ(wait(), nullptr);
    // A countdown still running must go when the next battle starts, even with seconds left.
    Receive("MSG_SC_BATTLEWAIT", Ints({0, 5}));
    ReceiveBattleStart(FourFighters());
    EXPECT_EQ(wait(), nullptr);
}

TEST_F(BattleViewTest, ABattleStartDropsHitsStillWaiting) {
    ReceiveBattleStart(FourFighters());
    // One hit of each kind is pending: this one is direct, as source and target are the same, and
    // the next flies from position 1 to position 2.
    ReceiveHp(0, -500, 500, 0, 0, 0);
    ReceiveHp(2, -500, 500, 0, 0, 1);
    ReceiveBattleStart(FourFighters());
    // Longer than the direct delay and the flight, but shorter than the life of a number, so a hit
    // that survived the new start would be seen now.
    Advance(1.5);
    EXPECT_TRUE(Named("hitNumber").empty());
    EXPECT_EQ(HpText(0), "100.00%");
    EXPECT_EQ(HpText(2), "100.00%");
}

TEST_F(BattleViewTest, ResultsAndPrizesFloatOnTheIdleScreenOnly) {
    ReceiveBattleStart(FourFighters());
    Receive("MSG_SC_BATTLERES", Ints({0, 1}));
    Receive("MSG_SC_BATTLERES", Ints({0, 0}));
    // Result 2 is the flight of the monster: it has its own text but counts as a defeat.
    Receive("MSG_SC_BATTLERES", Ints({0, 2}));
    // After the type come the kind and the value: kind 0 is money, 1 experience, 2 an item ID.
    // Kind 5 is shown as an item too, and 999 has no name, which gives the text for an unknown
    // item.
    Receive("MSG_SC_BATTLEPRIZE", Ints({0, 0, 250}));
    Receive("MSG_SC_BATTLEPRIZE", Ints({0, 1, 90}));
    Receive("MSG_SC_BATTLEPRIZE", Ints({0, 2, 7}));
    Receive("MSG_SC_BATTLEPRIZE", Ints({0, 5, 999}));
    const std::vector<std::pair<std::string, engine::Color3B>> expected{
        {"战斗胜利", {240, 240, 0}},
        {"战斗失败", {50, 50, 240}},
        {"怪物逃跑了，战斗失败", {50, 20, 230}},
        {"获得金钱：250", {240, 240, 10}},
        {"获得经验：90", {189, 151, 58}},
        {"获得物品：Sword", {127, 255, 0}},
        {"获得物品：未知物品", {127, 255, 0}},
    };
    // The order matters as well: the texts float in the order in which the messages came.
    EXPECT_EQ(Floating(), expected);
    EXPECT_TRUE(gameFlowText->liveItems().empty());
}

TEST_F(BattleViewTest, MessagesForBadOrEmptyPositionsAreLoggedAndIgnored) {
    ReceiveBattleStart(FourFighters());
    // A message with a position outside 0 to 9 or without a fighter, and the log line that must
    // name that position.
    struct Case {
        const char* message;
        std::vector<protocol::Value> values;
        const char* line;
    };
    const std::vector<Case> cases{
        {"MSG_SC_BATTLESKILL", Ints({0, 10, 0}), "DealBattleSkill, locIndex=10"},
        {"MSG_SC_BATTLESKILL", Ints({0, 5, 0}), "DealBattleSkill, locIndex=5"},
        {"MSG_SC_BATTLEHP", Ints({0, -1, -5, 5, 0, 0, 0}), "DealBattleHpData, locIndex=-1"},
        {"MSG_SC_BATTLEHP", Ints({0, 0, -5, 5, 0, 0, 7}), "DealBattleHpData, locIndex=7"},
        {"MSG_SC_BATTLEPOW", Ints({0, 12, 100}), "DealBattlePowData, locIndex=12"},
        {"MSG_SC_BATTLEBUFF", Ints({0, 9, 26, 0, 0, 0, 0, 0, 0, 0}),
         "DealBattleBuffData, locIndex=9"},
    };
    for (const Case& c : cases) {
        log.clear();
        Receive(c.message, c.values);
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
    // Long enough for a wrongly accepted hit to land. The hit from the empty position 7 had a
    // valid target, so position 0 staying at 100% shows that a bad source discards the whole hit.
    Advance(2.0);
    EXPECT_TRUE(Named("hitNumber").empty());
    EXPECT_TRUE(Named("skillText").empty());
    EXPECT_EQ(HpText(0), "100.00%");
}

// Paused frames run no per-frame callback, so the test calls the pump itself, as a native call
// arriving while the app is in the background would.
TEST_F(BattleViewTest, NothingButABattleStartIsReadWhileTheEngineIsPaused) {
    ReceiveBattleStart(FourFighters());
    director().pause();
    // ASSERT_TRUE returns from the enclosing function, here the lambda, so a message that can't be
    // queued is reported but does not end the test.
    const auto receivePaused = [this](std::string_view name,
                                      const std::vector<protocol::Value>& values) {
        ASSERT_TRUE(server.QueueMessage(name, values));
        GameLoop();
    };
    receivePaused("MSG_SC_BATTLESKILL", Ints({0, 0, 5}));
    receivePaused("MSG_SC_BATTLEHP", Ints({0, 0, -300, 700, 0, 0, 1}));
    receivePaused("MSG_SC_BATTLEBUFF", Ints({0, 0, 26, 0, 0, 0, 0, 0, 0, 0}));
    receivePaused("MSG_SC_BATTLERES", Ints({0, 1}));
    receivePaused("MSG_SC_BATTLEWAIT", Ints({0, 3}));
    // The messages are dropped rather than kept for later: no text, projectile, label or countdown
    // came from them.
    EXPECT_TRUE(Named("skillText").empty());
    EXPECT_TRUE(Named("projectile").empty());
    EXPECT_EQ(BattleLayer()->getChildByTag(BattleEffectTag(0, 1)), nullptr);
    EXPECT_EQ(BattleLayer()->getChildByTag(BATTLEVIEW_TAG_WAIT), nullptr);
    EXPECT_TRUE(GetIdleBattleFlowText()->liveItems().empty());

    BattleStart start = FourFighters();
    // An extra fighter at position 4, whose portrait can be told from those already standing.
    start.ids[4] = 3;
    // The start is written out to go through the paused path: type 0, the four lists one after
    // another, then round number 1.
    std::vector<protocol::Value> values{std::int64_t{0}};
    for (const auto* list : {&start.ids, &start.maxHP, &start.curHP, &start.power})
        for (int v : *list)
            values.emplace_back(std::int64_t{v});
    values.emplace_back(std::int64_t{1});
    receivePaused("MSG_SC_BATTLEINIT", values);
    EXPECT_NE(Portrait(4), nullptr);
    // Lets frames run again, so the pause does not outlast the test body.
    director().resume();
}

}  // namespace
