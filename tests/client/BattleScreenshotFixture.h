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

    double AreaDifference(const SDL_Surface& a, const SDL_Surface& b, engine::Vec2 design) const {
        return FrameAreaDifference(*display, a, b, design);
    }
    static void Save(const Surface& frame, const char* name) { SaveFrame(frame, name); }

    std::unique_ptr<engine::Display> display;
};
