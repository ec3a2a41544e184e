#include "client/GameScene/SelBattleFieldLayer.h"

#include <algorithm>
#include <string>

#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/ModeScreen.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/popup/BattleFieldHeroSel.h"
#include "client/popup/BattleFieldRule.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/MedalShop.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/render/Sprite.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr float kTitleBarHeight = 110.0f;
constexpr float kStageBandHeight = 70.0f;
constexpr float kEnemyBlockHeight = 230.0f;
constexpr float kPrizeBandHeight = 70.0f;
constexpr float kTeamBlockHeight = 170.0f;
constexpr float kMargin = 30.0f;
constexpr float kPlaceStep = 105.0f;
constexpr float kPlaceLeft = 70.0f;  // centre of the first place
constexpr float kPlaceScale = 0.8f;
constexpr float kBarBelowHead = 50.0f;
constexpr int kFontSize = 22;
constexpr float kStageDigitScale = 2.5f;
constexpr int kPlaces = static_cast<int>(std::tuple_size_v<Team>);
const std::string kFightImage = "battleFieldLayer/doFightBtn1.png";
const std::string kCollectImage = "battleFieldLayer/getPrizeBtn1.png";
const std::string kYellowDigits = "mainlayer/YellowNumber.png";
constexpr int kDigitWidth = 14, kDigitHeight = 17;

class SelBattleFieldLayer : public engine::Layer {
public:
    std::shared_ptr<engine::LabelAtlas> stage;
    std::shared_ptr<engine::ui::Text> clear;
    std::shared_ptr<engine::Node> enemy;
    std::shared_ptr<engine::Node> prize;
    std::shared_ptr<engine::ui::Button> action;
    std::shared_ptr<engine::Node> team;
    std::shared_ptr<engine::ui::Text> resetLine;
    std::shared_ptr<engine::ui::Button> reset;
};

std::weak_ptr<SelBattleFieldLayer> s_screen;

std::shared_ptr<SelBattleFieldLayer> Screen() {
    return s_screen.lock();
}

std::string HeadImage(int number) {
    return "head/" + std::to_string(number) + ".png";
}

enum class Action { Fight, Collect, None };

Action CurrentAction() {
    if (!g_battleFieldData) return Action::Fight;
    if (g_battleFieldData->stageID > BATTLEFIELD_STAGES) return Action::None;
    return g_battleFieldData->canGetPrize > 0 ? Action::Collect : Action::Fight;
}

// ---------------------------------------------------------------------------------------------
// Controls

void OnActionTouched() {
    switch (CurrentAction()) {
        case Action::Fight:
            return SendXfzcSetHero(g_curBattleFieldHero);
        case Action::Collect:
            return SendXfzcPrize();
        case Action::None:
            return;
    }
}

void OnTeamTouched() {
    AddPopupAboveScreens(CreateBattleFieldHeroSelLayer(
        [](const Team& team) {
            g_curBattleFieldHero = team;
            UpdateBattleFieldHero();
        },
        g_curBattleFieldHero));
}

void OnResetTouched() {
    if (g_battleFieldCanResetNum <= 0) return;
    AddPopupAboveScreens(
        CreateConfirmBoxLayer([] { SendXfzcRefresh(); }, strResetBattleFieldConfirm));
}

// ---------------------------------------------------------------------------------------------
// Building

std::shared_ptr<engine::LabelAtlas> AddDigits(engine::Node& parent, int tag, const char* name,
                                              engine::Vec2 position) {
    auto digits = engine::LabelAtlas::create("", kYellowDigits, kDigitWidth, kDigitHeight, '0');
    digits->setName(name);
    digits->setAnchorPoint({0.0f, 0.5f});
    digits->setPosition(position);
    parent.addChild(digits, 0, tag);
    return digits;
}

