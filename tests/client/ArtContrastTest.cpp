// The generated art keeps the screens' coloured texts readable: the WCAG contrast ratio of each
// text colour against every pixel of the art beneath the text is at least 4.5:1.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/GameScene/FlowTextView.h"
#include "engine/ColorContrast.h"

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct Rgb {
    int r, g, b;
};

double Contrast(Rgb a, Rgb b) {
    auto colour = [](Rgb c) {
        return engine::Color3B(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                               static_cast<std::uint8_t>(c.b));
    };
    return engine::ContrastRatio(colour(a), colour(b));
}

Surface LoadArt(const std::string& name) {
    const auto path = std::filesystem::path(MOONSTAR_BINARY_DIR) / "assets" / name;
    Surface loaded(IMG_Load(path.c_str()));
    if (!loaded) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

// Where a text stands on an image: a rectangle in the image's pixels, y down from its top.
struct Beneath {
    const char* what;
    Rgb text;
    const char* image;
    int x, y, w, h;
};

// The lowest contrast of the text against the opaque pixels of the rectangle.
double LowestContrast(const SDL_Surface& art, const Beneath& b) {
    double lowest = 21.0;
    for (int y = std::max(0, b.y); y < std::min(art.h, b.y + b.h); ++y) {
        const auto* row = static_cast<const Uint8*>(art.pixels) + y * art.pitch;
        for (int x = std::max(0, b.x); x < std::min(art.w, b.x + b.w); ++x) {
            const Uint8* p = row + x * 4;
            if (p[3] < 255) continue;  // what shows through is another image's
            lowest = std::min(lowest, Contrast(b.text, {p[0], p[1], p[2]}));
        }
    }
    return lowest;
}

// The login backdrop stands on the bottom edge; the status line is centred on the screen.
Beneath StatusLine(const char* what, int visibleHeight) {
    const int centreFromTop = 1136 - visibleHeight / 2;
    return {what, {50, 50, 230}, "LoginBack.png", 170, centreFromTop - 12, 300, 24};
}

TEST(ArtContrast, ColouredTextsStandOutFromTheArtBeneathThem) {
    const std::vector<Beneath> texts{
        StatusLine("login status line, 16:9 screen", 1136),
        StatusLine("login status line, 19.5:9 screen", 1386),
        StatusLine("login status line, 3:2 screen", 960),
        {"current server, yellow", {252, 255, 0}, "login/curServerBase.png", 40, 25, 440, 40},
        {"server list, status 1 green", {106, 231, 22}, "login/serverBase.png", 30, 20, 440, 30},
        {"server list, status 2 red", {255, 0, 0}, "login/serverBase.png", 30, 20, 440, 30},
        {"server list, other statuses", {255, 255, 255}, "login/serverBase.png", 30, 20, 440, 30},
        {"battle won, yellow", {240, 240, 0}, "idleBattle/battleBack.png", 120, 200, 400, 250},
        // Inside the panels' frames, where the popups and cells put their texts.
        {"hero not owned, grey name",
         {127, 127, 127},
         "heroLayer/herobaseDark.png",
         8,
         8,
         274,
         114},
        {"hero owned, white name", {255, 255, 255}, "heroLayer/herobase.png", 8, 8, 274, 114},
        {"boss prize, red bonus", {255, 50, 50}, "tipBox/infoBoxBigBase.png", 24, 24, 508, 791},
        {"boss prize, green goods", {50, 255, 50}, "tipBox/infoBoxBigBase.png", 24, 24, 508, 791},
        {"info box, cyan title", {0, 255, 255}, "tipBox/infoBoxBigBase.png", 24, 24, 508, 791},
        {"confirm box, white text", {255, 255, 255}, "tipBox/confirmBoxBase.png", 24, 24, 302, 202},
        {"boss panel, red", {255, 50, 50}, "challengeBattle/panelBase.png", 24, 24, 592, 134},
    };
    for (const Beneath& text : texts) {
        SCOPED_TRACE(text.what);
        const Surface art = LoadArt(text.image);
        ASSERT_TRUE(art) << text.image << ": " << IMG_GetError();
        EXPECT_GE(LowestContrast(*art, text), 4.5) << text.image;
    }
}

// Texts that move over art of every shade (floating texts, the battle's numbers and effect names)
// stand on a plate or an outline of black or white instead: that backing must do for any colour.
TEST(ArtContrast, BlackOrWhiteBackingMakesEveryColourReadable) {
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                const engine::Color3B text(static_cast<std::uint8_t>(r),
                                           static_cast<std::uint8_t>(g),
                                           static_cast<std::uint8_t>(b));
                ASSERT_GE(engine::ContrastRatio(text, engine::ContrastingBacking(text)), 4.5)
                    << r << "," << g << "," << b;
            }
        }
    }
    EXPECT_EQ(FlowTextPlateColor({50, 50, 240}), engine::Color3B::white()) << "blue defeat text";
    EXPECT_EQ(FlowTextPlateColor({240, 240, 0}), engine::Color3B::black()) << "yellow win text";
}

TEST(ArtContrast, TheRatioFollowsTheFormula) {
    EXPECT_NEAR(Contrast({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(Contrast({255, 0, 0}, {255, 255, 255}), 4.0, 0.01);
    EXPECT_NEAR(Contrast({50, 50, 230}, {50, 50, 230}), 1.0, 1e-9);
}

}  // namespace
