// Text: UTF-8 handling, line breaking, the glyph atlas and the laid-out text cache, labels and
// digit-atlas labels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/text/TextCache.h"
#include "engine/text/TextLayout.h"

using namespace engine;

namespace {

// Width 10 per wide character, 5 per other character: rules without a font.
int FakeWidth(std::string_view s) {
    int w = 0;
    for (auto ch : SplitUtf8(s))
        w += IsWideCharacter(ch) ? 10 : 5;
    return w;
}

TEST(TextUtf8, CodePointsLengthsAndPrefixes) {
    std::string mixed =
        "a\xE4\xB8\xAD\xF0\x9F\x98\x80"
        "b";  // a, 中, an emoji, b
    EXPECT_EQ(Utf8Length(mixed), 4u);
    EXPECT_EQ(Utf8Prefix(mixed, 2), "a\xE4\xB8\xAD");
    EXPECT_EQ(Utf8Prefix(mixed, 10), mixed);
    EXPECT_EQ(Utf8Prefix(mixed, 0), "");
    // A truncated sequence is counted byte by byte rather than read past the end.
    EXPECT_EQ(Utf8Length("\xE4\xB8"), 2u);
    EXPECT_TRUE(IsWideCharacter("\xE4\xB8\xAD"));
    EXPECT_TRUE(IsWideCharacter("\xEF\xBC\x8C"));  // full-width comma
    EXPECT_FALSE(IsWideCharacter("a"));
    EXPECT_FALSE(IsWideCharacter("\xC3\xA9"));  // é
}

TEST(TextWrap, BreaksChineseByCharacterAndLatinByWord) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"hello world", 0, {"hello world"}},                  // no box: one line
        {"hello world", 40, {"hello", "world"}},              // break at the space
        {"hello world", 55, {"hello world"}},                 // fits exactly
        {"one two three", 45, {"one two", "three"}},          // greedy
        {"abcdefghij", 20, {"abcd", "efgh", "ij"}},           // a word wider than the box
        {"hi abcdefghij", 20, {"hi", "abcd", "efgh", "ij"}},  // ... starts its own line
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B",
         25,
         {"\xE4\xB8\x80\xE4\xBA\x8C", "\xE4\xB8\x89\xE5\x9B\x9B"}},              // 一二 / 三四
        {"ab\xE4\xB8\x80\xE4\xBA\x8C", 20, {"ab\xE4\xB8\x80", "\xE4\xBA\x8C"}},  // mixed
        {"a\nb", 100, {"a", "b"}},                                               // explicit break
        {"a\r\n\nb", 100, {"a", "", "b"}},  // CR LF and an empty line
        {"", 100, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapText(c.text, c.width, FakeWidth), c.lines) << c.text;
}

class TextRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(FontLibrary::instance().fontFile().has_value());
    }
};

TEST_F(TextRenderTest, LabelSizeFollowsTextAndBox) {
    auto label = Label::create("Moonstar", 24);
    Size one = label->contentSize();
    EXPECT_GT(one.width, 40);
    EXPECT_GT(one.height, 20);
    label->setString("Moonstar Moonstar");
    EXPECT_GT(label->contentSize().width, one.width * 1.8f);
    // In a narrow box the text wraps to two lines; the box keeps its size.
    label->setDimensions(Size(one.width + 10, 200));
    EXPECT_EQ(label->contentSize(), Size(one.width + 10, 200));
    EXPECT_GT(label->textSize().height, one.height * 1.8f);
    EXPECT_LE(label->textSize().width, one.width + 10);
}

TEST_F(TextRenderTest, ChineseTextRendersThroughTheUtf8Calls) {
    auto label = Label::create("\xE6\x9C\x88\xE6\x98\x9F", 24);  // 月星
    ASSERT_GT(label->contentSize().width, 30);
    auto renderer = Renderer::create({BackendKind::Offscreen, 640, 1136});
    label->setPosition(100, 100);
    renderer->beginFrame({0, 0, 0, 255});
    label->visit(*renderer, AffineTransform::identity());
    renderer->endFrame();
    SDL_Surface* s = renderer->readPixels();
    int lit = 0;
    for (int y = 1136 - 100 - 30; y < 1136 - 100; ++y)
        for (int x = 100; x < 150; ++x)
            lit += static_cast<Uint8*>(s->pixels)[y * s->pitch + x * 4] > 128;
    SDL_FreeSurface(s);
    EXPECT_GT(lit, 40);  // real glyphs, not empty boxes or nothing
}

TEST_F(TextRenderTest, LaidOutTextIsCachedAndColourCostsNothing) {
    auto& cache = TextCache::instance();
    auto before = cache.layouts();
    auto a = Label::create("cache me", 20);
    auto b = Label::create("cache me", 20);
    b->setColor({255, 0, 0});
    EXPECT_EQ(cache.layouts(), before + 1);
    auto c = Label::create("cache me", 22);  // another size is another entry
    EXPECT_EQ(cache.layouts(), before + 2);
    // Bounded in bytes: a budget below one entry keeps only the newest.
    cache.setByteBudget(1);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_LE(cache.bytes(), 4096u);
    cache.setByteBudget(TextCache::kDefaultByteBudget);
}

