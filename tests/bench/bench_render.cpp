// Frame cost of drawing a screen of 1,000 portraits and 200 labels through the engine.
//   engine_cpu_frame_us: the engine's own frame (scene walk, transforms, batching into
//     vertices) on the back end that builds the vertices but rasterises nothing, microseconds
//   render_software_frame_us: the same frame rasterised by SDL's software renderer (nearly all
//     of it is SDL's rasteriser, standing in for a phone's GPU), microseconds
//   render_software_ratio_vs_raw_sdl: that frame against a plain SDL2 loop copying the
//     identical quads on the same software renderer (medians, interleaved rounds)
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/render/Display.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/text/Label.h"
#include "engine/text/TextCache.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSprites = 1000;
constexpr int kLabels = 200;
constexpr int kFrames = 20;
constexpr int kRounds = 7;

struct RawQuad {
    SDL_Texture* texture;
    SDL_Rect src;
    SDL_Rect dst;
    SDL_Color color;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The screen: portraits in runs of the same image (as cells of a list are), and labels. With a
// renderer, `raw` receives the same quads for the plain SDL loop.
std::shared_ptr<Scene> BuildScreen(SDL_Renderer* sdl, float height, std::vector<RawQuad>* raw) {
    auto scene = Scene::create();
    for (int i = 0; i < kSprites; ++i) {
        auto sprite = Sprite::create("head/" + std::to_string(1 + i / 100) + ".png");
        float x = static_cast<float>((i * 37) % 560), y = static_cast<float>((i * 53) % 1040);
        sprite->setPosition(x, y);
        sprite->setScale(0.5f);
        scene->addChild(sprite);
        if (!raw) continue;
        Size s = sprite->contentSize();
        int w = static_cast<int>(s.width * 0.5f), h = static_cast<int>(s.height * 0.5f);
        const Rect& r = sprite->textureRect();
        raw->push_back({sprite->texture()->sdlTexture(sdl),
                        {static_cast<int>(r.minX()), static_cast<int>(r.minY()),
                         static_cast<int>(s.width), static_cast<int>(s.height)},
                        {static_cast<int>(x), static_cast<int>(height - y) - h, w, h},
                        {255, 255, 255, 255}});
    }
    for (int i = 0; i < kLabels; ++i) {
        std::string text = "Label " + std::to_string(i) + " \xE6\x9C\x88\xE6\x98\x9F";
        auto label = Label::create(text, 20);
        float x = static_cast<float>((i * 71) % 500), y = static_cast<float>((i * 97) % 1100);
        label->setPosition(x, y);
        label->setColor({255, 230, 120});
        scene->addChild(label);
        if (!raw) continue;
        // The same glyph quads, one copy call each.
        auto laid = TextCache::instance().get(TextKey{text, 20, 0, TextHAlign::Left});
        const int top = static_cast<int>(height - y) - laid->height;
        for (const LaidOutText::Quad& q : laid->quads) {
            raw->push_back(
                {laid->pages[q.page]->sdlTexture(sdl),
                 q.source,
                 {static_cast<int>(x + q.x), top + static_cast<int>(q.y), q.source.w, q.source.h},
                 {255, 230, 120, 255}});
        }
    }
    return scene;
}

// The engine's frame with nothing rasterised.
double EngineCpuFrameUs() {
    Director::instance().reset();
    auto display = Display::create({BackendKind::None, 640, 1136});
    auto scene = BuildScreen(nullptr, display->renderer().visibleSize().height, nullptr);
    Director::instance().runWithScene(scene);
    auto frame = [&] {
        Director::instance().requestRedraw();  // the same screen, drawn every frame
        Director::instance().step(1.0 / 60);
    };
    for (int f = 0; f < kFrames; ++f)
        frame();
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; ++r) {
        auto start = Clock::now();
        for (int f = 0; f < kFrames; ++f)
            frame();
        rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                         kFrames);
    }
    std::fprintf(stderr, "bench_render: engine alone %.1f us/frame (%d submissions)\n",
                 Median(rounds), display->renderer().stats().submissions);
    Director::instance().reset();
    return Median(rounds);
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const double engineCpu = EngineCpuFrameUs();
    Director::instance().reset();
    auto display = Display::create({BackendKind::Offscreen, 640, 1136});
    if (!display) {
        std::fprintf(stderr, "bench_render: no offscreen renderer\n");
        return 1;
    }
    Renderer& renderer = display->renderer();
    SDL_Renderer* sdl = renderer.sdlRenderer();
    std::vector<RawQuad> raw;
    auto scene = BuildScreen(sdl, renderer.visibleSize().height, &raw);
    Director::instance().runWithScene(scene);

    auto engineFrame = [&] {
        Director::instance().requestRedraw();
        Director::instance().step(1.0 / 60);
    };
    auto rawFrame = [&] {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        for (const RawQuad& q : raw) {
            SDL_SetTextureColorMod(q.texture, q.color.r, q.color.g, q.color.b);
            SDL_SetTextureAlphaMod(q.texture, q.color.a);
            SDL_RenderCopy(sdl, q.texture, &q.src, &q.dst);
        }
        SDL_RenderFlush(sdl);
    };
    auto timeFrames = [](const auto& frame) {
        auto start = Clock::now();
        for (int f = 0; f < kFrames; ++f)
            frame();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFrames;
    };

    // Warm up both paths (uploads, caches), then interleave rounds so that both see the same
    // machine load.
    timeFrames(engineFrame);
    timeFrames(rawFrame);
    std::vector<double> engineUs, rawUs;
    for (int r = 0; r < kRounds; ++r) {
        engineUs.push_back(timeFrames(engineFrame));
        rawUs.push_back(timeFrames(rawFrame));
    }
    double engine = Median(engineUs), plain = Median(rawUs);
    std::fprintf(stderr,
                 "bench_render: engine %.1f us/frame (%d submissions), plain SDL %.1f us/frame\n",
                 engine, renderer.stats().submissions, plain);
    std::printf(
        "{\"engine_cpu_frame_us\": %.1f, \"render_software_ratio_vs_raw_sdl\": %.3f, "
        "\"render_software_frame_us\": %.1f}\n",
        engineCpu, engine / plain, engine);
    Director::instance().reset();
    return 0;
}
