#pragma once
// The battle fixture drawn headless by the software renderer into a 640 x 1136 offscreen frame,
// with the pinned font when it is installed, so that screenshots of battle screens compare.

#include <SDL_image.h>

#include "tests/client/BattleFixture.h"
#include "tests/client/OffscreenFrame.h"

class BattleScreenshotFixture : public BattleFixture {
protected:
    void BeforeGameScene() override {
        display = CreateOffscreenDisplay();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        BattleFixture::TearDown();
        display.reset();
    }

    Surface Draw() {
        Frame();
        return ReadRgbaFrame(*display);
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
