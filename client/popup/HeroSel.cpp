#include "client/popup/HeroSel.h"

#include <algorithm>
#include <string>

#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"

namespace {

constexpr engine::Size kPanelSize{600.0f, 760.0f};
constexpr engine::Size kCellSize{HEROSEL_LIST_STEP_X, HEROSEL_LIST_STEP_Y};
constexpr engine::Size kListSize{HEROSEL_LIST_STEP_X * HEROSEL_LIST_COLUMNS, 380.0f};
constexpr float kPortraitSide = 80.0f;
constexpr float kSlotStep = 100.0f;
constexpr float kTeamTitleY = 715.0f;  // from the panel's bottom
constexpr float kSlotsY = 625.0f;
constexpr float kListTitleY = 540.0f;
constexpr float kListTop = 510.0f;
constexpr float kButtonsY = 65.0f;
constexpr engine::Color3B kGreyColor{80, 80, 80};
constexpr std::uint8_t kFlyAwayOpacity = 60;

std::string HeadImageOf(int heroID) {
    const auto info = g_heroInfo.find(heroID);
    return "head/" + std::to_string(info != g_heroInfo.end() ? info->second.resID : 1) + ".png";
}

int StarsOf(int heroID) {
    const auto hero = g_heroData.find(heroID);
    return hero != g_heroData.end() ? hero->second.star : 0;
}

float HeroMaxHp(int heroID) {
    const auto hero = g_heroData.find(heroID);
    if (hero == g_heroData.end()) return 0.0f;
    return static_cast<float>(hero->second.prop[PropIndex(enPROP_HP_Max)]);
}

// A portrait cell: portrait, star row and, for the battlefield, a hit point bar and dead mark.
std::shared_ptr<engine::ui::Panel> CreatePortraitCell(engine::Size size, bool battleField) {
    auto cell = engine::ui::Panel::create(size);
    cell->setAnchorPoint({0.5f, 0.5f});
    auto head = engine::ui::ImageView::create();
    head->setAnchorPoint({0.5f, 0.5f});
    head->setPosition(size.width / 2.0f, size.height / 2.0f);
    cell->addChild(head, 0, HEROSEL_TAG_HEAD);
    auto stars = engine::Node::create();
    stars->setPosition(size.width / 2.0f - kPortraitSide / 2.0f + 4.0f,
                       size.height / 2.0f - kPortraitSide / 2.0f + 4.0f);
    cell->addChild(stars, 1, HEROSEL_TAG_STARS);
    if (battleField) {
        auto bar = engine::ui::LoadingBar::create("battleView/hpBar.png", 100.0f);
        bar->setAnchorPoint({0.5f, 0.5f});
        bar->setPosition(size.width / 2.0f, size.height / 2.0f - kPortraitSide / 2.0f);
        cell->addChild(bar, 2, HEROSEL_TAG_HPBAR);
        auto dead = engine::ui::ImageView::create("battleFieldLayer/deadMask.png");
        dead->setAnchorPoint({0.5f, 0.5f});
        dead->setPosition(size.width / 2.0f, size.height / 2.0f);
        dead->setContentSize({kPortraitSide, kPortraitSide});
        dead->setVisible(false);
        cell->addChild(dead, 3, HEROSEL_TAG_DEAD);
    }
    return cell;
}

void ShowHeroInCell(engine::Node& cell, int heroID, bool battleField) {
    if (auto head = cell.getChildByTag<engine::ui::ImageView>(HEROSEL_TAG_HEAD)) {
        head->loadTexture(HeadImageOf(heroID));
        head->setContentSize({kPortraitSide, kPortraitSide});
    }
    SetStarItem(cell.getChildByTag(HEROSEL_TAG_STARS).get(), StarsOf(heroID));
    if (!battleField) return;
    if (auto bar = cell.getChildByTag<engine::ui::LoadingBar>(HEROSEL_TAG_HPBAR))
        bar->setPercent(BattleFieldHeroHpPercent(heroID));
    if (auto dead = cell.getChildByTag(HEROSEL_TAG_DEAD))
        dead->setVisible(BattleFieldHeroHp(heroID) == 0);
}

// The popup root with its working team.
class TeamSelPopup : public engine::Layer {
public:
    TeamSelKind kind = TeamSelKind::Team;
    Team team{};
    TeamCallback saveCallback;
    std::shared_ptr<engine::ui::Panel> panel;
    std::array<std::shared_ptr<engine::ui::Panel>, 5> slots;
    std::shared_ptr<engine::ui::ScrollView> list;
    std::vector<std::pair<int, std::shared_ptr<engine::ui::Panel>>> cells;  // hero ID, cell

    bool battleField() const { return kind == TeamSelKind::BattleField; }

