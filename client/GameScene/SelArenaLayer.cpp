/*
 * Builds the arena screen and fills it from globals: the player's team and its strength, the rank
 * with three opponents, and the fights left. Building stacks the bands downward with their
 * changing parts hidden or blank; the update functions then put in the values, once at creation
 * and again whenever they are called. They find the screen through a weak pointer and do nothing
 * when it is gone. A tap sends a request, opens a popup or shows a hint, and leaves the widgets
 * here to the update functions.
 */
#include "client/GameScene/SelArenaLayer.h"

#include <array>

#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/ModeScreen.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/HeroSel.h"
#include "client/popup/HonorShop.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/render/Sprite.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr float kTitleBarHeight = 110.0f;
constexpr float kTeamRowHeight = 130.0f;
constexpr float kInfoBandHeight = 100.0f;
constexpr float kCardStep = 150.0f;
constexpr float kHeroCellStep = 100.0f;
constexpr float kHeroCellLeft = 70.0f;  // centre of the first hero cell
constexpr float kTeamButtonX = 580.0f;
constexpr float kMargin = 30.0f;
constexpr float kSmallHeadScale = 0.4f;
constexpr float kSmallHeadStep = 44.0f;
constexpr int kCardFontSize = 20;
constexpr float kRankDigitScale = 2.0f;
constexpr int kInfoFontSize = 22;
constexpr int kEnemies = 3;
// Taken from the Team type, so the loops over hero slots follow its size.
constexpr int kTeamSlots = static_cast<int>(std::tuple_size_v<Team>);
const std::string kBlueDigits = "mainlayer/BlueNumber.png";
const std::string kYellowDigits = "mainlayer/YellowNumber.png";
constexpr int kBlueDigitWidth = 13, kBlueDigitHeight = 16;
constexpr int kYellowDigitWidth = 14, kYellowDigitHeight = 17;

// Keeps pointers to the widgets that change after building. BuildScreen sets them all before the
// screen is published, so the update functions use them without a null test.
class SelArenaLayer : public engine::Layer {
public:
    std::shared_ptr<engine::Node> teamRow;
    std::shared_ptr<engine::LabelAtlas> strength;
    std::shared_ptr<engine::LabelAtlas> rank;
    std::shared_ptr<engine::Node> noRank;
    std::shared_ptr<engine::ui::Text> countLine;
    std::array<std::shared_ptr<engine::ui::Panel>, kEnemies> cards;
};

std::weak_ptr<SelArenaLayer> s_screen;

std::shared_ptr<SelArenaLayer> Screen() {
    return s_screen.lock();
}

std::string HeadImage(int number) {
    return "head/" + std::to_string(number) + ".png";
}

// A hero without an entry in g_heroData counts as 0, so it adds nothing to the team's total.
int HeroStrength(int heroID) {
    const auto hero = g_heroData.find(heroID);
    return hero != g_heroData.end() ? hero->second.strength : 0;
}

// ---------------------------------------------------------------------------------------------
// Controls

void OnTeamTouched() {
    // The chosen team is only sent. Nothing here writes g_curArenaHero or the row, which changes
    // when UpdateArenaHero next runs.
    AddPopupAboveScreens(
        CreateHeroSelLayer([](const Team& team) { SendPkSortSetHero(team); }, g_curArenaHero));
}

// enemyIndex is the card's place counted from 0 (0 to 2), not its tag. The fights left are read at
// the tap, not when the button is built.
void OnFightTouched(int enemyIndex) {
    if (g_fightArenaLeftNum == 0) return FlowGameText(strCannotFightArena);
    SendPkSortSetEnemy(enemyIndex);
}

void OnRankListTouched() {
    if (g_actorData.level < ARENA_RANKLIST_LEVEL) return FlowGameText(strArenaRankListLevelTip);
    SendPkSortTop();
}

void OnBuyTouched() {
    // The request sits in the callback handed to the box, so this tap alone buys nothing.
    // ARENA_CHANCE_PRICE goes only into the question and is not passed with the request.
    AddPopupAboveScreens(CreateConfirmBoxLayer(
        [] { SendBuyPkSort(); }, FormatText(strBuyChanceConfirm, ARENA_CHANCE_PRICE)));
}

// ---------------------------------------------------------------------------------------------
// Building

