// Drawing on the offscreen software back end: placement, colour, flips, clipping, batching,
// the design mapping, textures, greying and frame atlases.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

using namespace engine;

namespace {

// Members in the byte order that RGBA32 surfaces have in memory, whichever way the machine orders
// its bytes.
struct Pixel {
    Uint8 r, g, b, a;
};

// Takes surface coordinates, with y counting down from the top row. The point must lie inside the
// surface, which must have four bytes per pixel; neither is checked here.
Pixel At(SDL_Surface* s, int x, int y) {
    auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A w x h image, each quadrant its own colour: top-left red, top-right green, bottom-left
// blue, bottom-right white.
SDL_Surface* Quadrants(int w, int h) {
    // The RGBA32 format fixes the order of the bytes, so the colours can be written byte by byte
    // without shifts.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            // Halves are rounded down, so with an odd size the right and bottom parts get the
            // extra column and row.
            bool right = x >= w / 2, bottom = y >= h / 2;
            Pixel c = !bottom ? (right ? Pixel{0, 255, 0, 255} : Pixel{255, 0, 0, 255})
                              : (right ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 255, 255});
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return s;
}

// Gives each test its own offscreen renderer of the design size and a quadrant texture in the
// shared cache. The cache outlives the tests, so TearDown takes the entry out again and the next
// SetUp starts with a new one.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Leaves a driver chosen from outside in place, and must come before the renderer starts
        // SDL's video part.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        renderer = Renderer::create({BackendKind::Offscreen, 640, 1136});
        ASSERT_NE(renderer, nullptr);
        // At 40 x 40 each quadrant is 20 wide, so a sample taken 5 units in from the edge of an
        // unscaled quad lies well inside one colour, away from blended borders.
        texture = TextureCache::instance().add("test/quadrants", Quadrants(40, 40));
    }
    void TearDown() override { TextureCache::instance().remove("test/quadrants"); }

    // The frame's pixel at a design point (y up).
    Pixel Sample(Vec2 design) {
        // Call after endFrame. Each call reads back the whole frame and frees it again. At this
        // size one unit is one pixel and only y turns over: design (105, 235) is read at window
        // (105, 901), since 1136 - 235 = 901.
        SDL_Surface* s = renderer->readPixels();
        Vec2 p = renderer->designToWindow(design);
        Pixel px = At(s, static_cast<int>(p.x), static_cast<int>(p.y));
        SDL_FreeSurface(s);
        return px;
    }

    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<Texture> texture;
};

TEST_F(RenderTest, TextureQuadLandsWhereTheTransformPutsItWithYUp) {
    renderer->beginFrame({0, 0, 0, 255});
    // The quad covers x 100 to 140 and y 200 to 240, so the samples below lie 5 units inside its
    // corners, and x = 95 lies 5 units outside.
    renderer->drawTexture(*texture, Rect(0, 0, 40, 40), AffineTransform::translation(100, 200),
                          Size(40, 40), {255, 255, 255, 255});
    renderer->endFrame();
    // The image's top row is drawn at the top (larger y) of the quad.
    EXPECT_EQ(Sample({105, 235}).r, 255);  // top-left quadrant: red
    EXPECT_EQ(Sample({135, 235}).g, 255);  // top-right: green
    EXPECT_EQ(Sample({105, 205}).b, 255);  // bottom-left: blue
    // Red alone would also fit the red quadrant and blue alone the blue one. White is the only
    // quadrant with both at full, so it takes this check and the next.
    EXPECT_EQ(Sample({135, 205}).r, 255);  // bottom-right: white
    EXPECT_EQ(Sample({135, 205}).b, 255);
    EXPECT_EQ(Sample({95, 205}).b, 0);  // outside: background
}

TEST_F(RenderTest, FlipsMirrorTheImageInsideTheQuad) {
    struct Case {
        bool flipX, flipY;
        Pixel topLeft;
    };
    // What ends up at the top left comes from the opposite side: green from the right for a
    // horizontal flip, blue from below for a vertical one, white from the far corner for both.
    for (Case c : {Case{true, false, {0, 255, 0, 255}}, Case{false, true, {0, 0, 255, 255}},
                   Case{true, true, {255, 255, 255, 255}}}) {
        renderer->beginFrame();
        renderer->drawTexture(*texture, Rect(0, 0, 40, 40), AffineTransform::translation(100, 200),
                              Size(40, 40), {255, 255, 255, 255}, c.flipX, c.flipY);
        renderer->endFrame();
        Pixel p = Sample({105, 235});
        // The flags are printed as digits, so a failure marked 10 is the horizontal flip, 01 the
        // vertical one and 11 both.
        EXPECT_EQ(p.r, c.topLeft.r) << c.flipX << c.flipY;
        EXPECT_EQ(p.g, c.topLeft.g) << c.flipX << c.flipY;
        EXPECT_EQ(p.b, c.topLeft.b) << c.flipX << c.flipY;
    }
}

