// Engine time per frame on the idle battle screen while a ten-fighter battle plays: every frame
// runs the message pump, the actions of projectiles, hit numbers, impacts, skill texts, effect
// labels and power glows, and draws the game scene.
//   idle_battle_frame_us: median engine frame, microseconds: the scene walked and batched for
//     drawing at 640 x 1136 with the draw calls counted, not rasterised
//   idle_battle_software_draw_frame_us: the same frames rasterised by the software renderer
//   idle_battle_draw_calls: median submissions of a drawn frame of that fight
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/MainUILayer.h"
#include "client/VisibleRect.h"
#include "client/maindef.h"
#include "client/popup/ReConnecting.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/render/Display.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFramesPerRound = 120;
constexpr int kRounds = 9;
constexpr int kFramesPerAction = 5;  // 12 actions a second, faster than the server plays

void FillTables() {
    for (int id = 1; id <= 5; ++id) {
        g_heroInfo[id].name = "hero" + std::to_string(id);
        g_heroInfo[id].resID = id;
        g_heroInfo[id].effectID = id;
    }
    for (int id = 100; id < 105; ++id)
        g_monsterInfo[id] = {"monster" + std::to_string(id), id - 90, 10, 0};
    g_skillInfo[5].name = "Fireball";
    g_goodsInfo[7].name = "Sword";
    g_mapInfo[1] = {"map1", 1, 1, 100, 50};
    g_VIPInfo[0] = {};
}

void Queue(NetLoopback& server, std::string_view name, std::vector<std::int64_t> ints) {
    std::vector<protocol::Value> values(ints.begin(), ints.end());
    if (!server.QueueMessage(name, values)) std::abort();
}

void StartBattle(NetLoopback& server) {
    std::vector<std::int64_t> values{0};
    for (int pos = 0; pos < 10; ++pos)
        values.push_back(pos % 2 == 0 ? 1 + pos / 2 : 100 + pos / 2);
    for (int list = 0; list < 2; ++list)
        for (int pos = 0; pos < 10; ++pos)
            values.push_back(1'000'000);
    for (int pos = 0; pos < 10; ++pos)
        values.push_back(pos % 3 == 0 ? 100 : 40);
    values.push_back(1);
    Queue(server, "MSG_SC_BATTLEINIT", values);
}

// The messages of one action of a busy fight: one fighter acts on another, with a projectile, a
// direct hit, effects and power; now and then a result and prizes. A new battle starts every
// 10 s.
void QueueActionMessages(NetLoopback& server, int frame) {
    const int source = frame % 10;
    const int target = (frame * 7 + 1) % 10;
    const int hp = 1'000'000 - frame;
    Queue(server, "MSG_SC_BATTLESKILL", {0, source, frame % 2 == 0 ? 5 : 0});
    Queue(server, "MSG_SC_BATTLEHP",
          {0, target, -frame, hp, frame % 4 == 0, frame % 9 == 0, source});
    Queue(server, "MSG_SC_BATTLEHP", {0, source, 35, hp, 0, 0, -1});
    Queue(server, "MSG_SC_BATTLEBUFF",
          {0, target, 26, frame % 2 ? 28 : 0, 32, 0, 100, 0, frame % 3 ? 46 : 0, 39});
    Queue(server, "MSG_SC_BATTLEPOW", {0, source, (frame * 13) % 160});
    if (frame % 20 == 10) {
        Queue(server, "MSG_SC_BATTLERES", {0, 1});
        Queue(server, "MSG_SC_BATTLEPRIZE", {0, 0, 120});
        Queue(server, "MSG_SC_BATTLEPRIZE", {0, 2, 7});
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Plays the busy battle on a fresh game scene drawn by the given back end; the median frame.
double MedianFrameUs(engine::BackendKind backend, std::size_t& battleNodes, int& drawCalls) {
    engine::Director& director = engine::Director::instance();
    director.reset();
    engine::NotificationCenter::instance().reset();
    auto display = engine::Display::create({backend, 640, 1136});
    if (!display) {
        std::fprintf(stderr, "bench_battle: no renderer\n");
        std::exit(1);
    }
    InitMaindefUnit();
    InitStringsUnit();
    InitScriptsUnit();
    InitVisibleRectUnit();
    InitReConnectingUnit();
    InitMainUILayerUnit();
    InitIdleBattleLayerUnit();
    InitGameLoopUnit();
    InitGameSceneUnit();
    FillTables();

    NetLoopback server;
    NetConnect("127.0.0.1", 9100);
    director.runWithScene(CreateGameScene());
    ChangeMainMutexLayer(GAMELAYER_IDLEBATTLE);

    int frame = 0;
    std::vector<double> submissions;
    auto timeRound = [&] {
        const auto start = Clock::now();
        for (int f = 0; f < kFramesPerRound; ++f, ++frame) {
            if (frame % 600 == 0) StartBattle(server);
            if (frame % kFramesPerAction == 0)
                QueueActionMessages(server, frame / kFramesPerAction);
            const auto drawn = director.framesDrawn();
            director.step(kFrame);
            if (director.framesDrawn() != drawn)
                submissions.push_back(display->renderer().stats().submissions);
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
               kFramesPerRound;
    };
    timeRound();  // warm-up: textures, text, atlases
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; ++r)
        rounds.push_back(timeRound());
    battleNodes = GetIdleBattleLayer()->childCount();
    drawCalls = submissions.empty() ? 0 : static_cast<int>(Median(submissions));
    director.reset();
    engine::NotificationCenter::instance().reset();
    InitGameSceneUnit();
    InitIdleBattleLayerUnit();
    InitMainUILayerUnit();
    return Median(rounds);
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    engine::SetLogToStderr(false);
    std::size_t nodes = 0;
    int drawCalls = 0;
    // The engine's own frame: pump, actions, scene walk and batching, with the draw calls
    // counted but not rasterised.
    const double engineUs = MedianFrameUs(engine::BackendKind::None, nodes, drawCalls);
    // The same with the software rasteriser standing in for the phone's GPU.
    std::size_t softwareNodes = 0;
    int softwareDrawCalls = 0;
    const double softwareUs =
        MedianFrameUs(engine::BackendKind::Offscreen, softwareNodes, softwareDrawCalls);
    std::fprintf(stderr,
                 "bench_battle: %.1f us/frame engine, %.1f us/frame with software drawing, %zu "
                 "nodes on the battle layer\n",
                 engineUs, softwareUs, nodes);
    std::printf(
        "{\"idle_battle_frame_us\": %.1f, \"idle_battle_software_draw_frame_us\": %.1f, "
        "\"idle_battle_draw_calls\": %d}\n",
        engineUs, softwareUs, drawCalls);
    return 0;
}