    void refresh() {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            auto& slot = *slots[i];
            const int heroID = team[i];
            slot.setVisible(heroID > 0);
            if (heroID <= 0) continue;
            ShowHeroInCell(slot, heroID, battleField());
            const bool fallen = battleField() && BattleFieldHeroHp(heroID) == 0;
            if (auto head = slot.getChildByTag(HEROSEL_TAG_HEAD))
                head->setColor(fallen ? kGreyColor : engine::Color3B::white());
        }
        for (auto& [heroID, cell] : cells) {
            const bool inTeam = std::find(team.begin(), team.end(), heroID) != team.end();
            const bool fallen = battleField() && BattleFieldHeroHp(heroID) == 0;
            const bool blocked = inTeam || fallen;
            cell->setColor(blocked ? kGreyColor : engine::Color3B::white());
            cell->setTouchEnabled(!blocked);
        }
    }

    // A portrait copy that flies between two points of the popup and disappears.
    void fly(int heroID, engine::Vec2 from, engine::Vec2 to, bool fadeAway) {
        auto copy = engine::Sprite::create(HeadImageOf(heroID));
        copy->setName("flyingHead");
        const float width = copy->contentSize().width;
        if (width > 0.0f) copy->setScale(kPortraitSide / width);
        copy->setAnchorPoint({0.5f, 0.5f});
        copy->setPosition(from);
        engine::FiniteTimeActionPtr motion = engine::MoveTo::create(HEROSEL_FLY_TIME, to);
        if (fadeAway)
            motion = engine::Spawn::create(
                motion, engine::FadeTo::create(HEROSEL_FLY_TIME, kFlyAwayOpacity));
        copy->runAction(engine::Sequence::create(motion, engine::RemoveSelf::create()));
        addChild(copy, 10);
    }

    engine::Vec2 centreOf(const engine::Node& node) const {
        const engine::Size size = node.contentSize();
        return convertToNodeSpace(
            node.convertToWorldSpace({size.width / 2.0f, size.height / 2.0f}));
    }

    void onHeroTouched(int heroID, const engine::Node& cell) {
        const auto slot = AddHeroToTeam(team, heroID);
        if (!slot) return;
        fly(heroID, centreOf(cell), centreOf(*slots[static_cast<std::size_t>(*slot)]), false);
        refresh();
    }

    void onSlotTouched(int slot) {
        const int heroID = team[static_cast<std::size_t>(slot)];
        if (!RemoveTeamSlot(team, slot)) return;
        fly(heroID, centreOf(*slots[static_cast<std::size_t>(slot)]), centreOf(*list), true);
        refresh();
    }

    void onSave() {
        if (team[0] <= 0) {
            FlowGameText(strHeroSelZeroFlow);
            return;
        }
        const TeamCallback callback = saveCallback;
        const Team chosen = team;
        removeFromParent();
        if (callback) callback(chosen);
    }
};

std::shared_ptr<engine::ui::Button> AddButton(engine::Node& panel, const char* image,
                                              const char* name, float x) {
    auto button = engine::ui::Button::create(image);
    button->setName(name);
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(x, kButtonsY);
    button->setTouchPriority(engine::kMenuTouchPriority);
    panel.addChild(button, 1);
    return button;
}

void AddTitle(engine::Node& panel, const char* image, float y) {
    auto title = engine::Sprite::create(image);
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition(kPanelSize.width / 2.0f, y);
    panel.addChild(title);
}

void BuildTeamRow(TeamSelPopup& popup) {
    const std::weak_ptr<TeamSelPopup> weak =
        std::static_pointer_cast<TeamSelPopup>(popup.shared_from_this());
    for (int i = 0; i < 5; ++i) {
        auto slot = CreatePortraitCell({kSlotStep, kSlotStep}, popup.battleField());
        slot->setName("slot" + std::to_string(i + 1));
        slot->setTouchEnabled(true);
        slot->setTouchPriority(engine::kMenuTouchPriority);
        slot->setPosition(kPanelSize.width / 2.0f + kSlotStep * static_cast<float>(i - 2), kSlotsY);
        slot->addClickEventListener([weak, i](engine::ui::Widget&) {
            if (auto p = weak.lock()) p->onSlotTouched(i);
        });
        popup.panel->addChild(slot, 1);
        popup.slots[static_cast<std::size_t>(i)] = slot;
    }
}