// A hero's place: portrait, (for the team) its star column, health bar and dead mask.
std::shared_ptr<engine::Node> CreatePlace(int place, bool withStars) {
    auto node = engine::Node::create();
    node->setName("place" + std::to_string(place));
    auto head = engine::ui::ImageView::create();
    head->setName("head");
    head->setAnchorPoint({0.5f, 0.5f});
    head->setScale(kPlaceScale);
    node->addChild(head, 0, SELBATTLEFIELD_PLACE_HEAD);
    if (withStars) {
        auto stars = engine::ui::Panel::create({20.0f, 80.0f});
        stars->setName("stars");
        stars->setPosition(-48.0f, -40.0f);
        node->addChild(stars, 1, SELBATTLEFIELD_PLACE_STARS);
    }
    auto bar = engine::ui::LoadingBar::create("battleView/hpBar.png");
    bar->setName("bar");
    bar->setAnchorPoint({0.5f, 0.5f});
    bar->setPosition(0.0f, -kBarBelowHead);
    node->addChild(bar, 0, SELBATTLEFIELD_PLACE_BAR);
    auto mask = engine::Sprite::create("battleFieldLayer/deadMask.png");
    mask->setName("deadMask");
    mask->setAnchorPoint({0.5f, 0.5f});
    mask->setScale(kPlaceScale);
    node->addChild(mask, 2, SELBATTLEFIELD_PLACE_MASK);
    node->setVisible(false);
    return node;
}

void SetPlace(engine::Node& place, const std::string& head, float percent, bool dead) {
    place.setVisible(true);
    place.getChildByTag<engine::ui::ImageView>(SELBATTLEFIELD_PLACE_HEAD)->loadTexture(head);
    place.getChildByTag<engine::ui::LoadingBar>(SELBATTLEFIELD_PLACE_BAR)->setPercent(percent);
    place.getChildByTag(SELBATTLEFIELD_PLACE_MASK)->setVisible(dead);
}

float PlaceX(int place) {
    return VisibleRect::left().x + kPlaceLeft + kPlaceStep * static_cast<float>(place - 1);
}

void BuildStageBand(SelBattleFieldLayer& screen, float top) {
    const float y = top - kStageBandHeight / 2.0f;
    screen.stage =
        AddDigits(screen, SELBATTLEFIELD_TAG_STAGE, "stage", {VisibleRect::left().x + kMargin, y});
    screen.stage->setScale(kStageDigitScale);
    screen.clear = AddModeText(screen, SELBATTLEFIELD_TAG_CLEAR, "clear",
                               {VisibleRect::left().x + kMargin + 100.0f, y}, kFontSize);
    screen.clear->setString(strBattleFieldClear);
    screen.clear->setVisible(false);
}

void BuildEnemy(SelBattleFieldLayer& screen, float top) {
    auto enemy = engine::Node::create();
    enemy->setName("enemy");
    const float left = VisibleRect::left().x;
    auto head = engine::ui::ImageView::create();
    head->setName("head");
    head->setAnchorPoint({0.5f, 0.5f});
    head->setPosition(left + 80.0f, top - 60.0f);
    enemy->addChild(head, 0, SELBATTLEFIELD_ENEMY_HEAD);
    AddModeText(*enemy, SELBATTLEFIELD_ENEMY_NAME, "name", {left + 160.0f, top - 25.0f}, kFontSize);
    AddModeText(*enemy, SELBATTLEFIELD_ENEMY_LEVEL, "level", {left + 160.0f, top - 60.0f},
                kFontSize);
    AddModeText(*enemy, SELBATTLEFIELD_ENEMY_STRENGTH, "strength", {left + 160.0f, top - 95.0f},
                kFontSize);
    for (int place = 1; place <= kPlaces; ++place) {
        auto node = CreatePlace(place, false);
        node->setPosition(PlaceX(place), top - 160.0f);
        enemy->addChild(node, 0, SELBATTLEFIELD_ENEMY_PLACE1 + place - 1);
    }
    screen.addChild(enemy, 0, SELBATTLEFIELD_TAG_ENEMY);
    screen.enemy = enemy;
}

