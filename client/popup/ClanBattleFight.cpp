/*
 * Extends the shared clan team popup with the numbers of both sides and a scrolling list of
 * enemies to attack. Opening it draws the player's teams from data already held and requests the
 * enemies; UpdateClanBattleEnemy stores a record of them in s_popup and rebuilds the rows from it.
 * An attack button carries only a team and a row index and looks the enemy up in the stored
 * record, so record and rows must be replaced together. The widgets are held by weak pointers, and
 * a popup without a parent counts as closed.
 */
#include "client/popup/ClanBattleFight.h"

#include <string>

#include "client/GameScene/ModeScreen.h"
#include "client/functions.h"
#include "client/popup/HeroSel.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr float kNumbersFromTop = 410.0f;
constexpr float kNumbersApart = 110.0f;  // from the panel's middle
constexpr float kListFromTop = 450.0f;
constexpr float kListBottom = 30.0f;
constexpr engine::Size kRowSize{580.0f, 150.0f};
constexpr float kHeadSide = 90.0f;
constexpr float kHeroStep = 62.0f;
constexpr float kHeroesLeft = 140.0f;
constexpr float kHeroesY = 38.0f;
constexpr int kFontSize = 20;
constexpr engine::Color3B kClanNameColor{100, 255, 100};
const std::string kRedDigits = "battleView/redNumber.png";
constexpr int kRedDigitWidth = 24, kRedDigitHeight = 32;

// The open popup: the team popups' shared layer, plus what this one keeps.
struct FightPopup {
    std::weak_ptr<engine::Layer> layer;
    std::weak_ptr<engine::LabelAtlas> selfNum;
    std::weak_ptr<engine::LabelAtlas> enemyNum;
    std::weak_ptr<engine::ui::ListView> enemyList;
    ClanBattleEnemyList enemies;  // the record the attack buttons read
};

FightPopup s_popup;

// A popup that was created but not yet added to the scene has no parent and is not found here, so
// the update functions skip it too.
std::shared_ptr<engine::Layer> OpenLayer() {
    auto layer = s_popup.layer.lock();
    return layer && layer->parent() ? layer : nullptr;
}

void ShowNumber(const std::weak_ptr<engine::LabelAtlas>& weak, int number) {
    const auto digits = weak.lock();
    if (!digits) return;
    digits->setString(std::to_string(number));
    // The scale is set on every call, so a number that falls below the limit again returns to full
    // size.
    digits->setScale(number >= CLANBATTLEFIGHT_BIG_NUMBER ? CLANBATTLEFIGHT_BIG_NUMBER_SCALE
                                                          : 1.0f);
}

std::shared_ptr<engine::LabelAtlas> AddNumber(engine::ui::Panel& panel, const char* name, float x) {
    auto digits = engine::LabelAtlas::create("0", kRedDigits, kRedDigitWidth, kRedDigitHeight);
    digits->setName(name);
    digits->setAnchorPoint({0.5f, 0.5f});
    digits->setPosition(x, panel.contentSize().height - kNumbersFromTop);
    panel.addChild(digits, 1);
    return digits;
}

std::shared_ptr<engine::ui::Text> AddRowText(engine::Node& row, const char* name,
                                             const std::string& text, engine::Vec2 position) {
    auto label = AddModeText(row, 0, name, position, kFontSize);
    label->setString(text);
    return label;
}