TEST_F(RenderTest, ColourAndOpacityModulateTheTexture) {
    renderer->beginFrame({0, 0, 0, 255});
    renderer->drawTexture(*texture, Rect(0, 0, 40, 40), AffineTransform::translation(100, 200),
                          Size(40, 40), {80, 80, 80, 255});
    renderer->drawTexture(*texture, Rect(0, 0, 40, 40), AffineTransform::translation(300, 200),
                          Size(40, 40), {255, 255, 255, 128});
    renderer->endFrame();
    // White is 255 in every channel, so a tint of 80 gives 255 * 80 / 255 = 80. The second quad
    // has opacity 128 over black and comes out near 128; the tolerances allow for blending in
    // whole numbers.
    Pixel dimmed = Sample({135, 205});  // white * 80
    EXPECT_NEAR(dimmed.r, 80, 2);
    Pixel half = Sample({335, 205});  // white at half opacity over black
    EXPECT_NEAR(half.r, 128, 3);
}

// A single-colour image read from a file (one with a source) is drawn as a fill of its colour,
// however far it is stretched; images of more colours, or made in memory, stay images.
TEST_F(RenderTest, AStretchedSingleColourImageShowsItsColourModulated) {
    auto plain = [] {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 100, 50, 255));
        return s;
    };
    // The lambda serves twice: called here for the pixels, and handed over as the source from
    // which they can be made again.
    auto single = Texture::fromSurface(plain(), "test/plain", plain);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->uniformColor(), Color4B(200, 100, 50, 255));
    auto fourColours =
        Texture::fromSurface(Quadrants(8, 8), "test/four", [] { return Quadrants(8, 8); });
    EXPECT_EQ(fourColours->uniformColor(), std::nullopt);
    // The same pixels as the first texture but without a source, so the source alone decides
    // between the two results.
    EXPECT_EQ(Texture::fromSurface(plain(), "test/in-memory")->uniformColor(), std::nullopt);

    renderer->beginFrame({0, 0, 0, 255});
    // Stretches 4 x 4 pixels to 300 x 300 units, covering x 100 to 400 and y 200 to 500. The
    // inside sample is the middle of that area, the outside one lies 10 units to the left of it.
    renderer->drawTexture(*single, Rect(0, 0, 4, 4), AffineTransform::translation(100, 200),
                          Size(300, 300), {255, 255, 255, 128});
    renderer->endFrame();
    const Pixel inside = Sample({250, 350});  // half of (200, 100, 50) over black
    // 128 / 255 is about one half, and black adds nothing: 200, 100 and 50 become about 100, 50
    // and 25.
    EXPECT_NEAR(inside.r, 100, 3);
    EXPECT_NEAR(inside.g, 50, 3);
    EXPECT_NEAR(inside.b, 25, 3);
    const Pixel outside = Sample({90, 350});
    EXPECT_EQ(outside.r, 0);
}

TEST_F(RenderTest, ClipHidesWhatLiesOutsideAndNests) {
    renderer->beginFrame({0, 0, 0, 255});
    renderer->pushClip(Rect(100, 100, 50, 50));
    // The inner clip is 500 wide and high and begins at y 0, yet it cannot widen the outer one.
    // What remains is x 120 to 150 and y 100 to 150.
    renderer->pushClip(Rect(120, 0, 500, 500));  // intersected: x 120..150
    // Fills the whole surface, so a pixel that stays black can only have been cut. The two pops
    // afterwards balance the two pushes before the frame ends.
    renderer->drawSolid(AffineTransform::identity(), Size(640, 1136), {255, 0, 0, 255});
    renderer->popClip();
    renderer->popClip();
    renderer->endFrame();
    EXPECT_EQ(Sample({130, 120}).r, 255);
    EXPECT_EQ(Sample({110, 120}).r, 0);  // cut by the inner clip
    EXPECT_EQ(Sample({130, 160}).r, 0);  // cut by the outer clip
}

TEST_F(RenderTest, OneSubmissionPerRunOfTheSameTexture) {
    auto other = TextureCache::instance().add("test/other", Quadrants(8, 8));
    renderer->beginFrame();
    // The hundred quads overlap one another, being 40 wide and 4 apart. That does not split the
    // batch, because they share a texture and keep their order within it.
    for (int i = 0; i < 100; ++i)
        renderer->drawTexture(*texture, Rect(0, 0, 40, 40),
                              AffineTransform::translation(i * 4.0f, 10), Size(40, 40),
                              {255, 255, 255, 255});
    renderer->drawTexture(*other, Rect(0, 0, 8, 8), AffineTransform::identity(), Size(8, 8),
                          {255, 255, 255, 255});
    // Lies exactly on the quad of the other texture, so it cannot be moved into the first batch
    // without ending up beneath that quad. This makes the third submission.
    renderer->drawTexture(*texture, Rect(0, 0, 40, 40), AffineTransform::identity(), Size(8, 8),
                          {255, 255, 255, 255});
    renderer->endFrame();
    EXPECT_EQ(renderer->stats().quads, 102);
    EXPECT_EQ(renderer->stats().submissions, 3);
    TextureCache::instance().remove("test/other");
}