void BuildTeamRow(SelArenaLayer& screen, float rowY) {
    auto row = engine::Node::create();
    row->setName("team");
    const float left = VisibleRect::left().x;
    for (int slot = 1; slot <= kTeamSlots; ++slot) {
        auto cell = CreateSingleHeroItem();
        cell->setName("slot" + std::to_string(slot));
        cell->setAnchorPoint({0.5f, 0.5f});
        // The first cell is centred 70 from the left edge and the third at 70 + 2 x 100 = 270.
        cell->setPosition(left + kHeroCellLeft + kHeroCellStep * static_cast<float>(slot - 1),
                          rowY + 10.0f);
        // Stays hidden until UpdateArenaHero finds a known hero for the slot.
        cell->setVisible(false);
        row->addChild(cell, 0, slot);
    }
    AddModeButton(*row, SELARENA_TEAM_BUTTON, "teamBtn", "arenaLayer/teamBtn.png",
                  {left + kTeamButtonX, rowY + 10.0f}, OnTeamTouched);
    auto strength =
        engine::LabelAtlas::create("0", kBlueDigits, kBlueDigitWidth, kBlueDigitHeight, '0');
    strength->setName("strength");
    strength->setAnchorPoint({0.5f, 0.5f});
    strength->setPosition(left + kTeamButtonX, rowY - 40.0f);
    row->addChild(strength, 0, SELARENA_TEAM_STRENGTH);
    screen.strength = strength;
    screen.addChild(row, 0, SELARENA_TAG_TEAM);
    screen.teamRow = row;
}

// The rank digits and the no-rank picture share one spot. The digits start empty and the picture
// hidden, so neither shows until UpdateArenaInfo picks one.
void BuildInfoBand(SelArenaLayer& screen, float bandTop) {
    const float left = VisibleRect::left().x;
    const float upper = bandTop - 28.0f;
    const float lower = bandTop - 72.0f;
    auto rank =
        engine::LabelAtlas::create("", kYellowDigits, kYellowDigitWidth, kYellowDigitHeight, '0');
    rank->setName("rank");
    rank->setAnchorPoint({0.0f, 0.5f});
    rank->setPosition(left + kMargin, upper);
    rank->setScale(kRankDigitScale);
    screen.addChild(rank, 0, SELARENA_TAG_RANK);
    screen.rank = rank;
    auto noRank = engine::Sprite::create("arenaLayer/noRankImage.png");
    noRank->setName("noRank");
    noRank->setAnchorPoint({0.0f, 0.5f});
    noRank->setPosition(left + kMargin, upper);
    noRank->setVisible(false);
    screen.addChild(noRank, 0, SELARENA_TAG_NORANK);
    screen.noRank = noRank;
    screen.countLine =
        AddModeText(screen, SELARENA_TAG_COUNT, "count", {left + kMargin, lower}, kInfoFontSize);

    AddModeButton(screen, SELARENA_TAG_RANKLIST, "rankList", "arenaLayer/rankBtn.png",
                  {left + 330.0f, upper}, OnRankListTouched);
    AddModeButton(screen, SELARENA_TAG_SHOP, "shop", "arenaLayer/getPrizeBtn1.png",
                  {left + 490.0f, upper}, [] { AddPopupAboveScreens(CreateHonorShopLayer()); });
    AddModeButton(screen, SELARENA_TAG_REFRESH, "refresh", "arenaLayer/refreshBtn.png",
                  {left + 330.0f, lower}, [] { SendPkSortRefresh(); });
    AddModeButton(screen, SELARENA_TAG_BUY, "buy", "arenaLayer/buyBtn.png", {left + 490.0f, lower},
                  OnBuyTouched);
}

void BuildCards(SelArenaLayer& screen, float cardsTop) {
    for (int i = 0; i < kEnemies; ++i) {
        auto card = CreateArenaOpponentCard();
        card->setName("enemy" + std::to_string(i + 1));
        // Cards are anchored at their centre, hence the half step: the centres lie 75, 225 and 375
        // below cardsTop.
        card->setPosition(VisibleRect::center().x,
                          cardsTop - kCardStep * (static_cast<float>(i) + 0.5f));
        // Hides the fight button as well, its child, until UpdateArenaInfo has an opponent to
        // show.
        card->setVisible(false);
        // The common card has no button; it is added here because it needs the card's index. i is
        // captured by value, since a reference would dangle once the loop ends.
        AddModeButton(*card, SELARENA_CARD_FIGHT, "fight", "arenaLayer/fightBtn.png",
                      {ARENA_CARD_WIDTH - 80.0f, ARENA_CARD_HEIGHT / 2.0f},
                      [i] { OnFightTouched(i); });
        screen.addChild(card, 0, SELARENA_TAG_ENEMY1 + i);
        screen.cards[static_cast<std::size_t>(i)] = card;
    }
}

