#pragma once
// The battle fixture drawn headless by the software renderer into a 640 x 1136 offscreen frame,
// with the pinned font when it is installed, so that screenshots of battle screens compare.

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/Display.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextCache.h"
#include "tests/client/BattleFixture.h"

inline constexpr const char* kPinnedFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

class BattleScreenshotFixture : public BattleFixture {
protected:
    void BeforeGameScene() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (std::filesystem::exists(kPinnedFont)) {
            engine::FontLibrary::instance().setFontFile(kPinnedFont);
            engine::TextCache::instance().clear();
        }
        display = engine::Display::create({engine::BackendKind::Offscreen, 640, 1136});
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        BattleFixture::TearDown();
        display.reset();
    }

    Surface Draw() {
        Frame();
        Surface raw(display->renderer().readPixels());
        return Surface(raw ? SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0)
                           : nullptr);
    }

    // The mean absolute difference of two frames over a square of side 60 around a design point.
    double AreaDifference(const SDL_Surface& a, const SDL_Surface& b, engine::Vec2 design) const {
        const engine::Vec2 pixel = display->renderer().designToWindow(design);
        long long sum = 0;
        int count = 0;
        for (int y = static_cast<int>(pixel.y) - 30; y < static_cast<int>(pixel.y) + 30; ++y) {
            for (int x = static_cast<int>(pixel.x) - 30; x < static_cast<int>(pixel.x) + 30; ++x) {
                if (x < 0 || y < 0 || x >= a.w || y >= a.h) continue;
                const auto* pa = static_cast<const Uint8*>(a.pixels) + y * a.pitch + x * 4;
                const auto* pb = static_cast<const Uint8*>(b.pixels) + y * b.pitch + x * 4;
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(pa[c] - pb[c]);
                ++count;
            }
        }
        return count > 0 ? static_cast<double>(sum) / (count * 3) : 0.0;
    }

    // Saves the frame as name in the build directory.
    static void Save(const Surface& frame, const char* name) {
        const auto path = std::filesystem::path(MOONSTAR_BINARY_DIR) / name;
        ASSERT_EQ(IMG_SavePNG(frame.get(), path.c_str()), 0) << path;
    }

    std::unique_ptr<engine::Display> display;
};
