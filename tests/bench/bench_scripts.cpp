// Start-up cost of the game's data tables: InitScripts over the nine shipped files, and over a
// generated data set ten times larger (every data line repeated ten times under new keys), to
// show that loading grows in step with the data.
//
// Prints, as its last line: {"init_scripts_ms": <shipped>, "init_scripts_scale_ratio": <10x / 1x>}
// Each figure is the median of several runs of one InitScripts.

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bridge/EncodeScript.h"
#include "client/scripts.h"
#include "engine/Log.h"
#include "game/ScriptCodec.h"
#include "game/string_split.h"

namespace {

struct TableFile {
    const char* name;
    int headerLines;
    int keyStep;  // added to column 1 per copy; 0 = the lines are repeated as they stand
};

constexpr TableFile kFiles[] = {
    {"Goods", 2, 2000},    {"Skill", 2, 1000}, {"Hero", 2, 100},
    {"Monster", 2, 10000}, {"Map", 2, 1000},   {"JinJie", 2, 100},
    {"FuMo", 2, 100},      {"Vip", 2, 100},    {"RandName", 1, 0},
};

// The text with every data line copied `copies` times, copy k with its key raised by k * step.
std::string Scale(const std::string& text, const TableFile& file, int copies) {
    const auto lines = string_split(text, "\r\n");
    std::string out;
    for (int i = 0; i < file.headerLines && i < static_cast<int>(lines.size()); ++i) {
        out += lines[static_cast<std::size_t>(i)] + "\r\n";
    }
    for (int k = 0; k < copies; ++k) {
        for (std::size_t i = static_cast<std::size_t>(file.headerLines); i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line.size() <= 1) continue;
            if (file.keyStep == 0) {
                out += line + "\r\n";
                continue;
            }
            const std::size_t comma = line.find(',');
            const int key = std::stoi(line.substr(0, comma));
            out += std::to_string(key + k * file.keyStep) + line.substr(comma) + "\r\n";
        }
    }
    return out;
}

double MedianInitScriptsMs(int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        InitScriptsUnit();
        const auto start = std::chrono::steady_clock::now();
        InitScripts();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    engine::SetLogToStderr(false);
    constexpr int kRuns = 9;
    constexpr int kScale = 10;

    ResetScriptSearchRoots();
    InitScriptsUnit();
    InitScripts();
    if (g_goodsInfo.empty() || g_heroInfo.empty()) {
        std::fprintf(stderr, "bench_scripts: the shipped data files were not found\n");
        return 1;
    }
    const std::size_t shippedGoods = g_goodsInfo.size();
    const double shippedMs = MedianInitScriptsMs(kRuns);

    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("moonstar-bench-scripts-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "scripts");
    for (const auto& file : kFiles) {
        const std::string path = std::string("scripts/") + file.name + ".script";
        const std::optional<std::string> text = EncodeScript(path);
        if (!text) {
            std::fprintf(stderr, "bench_scripts: cannot read %s\n", path.c_str());
            return 1;
        }
        std::ofstream(root / path, std::ios::binary)
            << scriptcodec::Encode(Scale(*text, file, kScale));
    }
    SetScriptSearchRoots({root});
    InitScriptsUnit();
    InitScripts();
    const std::size_t scaledGoods = g_goodsInfo.size();
    const double scaledMs = MedianInitScriptsMs(kRuns);
    ResetScriptSearchRoots();
    std::filesystem::remove_all(root);
    InitScriptsUnit();

    std::fprintf(stderr, "shipped: %zu goods, %.3f ms; x%d: %zu goods, %.3f ms\n", shippedGoods,
                 shippedMs, kScale, scaledGoods, scaledMs);
    std::printf("{\"init_scripts_ms\": %.3f, \"init_scripts_scale_ratio\": %.2f}\n", shippedMs,
                scaledMs / shippedMs);
    return 0;
}