// Quads of interleaved textures that do not overlap share their texture's batch; where a later
// quad overlaps one of another texture, the order is kept and so is what the frame shows.
TEST_F(RenderTest, InterleavedTexturesShareBatchesUnlessTheyOverlap) {
    auto other = TextureCache::instance().add("test/other", Quadrants(8, 8));
    const Rect whole(0, 0, 40, 40);
    renderer->beginFrame({0, 0, 0, 255});
    // The frames begin at 0, 100, 200 and so on and the icons 50 further on, each 40 wide, so no
    // two quads touch. Reordering them by texture then changes nothing visible, and ten quads need
    // two submissions.
    for (int i = 0; i < 5; ++i) {  // a cell's frame and its icon, five cells in a row
        renderer->drawTexture(*texture, whole, AffineTransform::translation(i * 100.0f, 0),
                              Size(40, 40), {255, 255, 255, 255});
        renderer->drawTexture(*other, Rect(0, 0, 8, 8),
                              AffineTransform::translation(i * 100.0f + 50, 0), Size(40, 40),
                              {255, 255, 255, 255});
    }
    renderer->endFrame();
    EXPECT_EQ(renderer->stats().quads, 10);
    EXPECT_EQ(renderer->stats().submissions, 2);

    // The counts start again with each frame: the 3 expected below belongs to this frame alone and
    // does not include the 2 from before.
    renderer->beginFrame({0, 0, 0, 255});
    renderer->drawTexture(*texture, whole, AffineTransform::translation(200, 200), Size(40, 40),
                          {255, 255, 255, 255});
    // The square covers the textured quad completely, so its place between the two textured quads
    // matters at every pixel.
    renderer->drawSolid(AffineTransform::translation(200, 200), Size(40, 40), {0, 0, 255, 255});
    // Over the blue square: must not join the first batch, or the blue would cover it.
    renderer->drawTexture(*texture, whole, AffineTransform::translation(200, 200), Size(40, 40),
                          {255, 255, 255, 255});
    renderer->endFrame();
    EXPECT_EQ(renderer->stats().submissions, 3);
    // Red without blue shows that the last quad is on top. Had it joined the first batch, the
    // square would be seen here instead.
    Pixel topLeft = Sample({205, 235});  // the texture's red quadrant, drawn last
    EXPECT_EQ(topLeft.r, 255);
    EXPECT_EQ(topLeft.b, 0);
    TextureCache::instance().remove("test/other");
}

TEST(RenderMapping, DesignSurfaceIsLetterBoxedOutsideThePortraitRange) {
    // The visible width stays 640 and the height follows the window's shape, held between 960 and
    // 1600 in these cases. A 1280 x 720 window would give 360, so 960 applies: the scale is 720 /
    // 960 = 0.75, the surface is 480 pixels wide, and (1280 - 480) / 2 = 400 remain on each side.
    struct Case {
        int w, h;
        float visibleHeight, scale, offsetX, offsetY;
    };
    for (Case c : {Case{640, 1136, 1136, 1, 0, 0},       // the design shape
                   Case{320, 568, 1136, 0.5f, 0, 0},     // same shape, half size
                   Case{640, 1000, 1000, 1, 0, 0},       // the visible height follows
                   Case{1280, 720, 960, 0.75f, 400, 0},  // landscape: bars left and right
                   Case{640, 2000, 1600, 1, 0, 200}}) {  // very tall: bars top and bottom
        // The back end without pixels still computes the mapping, so windows of any shape can be
        // tried without opening one.
        auto r = Renderer::create({BackendKind::None, c.w, c.h});
        ASSERT_NE(r, nullptr);
        EXPECT_FLOAT_EQ(r->visibleSize().width, 640);
        EXPECT_FLOAT_EQ(r->visibleSize().height, c.visibleHeight) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r->pixelsPerUnit(), c.scale) << c.w << "x" << c.h;
        // Design y grows upwards and window y downwards, so the top-left corner is at the full
        // visible height and must land exactly where the bars end.
        Vec2 topLeft = r->designToWindow({0, c.visibleHeight});
        EXPECT_NEAR(topLeft.x, c.offsetX, 0.5f);
        EXPECT_NEAR(topLeft.y, c.offsetY, 0.5f);
        // Checks that the two conversions undo each other, bars and scale included. The point is
        // off centre in both directions, so a mistaken flip would show.
        Vec2 back = r->windowToDesign(r->designToWindow({123, 456}));
        EXPECT_NEAR(back.x, 123, 1e-3);
        EXPECT_NEAR(back.y, 456, 1e-3);
    }
}