// A place without a hero (ID 0 or below) still gets its holder, portrait and bar, only hidden, so
// "hero1", "hero2" and so on keep standing for fixed places.
void AddEnemyHero(engine::Node& row, int place, const ClanBattleEnemyHero& hero) {
    auto holder = engine::Node::create();
    holder->setName("hero" + std::to_string(place + 1));
    // Place 0 lies at x 140, place 1 at 202 and place 2 at 264.
    holder->setPosition(kHeroesLeft + kHeroStep * static_cast<float>(place), kHeroesY);
    auto head = engine::ui::ImageView::create(HeroHeadImage(hero.id));
    head->setName("head");
    head->setAnchorPoint({0.5f, 0.5f});
    head->setContentSize({kHeadSide, kHeadSide});
    head->setScale(CLANBATTLEFIGHT_ENEMY_HERO_SCALE);
    holder->addChild(head);
    auto bar = engine::ui::LoadingBar::create("battleView/hpBar.png",
                                              HitPointPercent(hero.curHp, hero.maxHp));
    bar->setName("bar");
    bar->setAnchorPoint({0.5f, 0.5f});
    bar->setScale(CLANBATTLEFIGHT_ENEMY_HERO_SCALE);
    // The portrait is centred on the holder, so half its scaled height down puts the bar on its
    // lower edge.
    bar->setPosition(0.0f, -kHeadSide * CLANBATTLEFIGHT_ENEMY_HERO_SCALE / 2.0f);
    holder->addChild(bar, 1);
    const bool shown = hero.id > 0;
    head->setVisible(shown);
    bar->setVisible(shown);
    row.addChild(holder, 1);
}

void Attack(int selfTeam, std::size_t index) {
    // The index was fixed when the row was built; one past the end of the current record sends
    // nothing and leaves the popup open.
    if (index >= s_popup.enemies.enemyList.size()) return;
    const ClanBattleEnemy& enemy = s_popup.enemies.enemyList[index];
    SendSetFactionBatEnemy(selfTeam, enemy.id, enemy.teamID);
    // The popup closes right after the request, without waiting for an answer.
    if (auto layer = s_popup.layer.lock()) layer->removeFromParent();
}

// Teams count from 0 here but from 1 in images and node names: selfTeam 0 uses attackBtn1.png and
// is named "attack1".
void AddAttackButton(engine::Node& row, int selfTeam, std::size_t index, float y) {
    auto button =
        engine::ui::Button::create("clanBattle/attackBtn" + std::to_string(selfTeam + 1) + ".png");
    button->setName(selfTeam == 0 ? "attack1" : "attack2");
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(kRowSize.width - 70.0f, y);
    button->setTouchPriority(engine::kMenuTouchPriority);
    button->addClickEventListener(
        [selfTeam, index](engine::ui::Widget&) { Attack(selfTeam, index); });
    row.addChild(button, 2);
}

std::shared_ptr<engine::ui::Panel> CreateEnemyRow(const ClanBattleEnemy& enemy, std::size_t index) {
    auto row = engine::ui::Panel::create(kRowSize);
    row->setName("enemy" + std::to_string(index + 1));
    row->setBackGroundImage("clanBattle/enemyBase.png");
    auto head = engine::ui::ImageView::create("head/" + std::to_string(enemy.icon) + ".png");
    head->setName("head");
    head->setAnchorPoint({0.5f, 0.5f});
    head->setContentSize({kHeadSide, kHeadSide});
    head->setPosition(60.0f, kRowSize.height - 55.0f);
    row->addChild(head, 1);
    AddRowText(*row, "name", enemy.name, {115.0f, kRowSize.height - 25.0f});
    AddRowText(*row, "clanName", "[" + enemy.clanName + "]", {115.0f, kRowSize.height - 55.0f})
        ->setTextColor(kClanNameColor);
    AddRowText(*row, "level", std::to_string(enemy.level) + strClanActorLv,
               {300.0f, kRowSize.height - 25.0f});
    AddRowText(*row, "strength", strStrength + ":" + std::to_string(enemy.strength),
               {300.0f, kRowSize.height - 55.0f});
    for (std::size_t place = 0; place < enemy.hero.size(); ++place)
        AddEnemyHero(*row, static_cast<int>(place), enemy.hero[place]);
    // Both buttons aim at the same enemy and differ in the player's team that attacks: the upper
    // one, at 150 - 40 = 110, sends team 0, the lower one, at 40, team 1.
    AddAttackButton(*row, 0, index, kRowSize.height - 40.0f);
    AddAttackButton(*row, 1, index, 40.0f);
    return row;
}

