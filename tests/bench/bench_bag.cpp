// The bag screen as the player meets it, on the real game scene after a login (the shipped data
// tables, the screens built), drawn by the back end that batches and counts every quad but
// rasterises nothing:
//   bag_open_ms: a bag of 300 goods arrived with the login (the full bag message, while the bag
//     screen is hidden); the player taps the bottom menu's bag button: from the tap until the
//     bag's first frame is drawn. Cold: the first time in the process, the goods art never drawn.
//   bag_login_message_ms: that full bag message at the login, cold: the hidden bag's cells made
//     and bound (the goods art read from disk), with the frame it arrives in.
//   bag_reflush_ms: the full bag message of 300 goods handled while the bag is shown (its cells
//     bound again), with the next frame drawn.
//   bag_scroll_frame_us: one frame of a fling through the bag: a quick drag upwards released,
//     then frames at 60 a second while the content glides; the mean over every frame of ten
//     flings from the top (the glide's last frames, where little moves, count too).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/PackageLayer.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/scripts.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Display.h"
#include "engine/ui/CellGrid.h"
#include "protocol/Codec.h"
#include "tests/bench/BenchGameScene.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kBagSize = 300;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kFlings = 10;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Goods of the table, and as many copies of its first goods under new IDs as a bag of 300
// distinct goods needs.
std::vector<int> BagGoods() {
    std::vector<int> ids;
    for (const auto& entry : g_goodsInfo)
        if (entry.first < 2000) ids.push_back(entry.first);
    for (int copy = 1700; ids.size() < kBagSize; ++copy) {
        g_goodsInfo[copy] = g_goodsInfo.at(ids[ids.size() % 50]);
        ids.push_back(copy);
    }
    ids.resize(kBagSize);
    return ids;
}

// The full bag message of those goods.
std::vector<protocol::Value> BagMessage(const std::vector<int>& ids, int countOffset) {
    std::vector<protocol::Value> values{static_cast<std::int64_t>(kBagSize)};
    for (std::size_t i = 0; i < kBagSize; ++i) {
        values.emplace_back(std::int64_t{ids[i]});
        values.emplace_back(std::int64_t{1 + static_cast<int>(i + countOffset) % 99});
    }
    return values;
}

void Tap(engine::Vec2 at) {
    auto& touches = engine::Director::instance().touchDispatcher();
    touches.touchBegan(1, at);
    touches.touchEnded(1, at);
}

// A quick drag of 300 units upwards over 5 frames, released while moving.
void Fling(engine::Vec2 from) {
    engine::Director& director = engine::Director::instance();
    auto& touches = director.touchDispatcher();
    touches.touchBegan(1, from);
    for (int i = 1; i <= 5; ++i) {
        director.step(kFrame);
        touches.touchMoved(1, from + engine::Vec2{0, 60.0f * static_cast<float>(i)});
    }
    touches.touchEnded(1, from + engine::Vec2{0, 300});
}

}  // namespace

int main() {
    BenchGameScene scene;
    if (!scene.Enter() || !GetPackageGrid()) {
        std::fprintf(stderr, "bench_bag: no game scene\n");
        return 1;
    }
    engine::Director& director = engine::Director::instance();
    NetLoopback& server = *scene.server;
    director.advance(1.0);  // whatever the entry started settles
    const std::vector<int> goods = BagGoods();
    server.QueueMessage("MSG_SC_PACKAGEINFO", BagMessage(goods, 0));
    const auto login = Clock::now();
    director.step(kFrame);
    const double loginMessageMs = MillisecondsSince(login);
    director.advance(1.0);  // the equipment tips it scheduled

    const auto button = gameMenuLayer->getChildByTag(GAMELAYER_PACKAGE);
    const engine::Size size = button->contentSize();
    const engine::Vec2 buttonCentre =
        button->convertToWorldSpace({size.width / 2, size.height / 2});
    const auto drawnBefore = director.framesDrawn();
    const auto open = Clock::now();
    Tap(buttonCentre);
    director.step(kFrame);
    const double openMs = MillisecondsSince(open);
    const auto screen = gameScene->getChildByTag(GAMELAYER_PACKAGE);
    if (!screen || !screen->isVisible() || director.framesDrawn() == drawnBefore) {
        std::fprintf(stderr, "bench_bag: the bag button did not open the bag\n");
        return 1;
    }

    server.QueueMessage("MSG_SC_PACKAGEINFO", BagMessage(goods, 7));
    const auto reflush = Clock::now();
    director.step(kFrame);
    const double reflushMs = MillisecondsSince(reflush);

    engine::ui::CellGrid& grid = *GetPackageGrid();
    const engine::Size view = grid.contentSize();
    const engine::Vec2 dragFrom = grid.convertToWorldSpace({view.width / 2, view.height / 4});
    double frameSeconds = 0;
    int frames = 0;
    for (int fling = 0; fling < kFlings; ++fling) {
        grid.jumpToTop();
        director.step(kFrame);
        Fling(dragFrom);
        while (grid.isScrolling() && frames < 100000) {
            const auto start = Clock::now();
            director.step(kFrame);
            frameSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            ++frames;
        }
    }
    if (frames == 0) {
        std::fprintf(stderr, "bench_bag: the fling did not move the bag\n");
        return 1;
    }

    std::fprintf(stderr, "bench_bag: %zu cells made for %zu goods, %d frames of gliding\n",
                 grid.cellsMade(), grid.count(), frames);
    std::printf(
        "{\"bag_open_ms\": %.2f, \"bag_login_message_ms\": %.2f, \"bag_reflush_ms\": %.2f, "
        "\"bag_scroll_frame_us\": %.1f}\n",
        openMs, loginMessageMs, reflushMs, frameSeconds / frames * 1e6);
    director.reset();
    return 0;
}
