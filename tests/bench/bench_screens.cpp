// What the player's screens cost the engine, on the real game scene after a login (the main
// screen built, the data tables loaded), drawn by the back end that batches and counts every
// quad but rasterises nothing:
//   idle_frames_drawn_per_s: frames drawn per second on the main screen with nothing happening
//     (connected, no packet, no touch), over 10 s of frames at 60 a second. It is 5, not 0: the
//     main screen's four corner animations loop at 0.2 s a frame, in step, so the screen the
//     player sees shows 5 new pictures a second, and each of them is drawn once
//   idle_frames_drawn_per_s_without_animation: the same with the corner animations paused,
//     which must be 0: nothing but them redraws the idle main screen
//   background_frames_drawn_per_s: frames drawn per second once the app is in the background
//     (as the platform layer sends it there), which must be 0
//   bag_build_cold_ms: a bag of 300 goods opened for the first time in the process: a clipping
//     cell grid of the shared goods cell, 5 to a row, its cells made and bound (the goods art
//     read from disk) and its first frame batched
//   bag_draw_calls: the submissions of that frame: the bag shown as an exclusive screen in
//     place of the main screen, with the game scene's menu and corners around it
//   bag_rebind_warm_ms: the same bag bound again to goods whose art was read before (its data
//     changed), with its next frame batched
//   main_screen_draw_calls: the submissions of the main screen alone
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/GameScene/GameScene.h"
#include "client/functions.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/scripts.h"
#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/render/Display.h"
#include "engine/ui/CellGrid.h"
#include "engine/ui/Panel.h"
#include "tests/bench/BenchGameScene.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBagSize = 300;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kIdleSeconds = 10.0;
constexpr std::array<const char*, 4> kCornerAnimations{"FlashLeftBottom", "FlashRightBottom",
                                                       "FlashLeftTop", "FlashRightTop"};

// Frames drawn per second over kIdleSeconds of frames at 60 a second.
double FramesDrawnPerSecond(engine::Director& director) {
    const auto drawnBefore = director.framesDrawn();
    director.advance(kIdleSeconds, kFrame);
    return static_cast<double>(director.framesDrawn() - drawnBefore) / kIdleSeconds;
}

// Pauses (or resumes) the main screen's corner animations; false when one is missing.
bool PauseCornerAnimations(engine::Director& director, bool paused) {
    for (const char* name : kCornerAnimations) {
        const auto corner = gameBaseLayer ? gameBaseLayer->getChildByName(name) : nullptr;
        if (!corner) return false;
        if (paused) {
            director.actionManager().pauseTarget(corner.get());
        } else {
            director.actionManager().resumeTarget(corner.get());
        }
    }
    return true;
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Goods IDs of the table, in order, as many as the bag holds (round again when short).
std::vector<int> BagGoods(std::size_t offset) {
    std::vector<int> ids;
    for (const auto& [id, info] : g_goodsInfo)
        ids.push_back(id);
    std::vector<int> bag;
    for (std::size_t i = 0; i < kBagSize && !ids.empty(); ++i)
        bag.push_back(ids[(i + offset) % ids.size()]);
    return bag;
}

}  // namespace

int main() {
    BenchGameScene scene;
    if (!scene.Enter()) {
        std::fprintf(stderr, "bench_screens: no game scene\n");
        return 1;
    }
    engine::Director& director = engine::Director::instance();
    engine::Display* display = scene.display.get();
    director.advance(1.0);  // whatever the entry started settles

    const double idleFramesPerSecond = FramesDrawnPerSecond(director);
    if (!PauseCornerAnimations(director, true)) {
        std::fprintf(stderr, "bench_screens: the main screen has no corner animations\n");
        return 1;
    }
    director.step(kFrame);  // the frame the animations stopped on
    const double stillFramesPerSecond = FramesDrawnPerSecond(director);
    PauseCornerAnimations(director, false);

    director.requestRedraw();
    director.step(kFrame);
    const int mainScreenDrawCalls = display->renderer().stats().submissions;

    std::vector<int> goods = BagGoods(0);
    const auto start = Clock::now();
    auto bag = engine::ui::CellGrid::create(
        {560, 700}, {5, {80, 80}, {30, 20}}, [] { return CreateSingleGoodsLayout(0, 0); },
        [&goods](engine::Node& cell, std::size_t index) {
            SetSingleGoodsLayout(static_cast<engine::ui::Panel&>(cell), goods[index],
                                 1 + static_cast<int>(index % 99));
        });
    bag->setPosition(40, 200);
    // Shown as the bag screen is: an exclusive screen in place of the main screen. The game's
    // own bag screen (measured in bench_bag) gives its tag up to this bare grid.
    director.runningScene()->getChildByTag(GAMELAYER_PACKAGE)->removeFromParent();
    auto screen = engine::Layer::create();
    screen->setVisible(false);
    screen->addChild(bag);
    director.runningScene()->addChild(screen, 0, GAMELAYER_PACKAGE);
    ChangeMainMutexLayer(GAMELAYER_PACKAGE);
    bag->setCount(goods.size());
    director.step(kFrame);
    const double buildColdMs = MillisecondsSince(start);
    const int drawCalls = display->renderer().stats().submissions;

    goods = BagGoods(7);  // other goods: their art is read now
    bag->reloadData();
    director.step(kFrame);
    goods = BagGoods(0);
    const auto rebind = Clock::now();
    bag->reloadData();
    director.step(kFrame);
    const double rebindMs = MillisecondsSince(rebind);

    // In the background, as the platform layer sends the app there.
    OnAppEnterBackground();
    director.pause();
    const double backgroundFramesPerSecond = FramesDrawnPerSecond(director);
    director.resume();

    std::fprintf(stderr,
                 "bench_screens: %zu bag cells made, %d quads in the bag frame, %d submissions "
                 "for the main screen alone\n",
                 bag->cellsMade(), display->renderer().stats().quads, mainScreenDrawCalls);
    std::printf(
        "{\"idle_frames_drawn_per_s\": %.1f, \"idle_frames_drawn_per_s_without_animation\": %.1f, "
        "\"background_frames_drawn_per_s\": %.1f, \"bag_build_cold_ms\": %.2f, "
        "\"bag_draw_calls\": %d, \"bag_rebind_warm_ms\": %.2f, \"main_screen_draw_calls\": %d}\n",
        idleFramesPerSecond, stillFramesPerSecond, backgroundFramesPerSecond, buildColdMs,
        drawCalls, rebindMs, mainScreenDrawCalls);
    director.reset();
    return 0;
}