std::shared_ptr<SelArenaLayer> BuildScreen() {
    auto screen = engine::Node::make<SelArenaLayer>();
    screen->setName("SelArenaLayer");
    AddModeScreenFrame(*screen, "arenaLayer", SELARENA_TAG_TITLE);

    // Each band starts where the one above ends, so changing one height moves all that follows.
    // With the top at 1136, the team row starts at 1026 and is centred at 961, the info band
    // starts at 896 and the cards at 796.
    const float teamTop = VisibleRect::top().y - kTitleBarHeight;
    BuildTeamRow(*screen, teamTop - kTeamRowHeight / 2.0f);
    const float bandTop = teamTop - kTeamRowHeight;
    BuildInfoBand(*screen, bandTop);
    BuildCards(*screen, bandTop - kInfoBandHeight);

    // UpdateArenaHero goes along as the switch callback; each run reads the team, stars and
    // strengths afresh from the globals.
    ObserveScreenSwitch(*screen, GAMELAYER_SELARENA, UpdateArenaHero);
    return screen;
}

}  // namespace

// Makes a blank card whose parts are told apart by tag alone, so a tag changed here must change in
// SetArenaOpponentCard too. Positions are measured within the card. The caller sets the card's own
// name, position and tag.
std::shared_ptr<engine::ui::Panel> CreateArenaOpponentCard() {
    auto card = engine::ui::Panel::create({ARENA_CARD_WIDTH, ARENA_CARD_HEIGHT});
    card->setAnchorPoint({0.5f, 0.5f});
    auto base = engine::ui::ImageView::create("arenaLayer/enemyBase.png");
    base->setName("base");
    base->setAnchorPoint({0.0f, 0.0f});
    card->addChild(base, -1);
    auto head = engine::ui::ImageView::create();
    head->setName("head");
    head->setAnchorPoint({0.5f, 0.5f});
    head->setPosition(70.0f, ARENA_CARD_HEIGHT / 2.0f);
    card->addChild(head, 0, SELARENA_CARD_HEAD);
    const float textLeft = 140.0f;
    AddModeText(*card, SELARENA_CARD_NAME, "name", {textLeft, 112.0f}, kCardFontSize);
    AddModeText(*card, SELARENA_CARD_RANK, "rank", {textLeft + 180.0f, 112.0f}, kCardFontSize);
    AddModeText(*card, SELARENA_CARD_LEVEL, "level", {textLeft, 82.0f}, kCardFontSize);
    AddModeText(*card, SELARENA_CARD_STRENGTH, "strength", {textLeft + 120.0f, 82.0f},
                kCardFontSize);
    auto heroes = engine::Node::create();
    heroes->setName("heroes");
    for (int place = 1; place <= kTeamSlots; ++place) {
        auto small = engine::ui::ImageView::create();
        small->setName("hero" + std::to_string(place));
        small->setAnchorPoint({0.5f, 0.5f});
        small->setScale(kSmallHeadScale);
        // The small heads are centred at 160, 204, 248 and so on, 44 apart.
        small->setPosition(textLeft + 20.0f + kSmallHeadStep * static_cast<float>(place - 1),
                           36.0f);
        heroes->addChild(small, 0, place);
    }
    card->addChild(heroes, 0, SELARENA_CARD_HEROES);
    return card;
}

