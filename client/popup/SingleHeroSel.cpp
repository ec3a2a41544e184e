#include "client/popup/SingleHeroSel.h"

#include <string>

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/HeroSel.h"
#include "client/scripts.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/Panel.h"

namespace {

constexpr int kColumns = 5;
constexpr float kMargin = 20.0f;

int ResIDOf(int heroID) {
    const auto info = g_heroInfo.find(heroID);
    return info != g_heroInfo.end() ? info->second.resID : 1;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateSingleHeroSelLayer(std::function<void(int heroID)> onChoose) {
    auto root = engine::Layer::create();
    root->setName("SingleHeroSel");
    const std::weak_ptr<engine::Layer> weak = root;
    AddPopupBackdrop(*root, [weak] {
        if (auto r = weak.lock()) r->removeFromParent();
    });

    const std::vector<int> heroes = OwnedHeroesByStrength();
    const int rows = std::max(1, (static_cast<int>(heroes.size()) + kColumns - 1) / kColumns);
    const engine::Size panelSize{SINGLEHEROSEL_STEP * kColumns + 2 * kMargin,
                                 SINGLEHEROSEL_STEP * static_cast<float>(rows) + 2 * kMargin};
    auto panel = engine::ui::Panel::create(panelSize);
    panel->setName("panel");
    panel->setBackGroundImage("heroSel/base.png");
    panel->setTouchEnabled(true);  // touches on the panel do not close the popup
    panel->setTouchPriority(engine::kMenuTouchPriority);
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setPosition(VisibleRect::center());
    root->addChild(panel, 1);

    auto choose = std::make_shared<std::function<void(int)>>(std::move(onChoose));
    for (std::size_t i = 0; i < heroes.size(); ++i) {
        const int heroID = heroes[i];
        const float column = static_cast<float>(static_cast<int>(i) % kColumns);
        const float row = static_cast<float>(static_cast<int>(i) / kColumns);
        auto cell = CreateSingleHeroItem();
        cell->setName("hero" + std::to_string(heroID));
        cell->setTouchPriority(engine::kMenuTouchPriority);
        cell->setAnchorPoint({0.5f, 0.5f});
        cell->setPosition(kMargin + SINGLEHEROSEL_STEP * (column + 0.5f),
                          panelSize.height - kMargin - SINGLEHEROSEL_STEP * (row + 0.5f));
        SetHeroItemHead(cell.get(), ResIDOf(heroID));
        SetHeroItemStar(cell.get(), g_heroData.at(heroID).star);
        cell->addClickEventListener([weak, choose, heroID](engine::ui::Widget&) {
            const auto r = weak.lock();
            if (r) r->removeFromParent();
            if (*choose) (*choose)(heroID);
        });
        panel->addChild(cell, 1);
    }
    return root;
}
