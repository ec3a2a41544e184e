#pragma once
// What a screenshot test needs: the pinned font, an offscreen display of the phone's shape and
// the drawn frame as an RGBA surface.

#include <SDL.h>
#include <SDL_image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/render/Display.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextCache.h"

inline constexpr const char* kPinnedFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The pinned font (when installed) and a 640 x 1136 offscreen display.
inline std::unique_ptr<engine::Display> CreateOffscreenDisplay() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (std::filesystem::exists(kPinnedFont)) {
        engine::FontLibrary::instance().setFontFile(kPinnedFont);
        engine::TextCache::instance().clear();
    }
    return engine::Display::create({engine::BackendKind::Offscreen, 640, 1136});
}

// The display's last frame in RGBA order.
inline Surface ReadRgbaFrame(engine::Display& display) {
    Surface raw(display.renderer().readPixels());
    return Surface(raw ? SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0) : nullptr);
}

// Share of the pixels of rows [firstRow, endRow) that differ (by more than 30 over the three
// colours) between two RGBA frames of one size.
inline double ShareOfPixelsChanged(const SDL_Surface& a, const SDL_Surface& b, int firstRow,
                                   int endRow) {
    int changed = 0;
    int count = 0;
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < a.w; ++x) {
            const auto* p = static_cast<const Uint8*>(a.pixels) + y * a.pitch + x * 4;
            const auto* q = static_cast<const Uint8*>(b.pixels) + y * b.pitch + x * 4;
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30)
                ++changed;
            ++count;
        }
    }
    return count > 0 ? static_cast<double>(changed) / count : 0.0;
}

// The mean absolute difference of two frames over a square of side 60 around a design point.
inline double FrameAreaDifference(engine::Display& display, const SDL_Surface& a,
                                  const SDL_Surface& b, engine::Vec2 design) {
    const engine::Vec2 pixel = display.renderer().designToWindow(design);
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

// Saves the frame as name in the build directory, to be looked at.
inline void SaveFrame(const Surface& frame, const char* name) {
    const auto path = std::filesystem::path(MOONSTAR_BINARY_DIR) / name;
    ASSERT_EQ(IMG_SavePNG(frame.get(), path.c_str()), 0) << path;
}