void BuildFightPart(engine::ui::Panel& panel) {
    const float middle = panel.contentSize().width / 2.0f;
    s_popup.selfNum = AddNumber(panel, "selfNum", middle - kNumbersApart);
    s_popup.enemyNum = AddNumber(panel, "enemyNum", middle + kNumbersApart);
    auto vs = engine::Sprite::create("clanBattle/vsSign.png");
    vs->setAnchorPoint({0.5f, 0.5f});
    vs->setPosition(middle, panel.contentSize().height - kNumbersFromTop);
    panel.addChild(vs, 1);

    // The list takes the height left under the numbers: in a panel 900 high it gets 900 - 450 - 30
    // = 420.
    const engine::Size listSize{kRowSize.width,
                                panel.contentSize().height - kListFromTop - kListBottom};
    auto list = engine::ui::ListView::create(listSize);
    list->setName("enemyList");
    list->setItemsMargin(static_cast<float>(CLANBATTLEFIGHT_ENEMY_GAP));
    list->setTouchPriority(engine::kMenuTouchPriority);
    list->setPosition((panel.contentSize().width - listSize.width) / 2.0f, kListBottom);
    panel.addChild(list, 1);
    s_popup.enemyList = list;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateClanBattleFightLayer() {
    if (auto open = OpenLayer()) return open;
    // Drops the pointers and the enemies of an earlier popup, so the new one does not start with
    // an old record. It has to come before BuildFightPart, which stores the new widgets in
    // s_popup.
    s_popup = {};
    auto popup = CreateClanTeamsPopup(TeamSelKind::ClanBattleFight, "ClanBattleFight", {},
                                      ClanBattlePlacesFromServer());
    BuildFightPart(*GetTeamSelPanel(*popup));
    s_popup.layer = popup;
    // The popup is not on the scene yet: draw its teams directly.
    ShowClanTeamsPlaces(*popup, ClanBattlePlacesFromServer(), ClanBattleHealthFromServer());
    // The caller must have added the popup to the scene by the time enemies are delivered, since
    // UpdateClanBattleEnemy drops a record while no popup is open.
    SendGetFactionBatEnemy();
    return popup;
}

// Takes no data of its own but reads places and health afresh, so both must be up to date before
// the call.
void UpdateClanBattleHero() {
    if (auto layer = OpenLayer())
        ShowClanTeamsPlaces(*layer, ClanBattlePlacesFromServer(), ClanBattleHealthFromServer());
}

void UpdateClanBattleEnemy(const ClanBattleEnemyList& enemies) {
    if (!OpenLayer()) return;
    // Stored as a copy, so the attack buttons do not depend on the caller's object living on.
    s_popup.enemies = enemies;
    ShowNumber(s_popup.selfNum, enemies.selfNum);
    ShowNumber(s_popup.enemyNum, enemies.enemyNum);
    const auto list = s_popup.enemyList.lock();
    if (!list) return;
    // The old rows must go, as their indexes belong to the previous record; an empty record leaves
    // an empty list.
    list->removeAllItems();
    for (std::size_t i = 0; i < enemies.enemyList.size(); ++i)
        list->pushBackCustomItem(CreateEnemyRow(enemies.enemyList[i], i));
}

// The reference leads into s_popup, so its contents change with the next update or opening; copy
// what must last. While no popup is open it leads to a record that stays empty.
const ClanBattleEnemyList& GetClanBattleEnemyList() {
    static const ClanBattleEnemyList kNone;
    return OpenLayer() ? s_popup.enemies : kNone;
}

// Clears the pointers and the enemy record only; a popup still on the scene is not removed, but
// updates no longer reach it.
void InitClanBattleFightUnit() {
    s_popup = {};
}