void BuildPrizeBand(SelBattleFieldLayer& screen, float top) {
    const float y = top - kPrizeBandHeight / 2.0f;
    const float left = VisibleRect::left().x;
    auto prize = engine::Node::create();
    prize->setName("prize");
    auto money = engine::Sprite::create("battleFieldLayer/moneySign.png");
    money->setName("moneySign");
    money->setAnchorPoint({0.0f, 0.5f});
    money->setPosition(left + kMargin, y);
    prize->addChild(money);
    AddDigits(*prize, SELBATTLEFIELD_PRIZE_MONEY, "money", {left + kMargin + 45.0f, y});
    auto medal = engine::Sprite::create("battleFieldLayer/medalSign.png");
    medal->setName("medalSign");
    medal->setAnchorPoint({0.0f, 0.5f});
    medal->setPosition(left + kMargin + 190.0f, y);
    prize->addChild(medal, 0, SELBATTLEFIELD_PRIZE_MEDALSIGN);
    AddDigits(*prize, SELBATTLEFIELD_PRIZE_MEDAL, "medal", {left + kMargin + 235.0f, y});
    screen.addChild(prize, 0, SELBATTLEFIELD_TAG_PRIZE);
    screen.prize = prize;
    screen.action = AddModeButton(screen, SELBATTLEFIELD_TAG_ACTION, "action", kFightImage,
                                  {VisibleRect::right().x - 100.0f, y}, OnActionTouched);
}

void BuildTeam(SelBattleFieldLayer& screen, float top) {
    auto team = engine::Node::create();
    team->setName("team");
    for (int place = 1; place <= kPlaces; ++place) {
        auto node = CreatePlace(place, true);
        node->setPosition(PlaceX(place), top - 60.0f);
        team->addChild(node, 0, place);
    }
    AddModeButton(*team, SELBATTLEFIELD_TEAM_BUTTON, "teamBtn", "battleFieldLayer/teamBtn.png",
                  {VisibleRect::right().x - 70.0f, top - 60.0f}, OnTeamTouched);
    screen.addChild(team, 0, SELBATTLEFIELD_TAG_TEAM);
    screen.team = team;
}

void BuildBottom(SelBattleFieldLayer& screen, float top) {
    const float left = VisibleRect::left().x;
    const float upper = top - 35.0f;
    const float lower = top - 90.0f;
    AddModeButton(screen, SELBATTLEFIELD_TAG_RULES, "rules", "battleFieldLayer/ruleBtn.png",
                  {left + 100.0f, upper},
                  [] { AddPopupAboveScreens(CreateBattleFieldRuleLayer()); });
    AddModeButton(screen, SELBATTLEFIELD_TAG_SHOP, "shop", "battleFieldLayer/shopBtn.png",
                  {left + 260.0f, upper}, [] { AddPopupAboveScreens(CreateMedalShopLayer()); });
    screen.resetLine = AddModeText(screen, SELBATTLEFIELD_TAG_RESETLINE, "resetLine",
                                   {left + kMargin, lower}, kFontSize);
    screen.reset =
        AddModeButton(screen, SELBATTLEFIELD_TAG_RESET, "reset", "battleFieldLayer/resetBtn.png",
                      {VisibleRect::right().x - 100.0f, lower}, OnResetTouched);
}

std::shared_ptr<SelBattleFieldLayer> BuildScreen() {
    auto screen = engine::Node::make<SelBattleFieldLayer>();
    screen->setName("SelBattleFieldLayer");
    AddModeScreenFrame(*screen, "battleFieldLayer", SELBATTLEFIELD_TAG_TITLE);

    float top = VisibleRect::top().y - kTitleBarHeight;
    BuildStageBand(*screen, top);
    top -= kStageBandHeight;
    BuildEnemy(*screen, top);
    top -= kEnemyBlockHeight;
    BuildPrizeBand(*screen, top);
    top -= kPrizeBandHeight;
    BuildTeam(*screen, top);
    top -= kTeamBlockHeight;
    BuildBottom(*screen, top);

    ObserveScreenSwitch(*screen, GAMELAYER_SELBATTLEFIELD, UpdateBattleFieldHero);
    return screen;
}

void DrawStage(SelBattleFieldLayer& screen, const BattleFieldData& data) {
    const bool cleared = data.stageID > BATTLEFIELD_STAGES;
    screen.stage->setString(std::to_string(cleared ? BATTLEFIELD_STAGES : data.stageID));
    screen.clear->setVisible(cleared);
}

