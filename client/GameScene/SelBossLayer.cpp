#include "client/GameScene/SelBossLayer.h"

#include <algorithm>

#include "client/GameScene/ChallengeBattleLayer.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/ModeScreen.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/FightBoss.h"
#include "client/popup/HeroSel.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/BossChallenge.h"

namespace {

constexpr float kTitleBarHeight = 110.0f;
constexpr float kTeamRowHeight = 130.0f;
constexpr float kCountBandHeight = 70.0f;
constexpr float kHeroCellStep = 105.0f;
constexpr float kHeroCellLeft = 80.0f;  // centre of the first hero cell
constexpr float kTeamButtonX = 580.0f;
constexpr int kColumns = 5;
constexpr float kColumnStep = 120.0f;
constexpr float kListLeft = 30.0f;
constexpr float kRowStep = 160.0f;
constexpr engine::Size kBossCellSize{110.0f, 150.0f};
constexpr int kBossTextFontSize = 18;
constexpr int kCountFontSize = 22;
constexpr int kTeamSlots = static_cast<int>(std::tuple_size_v<Team>);

class SelBossLayer : public engine::Layer {
public:
    std::shared_ptr<engine::Node> teamRow;
    std::shared_ptr<engine::ui::ScrollView> bossList;
    std::shared_ptr<engine::ui::Text> countLine;
};

std::weak_ptr<SelBossLayer> s_selBossLayer;

std::shared_ptr<SelBossLayer> Screen() {
    return s_selBossLayer.lock();
}

int VipLevel() {
    return g_actorData.vipRank.value_or(0);
}

// ---------------------------------------------------------------------------------------------
// Boss list

std::shared_ptr<engine::ui::Panel> CreateBossCell(int bossIndex) {
    const tables::BossInfo& boss = g_bossInfo[static_cast<std::size_t>(bossIndex - 1)];
    const auto found = g_monsterInfo.find(boss.id);
    const tables::MonsterInfo monster =
        found != g_monsterInfo.end() ? found->second : tables::MonsterInfo{};
    auto cell = engine::ui::Panel::create(kBossCellSize);
    cell->setName("boss" + std::to_string(bossIndex));
    cell->setAnchorPoint({0.0f, 1.0f});
    cell->setTouchEnabled(true);
    const int mapID = boss.mapID;
    cell->addClickEventListener([bossIndex, mapID](engine::ui::Widget&) {
        AddPopupAboveScreens(CreateFightBossLayer(bossIndex, mapID));
    });
    const float middle = kBossCellSize.width / 2.0f;
    auto head = engine::Sprite::create("head/" + std::to_string(monster.resID) + ".png");
    head->setName("head");
    head->setAnchorPoint({0.5f, 0.5f});
    head->setPosition(middle, 95.0f);
    cell->addChild(head, 0, SELBOSS_CELL_HEAD);
    auto name = engine::ui::Text::create(monster.name, kBossTextFontSize);
    name->setName("name");
    name->setAnchorPoint({0.5f, 0.5f});
    name->setPosition(middle, 35.0f);
    cell->addChild(name, 0, SELBOSS_CELL_NAME);
    auto level = engine::ui::Text::create("LV:" + std::to_string(monster.level), kBossTextFontSize);
    level->setName("level");
    level->setAnchorPoint({0.5f, 0.5f});
    level->setPosition(middle, 12.0f);
    cell->addChild(level, 0, SELBOSS_CELL_LEVEL);
    return cell;
}

void ArrangeBossCells(engine::ui::ScrollView& list) {
    engine::Node& inner = *list.innerContainer();
    const int cells = static_cast<int>(inner.children().size());
    const int rows = (cells + kColumns - 1) / kColumns;
    const float height = std::max(kRowStep * static_cast<float>(rows), list.contentSize().height);
    list.setInnerContainerSize({list.contentSize().width, height});
    for (const auto& cell : inner.children()) {
        const int place = cell->tag() - 1;
        cell->setPosition(kListLeft + kColumnStep * static_cast<float>(place % kColumns),
                          height - kRowStep * static_cast<float>(place / kColumns));
    }
}

// ---------------------------------------------------------------------------------------------
// Building

void OnTeamTouched() {
    AddPopupAboveScreens(
        CreateHeroSelLayer([](const Team& team) { SendPkBossSetHero(team); }, g_curBossHero));
}

void OnBuyTouched() {
    AddPopupAboveScreens(CreateConfirmBoxLayer([] { SendBuyBoss(); }, BuyBossChallengeText()));
}

void BuildTeamRow(SelBossLayer& screen, float rowY) {
    auto row = engine::Node::create();
    row->setName("team");
    for (int slot = 1; slot <= kTeamSlots; ++slot) {
        auto cell = CreateSingleHeroItem();
        cell->setName("slot" + std::to_string(slot));
        cell->setAnchorPoint({0.5f, 0.5f});
        cell->setPosition(
            VisibleRect::left().x + kHeroCellLeft + kHeroCellStep * static_cast<float>(slot - 1),
            rowY);
        cell->setVisible(false);
        row->addChild(cell, 0, slot);
    }
    AddModeButton(*row, SELBOSS_TEAM_BUTTON, "teamBtn", "selBoss/teamBtn.png",
                  {VisibleRect::left().x + kTeamButtonX, rowY}, OnTeamTouched);
    screen.addChild(row, 0, SELBOSS_TAG_TEAM);
    screen.teamRow = row;
}

void BuildBottom(SelBossLayer& screen) {
    const float bandY = VisibleRect::bottom().y + BOTTOMMENU_HEIGHT + kCountBandHeight / 2.0f;
    screen.countLine = AddModeText(screen, SELBOSS_TAG_COUNT, "count",
                                   {VisibleRect::left().x + kListLeft, bandY}, kCountFontSize);
    AddModeButton(screen, SELBOSS_TAG_BUY, "buy", "selBoss/buyBtn.png",
                  {VisibleRect::right().x - 90.0f, bandY}, OnBuyTouched);
}

std::shared_ptr<SelBossLayer> BuildScreen() {
    auto screen = engine::Node::make<SelBossLayer>();
    screen->setName("SelBossLayer");
    AddModeScreenFrame(*screen, "selBoss", SELBOSS_TAG_TITLE);

    const float teamTop = VisibleRect::top().y - kTitleBarHeight;
    BuildTeamRow(*screen, teamTop - kTeamRowHeight / 2.0f);

    const float listBottom = VisibleRect::bottom().y + BOTTOMMENU_HEIGHT + kCountBandHeight;
    const float listTop = teamTop - kTeamRowHeight;
    auto list = engine::ui::ScrollView::create(
        {VisibleRect::getSize().width, std::max(0.0f, listTop - listBottom)});
    list->setName("bossList");
    list->setPosition({VisibleRect::left().x, listBottom});
    screen->addChild(list, 0, SELBOSS_TAG_LIST);
    screen->bossList = list;

    BuildBottom(*screen);

    ObserveScreenSwitch(*screen, GAMELAYER_SELBOSS, ShowBossPrize);
    return screen;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateSelBossLayer() {
    if (auto screen = Screen()) return screen;
    auto screen = BuildScreen();
    s_selBossLayer = screen;
    UpdatePKBossHero();
    OnUpdateBossLevel();
    OnUpdateFightBossNum();
    return screen;
}

void OnUpdateBossLevel() {
    const auto screen = Screen();
    if (!screen) return;
    engine::Node& inner = *screen->bossList->innerContainer();
    for (int index = 1; index <= static_cast<int>(g_bossInfo.size()); ++index) {
        const auto cell = inner.getChildByTag(index);
        if (index <= g_canIdleMapID) {
            if (!cell) inner.addChild(CreateBossCell(index), 0, index);
        } else if (cell) {
            inner.removeChild(cell.get());
        } else {
            break;
        }
    }
    ArrangeBossCells(*screen->bossList);
}

void UpdatePKBossHero() {
    const auto screen = Screen();
    if (!screen) return;
    for (int slot = 1; slot <= kTeamSlots; ++slot) {
        const auto cell = screen->teamRow->getChildByTag(slot);
        const int heroID = g_curBossHero[static_cast<std::size_t>(slot - 1)];
        const auto info = g_heroInfo.find(heroID);
        const auto data = g_heroData.find(heroID);
        const bool shown = heroID > 0 && info != g_heroInfo.end();
        cell->setVisible(shown);
        if (!shown) continue;
        SetHeroItemHead(cell.get(), info->second.resID);
        SetHeroItemStar(cell.get(), data != g_heroData.end() ? data->second.star : 0);
    }
}

void OnUpdateFightBossNum() {
    if (const auto screen = Screen())
        screen->countLine->setString(strCanBeatBossNum + std::to_string(g_fightBossNum));
}

std::string BuyBossChallengeText() {
    const int left = game::BossChallengeLimit(g_VIPInfo, VipLevel()) - g_buyFightBossNum;
    return FormatText(strBuyChanceConfirm + "(" + strVIPTodayCanBuy + ")",
                      game::BossChallengePrice(g_buyFightBossNum), VipLevel(), left);
}

void InitSelBossLayerUnit() {
    s_selBossLayer.reset();
}
