// One equipment tip check (the check the bag and hero messages schedule) for 25 owned heroes,
// none wearing anything, whose six slot goods are all missing from the bag and must be made
// through three-level recipes of two materials each; the bag holds the bottom materials, so
// every slot walks its whole tree. The check runs without a game scene, so the figure is the
// rule itself, not the redraw of the plus signs.
//
// Prints, as its last line: {"tip_check_us": <microseconds per check>}

#include <iostream>

#include "client/GameScene/AttentionBadges.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/scripts.h"
#include "engine/Log.h"
#include "tests/bench/BenchSupport.h"

namespace {

constexpr int kHeroes = 25;
constexpr int kSlots = 6;

tables::GoodsInfo Recipe(int first, int second) {
    tables::GoodsInfo info;
    info.needLv = 1;
    info.combineList = std::vector<tables::GoodsCount>{{first, 2}, {second, 1}};
    return info;
}

// Slot goods 10000 + 10 * (hero * 6 + slot): made of two goods one level down, each made of
// two more, each of two bottom goods the bag holds enough of.
void FillTables() {
    InitGameUnits();
    for (int hero = 1; hero <= kHeroes; ++hero) {
        std::array<int, kSlots> slotGoods{};
        for (int slot = 0; slot < kSlots; ++slot) {
            const int top = 10000 + 100 * (hero * kSlots + slot);
            slotGoods[static_cast<std::size_t>(slot)] = top;
            g_goodsInfo[top] = Recipe(top + 1, top + 2);
            for (int mid : {top + 1, top + 2}) {
                g_goodsInfo[mid] = Recipe(mid * 10 % 100000 + 1, mid * 10 % 100000 + 2);
            }
        }
        g_jinjieInfo[tables::JinJieKey(hero, 1)] = slotGoods;
        HeroData data;
        data.level = 10;
        data.rank = 1;
        g_heroData[hero] = data;
    }
    // Every goods named by a recipe that has none of its own is a bottom material.
    std::vector<int> bottoms;
    for (const auto& [id, info] : g_goodsInfo) {
        if (!info.combineList) continue;
        for (const auto& material : *info.combineList)
            if (!g_goodsInfo.contains(material.goodsID)) bottoms.push_back(material.goodsID);
    }
    for (int id : bottoms) {
        g_goodsInfo[id] = tables::GoodsInfo{};
        g_packageData[id] = 1000;
    }
}

void BM_TipCheck(benchmark::State& state) {
    for (auto _ : state) {
        CheckEquipTips();
        benchmark::DoNotOptimize(g_heroEquipTipStatus);
    }
}
BENCHMARK(BM_TipCheck);

}  // namespace

int main(int argc, char** argv) {
    engine::SetLogToStderr(false);
    FillTables();
    CheckEquipTips();
    if (g_heroEquipTipStatus[1][0] != 3) {
        std::cerr << "the recipes do not combine: slot state " << g_heroEquipTipStatus[1][0]
                  << "\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter(benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "{\"tip_check_us\": " << reporter.seconds["BM_TipCheck"] * 1e6 << "}" << std::endl;
    return 0;
}