void DrawEnemy(SelBattleFieldLayer& screen, const BattleFieldData& data) {
    engine::Node& enemy = *screen.enemy;
    enemy.getChildByTag<engine::ui::ImageView>(SELBATTLEFIELD_ENEMY_HEAD)
        ->loadTexture(HeadImage(data.enemyIcon));
    enemy.getChildByTag<engine::ui::Text>(SELBATTLEFIELD_ENEMY_NAME)->setString(data.enemyName);
    enemy.getChildByTag<engine::ui::Text>(SELBATTLEFIELD_ENEMY_LEVEL)
        ->setString(strTeamLevel + ":" + std::to_string(data.enemyLv));
    enemy.getChildByTag<engine::ui::Text>(SELBATTLEFIELD_ENEMY_STRENGTH)
        ->setString(strStrength + ":" + std::to_string(data.enemyStr));
    for (int place = 1; place <= kPlaces; ++place) {
        const auto node = enemy.getChildByTag(SELBATTLEFIELD_ENEMY_PLACE1 + place - 1);
        const BattleFieldEnemyHero& hero = data.enemyHero[static_cast<std::size_t>(place - 1)];
        const auto info = g_heroInfo.find(hero.heroID);
        if (hero.heroID <= 0) {
            node->setVisible(false);
            continue;
        }
        const int maxHp = std::max(1, hero.maxHp);
        const float percent = static_cast<float>(hero.hp) * 100.0f / static_cast<float>(maxHp);
        SetPlace(*node, HeadImage(info != g_heroInfo.end() ? info->second.resID : 0),
                 std::clamp(percent, 0.0f, 100.0f), hero.hp == 0);
    }
}

void DrawPrize(SelBattleFieldLayer& screen, const BattleFieldData& data) {
    engine::Node& prize = *screen.prize;
    prize.getChildByTag<engine::LabelAtlas>(SELBATTLEFIELD_PRIZE_MONEY)
        ->setString(std::to_string(data.moneyPrize));
    const bool medals = data.medalPrize > 0;
    prize.getChildByTag(SELBATTLEFIELD_PRIZE_MEDALSIGN)->setVisible(medals);
    const auto medal = prize.getChildByTag<engine::LabelAtlas>(SELBATTLEFIELD_PRIZE_MEDAL);
    medal->setVisible(medals);
    if (medals) medal->setString(std::to_string(data.medalPrize));
}

void DrawAction(SelBattleFieldLayer& screen) {
    const Action action = CurrentAction();
    screen.action->setVisible(action != Action::None);
    if (action != Action::None)
        screen.action->loadTextures(action == Action::Collect ? kCollectImage : kFightImage);
}

}  // namespace

std::shared_ptr<engine::Layer> CreateSelBattleFieldLayer() {
    if (auto screen = Screen()) return screen;
    auto screen = BuildScreen();
    s_screen = screen;
    if (g_battleFieldData) UpdateBattleFieldInfo(*g_battleFieldData);
    UpdateBattleFieldHero();
    OnUpdateBattleFieldCanResetNum();
    return screen;
}

void UpdateBattleFieldInfo(const BattleFieldData& data) {
    const auto screen = Screen();
    if (!screen) return;
    DrawStage(*screen, data);
    DrawEnemy(*screen, data);
    DrawPrize(*screen, data);
    DrawAction(*screen);
    UpdateBattleFieldHero();
}

void UpdateBattleFieldHero() {
    const auto screen = Screen();
    if (!screen) return;
    for (int place = 1; place <= kPlaces; ++place) {
        const auto node = screen->team->getChildByTag(place);
        const int heroID = g_curBattleFieldHero[static_cast<std::size_t>(place - 1)];
        const auto info = g_heroInfo.find(heroID);
        if (heroID <= 0 || info == g_heroInfo.end()) {
            node->setVisible(false);
            continue;
        }
        SetPlace(*node, HeadImage(info->second.resID), BattleFieldHeroHpPercent(heroID),
                 BattleFieldHeroHp(heroID) == 0);
        const auto data = g_heroData.find(heroID);
        SetStarItem(node->getChildByTag(SELBATTLEFIELD_PLACE_STARS).get(),
                    data != g_heroData.end() ? data->second.star : 0);
    }
}

void OnUpdateBattleFieldCanResetNum() {
    const auto screen = Screen();
    if (!screen) return;
    screen->resetLine->setString(strBattleFieldCanResetNum +
                                 std::to_string(g_battleFieldCanResetNum));
    screen->reset->setEnabled(g_battleFieldCanResetNum > 0);
}

void InitSelBattleFieldLayerUnit() {
    s_screen.reset();
}
