/*
 * Shows g_arenaSortlistData as a one-column grid of opponent cards inside a popup slot. The grid
 * gets a factory that makes blank cards and BindCard, which fills a card for an index from the
 * global list. The number of cards is set once, at opening, so a list that arrives later needs the
 * popup opened anew.
 */
#include "client/popup/ArenaSortlist.h"

#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/SelArenaLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/PopupSlot.h"
#include "engine/Layer.h"
#include "engine/ui/CellGrid.h"
#include "engine/ui/Panel.h"

namespace {

constexpr float kListTopMargin = 100.0f;
constexpr float kListBottomMargin = 60.0f;
constexpr float kCardSpacing = 10.0f;

PopupSlot<> s_popup;

void Close() {
    s_popup.close();
    // Only the battle screen is left on closing; over other screens the popup just goes away.
    if (GetCurMainMutexLayerID() == GAMELAYER_ARENABATTLE) ChangeMainMutexLayer(GAMELAYER_SELARENA);
}

void BindCard(engine::Node& card, std::size_t index) {
    // The count dates from the opening, so if the global list has shrunk since, an index past its
    // end leaves the card unfilled.
    if (index >= g_arenaSortlistData.size()) return;
    const ArenaTopEntry& entry = g_arenaSortlistData[index];
    SetArenaOpponentCard(card, {static_cast<int>(index) + 1, entry.name, entry.icon, entry.level,
                                entry.strength, entry.hero});
}

}  // namespace

std::shared_ptr<engine::Layer> CreateArenaSortlistLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("ArenaSortlist");
    AddPopupBackdrop(*root, Close);

    const float top = VisibleRect::top().y - kListTopMargin;
    const float bottom = VisibleRect::bottom().y + kListBottomMargin;
    // With a visible height of 960 the list is 960 - 100 - 60 = 800 high.
    const engine::Size view{ARENA_CARD_WIDTH, top - bottom};
    auto list = engine::ui::CellGrid::create(
        view, {1, {ARENA_CARD_WIDTH, ARENA_CARD_HEIGHT}, {0.0f, kCardSpacing}},
        [] {
            auto card = CreateArenaOpponentCard();
            card->setAnchorPoint({0.0f, 0.0f});
            return card;
        },
        BindCard);
    list->setName("list");
    list->setPosition({VisibleRect::center().x - ARENA_CARD_WIDTH / 2.0f, bottom});
    list->setCount(g_arenaSortlistData.size());
    root->addChild(list);
    return root;
}

void InitArenaSortlistUnit() {
    s_popup.forget();
}
