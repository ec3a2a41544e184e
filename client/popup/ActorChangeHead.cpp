/*
 * Builds the popup in which the player swaps the portrait for that of an owned hero. The hero
 * records are read once, when the popup is built: an owned hero's ID gives a portrait number, and
 * that number gives a cell in a scrolling grid. A tap sends the number as a request and closes the
 * popup; the account data is left unchanged here.
 */
#include "client/popup/ActorChangeHead.h"

#include <string>
#include <vector>

#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"

namespace {

constexpr engine::Size kPanelSize{484.0f, 556.0f};
// Four columns fill the width exactly: three steps of 107 plus a last cell of 100 make 421.
constexpr engine::Size kViewSize{421.0f, 325.0f};
constexpr float kCellSide = 100.0f;
constexpr engine::Vec2 kCurrentPos{90.0f, 466.0f};
constexpr engine::Vec2 kViewOrigin{31.5f, 40.0f};

PopupSlot<> s_popup;

void Close() {
    s_popup.close();
}

// Owned heroes in hero ID order.
std::vector<int> OwnedHeroIDs() {
    std::vector<int> ids;
    for (const auto& [heroID, hero] : g_heroData)
        if (hero.level > 0) ids.push_back(heroID);
    return ids;
}

int PortraitOf(int heroID) {
    const auto info = g_heroInfo.find(heroID);
    // A hero missing from the hero table gets portrait number 0 instead of being left out.
    return info != g_heroInfo.end() ? info->second.resID : 0;
}

void AddHeads(engine::ui::ScrollView& view) {
    const std::vector<int> heroes = OwnedHeroIDs();
    // Rounds up to whole rows. Nine heroes need (9 + 3) / 4 = 3 rows, 321 high, which is below
    // 325, so the first row sits at 225; thirteen need 4 rows, 428 high, and start at 321, which
    // puts the last row at 0.
    const int rows =
        (static_cast<int>(heroes.size()) + ACTORCHANGEHEAD_COLUMNS - 1) / ACTORCHANGEHEAD_COLUMNS;
    const float height = ACTORCHANGEHEAD_CELL_STEP * static_cast<float>(rows);
    view.setInnerContainerSize({kViewSize.width, height});
    // Short lists start at the view's top, as long ones do.
    const float firstRowY = height < kViewSize.height ? kViewSize.height - kCellSide
                                                      : height - ACTORCHANGEHEAD_CELL_STEP;
    for (std::size_t i = 0; i < heroes.size(); ++i) {
        const int heroID = heroes[i];
        const int portrait = PortraitOf(heroID);
        auto cell = CreateSingleHeroItem();
        SetHeroItemHead(cell.get(), portrait);
        cell->setTouchPriority(engine::kMenuTouchPriority);
        const auto column = static_cast<float>(i % ACTORCHANGEHEAD_COLUMNS);
        const auto row = static_cast<float>(i / ACTORCHANGEHEAD_COLUMNS);
        cell->setPosition(
            {column * ACTORCHANGEHEAD_CELL_STEP, firstRowY - row * ACTORCHANGEHEAD_CELL_STEP});
        // The number is captured by value, since the tap comes after this loop has ended.
        cell->addClickEventListener([portrait](engine::ui::Widget&) {
            SendSetFace(portrait);
            Close();
        });
        view.innerContainer()->addChild(cell, 0, heroID);
    }
    view.jumpToTop();
}

}  // namespace

std::shared_ptr<engine::Layer> CreateActorChangeHeadLayer() {
    // A popup already shown is returned as it stands, without rebuilding its heads.
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("ActorChangeHead");
    AddPopupBackdrop(*root, Close);
    auto panel = AddPopupPanel(*root, kPanelSize, "innerFrame.png");

    auto current =
        engine::ui::ImageView::create("head/" + std::to_string(g_actorData.headID) + ".png");
    current->setName("current");
    current->setAnchorPoint({0.5f, 0.5f});
    current->setPosition(kCurrentPos);
    panel->addChild(current);

    auto view = engine::ui::ScrollView::create(kViewSize);
    view->setName("heads");
    view->setPosition(kViewOrigin);
    view->setTouchPriority(engine::kMenuTouchPriority);
    panel->addChild(view);
    AddHeads(*view);
    return root;
}

void InitActorChangeHeadUnit() {
    s_popup.forget();
}