void BuildHeroList(TeamSelPopup& popup) {
    const std::weak_ptr<TeamSelPopup> weak =
        std::static_pointer_cast<TeamSelPopup>(popup.shared_from_this());
    auto list = engine::ui::ScrollView::create(kListSize);
    list->setName("heroList");
    list->setTouchPriority(engine::kMenuTouchPriority);
    list->setPosition((kPanelSize.width - kListSize.width) / 2.0f, kListTop - kListSize.height);
    const std::vector<int> heroes = OwnedHeroesByStrength();
    const int rows =
        (static_cast<int>(heroes.size()) + HEROSEL_LIST_COLUMNS - 1) / HEROSEL_LIST_COLUMNS;
    const float innerHeight =
        std::max(kListSize.height, HEROSEL_LIST_STEP_Y * static_cast<float>(rows));
    list->setInnerContainerSize({kListSize.width, innerHeight});
    for (std::size_t i = 0; i < heroes.size(); ++i) {
        const int heroID = heroes[i];
        const int column = static_cast<int>(i) % HEROSEL_LIST_COLUMNS;
        const int row = static_cast<int>(i) / HEROSEL_LIST_COLUMNS;
        auto cell = CreatePortraitCell(kCellSize, popup.battleField());
        cell->setName("hero" + std::to_string(heroID));
        cell->setTouchEnabled(true);
        cell->setTouchPriority(engine::kMenuTouchPriority);
        cell->setPosition(HEROSEL_LIST_STEP_X * (static_cast<float>(column) + 0.5f),
                          innerHeight - HEROSEL_LIST_STEP_Y * (static_cast<float>(row) + 0.5f));
        ShowHeroInCell(*cell, heroID, popup.battleField());
        cell->addClickEventListener([weak, heroID](engine::ui::Widget& sender) {
            if (auto p = weak.lock()) p->onHeroTouched(heroID, sender);
        });
        list->innerContainer()->addChild(cell);
        popup.cells.emplace_back(heroID, cell);
    }
    popup.panel->addChild(list, 1);
    popup.list = list;
}

}  // namespace

std::optional<int> AddHeroToTeam(Team& team, int heroID) {
    if (heroID <= 0 || std::find(team.begin(), team.end(), heroID) != team.end())
        return std::nullopt;
    for (std::size_t i = 0; i < team.size(); ++i) {
        if (team[i] <= 0) {
            team[i] = heroID;
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

bool RemoveTeamSlot(Team& team, int slot) {
    if (slot < 0 || slot >= static_cast<int>(team.size())) return false;
    if (team[static_cast<std::size_t>(slot)] <= 0) return false;
    for (std::size_t i = static_cast<std::size_t>(slot); i + 1 < team.size(); ++i)
        team[i] = team[i + 1];
    team.back() = 0;
    return true;
}

std::vector<int> OwnedHeroesByStrength() {
    std::vector<int> heroes;
    for (const auto& [heroID, hero] : g_heroData)
        if (hero.IsOwned()) heroes.push_back(heroID);
    std::stable_sort(heroes.begin(), heroes.end(), [](int a, int b) {
        return g_heroData.at(a).strength > g_heroData.at(b).strength;
    });
    return heroes;
}

int BattleFieldHeroHp(int heroID) {
    if (!g_battleFieldData || heroID < 1 ||
        heroID > static_cast<int>(g_battleFieldData->selfHeroList.size()))
        return -1;
    return g_battleFieldData->selfHeroList[static_cast<std::size_t>(heroID - 1)];
}

float BattleFieldHeroHpPercent(int heroID) {
    const int hp = BattleFieldHeroHp(heroID);
    if (hp < 0) return 100.0f;
    if (hp == 0) return 0.0f;
    const float maxHp = HeroMaxHp(heroID);
    if (maxHp <= 0.0f) return 100.0f;
    return std::min(100.0f, static_cast<float>(hp) / maxHp * 100.0f);
}

std::shared_ptr<engine::Layer> CreateTeamSelPopup(TeamSelKind kind, TeamCallback onSave,
                                                  const Team& team) {
    auto popup = engine::Node::make<TeamSelPopup>();
    popup->setName("HeroSel");
    popup->kind = kind;
    popup->team = team;
    popup->saveCallback = std::move(onSave);
    AddPopupBackdrop(*popup);

    popup->panel = engine::ui::Panel::create(kPanelSize);
    popup->panel->setName("panel");
    popup->panel->setBackGroundImage("heroSel/base.png");
    popup->panel->setTouchEnabled(true);  // touches on the panel do not reach the backdrop
    popup->panel->setTouchPriority(engine::kMenuTouchPriority);
    popup->panel->setAnchorPoint({0.5f, 0.5f});
    popup->panel->setPosition(VisibleRect::center());
    popup->addChild(popup->panel, 1);

    AddTitle(*popup->panel, "heroSel/teamTitle.png", kTeamTitleY);
    AddTitle(*popup->panel, "heroSel/heroTitle.png", kListTitleY);
    BuildTeamRow(*popup);
    BuildHeroList(*popup);

    const std::weak_ptr<TeamSelPopup> weak = popup;
    AddButton(*popup->panel, "heroSel/saveBtn.png", "save", kPanelSize.width / 2.0f - 120.0f)
        ->addClickEventListener([weak](engine::ui::Widget&) {
            if (auto p = weak.lock()) p->onSave();
        });
    AddButton(*popup->panel, "cancelBtn1.png", "cancel", kPanelSize.width / 2.0f + 120.0f)
        ->addClickEventListener([weak](engine::ui::Widget&) {
            if (auto p = weak.lock()) p->removeFromParent();
        });
    popup->refresh();
    return popup;
}

std::shared_ptr<engine::Layer> CreateHeroSelLayer(TeamCallback onSave, const Team& team) {
    return CreateTeamSelPopup(TeamSelKind::Team, std::move(onSave), team);
}
