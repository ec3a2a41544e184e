// The rich-text widget's line layout and the markup that fills it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "bridge/RichText.h"
#include "bridge/UiHelpers.h"
#include "client/functions.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/TextInput.h"

namespace {

// Every byte is 10 units wide; a line is as high as its font size.
RichTextMetrics FixedMetrics() {
    return {[](std::string_view text, int) { return 10.0f * static_cast<float>(text.size()); },
            [](int fontSize) { return static_cast<float>(fontSize); }};
}

RichTextRun TextRun(std::string text, int size = 20, engine::Color3B color = {255, 255, 255}) {
    return {std::move(text), color, 255, size};
}

std::vector<std::string> PieceTexts(const std::vector<RichTextPiece>& pieces) {
    std::vector<std::string> texts;
    for (const auto& p : pieces)
        texts.push_back(p.text);
    return texts;
}

TEST(RichTextLayout, WrapsLatinByWordAndChineseByCharacter) {
    float height = 0;
    // 100 units: "hello world again" breaks before the word that would cross the edge.
    auto pieces = LayoutRichText({TextRun("hello world again")}, 100, FixedMetrics(), height);
    EXPECT_EQ(PieceTexts(pieces), (std::vector<std::string>{"hello ", "world ", "again"}));
    EXPECT_FLOAT_EQ(height, 60);

    // Each Chinese character (3 bytes, 30 units) may start a line: three fit in 100 units.
    pieces = LayoutRichText({TextRun("一二三四五")}, 100, FixedMetrics(), height);
    EXPECT_EQ(PieceTexts(pieces), (std::vector<std::string>{"一二三", "四五"}));
    EXPECT_FLOAT_EQ(height, 40);

    // A word wider than the line is broken by character.
    pieces = LayoutRichText({TextRun("abcdefghijkl")}, 50, FixedMetrics(), height);
    EXPECT_EQ(PieceTexts(pieces), (std::vector<std::string>{"abcde", "fghij", "kl"}));
}

TEST(RichTextLayout, RunsFollowEachOtherAndLinesTakeTheirTallestRun) {
    float height = 0;
    const auto pieces = LayoutRichText(
        {TextRun("ab", 20), TextRun("cd", 32, {255, 0, 0}), RichTextLineBreak{}, TextRun("ef", 16)},
        400, FixedMetrics(), height);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_FLOAT_EQ(pieces[0].x, 0);
    EXPECT_FLOAT_EQ(pieces[1].x, 20);  // right after "ab"
    // Both runs of the first line stand on its bottom edge (32 high).
    EXPECT_FLOAT_EQ(pieces[0].top, 12);
    EXPECT_FLOAT_EQ(pieces[1].top, 0);
    EXPECT_FLOAT_EQ(pieces[2].x, 0);
    EXPECT_FLOAT_EQ(pieces[2].top, 32);
    EXPECT_FLOAT_EQ(height, 48);
}

TEST(RichTextLayout, LineBreaksCountOnlyForLinesThatExist) {
    float height = -1;
    LayoutRichText({}, 100, FixedMetrics(), height);
    EXPECT_FLOAT_EQ(height, 0);
    // A final break ends the line; it does not open another one.
    LayoutRichText({TextRun("a", 24), RichTextLineBreak{}}, 100, FixedMetrics(), height);
    EXPECT_FLOAT_EQ(height, 24);
    // Two breaks in a row leave an empty line as high as the last run's size.
    LayoutRichText({TextRun("a", 24), RichTextLineBreak{}, RichTextLineBreak{}, TextRun("b", 24)},
                   100, FixedMetrics(), height);
    EXPECT_FLOAT_EQ(height, 72);
}

TEST(RichTextWidget, AddClearAndRealHeightFollowTheWidth) {
    auto rt = CreateRichText();
    rt->setMetrics(FixedMetrics());
    SetRichTextSize(rt, 100, 50);
    EXPECT_EQ(rt->contentSize(), (engine::Size{100, 50}));
    RichTextAddText(rt, 0, {1, 2, 3}, 255, "hello world", 20);
    RichTextAddText(rt);
    EXPECT_FLOAT_EQ(RichTextGetRealHeight(rt), 40);
    SetRichTextSize(rt, 200, 50);  // wider: one line
    EXPECT_FLOAT_EQ(RichTextGetRealHeight(rt), 20);
    RichTextClearText(rt);
    EXPECT_TRUE(rt->elements().empty());
    EXPECT_FLOAT_EQ(RichTextGetRealHeight(rt), 0);
}

// --- markup ---

const engine::Color3B kWhite{255, 255, 255};
constexpr int kSize = 24;

struct MarkupCase {
    const char* name;
    std::string markup;
    std::vector<RichTextElement> expected;
};

class FormatRichTextTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(FormatRichTextTest, ProducesTheRunsAndBreaks) {
    auto rt = CreateRichText();
    FormatRichText(rt, GetParam().markup, kWhite, kSize);
    EXPECT_EQ(rt->elements(), GetParam().expected);
}

const RichTextElement kBreak = RichTextLineBreak{};
RichTextElement R(std::string text, engine::Color3B color = kWhite, int size = kSize) {
    return RichTextRun{std::move(text), color, 255, size};
}

INSTANTIATE_TEST_SUITE_P(
    Markup, FormatRichTextTest,
    ::testing::Values(
        MarkupCase{"PlainLine", "hello", {R("hello"), kBreak}},
        MarkupCase{"EmptyFirstLineDropped", "[n]text", {R("text"), kBreak}},
        MarkupCase{"OneByteLineDropped", "a[n]bc", {R("bc"), kBreak}},
        MarkupCase{"OnlySegmentMarkGivesTwoSpaces", "[e]", {R(" "), R(" "), kBreak}},
        MarkupCase{"ColourThenSize",
                   "[c255+0+0][f30]red[e][c0+255+0]green",
                   {R("red", {255, 0, 0}, 30), R("green", {0, 255, 0}), kBreak}},
        MarkupCase{"TextBeforeATagIsDropped", "ab[f30]cd", {R("cd", kWhite, 30), kBreak}},
        MarkupCase{"OtherLetterTagStays", "[x1]text", {R("[x1]text"), kBreak}},
        MarkupCase{"NestedBracketsFormOneTag", "[c1+[2]+3]x", {R("x", {1, 0, 3}), kBreak}},
        MarkupCase{"MalformedNumbersDoNotBreakTheText",
                   "[cred+999+-4][fbig]x",
                   {R("x", {0, 255, 0}), kBreak}},
        MarkupCase{"UnclosedTagIsText", "[c255+0+0 x", {R("[c255+0+0 x"), kBreak}},
        MarkupCase{"AnUnmatchedBracketBeforeATagDoesNotHideIt",
                   "[ab [c255+0+0]q",
                   {R("q", {255, 0, 0}), kBreak}},
        MarkupCase{"TwoLines", "one[n]two", {R("one"), kBreak, R("two"), kBreak}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatRichText, ExaminesAtMostTenTags) {
    std::string markup;
    for (int i = 0; i < 11; ++i)
        markup += "[f" + std::to_string(10 + i) + "]";
    markup += "x";
    auto rt = CreateRichText();
    FormatRichText(rt, markup, kWhite, kSize);
    // The eleventh tag is never examined and stays in the text; the tenth size applies.
    EXPECT_EQ(rt->elements(), (std::vector<RichTextElement>{R("[f20]x", kWhite, 19), kBreak}));
}

// --- the other native helpers ---

TEST(NativeUiHelpers, GreyActsOnTheImageThatDrawsTheWidget) {
    auto sprite = engine::Sprite::create("rankStar.png");
    auto image = engine::ui::ImageView::create("rankStar.png");
    auto button = engine::ui::Button::create("okBtn1.png");
    SetSpriteGray(sprite.get(), 1);
    SetSpriteGray(image.get(), 1);
    SetSpriteGray(button.get(), 1);
    EXPECT_TRUE(sprite->isGray());
    EXPECT_TRUE(image->virtualRenderer()->isGray());
    EXPECT_TRUE(button->virtualRenderer()->isGray());
    SetSpriteGray(image.get(), 0);
    EXPECT_FALSE(image->virtualRenderer()->isGray());
    SetSpriteGray(nullptr, 1);  // nothing to grey
}

TEST(NativeUiHelpers, KeyboardTouchPriorityAndClipboard) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    auto box = engine::ui::EditBox::create({200, 40});
    box->attachWithIME();
    ASSERT_TRUE(box->isAttached());
    CloseIME();
    EXPECT_FALSE(box->isAttached());
    EXPECT_FALSE(engine::ui::TextInput::instance().isKeyboardShown());

    SetEditBoxTouchPriority(box.get(), -200);
    EXPECT_EQ(box->touchPriority(), -200);

    ASSERT_EQ(SDL_SetClipboardText("GIFT-2024"), 0);
    EXPECT_EQ(GetParseString(), "GIFT-2024");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(GetParseString(), "");  // no video: no clipboard, no crash
}

}  // namespace
