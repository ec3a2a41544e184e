// The table of screens and popups: what the game scene builds from it and what its resets undo.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/GameScene/GameScene.h"
#include "client/GameScene/LayerRegistry.h"
#include "client/main.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "tests/client/GameSceneFixture.h"

namespace {

class LayerRegistryTest : public GameSceneFixture {};

TEST_F(LayerRegistryTest, EveryScreenRowIsBuiltTaggedAtScreenDepthAndOnlyTheFirstIsShown) {
    for (const LayerRow& row : LayerRows()) {
        if (row.kind == LayerKind::Popup || row.kind == LayerKind::Overlay) continue;
        SCOPED_TRACE(std::string(row.unit));
        const auto screen = gameScene->getChildByTag(row.id);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->localZOrder(), GAMESCENE_DEPTH_SCREEN);
        const bool first = row.kind == LayerKind::FirstScreen;
        EXPECT_EQ(screen->isVisible(), first);
        EXPECT_EQ(screen->isTouchEnabled(), first);
        EXPECT_EQ(FindScreenRow(row.id), &row);
        // The create function hands back the screen it built while the unit lives.
        EXPECT_EQ(row.build(), screen);
    }
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_MAINUI);
    EXPECT_EQ(FindScreenRow(7), nullptr);
}

// A row whose reset leaves its unit holding the old screen would carry one account's screen
// into the next: after the resets every create function builds a new one.
TEST_F(LayerRegistryTest, TheResetsForgetEveryBuiltScreen) {
    std::vector<std::shared_ptr<engine::Node>> built;
    for (const LayerRow& row : LayerRows())
        if (row.build)
            built.push_back(row.kind == LayerKind::Overlay ? row.build()
                                                           : gameScene->getChildByTag(row.id));

    InitGameUnits();
    EXPECT_FALSE(gameScene);
    EXPECT_FALSE(IsMainMutexLayersBuilt());
    EXPECT_EQ(GetCurMainMutexLayerID(), 0);
    std::size_t i = 0;
    for (const LayerRow& row : LayerRows()) {
        if (!row.build) continue;
        SCOPED_TRACE(std::string(row.unit));
        ASSERT_TRUE(built[i]);
        EXPECT_NE(row.build(), built[i]);
        ++i;
    }
}

TEST_F(LayerRegistryTest, AnOverlayIsBuiltHiddenAtPopupDepthOnce) {
    for (const LayerRow& row : LayerRows()) {
        if (row.kind != LayerKind::Overlay) continue;
        SCOPED_TRACE(std::string(row.unit));
        const auto built = std::ranges::count_if(gameScene->children(), [&](const auto& child) {
            return child->localZOrder() == GAMESCENE_DEPTH_POPUP && !child->isVisible();
        });
        EXPECT_EQ(built, 1);
        // Later calls show the one built.
        const auto overlay = row.build();
        ASSERT_EQ(overlay->parent(), gameScene.get());
        EXPECT_EQ(overlay->localZOrder(), GAMESCENE_DEPTH_POPUP);
        EXPECT_TRUE(overlay->isVisible());
    }
}

TEST_F(LayerRegistryTest, APopupIsPlacedAboveTheScreensOnceAndNotWithoutTheScene) {
    auto popup = engine::Layer::create();
    AddPopupAboveScreens(popup);
    ASSERT_EQ(popup->parent(), gameScene.get());
    EXPECT_EQ(popup->localZOrder(), GAMESCENE_DEPTH_POPUP);
    // A popup that is already shown keeps its place among the popups.
    auto later = engine::Layer::create();
    AddPopupAboveScreens(later);
    AddPopupAboveScreens(popup);
    const auto& children = gameScene->children();
    const auto at = [&](const std::shared_ptr<engine::Layer>& node) {
        return std::find(children.begin(), children.end(), node) - children.begin();
    };
    EXPECT_LT(at(popup), at(later));
    AddPopupAboveScreens(nullptr);

    InitGameSceneUnit();
    auto orphan = engine::Layer::create();
    AddPopupAboveScreens(orphan);
    EXPECT_EQ(orphan->parent(), nullptr);
}

}  // namespace