// A window keeps the visible height it started with: a resize scales the whole surface and
// letter-boxes it, so nothing laid out at start is cut off or banded.
TEST(RenderMapping, AResizedWindowScalesTheSurfaceItStartedWith) {
    auto r = Renderer::create({BackendKind::Window, 640, 1136});
    ASSERT_NE(r, nullptr) << "no window under the dummy video driver";
    // Taken before the first resize; each size tried below is held against this one value.
    const float startHeight = r->visibleSize().height;
    struct Case {
        int w, h;
    };
    // Covers both directions of fitting. For a start height of 1136, a 1280 x 1136 window is
    // limited by its height and shows 640 pixels in width, while 400 x 2000 is limited by its
    // width, with scale 0.625 and 710 pixels in height.
    for (Case c : {Case{640, 900}, Case{1280, 1136}, Case{400, 2000}, Case{1920, 1080}}) {
        r->resize(c.w, c.h);
        EXPECT_FLOAT_EQ(r->visibleSize().height, startHeight) << c.w << "x" << c.h;
        // The surface's corners lie inside the window and one side touches its edges.
        const Vec2 topLeft = r->designToWindow({0, startHeight});
        const Vec2 bottomRight = r->designToWindow({640, 0});
        EXPECT_GE(topLeft.x, -0.5f);
        EXPECT_GE(topLeft.y, -0.5f);
        EXPECT_LE(bottomRight.x, c.w + 0.5f);
        EXPECT_LE(bottomRight.y, c.h + 0.5f);
        // Staying inside the window would also be true of a surface drawn far too small. One side
        // must therefore span the window, within a pixel, so that the surface is as large as it
        // can be.
        EXPECT_TRUE(std::abs(bottomRight.x - topLeft.x - c.w) < 1 ||
                    std::abs(bottomRight.y - topLeft.y - c.h) < 1)
            << c.w << "x" << c.h;
    }
}

TEST(RenderMapping, TheFirstWindowFitsTheDisplaysUsableArea) {
    struct Case {
        int areaW, areaH;
        float w, h;
    };
    // The size keeps the design's proportions and is rounded down: 1080 * 640 / 1136 = 608.5 gives
    // 608, and 1040 * 640 / 1136 = 585.9 gives 585. A larger area does not enlarge the window, and
    // an area of 0 x 0 gives the design size.
    for (Case c : {Case{1920, 1080, 608, 1080},  // a 1080-pixel display shows all 1136 units
                   Case{1920, 1040, 585, 1040},  // less a task bar
                   Case{2560, 1440, 640, 1136},  // room enough: the design size
                   Case{0, 0, 640, 1136}}) {     // no display known
        const Size size = FitIntoArea(640, 1136, c.areaW, c.areaH);
        EXPECT_FLOAT_EQ(size.width, c.w) << c.areaW << "x" << c.areaH;
        EXPECT_FLOAT_EQ(size.height, c.h) << c.areaW << "x" << c.areaH;
        // Rounding to whole pixels shifts the proportions slightly, for example 1040 / 585 = 1.778
        // against 1.775, hence the tolerance.
        EXPECT_NEAR(size.height / size.width, 1136.0f / 640.0f, 0.01f);
    }
}

TEST(RenderBackend, NoneBatchesDrawsButHasNoPixels) {
    auto r = Renderer::create({BackendKind::None, 640, 1136});
    auto tex = Texture::fromSurface(Quadrants(4, 4), "t");
    auto other = Texture::fromSurface(Quadrants(4, 4), "u");
    r->beginFrame();
    // Two quads in a row with the same texture share a submission and the third needs its own.
    // Batching is thus counted even where nothing can be drawn or read back.
    for (Texture* t : {tex.get(), tex.get(), other.get()})
        r->drawTexture(*t, Rect(0, 0, 4, 4), AffineTransform::identity(), Size(4, 4),
                       {255, 255, 255, 255});
    r->endFrame();
    EXPECT_EQ(r->stats().quads, 3);
    EXPECT_EQ(r->stats().submissions, 2);
    EXPECT_EQ(r->readPixels(), nullptr);
}

TEST_F(RenderTest, TexturesOutliveTheirRenderer) {
    renderer->beginFrame();
    renderer->drawTexture(*texture, Rect(0, 0, 40, 40), AffineTransform::identity(), Size(40, 40),
                          {255, 255, 255, 255});
    renderer->endFrame();
    // The fixture's pointer stays null from here on. TearDown only removes the cache entry and
    // does not need the renderer.
    renderer.reset();  // releases the upload; the texture must not touch it again
    auto again = Renderer::create({BackendKind::Offscreen, 64, 64});
    again->beginFrame();
    again->drawTexture(*texture, Rect(0, 0, 40, 40), AffineTransform::identity(), Size(40, 40),
                       {255, 255, 255, 255});
    again->endFrame();
    // The quad went through the second renderer, so the texture can still be drawn after the one
    // that first used it has gone.
    EXPECT_EQ(again->stats().submissions, 1);
}

