// The main screen drawn headless by the software renderer with a pinned font, after the account
// message of a new player and of a level-120, VIP-5 player, compared with the references in
// tests/client/reference/. MOONSTAR_UPDATE_REFERENCE=1 rewrites the references from the current
// drawing.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/Display.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextCache.h"
#include "tests/client/MainUIFixture.h"

namespace {

constexpr const char* kPinnedFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct Difference {
    double meanAbs = 0;         // per channel, 0..255
    double differingShare = 0;  // pixels with some channel off by more than 32
};

// Both surfaces in RGBA32 and of the same size.
Difference Compare(const SDL_Surface& a, const SDL_Surface& b) {
    long long sum = 0;
    long long differing = 0;
    for (int y = 0; y < a.h; ++y) {
        const auto* pa = static_cast<const Uint8*>(a.pixels) + y * a.pitch;
        const auto* pb = static_cast<const Uint8*>(b.pixels) + y * b.pitch;
        for (int x = 0; x < a.w; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int delta = std::abs(pa[x * 4 + c] - pb[x * 4 + c]);
                sum += delta;
                worst = std::max(worst, delta);
            }
            differing += worst > 32 ? 1 : 0;
        }
    }
    const double pixels = static_cast<double>(a.w) * a.h;
    return {static_cast<double>(sum) / (pixels * 3), static_cast<double>(differing) / pixels};
}

Surface LoadRgba(const std::filesystem::path& path) {
    Surface loaded(IMG_Load(path.c_str()));
    if (!loaded) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

// The display comes first, so that the game scene is laid out on its visible size.
class MainUIScreenshotTest : public MainUIFixture {
protected:
    void BeforeGameScene() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(std::filesystem::exists(kPinnedFont)) << "run scripts/setup (fonts-wqy-zenhei)";
        engine::FontLibrary::instance().setFontFile(kPinnedFont);
        engine::TextCache::instance().clear();
        display = engine::Display::create({engine::BackendKind::Offscreen, 640, 1136});
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        MainUIFixture::TearDown();
        display.reset();
    }

    // Draws the frame after the account message and compares it with the named reference.
    void ExpectMatchesReference(const ActorInfo& info, const std::string& name) {
        ReceiveActorInfo(info);
        Frame();
        Surface frame(display->renderer().readPixels());
        ASSERT_TRUE(frame);

        const std::filesystem::path reference =
            std::filesystem::path(MOONSTAR_SOURCE_DIR) / "tests/client/reference" / (name + ".png");
        const std::filesystem::path actual =
            std::filesystem::path(MOONSTAR_BINARY_DIR) / (name + "-actual.png");
        IMG_SavePNG(frame.get(), actual.c_str());
        if (const char* update = std::getenv("MOONSTAR_UPDATE_REFERENCE");
            update && *update == '1') {
            ASSERT_EQ(IMG_SavePNG(frame.get(), reference.c_str()), 0);
            GTEST_SKIP() << "reference rewritten: " << reference;
        }
        const Surface expected = LoadRgba(reference);
        ASSERT_TRUE(expected) << "no reference at " << reference
                              << " (MOONSTAR_UPDATE_REFERENCE=1 writes it)";
        ASSERT_EQ(expected->w, frame->w);
        ASSERT_EQ(expected->h, frame->h);
        const Difference d = Compare(*frame, *expected);
        EXPECT_LT(d.meanAbs, 2.0) << "see " << actual;
        EXPECT_LT(d.differingShare, 0.01) << "see " << actual;
    }

    std::unique_ptr<engine::Display> display;
};

TEST_F(MainUIScreenshotTest, NewPlayer) {
    ActorInfo info;
    info.actorID = 1;
    info.name = "";
    info.headID = 1;
    info.level = 1;
    info.money = 0;
    info.diamond = 0;
    info.exp = 0;
    info.nextExp = 100;
    info.honor = 0;
    info.medal = 0;
    info.payValue = 0;
    ExpectMatchesReference(info, "mainui_new");
}

TEST_F(MainUIScreenshotTest, Level120Vip5Player) {
    ActorInfo info;
    info.actorID = 90210;
    info.name = "\xE6\x9C\x88\xE5\x85\x89\xE5\x8B\x87\xE5\xA3\xAB";  // 月光勇士
    info.headID = 23;
    info.level = 120;
    info.money = 9876543;
    info.diamond = 4321;
    info.exp = 600;
    info.nextExp = 1000;
    info.honor = 777;
    info.medal = 888;
    info.payValue = 550;  // meets VIP levels 0 to 5 (100 x level each)
    ExpectMatchesReference(info, "mainui_vip5");
}

}  // namespace
