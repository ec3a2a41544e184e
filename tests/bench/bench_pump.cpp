// Cost of the login burst in the message pump: the account, a bag of 300 goods and 25 heroes
// arrive on the loopback link; one GameLoop call decodes the frames and dispatches every packet
// to its handler, which fills the records and redraws the screens of the game scene.
//   login_burst_cold_us: the first burst on a fresh game scene (each screen meets the account,
//     the bag and the heroes for the first time), median of fresh worlds
//   login_burst_warm_us: the same burst again and again on one world

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/scripts.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "protocol/Codec.h"
#include "tests/bench/BenchSupport.h"

namespace {

constexpr int kHeroCount = 25;
constexpr int kBagSize = 300;

using protocol::Value;

std::vector<std::uint8_t> Payload(std::string_view name, const std::vector<Value>& values) {
    auto encoded = protocol::EncodePayload(name, values);
    if (!encoded) {
        std::cerr << "bench_pump: " << encoded.error << "\n";
        std::abort();
    }
    return *encoded.value;
}

std::vector<std::vector<std::uint8_t>> LoginBurst() {
    std::vector<std::vector<std::uint8_t>> burst;
    burst.push_back(
        Payload("MSG_SC_ACTORINFO",
                {std::int64_t{90001}, std::string("Bench"), std::int64_t{3}, std::int64_t{40},
                 std::int64_t{100000}, std::int64_t{500}, std::int64_t{20}, std::int64_t{3000},
                 std::int64_t{60}, std::int64_t{70}, std::int64_t{800}}));
    std::vector<Value> bag{std::int64_t{kBagSize}};
    for (int i = 0; i < kBagSize; ++i) {
        bag.emplace_back(std::int64_t{1000 + i});
        bag.emplace_back(std::int64_t{1 + i % 99});
    }
    burst.push_back(Payload("MSG_SC_PACKAGEINFO", bag));
    std::vector<Value> heroes{std::int64_t{kHeroCount}};
    for (int heroID = 1; heroID <= kHeroCount; ++heroID) {
        for (int v : {heroID, 10 + heroID, 5, 100, 3, 2, 0b101101, 1, 2, 3, 4, 5, 6, 1, 2, 3, 0})
            heroes.emplace_back(std::int64_t{v});
        for (int p = 1; p <= 10; ++p)
            heroes.emplace_back(std::int64_t{p * heroID});
        heroes.emplace_back(std::int64_t{5000 + heroID});
    }
    burst.push_back(Payload("MSG_SC_HEROINFO", heroes));
    return burst;
}

// The real game scene as after a login (MainInit loads the data tables, the screens are built),
// connected to a loopback server, so that the handlers redraw what they redraw in the game.
struct PumpWorld {
    PumpWorld() {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        MainInit();
        for (int heroID = 1; heroID <= kHeroCount; ++heroID) {
            if (!g_heroInfo.contains(heroID)) {
                std::cerr << "bench_pump: the hero table lacks hero " << heroID << "\n";
                std::abort();
            }
        }
        OnLoginSuccess();
        engine::Director::instance().step(1.0 / 60.0);  // the screens are built
        NetConnect("127.0.0.1", 9100);
        if (GetNetStatus() != NET_STATUS_CONNECTED) std::abort();
    }

    NetLoopback server;
};

// Checks that the burst was really handled.
void ExpectHandled() {
    if (g_packageData.size() != kBagSize || g_heroData.size() != g_heroInfo.size() ||
        g_heroData.at(kHeroCount).strength != 5000 + kHeroCount || g_actorData.level != 40) {
        std::cerr << "bench_pump: the login burst was not handled\n";
        std::abort();
    }
}

double ColdBurstMicroseconds() {
    constexpr int kWorlds = 15;
    const auto burst = LoginBurst();
    std::vector<double> times;
    for (int i = 0; i < kWorlds; ++i) {
        PumpWorld world;
        for (const auto& payload : burst)
            world.server.QueueFrame(payload);
        const auto start = std::chrono::steady_clock::now();
        GameLoop();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        ExpectHandled();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_LoginBurst(benchmark::State& state) {
    PumpWorld world;
    const auto burst = LoginBurst();
    for (auto _ : state) {
        state.PauseTiming();
        g_packageData.clear();
        for (const auto& payload : burst)
            world.server.QueueFrame(payload);
        state.ResumeTiming();
        GameLoop();
    }
    ExpectHandled();
}
BENCHMARK(BM_LoginBurst);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const double cold = ColdBurstMicroseconds();
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "{\"login_burst_cold_us\": " << cold
              << ", \"login_burst_warm_us\": " << reporter.seconds["BM_LoginBurst"] * 1e6 << "}"
              << std::endl;
    return 0;
}