TEST(RenderTextures, GreyCopyKeepsAlphaAndIsCached) {
    auto tex = Texture::fromSurface(Quadrants(4, 4), "q");
    auto grey = tex->grey();
    ASSERT_NE(grey, nullptr);
    // Compares pointers: a second call must hand back the same copy instead of converting the
    // picture again.
    EXPECT_EQ(grey, tex->grey());
    auto* p = static_cast<const Uint8*>(grey->surface()->pixels);  // red: luma 76
    // The first pixel belongs to the red quadrant. Red weighs 0.299 in the usual luma formula, and
    // 0.299 * 255 is 76 after rounding, the same in all three channels.
    EXPECT_EQ(p[0], 76);
    EXPECT_EQ(p[1], 76);
    EXPECT_EQ(p[2], 76);
    EXPECT_EQ(p[3], 255);
    auto* orig = static_cast<const Uint8*>(tex->surface()->pixels);
    EXPECT_EQ(orig[0], 255);  // the original keeps its colours
}

TEST(RenderTextures, MissingImageIsLoggedAndGivesNothing) {
    LogCapture log;
    EXPECT_EQ(TextureCache::instance().load("no/such/image.png"), nullptr);
    EXPECT_TRUE(log.contains("no/such/image.png"));
    // A name that climbs out of the search folders gives nothing, just like one that is not there.
    EXPECT_EQ(TextureCache::instance().load("../outside.png"), nullptr);
    // Creating a sprite gives an object even without its image, so callers get an empty sprite of
    // size zero and can ask hasImage().
    auto sprite = Sprite::create("no/such/image.png");
    EXPECT_FALSE(sprite->hasImage());
    EXPECT_EQ(sprite->contentSize(), Size());
}

TEST(RenderTextures, GeneratedArtIsFound) {
    auto sprite = Sprite::create("okBtn1.png");
    ASSERT_TRUE(sprite->hasImage());
    EXPECT_GT(sprite->contentSize().width, 0);
    EXPECT_TRUE(Sprite::create("head/130.png")->hasImage());
    EXPECT_TRUE(Sprite::create("goods/300.png")->hasImage());
}

// Every image the screens name is in the generated set (or placed by hand).
TEST(RenderTextures, EveryImageTheScreensNameExists) {
    // Kept by hand: an image newly named by a screen has to be added here to be covered. Names
    // that follow a pattern are built by the loops after the list. Atlas descriptions ending in
    // .plist are in it too, because only their presence is checked.
    std::vector<std::string> names{"GameBack.png",
                                   "LoginBack.png",
                                   "MainBack.png",
                                   "SignIn/VIPDbl.png",
                                   "SignIn/itemBaseCur.png",
                                   "SignIn/itemBaseNormal.png",
                                   "SignIn/itemGotImage.png",
                                   "SignIn/monthNumber.png",
                                   "SignIn/titleImage.png",
                                   "actorInfo/changeHeadBtn1.png",
                                   "actorInfo/changeHeadBtn2.png",
                                   "actorInfo/changeNameBtn1.png",
                                   "actorInfo/changeNameBtn2.png",
                                   "actorInfo/headBase.png",
                                   "actorInfo/infoBaseFrame.png",
                                   "actorInfo/nameBase.png",
                                   "actorInfo/randNameBtn.png",
                                   "actorInfo/titleImage.png",
                                   "arenaLayer/getPrizeBtn1.png",
                                   "arenaLayer/noRankImage.png",
                                   "battleFieldLayer/deadMask.png",
                                   "battleFieldLayer/doFightBtn1.png",
                                   "battleFieldLayer/getPrizeBtn1.png",
                                   "battleView/effect.plist",
                                   "battleView/effect.png",
                                   "borderFrame.png",
                                   "brightFrameBase.png",
                                   "canCombine.png",
                                   "canEquip.png",
                                   "cancelBtn1.png",
                                   "cancelBtn2.png",
                                   "clan/clanIconBorder.png",
                                   "clan/leaderSign.png",
                                   "clanBattle/statusBattle1.png",
                                   "clanBattle/statusBattle2.png",
                                   "clanBattle/statusJoin1.png",
                                   "clanBattle/statusJoin2.png",
                                   "clanBattle/statusRelax.png",
                                   "clanBattle/statusWait.png",
                                   "closeBtn.png",
                                   "commonFrame.png",
                                   "darkFrameBase.png",
                                   "empty.png",
                                   "getPrizeBtn.png",
                                   "goodsDetail/combineBtn1.png",
                                   "goodsDetail/combinePathBtn1.png",
                                   "goodsDetail/equipBtn1.png",
                                   "heroLayer/activeBtn.png",
                                   "heroLayer/heroTypeAgi.png",
                                   "heroLayer/heroTypeInt.png",
                                   "heroLayer/heroTypeStr.png",
                                   "heroLayer/herobase.png",
                                   "heroLayer/herobaseDark.png",
                                   "heroLayer/unactiveSign.png",
                                   "iknowBtn1.png",
                                   "iknowBtn2.png",
                                   "innerFrame.png",
                                   "login/changeUserBtn1.png",
                                   "login/changeUserBtn2.png",
                                   "login/curServerBase.png",
                                   "login/enterGameBtn1.png",
                                   "login/enterGameBtn2.png",
                                   "login/logo.png",
                                   "login/serverBase.png",
                                   "login/serverFrame.png",
                                   "mailBox/mailGetBtn1.png",
                                   "mailBox/mailIcon.png",
                                   "mailBox/mailOpenIcon.png",
                                   "mainlayer/BlueNumber.png",
                                   "mainlayer/CenterBase.png",
                                   "mainlayer/DownBase.png",
                                   "mainlayer/ExpBar.png",
                                   "mainlayer/PayBtn1.png",
                                   "mainlayer/PayBtn2.png",
                                   "mainlayer/SignBtn1.png",
                                   "mainlayer/SignBtn2.png",
                                   "mainlayer/UpperBase.png",
                                   "mainlayer/YellowNumber.png",
                                   "mainlayer/chatBtn.png",
                                   "mainlayer/mainFlash.plist",
                                   "mainlayer/partyBtn.png",
                                   "mainlayer/plusBtn.png",
                                   "noEquip.png",
                                   "notEquip.png",
                                   "okBigBtnA1.png",
                                   "okBigBtnA2.png",
                                   "okBtn1.png",
                                   "okBtn2.png",
                                   "rankMoon.png",
                                   "rankStar.png",
                                   "sign/canEquipPlus.png",
                                   "sign/cannotEquipPlus.png",
                                   "taskLayer/finishOKBtn.png",
                                   "tipBox/confirmBoxBase.png",
                                   "tipBox/infoBoxBigBase.png",
                                   "vip/cdkeyBase.png",
                                   "vip/cdkeyCloseBtn.png",
                                   "vip/cdkeyParseBtn.png",
                                   "vip/cdkeyUseBtn.png"};
    // Button number and state digit stand side by side, which gives twelve names from DownBtn11 to
    // DownBtn62.
    for (int i = 1; i <= 6; ++i)
        for (const char* state : {"1", "2"})
            names.push_back("mainlayer/DownBtn" + std::to_string(i) + state + ".png");
    for (const char* b : {"Arena", "Shop", "Enchant", "Boss", "Treasure", "Battlefield", "Mail"})
        names.push_back(std::string("mainlayer/MidBtn") + b + ".png");
    for (const char* folder : {"taskLayer", "achievementLayer"})
        for (const char* image : {"upperLabel.png", "VIPDbl.png", "singleBase.png"})
            names.push_back(std::string(folder) + "/" + image);
    // Each currency has its picture in two folders, and both must exist.
    for (const char* currency : {"money", "honor", "medal", "diamond"}) {
        names.push_back(std::string("shop/") + currency + "Sign.png");
        names.push_back(std::string("sign/") + currency + "Sign.png");
    }
    for (int k = 1; k <= 7; ++k)
        names.push_back("vip/pay" + std::to_string(k) + ".png");
    for (int k = 1; k <= 6; ++k)
        names.push_back("goodsDetail/combinePath" + std::to_string(k) + ".png");
    names.push_back("skillIcon/1.png");
    // Only looks the file up and does not decode it. EXPECT goes on after a miss, so a single run
    // lists all the names that are absent.
    for (const auto& name : names)
        EXPECT_TRUE(TextureCache::instance().resolve(name).has_value()) << name;
}