// Numbers that change every frame (hit points) reuse the digits' glyphs: no new texture, and
// every label of a screen goes out in one submission.
TEST_F(TextRenderTest, NewNumbersCostNoNewTextureAndLabelsShareOneSubmission) {
    TextCache::instance().clear();
    auto& atlas = GlyphAtlas::instance();
    auto renderer = Renderer::create({BackendKind::Offscreen, 640, 1136});
    auto root = Node::create();
    for (int i = 0; i < 10; ++i) {
        auto label = Label::create(std::to_string(i * 1111), 20);
        label->setPosition(10, static_cast<float>(40 * i));
        root->addChild(label);
    }
    renderer->beginFrame();
    root->visit(*renderer, AffineTransform::identity());
    renderer->endFrame();
    EXPECT_EQ(renderer->stats().submissions, 1);
    const auto glyphs = atlas.glyphsRendered();
    const auto pages = atlas.pageCount();
    auto hp = Label::create("", 20);
    for (int value = 1000; value < 1300; ++value)
        hp->setString(std::to_string(value));
    EXPECT_EQ(atlas.glyphsRendered(), glyphs);
    EXPECT_EQ(atlas.pageCount(), pages);
    EXPECT_EQ(atlas.pageCount(), 1u);
}

// Past its byte budget the atlas starts again; labels laid out on the old pages are laid out
// again when next drawn and still show their glyphs.
TEST_F(TextRenderTest, AnAtlasThatStartsAgainStillDrawsEveryLabel) {
    TextCache::instance().clear();
    auto& atlas = GlyphAtlas::instance();
    auto renderer = Renderer::create({BackendKind::Offscreen, 640, 1136});
    auto label = Label::create("\xE6\x9C\x88\xE6\x98\x9F moon", 24);
    const Size size = label->contentSize();
    const std::weak_ptr<Texture> firstPage = atlas.page(0);
    const auto generation = atlas.generation();
    atlas.setByteBudget(0);  // every new page starts the atlas again
    for (int size = 30; size < 130; size += 10)
        Label::create("\xE6\x9C\x88\xE6\x98\x9F big glyphs", size);
    EXPECT_GT(atlas.generation(), generation);
    renderer->beginFrame({0, 0, 0, 255});
    label->visit(*renderer, AffineTransform::identity());
    renderer->endFrame();
    EXPECT_EQ(renderer->stats().quads, 6);  // two ideographs and four letters
    EXPECT_EQ(label->contentSize(), size);
    EXPECT_TRUE(firstPage.expired());  // nothing holds the pages let go
    atlas.setByteBudget(GlyphAtlas::kDefaultByteBudget);
}

TEST_F(TextRenderTest, TextIsRenderedAtTheScreensResolution) {
    auto label = Label::create("sharp text", 20);
    Size design = label->contentSize();
    auto renderer = Renderer::create({BackendKind::Offscreen, 1280, 2272});  // two pixels a unit
    auto before = TextCache::instance().layouts();
    for (int frame = 0; frame < 2; ++frame) {
        renderer->beginFrame();
        label->visit(*renderer, AffineTransform::identity());
        renderer->endFrame();
    }
    EXPECT_EQ(TextCache::instance().layouts(), before + 1);  // one sharp layout, then kept
    auto sharp = TextCache::instance().get(TextKey{"sharp text", 40, 0, TextHAlign::Left});
    ASSERT_NE(sharp, nullptr);
    EXPECT_NEAR(sharp->width, design.width * 2, 4);
    EXPECT_EQ(label->contentSize(), design);  // layout stays in design units
}

TEST_F(TextRenderTest, MissingFontFileIsLoggedNotFatal) {
    LogCapture log;
    auto original = FontLibrary::instance().fontFile();
    FontLibrary::instance().setFontFile("/nonexistent/font.ttf");
    TextCache::instance().clear();
    auto label = Label::create("text", 20);
    EXPECT_EQ(label->contentSize(), Size());
    EXPECT_TRUE(log.contains("/nonexistent/font.ttf"));
    FontLibrary::instance().setFontFile(*original);
    TextCache::instance().clear();
}

TEST_F(TextRenderTest, DigitAtlasLabelUsesOneCellPerCharacter) {
    auto gold = LabelAtlas::create("1024", "mainlayer/BlueNumber.png", 13, 16, '0');
    EXPECT_EQ(gold->glyphCount(), 10);
    EXPECT_EQ(gold->contentSize(), Size(52, 16));
    gold->setString("7");
    EXPECT_EQ(gold->contentSize(), Size(13, 16));
    auto renderer = Renderer::create({BackendKind::Offscreen, 640, 1136});
    gold->setString("12x9");  // "x" has no cell: skipped, its place kept
    renderer->beginFrame();
    gold->visit(*renderer, AffineTransform::identity());
    renderer->endFrame();
    EXPECT_EQ(renderer->stats().quads, 3);
    EXPECT_EQ(renderer->stats().submissions, 1);
}

}  // namespace