// card must come from CreateArenaOpponentCard: the children are looked up by tag and used without
// a null test. Every part is written again, so a card can be refilled for another opponent.
void SetArenaOpponentCard(engine::Node& card, const ArenaOpponentView& view) {
    card.getChildByTag<engine::ui::ImageView>(SELARENA_CARD_HEAD)
        ->loadTexture(HeadImage(view.icon));
    card.getChildByTag<engine::ui::Text>(SELARENA_CARD_NAME)->setString(view.name);
    card.getChildByTag<engine::ui::Text>(SELARENA_CARD_RANK)->setString(std::to_string(view.rank));
    card.getChildByTag<engine::ui::Text>(SELARENA_CARD_LEVEL)
        ->setString("LV:" + std::to_string(view.level));
    card.getChildByTag<engine::ui::Text>(SELARENA_CARD_STRENGTH)
        ->setString(strStrength + ":" + std::to_string(view.strength));
    const auto heroes = card.getChildByTag(SELARENA_CARD_HEROES);
    for (int place = 1; place <= kTeamSlots; ++place) {
        const auto small = heroes->getChildByTag<engine::ui::ImageView>(place);
        const int heroID = view.heroes[static_cast<std::size_t>(place - 1)];
        const auto info = g_heroInfo.find(heroID);
        // An empty place or a hero missing from g_heroInfo is hidden, which also removes a face
        // left from the previous opponent. The others do not close up, so an empty second place
        // leaves a gap.
        const bool shown = heroID != 0 && info != g_heroInfo.end();
        small->setVisible(shown);
        if (shown) small->loadTexture(HeadImage(info->second.resID));
    }
}

std::shared_ptr<engine::Layer> CreateSelArenaLayer() {
    if (auto screen = Screen()) return screen;
    auto screen = BuildScreen();
    // Set before the updates below, which look the screen up through it and would otherwise return
    // without filling anything.
    s_screen = screen;
    UpdateArenaHero();
    // Without arena data the cards stay hidden and the rank blank; a later UpdateArenaInfo fills
    // them.
    if (g_arenaData) UpdateArenaInfo(*g_arenaData);
    UpdateFightArenaNum();
    return screen;
}

// The head comes from g_heroInfo and the star and strength from g_heroData, so a hero known only
// to the first is shown with star 0 and adds no strength. Skipped slots add nothing: strengths
// 1200 and 800 with the other slots empty show 2000.
void UpdateArenaHero() {
    const auto screen = Screen();
    if (!screen) return;
    int strength = 0;
    for (int slot = 1; slot <= kTeamSlots; ++slot) {
        const auto cell = screen->teamRow->getChildByTag(slot);
        const int heroID = g_curArenaHero[static_cast<std::size_t>(slot - 1)];
        const auto info = g_heroInfo.find(heroID);
        const bool shown = heroID > 0 && info != g_heroInfo.end();
        cell->setVisible(shown);
        if (!shown) continue;
        const auto data = g_heroData.find(heroID);
        SetHeroItemHead(cell.get(), info->second.resID);
        SetHeroItemStar(cell.get(), data != g_heroData.end() ? data->second.star : 0);
        strength += HeroStrength(heroID);
    }
    screen->strength->setString(std::to_string(strength));
}

void UpdateArenaInfo(const ArenaData& data) {
    const auto screen = Screen();
    if (!screen) return;
    // A rank equal to ARENA_LAST_RANK still shows as digits; one above it brings up the no-rank
    // picture, while the hidden label keeps its old digits.
    const bool ranked = data.selfRank <= ARENA_LAST_RANK;
    screen->rank->setVisible(ranked);
    screen->noRank->setVisible(!ranked);
    if (ranked) screen->rank->setString(std::to_string(data.selfRank));
    // The cards set the bound, so enemyInfo must hold an entry for each of the three.
    for (std::size_t i = 0; i < screen->cards.size(); ++i) {
        const ArenaEnemy& enemy = data.enemyInfo[i];
        screen->cards[i]->setVisible(true);
        // The values are matched to ArenaOpponentView by position. Several are plain numbers, so a
        // swapped pair could compile and show under the wrong heading.
        SetArenaOpponentCard(*screen->cards[i], {enemy.rank, enemy.name, enemy.icon, enemy.level,
                                                 enemy.strength, enemy.heroList});
    }
}

// Changes only the text; OnFightTouched reads g_fightArenaLeftNum itself, so its test does not
// depend on this line having been redrawn.
void UpdateFightArenaNum() {
    if (const auto screen = Screen())
        screen->countLine->setString(strLeftFightChance + ": " +
                                     std::to_string(g_fightArenaLeftNum));
}

// Drops only the weak pointer. A screen still in its scene stays there but gets no more updates,
// and the next CreateSelArenaLayer builds a new one.
void InitSelArenaLayerUnit() {
    s_screen.reset();
}
