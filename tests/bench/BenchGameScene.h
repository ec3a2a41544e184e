#pragma once
// The game scene after a login, for the benchmarks of the player's screens: every unit
// initialised with the shipped data tables, the screens built and a loopback server connected,
// drawn by the back end that batches and counts every quad but rasterises nothing.

#include <cstdlib>
#include <memory>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/main.h"
#include "client/scripts.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/render/Display.h"

struct BenchGameScene {
    static constexpr double kFrame = 1.0 / 60.0;

    std::unique_ptr<engine::Display> display;
    std::unique_ptr<NetLoopback> server;

    // False when the scene or the connection could not be had, or the goods table is empty.
    bool Enter() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        engine::SetLogToStderr(false);
        engine::Director& director = engine::Director::instance();
        director.reset();
        display = engine::Display::create({engine::BackendKind::None, 640, 1136});
        MainInit();
        OnLoginSuccess();
        director.step(kFrame);  // the screens are built
        server = std::make_unique<NetLoopback>();
        NetConnect("127.0.0.1", 9100);
        return display && GetNetStatus() == NET_STATUS_CONNECTED && !g_goodsInfo.empty();
    }
};
