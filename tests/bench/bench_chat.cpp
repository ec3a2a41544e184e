// One chat line arriving in a full channel, as the player meets it on the real game scene after
// a login: the chat box shown on the world channel with 100 lines, the oldest line dropped, the
// new one built (portrait, name, level and a wrapped text never laid out before) and appended,
// the list scrolled to it and the next frame batched by the back end that counts every quad but
// rasterises nothing.
//
// Prints, as its last line: {"chat_line_us": <microseconds per line>}

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/popup/ChatBox.h"
#include "engine/Log.h"
#include "tests/bench/BenchGameScene.h"
#include "tests/bench/BenchSupport.h"

namespace {

constexpr double kFrame = BenchGameScene::kFrame;

// A line of about forty characters that wraps once, different for every n.
ChatLineData Line(long n) {
    const std::string number = std::to_string(n);
    return {1000 + static_cast<int>(n % 7), "玩家" + number, 1 + static_cast<int>(n % 20), 30,
            "第" + number + "句：今天的首领有人一起去打吗？我这边还差两个人，等级四十以上就行"};
}

long s_next = 0;

void BM_ChatLine(benchmark::State& state) {
    engine::Director& director = engine::Director::instance();
    for (auto _ : state) {
        AppendChatBoxLine(CHAT_CHANNEL_WORLD, Line(s_next++));
        director.step(kFrame);
    }
}
BENCHMARK(BM_ChatLine);

}  // namespace

int main(int argc, char** argv) {
    BenchGameScene scene;
    if (!scene.Enter()) {
        std::fprintf(stderr, "bench_chat: no game scene\n");
        return 1;
    }
    engine::Director& director = engine::Director::instance();
    CreateChatBoxLayer();
    for (int i = 0; i < CHATBOX_MAX_LINES; ++i)
        AppendChatBoxLine(CHAT_CHANNEL_WORLD, Line(s_next++));
    director.step(kFrame);

    benchmark::Initialize(&argc, argv);
    FigureReporter reporter(benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("{\"chat_line_us\": %.1f}\n", reporter.seconds["BM_ChatLine"] * 1e6);
    engine::Director::instance().reset();
    return 0;
}