// Atlases written to a temporary folder and loaded by absolute path.
class RenderAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folders.
        // Within one process the tests follow one another and TearDown deletes the folder after
        // each.
        dir = std::filesystem::temp_directory_path() /
              ("moonstar-atlas-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The sheet has to be on disk before a test loads an atlas that names it. Its size of 40 x
        // 40 is the limit the frame rectangles are checked against.
        SDL_Surface* sheet = Quadrants(40, 40);
        IMG_SavePNG(sheet, (dir / "sheet.png").c_str());
        SDL_FreeSurface(sheet);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& body) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when its path is handed back.
        std::ofstream(dir / name) << body;
        return (dir / name).string();
    }
    std::string sheet() const { return (dir / "sheet.png").string(); }
    std::filesystem::path dir;
};

TEST_F(RenderAtlasTest, FramesOfAnAtlasAreNamedRectangles) {
    // The sheet's absolute path is pasted into the JSON as it stands, so the temporary folder's
    // name must not contain quotes or backslashes.
    auto plist = write("a.plist", R"({"texture": ")" + sheet() + R"(", "frames": {
        "fx/1.png": {"x": 20, "y": 0, "w": 20, "h": 20},
        "fx/2.png": {"x": 0, "y": 20, "w": 20, "h": 20}}})");
    auto& frames = SpriteFrameCache::instance();
    ASSERT_TRUE(frames.addSpriteFramesWithFile(plist));
    auto sprite = Sprite::createWithSpriteFrameName("fx/1.png");
    ASSERT_TRUE(sprite->hasImage());
    // The rectangle is the one from the atlas, in sheet pixels, and the sprite takes its size from
    // the rectangle, not from the 40 x 40 sheet.
    EXPECT_EQ(sprite->textureRect(), Rect(20, 0, 20, 20));
    EXPECT_EQ(sprite->contentSize(), Size(20, 20));
    // Changes the frame on the existing sprite: the name and the rectangle must both follow.
    sprite->setDisplayFrameName("fx/2.png");  // what a frame animation does
    EXPECT_EQ(sprite->textureRect(), Rect(0, 20, 20, 20));
    EXPECT_EQ(sprite->displayFrameName(), "fx/2.png");
}

