// What images cost in memory: pixels dropped once uploaded and made again when needed, and the
// texture cache's byte budget with least-recently-used eviction of images nothing holds.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/render/AssetPath.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

using namespace engine;

namespace {

// Images of 16 x 16 pixels (1 KiB each), named "<n>.png", in a folder of the test's own.
class TextureMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        dir = std::filesystem::temp_directory_path() /
              ("moonstar-texmem-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        for (int n = 0; n < 6; ++n) {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
            SDL_FillRect(s, nullptr,
                         SDL_MapRGBA(s->format, 200, static_cast<Uint8>(n * 40), 0, 255));
            IMG_SavePNG(s, (dir / (std::to_string(n) + ".png")).c_str());
            SDL_FreeSurface(s);
        }
        auto& cache = TextureCache::instance();
        cache.clear();
        cache.setResolver([this](const std::string& name) -> std::optional<std::string> {
            auto path = dir / name;
            if (!std::filesystem::exists(path)) return std::nullopt;
            return path.string();
        });
    }
    void TearDown() override {
        auto& cache = TextureCache::instance();
        cache.clear();
        cache.setByteBudget(TextureCache::kDefaultByteBudget);
        cache.setResolver(ResolveAssetPath);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

Uint8 GreenAt(const SDL_Surface* s) {
    return static_cast<const Uint8*>(s->pixels)[1];
}

}  // namespace

TEST_F(TextureMemoryTest, AFileImageDropsItsPixelsOnceUploadedAndMakesThemAgainWhenNeeded) {
    auto texture = TextureCache::instance().load("3.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->hasPixelsInMemory());

    auto renderer = Renderer::create({BackendKind::Offscreen, 64, 64});
    ASSERT_NE(texture->sdlTexture(renderer->sdlRenderer()), nullptr);
    EXPECT_FALSE(texture->hasPixelsInMemory());
    EXPECT_EQ(texture->width(), 16);

    // A grey copy needs the pixels: made again from the file, then both can be dropped.
    auto grey = texture->grey();
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(grey->surface(), nullptr);
    EXPECT_EQ(GreenAt(grey->surface()), (200 * 299 + 120 * 587 + 500) / 1000);

    // A new renderer (the old one gone) draws the image from the file again.
    renderer.reset();
    auto again = Renderer::create({BackendKind::Offscreen, 64, 64});
    again->beginFrame();
    again->drawTexture(*texture, Rect(0, 0, 16, 16), AffineTransform::identity(),
                       again->visibleSize(), {255, 255, 255, 255});
    again->endFrame();
    SDL_Surface* frame = again->readPixels();
    auto* middle = static_cast<Uint8*>(frame->pixels) + 32 * frame->pitch + 32 * 4;
    EXPECT_EQ(middle[0], 200);
    EXPECT_EQ(middle[1], 120);
    SDL_FreeSurface(frame);
}

TEST_F(TextureMemoryTest, AnImageMadeInMemoryKeepsItsPixels) {
    auto renderer = Renderer::create({BackendKind::Offscreen, 64, 64});
    auto texture = TextureCache::instance().add(
        "made", SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_NE(texture->sdlTexture(renderer->sdlRenderer()), nullptr);
    EXPECT_TRUE(texture->hasPixelsInMemory());
}

TEST_F(TextureMemoryTest, PastTheBudgetTheLeastRecentlyUsedImagesNothingHoldsAreDropped) {
    auto& cache = TextureCache::instance();
    cache.setByteBudget(3 * 1024);    // three images' pixels
    auto held = cache.load("0.png");  // a node holds it
    cache.load("1.png");
    cache.load("2.png");
    cache.load("1.png");  // used again: now more recent than 2
    EXPECT_EQ(cache.size(), 3u);

    cache.load("3.png");  // over budget: 2 is the oldest nobody holds
    EXPECT_TRUE(cache.contains("0.png"));
    EXPECT_TRUE(cache.contains("1.png"));
    EXPECT_FALSE(cache.contains("2.png"));
    EXPECT_TRUE(cache.contains("3.png"));

    // Held images stay even when they alone exceed the budget.
    cache.setByteBudget(0);
    EXPECT_TRUE(cache.contains("0.png"));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.load("0.png"), held);
    // A dropped image loads again on demand.
    EXPECT_NE(cache.load("2.png"), nullptr);
}