TEST_F(RenderAtlasTest, BrokenAtlasesAreRefusedWhole) {
    LogCapture log;
    struct Case {
        const char* name;
        std::string body;
    };
    std::string tex = R"("texture": ")" + sheet() + R"(")";
    // Each case breaks one thing: the JSON itself, the list of frames, a rectangle, the keys of a
    // frame, or the texture. In the third case bad/1.png reaches 30 + 20 = 50 on a 40-pixel sheet,
    // while ok/1.png beside it is valid.
    for (const Case& c :
         {Case{"notjson.plist", "{ not json"}, Case{"noframes.plist", "{" + tex + "}"},
          Case{"outside.plist", "{" + tex + R"(, "frames": {"ok/1.png": {"x":0,"y":0,"w":10,"h":10},
                     "bad/1.png": {"x": 30, "y": 30, "w": 20, "h": 20}}})"},
          Case{"missingkey.plist", "{" + tex + R"(, "frames": {"bad/2.png": {"x": 0}}})"},
          Case{"notexture.plist", R"({"texture": "nope.png", "frames": {}})"}}) {
        EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile(write(c.name, c.body)))
            << c.name;
    }
    // The valid neighbour of the bad rectangle must not have been registered, which shows that an
    // atlas is taken as a whole or not at all.
    EXPECT_FALSE(SpriteFrameCache::instance().hasFrame("ok/1.png"));  // nothing half-loaded
    EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile("absent/atlas.plist"));
    EXPECT_TRUE(log.contains("absent/atlas.plist"));
}

TEST_F(RenderAtlasTest, ArtPlacedOnTheSearchPathTakesPrecedenceOverGeneratedArt) {
    auto& textures = TextureCache::instance();
    // Drops an entry left by an earlier test, so that the load below looks at the search path
    // again. The same is needed before the second load, which would otherwise return the cached
    // picture.
    textures.remove("okBtn1.png");
    auto generated = textures.load("okBtn1.png");
    ASSERT_NE(generated, nullptr);
    SDL_Surface* small = Quadrants(10, 10);
    IMG_SavePNG(small, (dir / "okBtn1.png").c_str());
    SDL_FreeSurface(small);
    FileUtils::instance().setWritablePath(dir);  // first on the search path
    textures.remove("okBtn1.png");
    auto replaced = textures.load("okBtn1.png");
    // Restores the shared search path before the assertions, because a failed ASSERT leaves the
    // test at once and later tests would go on searching a deleted folder.
    FileUtils::instance().reset();
    textures.remove("okBtn1.png");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->width(), 10);
    EXPECT_NE(generated->width(), 10);
}

// Generated images come from their packed page, pixel for pixel the file of the same name,
// until hand-made art of that name is found first.
TEST_F(RenderAtlasTest, GeneratedImagesComeFromPackedPagesUntilReplacedByHand) {
    auto& frames = SpriteFrameCache::instance();
    for (const char* name : {"goods/5.png", "head/70.png", "okBtn1.png"}) {
        SCOPED_TRACE(name);
        auto frame = frames.imageFrame(name);
        ASSERT_TRUE(frame);
        // rfind with position 0 looks for the prefix only at the very start of the key, so a
        // result of 0 means that the key begins with it.
        EXPECT_EQ(frame->texture->key().rfind("packed/", 0), 0u);
        SDL_Surface* file = IMG_Load(TextureCache::instance().resolve(name)->c_str());
        ASSERT_NE(file, nullptr);
        // Both pictures need the same pixel layout before their bytes can be compared, and the PNG
        // loader may have chosen another one.
        SDL_Surface* single = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(file);
        EXPECT_EQ(frame->rect.size,
                  Size(static_cast<float>(single->w), static_cast<float>(single->h)));
        // Belongs to the texture, so it is not freed here, unlike the surfaces loaded for the
        // comparison.
        const SDL_Surface* page = frame->texture->surface();
        ASSERT_NE(page, nullptr);
        const int x0 = static_cast<int>(frame->rect.minX()),
                  y0 = static_cast<int>(frame->rect.minY());
        // Counts the rows that differ. Each comparison stops after the image's own width, because
        // on the page the neighbouring pictures follow and in the single file there may be
        // padding.
        int different = 0;
        for (int y = 0; y < single->h; ++y)
            different += std::memcmp(static_cast<const Uint8*>(page->pixels) +
                                         (y0 + y) * page->pitch + x0 * 4,
                                     static_cast<const Uint8*>(single->pixels) + y * single->pitch,
                                     static_cast<std::size_t>(single->w) * 4) != 0;
        EXPECT_EQ(different, 0);
        SDL_FreeSurface(single);
    }
    EXPECT_TRUE(Sprite::create("goods/5.png")->texture()->key().rfind("packed/", 0) == 0);

    // The picture's name contains a folder, which must exist before the file can be written into
    // it.
    std::filesystem::create_directories(dir / "goods");
    SDL_Surface* small = Quadrants(10, 10);
    IMG_SavePNG(small, (dir / "goods/5.png").c_str());
    SDL_FreeSurface(small);
    FileUtils::instance().setWritablePath(dir);  // first on the search path
    // Both lookups have to happen while the temporary folder is on the search path. It is taken
    // off again before the first assertion, which could end the test early.
    auto replaced = frames.imageFrame("goods/5.png");
    auto sprite = Sprite::create("goods/5.png");
    FileUtils::instance().reset();
    TextureCache::instance().remove("goods/5.png");
    ASSERT_TRUE(replaced);
    // The key is now the plain file name without the packed prefix, and the rectangle begins at
    // (0, 0) and covers the whole picture instead of a part of a page.
    EXPECT_EQ(replaced->texture->key(), "goods/5.png");
    EXPECT_EQ(replaced->rect, Rect(0, 0, 10, 10));
    EXPECT_EQ(sprite->contentSize(), Size(10, 10));
}

TEST(RenderAtlas, GeneratedAtlasesHoldEveryNamedFrame) {
    auto& frames = SpriteFrameCache::instance();
    // Stops the test if an atlas cannot be loaded, since the lookups by name below would then fail
    // for that reason alone.
    ASSERT_TRUE(frames.addSpriteFramesWithFile("mainlayer/mainFlash.plist"));
    ASSERT_TRUE(frames.addSpriteFramesWithFile("battleView/effect.plist"));
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(frames.hasFrame("mainFlash/" + std::to_string(i) + ".png"));
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(frames.hasFrame("redSign/" + std::to_string(i) + ".png"));
    // Effect names are parts of the frame names and must match the atlas letter for letter,
    // "tunder" included. Each effect has six frames for the hit and four for the move, fifty in
    // all.
    for (const char* fx : {"ice", "fire", "poison", "tunder", "light"}) {
        for (int i = 1; i <= 6; ++i)
            EXPECT_TRUE(
                frames.hasFrame("hit/" + std::string(fx) + "/" + std::to_string(i) + ".png"));
        for (int i = 1; i <= 4; ++i)
            EXPECT_TRUE(
                frames.hasFrame("move/" + std::string(fx) + "/" + std::to_string(i) + ".png"));
    }
    for (int i = 1; i <= 12; ++i) {
        EXPECT_TRUE(frames.hasFrame("overheat/" + std::to_string(i) + ".png"));
        EXPECT_TRUE(frames.hasFrame("overheatloop/" + std::to_string(i) + ".png"));
    }
    // The atlas picture can also be loaded as an ordinary texture under its own name.
    EXPECT_NE(TextureCache::instance().load("battleView/effect.png"), nullptr);
}

}  // namespace

// Inside a clipping panel, nodes wholly outside the clip are not visited: neither they nor
// their children are drawn; a node the clip cuts is drawn.
TEST(RenderCulling, NodesWhollyOutsideAClipAreNotDrawn) {
    auto r = Renderer::create({BackendKind::None, 640, 1136});
    // Counts visits instead of drawing. The pointer starts out null and draw() uses it at once, so
    // it must be set before the tree is visited; the helper below does that on creation.
    struct Counting : Node {
        int* draws = nullptr;
        void draw(Renderer&, const AffineTransform&) override { ++*draws; }
    };
    int drawn = 0;
    auto root = Node::create();
    auto add = [&](Node& parent, Vec2 at, Size size) {
        auto n = Node::make<Counting>();
        n->draws = &drawn;
        n->setPosition(at);
        n->setContentSize(size);
        parent.addChild(n);
        return n;
    };
    auto inside = add(*root, {10, 10}, {20, 20});
    // Reaches from 90 to 110 across the clip's edge at 100, so it is only partly outside and must
    // still be drawn.
    auto cut = add(*root, {90, 90}, {20, 20});
    auto outside = add(*root, {200, 10}, {20, 20});
    // Sits at its parent's origin, beyond x = 100 as well. It must go uncounted because the walk
    // does not go below a culled node.
    add(*outside, {0, 0}, {5, 5});  // a child of a culled node
    add(*inside, {0, 0}, {5, 5});
    r->beginFrame();
    r->pushClip(Rect(0, 0, 100, 100));
    root->visit(*r, AffineTransform::identity());
    r->popClip();
    EXPECT_EQ(drawn, 3);  // root's content is empty: never culled; inside, its child, cut

    drawn = 0;
    // The same tree again after the pop, in the same frame. All five counting nodes are reached
    // now, so it was the clip and not the tree that held two of them back.
    root->visit(*r, AffineTransform::identity());  // without a clip everything draws
    r->endFrame();
    EXPECT_EQ(drawn, 5);
}
