// The widget gallery: one scene with every widget kind, drawn headless by the software
// renderer with a pinned font, compared with tests/engine/reference/gallery.png.
// MOONSTAR_UPDATE_REFERENCE=1 rewrites the reference from the current drawing.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/render/Display.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/text/TextCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Glyph shapes and widths differ between fonts and the comparison works on pixels, so the font is
// fixed by path. Another font here means a new reference image.
constexpr const char* kPinnedFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// Builds the whole scene without timers or actions of its own, so that a single frame shows
// everything. Positions are in the 640 x 1136 design space with y pointing up, so the rows are
// laid out from the top of the screen down. Moving, adding or restyling anything here changes the
// drawing and calls for a rewritten reference.
std::shared_ptr<Scene> BuildGallery() {
    auto scene = Scene::create();
    auto backdrop = Panel::create({640, 1136});
    backdrop->setBackGroundColor({30, 34, 48, 255});
    // The negative z puts the backdrop behind its siblings, whatever the order in which they are
    // added.
    scene->addChild(backdrop, -10);

    // A hex escape takes in every hex digit that follows it, so text beginning with 0-9 or a-f
    // right after one would have to start a new string literal.
    auto title = Text::create("Widget gallery \xE7\xBB\x84\xE4\xBB\xB6", 32);  // 组件
    title->setTextColor({0, 252, 255});
    title->setPosition(20, 1080);
    scene->addChild(title);

    // Buttons: normal, the pressed image, disabled (dimmed), a plain one with a title.
    auto ok = Button::create("okBtn1.png", "okBtn2.png");
    ok->setPosition(20, 990);
    scene->addChild(ok);
    // Shows the pressed picture as a plain image, so no touch has to be simulated.
    auto pressedLook = ImageView::create("okBtn2.png");
    pressedLook->setPosition(180, 990);
    scene->addChild(pressedLook);
    auto disabled = Button::create("cancelBtn1.png");
    disabled->setEnabled(false);
    disabled->setPosition(340, 990);
    scene->addChild(disabled);
    auto titled = Button::create("empty.png");
    titled->setContentSize({120, 60});
    titled->setTitleText("Title");
    titled->setTitleColor({40, 40, 160});
    titled->setPosition(500, 990);
    scene->addChild(titled);

    // Sprites: grey, flipped, rotated, tinted, half transparent, an atlas frame.
    const char* head = "head/7.png";
    float x = 20;
    // The centres are 105 units apart, at x = 65, 170, 275, 380 and 485. The sprite with i = 0
    // gets no effect and serves as the plain one to compare the others with.
    for (int i = 0; i < 5; ++i, x += 105) {
        auto s = Sprite::create(head);
        s->setAnchorPoint({0.5f, 0.5f});
        s->setPosition(x + 45, 920);
        if (i == 1) s->setGray(true);
        if (i == 2) s->setFlippedX(true);
        if (i == 3) s->setRotation(30);
        if (i == 4) {
            s->setColor({255, 120, 120});
            s->setOpacity(128);
        }
        scene->addChild(s);
    }
    // The atlas has to be loaded first, because the next line looks its frame up by name.
    SpriteFrameCache::instance().addSpriteFramesWithFile("mainlayer/mainFlash.plist");
    auto badge = Sprite::createWithSpriteFrameName("redSign/3.png");
    badge->setPosition(560, 900);
    scene->addChild(badge);

    // Labels: wrapped Chinese by character, wrapped Latin by word, alignments, digit atlases.
    auto chinese = Label::create(
        "\xE6\x9C\x88\xE5\x85\x89\xE4\xB9\x8B\xE6\x98\x9F\xE7\x9A\x84\xE5\x8B\x87\xE5\xA3\xAB"
        "\xE4\xBB\xAC\xE8\xB8\x8F\xE4\xB8\x8A\xE4\xBA\x86\xE6\x97\x85\xE9\x80\x94",
        24, {200, 90}, TextHAlign::Left, TextVAlign::Top);
    chinese->setPosition(20, 760);
    scene->addChild(chinese);
    auto latin = Label::create("The heroes of the moon star set out at dawn.", 20, {200, 90},
                               TextHAlign::Center, TextVAlign::Center);
    latin->setColor({255, 220, 120});
    latin->setPosition(230, 760);
    scene->addChild(latin);
    auto right =
        Label::create("right\nbottom", 20, {180, 90}, TextHAlign::Right, TextVAlign::Bottom);
    right->setPosition(440, 760);
    scene->addChild(right);
    auto gold = LabelAtlas::create("1234567890", "mainlayer/BlueNumber.png", 13, 16, '0');
    gold->setPosition(20, 730);
    scene->addChild(gold);
    auto vip = LabelAtlas::create("12", "mainlayer/YellowNumber.png", 14, 17, '0');
    vip->setPosition(200, 730);
    scene->addChild(vip);

    // Progress bar and slider.
    auto bar = LoadingBar::create("mainlayer/ExpBar.png", 60);
    bar->setPosition(20, 690);
    scene->addChild(bar);
    auto slider = Slider::create("mainlayer/ExpBar.png", "mainlayer/ExpBar.png", "rankStar.png");
    slider->setPercent(40);
    slider->setPosition(320, 690);
    slider->setColor({160, 160, 255});
    scene->addChild(slider);

    // Check boxes used as tabs.
    for (int i = 0; i < 3; ++i) {
        auto tab = CheckBox::create("okBtn1.png", "rankStar.png");
        // Only the middle of the three is selected, so both states are visible in one picture.
        tab->setSelected(i == 1);
        tab->setPosition(20 + 150.0f * i, 610);
        scene->addChild(tab);
    }

    // Text field with its placeholder, input box with text.
    auto field = TextField::create("placeholder", 24, {280, 40});
    field->setPosition(20, 550);
    scene->addChild(field);
    auto box = EditBox::create({300, 50}, "login/serverBase.png", 24);
    box->setString("input \xE8\xBE\x93\xE5\x85\xA5");  // 输入
    box->setPosition(320, 545);
    scene->addChild(box);

    // A clipping panel with a background image; its child sticks out and is cut.
    auto panel = Panel::create({200, 150});
    panel->setBackGroundImage("brightFrameBase.png");
    panel->setClippingEnabled(true);
    panel->setPosition(20, 370);
    auto inside = ImageView::create("goods/12.png");
    // From this position the panel has 50 units left to its right edge (200 - 150) and 50 to its
    // top (150 - 100). Whatever reaches further must be cut.
    inside->setPosition(150, 100);
    panel->addChild(inside);
    scene->addChild(panel);

    // A vertical list scrolled part way, a horizontal list.
    auto list = ListView::create({180, 150});
    list->setBackGroundColor({0, 0, 0, 120});
    list->setItemsMargin(10);
    // Six rows of size 24 with five gaps of 10 need roughly 194 units or more, which is taller
    // than the list's 150, so there is something to scroll.
    for (int i = 1; i <= 6; ++i) {
        auto row = Text::create("row " + std::to_string(i), 24);
        list->pushBackCustomItem(row);
    }
    // Jumps once the rows are in, because a percentage of the scroll range means little before the
    // content has its height.
    list->jumpToPercentVertical(50);
    list->setPosition(240, 370);
    scene->addChild(list);
    auto strip = ListView::create({190, 90}, ScrollDirection::Horizontal);
    strip->setItemsMargin(5);
    for (int i = 1; i <= 4; ++i)
        strip->pushBackCustomItem(ImageView::create("goods/" + std::to_string(i) + ".png"));
    strip->setPosition(430, 400);
    scene->addChild(strip);

    // A scroll view and a page view on its second page.
    auto scroll = ScrollView::create({280, 160});
    // The content is 400 high in a view of 160, which leaves 240 units to scroll. The size is set
    // before the jump below, which depends on it.
    scroll->setInnerContainerSize({280, 400});
    scroll->setBackGroundColor({60, 20, 20, 255});
    for (int i = 0; i < 4; ++i) {
        auto cell = ImageView::create("head/" + std::to_string(20 + i) + ".png");
        // The cells run diagonally from (10, 300) to (205, 30), so a wrong scroll offset changes
        // which of them are visible and where they are cut.
        cell->setPosition(10 + 65.0f * i, 300 - 90.0f * i);
        scroll->innerContainer()->addChild(cell);
    }
    scroll->jumpToPercentVertical(30);
    scroll->setPosition(20, 180);
    scene->addChild(scroll);
    auto pages = PageView::create({300, 160});
    for (int i = 0; i < 3; ++i) {
        auto page = Panel::create();
        page->setBackGroundImage(i == 1 ? "tipBox/confirmBoxBase.png" : "darkFrameBase.png");
        auto label = Text::create("page " + std::to_string(i + 1), 28);
        label->setPosition(110, 60);
        page->addChild(label);
        pages->addPage(page);
    }
    // The index counts from zero, so 1 is the page that was given a different background in the
    // loop. The jump comes after all pages have been added.
    pages->setCurrentPageIndex(1);
    pages->setPosition(320, 180);
    scene->addChild(pages);

    auto bottom = ImageView::create("mainlayer/DownBase.png");
    bottom->setScale(1, 0.9f);
    bottom->setPosition(0, 0);
    scene->addChild(bottom);
    for (int i = 1; i <= 6; ++i) {
        // The name is the button number followed by a fixed 1: i = 3 gives
        // mainlayer/DownBtn31.png.
        auto b = Button::create("mainlayer/DownBtn" + std::to_string(i) + "1.png");
        b->setPosition(4 + 106.0f * (i - 1), 15);
        scene->addChild(b);
    }
    return scene;
}

// Two measures, because each one misses what the other finds. A faint shift over the whole picture
// raises the mean but no single pixel much, while a small area that is badly wrong hardly moves
// the mean but shows in the share.
struct Difference {
    double meanAbs = 0;         // per channel, 0..255
    double differingShare = 0;  // pixels with some channel off by more than 32
};

// Expects two surfaces with four bytes per pixel in the same channel order. The loops follow the
// size of a, so b must be at least as large, and a must not be empty because its pixel count is
// the divisor. Alpha is left out of both measures.
Difference Compare(SDL_Surface* a, SDL_Surface* b) {
    Difference d;
    long long sum = 0, differing = 0;
    for (int y = 0; y < a->h; ++y) {
        // Rows are reached through each surface's own pitch, since SDL may pad the end of a row.
        auto* pa = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        auto* pb = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
        for (int x = 0; x < a->w; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                // The bytes are promoted to int before the subtraction, so a negative difference
                // does not wrap.
                int delta = std::abs(pa[x * 4 + c] - pb[x * 4 + c]);
                sum += delta;
                worst = std::max(worst, delta);
            }
            // Adds 1 for a pixel whose worst channel is off by 33 or more; exactly 32 does not
            // count. If every channel of every pixel were off by 10, meanAbs would be 10 and this
            // count would stay 0.
            differing += worst > 32;
        }
    }
    double pixels = static_cast<double>(a->w) * a->h;
    d.meanAbs = static_cast<double>(sum) / (pixels * 3);
    d.differingShare = static_cast<double>(differing) / pixels;
    return d;
}

TEST(Gallery, MatchesTheReferenceDrawing) {
    // The final 0 keeps a driver that is already set in the environment. This has to happen before
    // the display is created, as SDL reads the variable when its video part starts.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_TRUE(std::filesystem::exists(kPinnedFont)) << "run scripts/setup (fonts-wqy-zenhei)";
    // The font is chosen and the text cache emptied before the gallery is built, so no label can
    // reuse text drawn earlier with another font.
    FontLibrary::instance().setFontFile(kPinnedFont);
    TextCache::instance().clear();
    Director::instance().reset();
    auto display = Display::create({BackendKind::Offscreen, 640, 1136});
    ASSERT_NE(display, nullptr);
    Director::instance().runWithScene(BuildGallery());
    Director::instance().step(1.0 / 60);  // one frame through the director's draw hook
    SDL_Surface* frame = display->renderer().readPixels();
    ASSERT_NE(frame, nullptr);

    const std::filesystem::path reference =
        std::filesystem::path(MOONSTAR_SOURCE_DIR) / "tests/engine/reference/gallery.png";
    const std::filesystem::path actual =
        std::filesystem::path(MOONSTAR_BINARY_DIR) / "gallery-actual.png";
    // Saved before any comparison, so that a failing run leaves a picture to look at beside the
    // reference.
    IMG_SavePNG(frame, actual.c_str());
    // Only the first character is looked at, so a value has to begin with 1 to rewrite the
    // reference; 0 or an empty value leaves it alone.
    if (const char* update = std::getenv("MOONSTAR_UPDATE_REFERENCE"); update && *update == '1') {
        ASSERT_EQ(IMG_SavePNG(frame, reference.c_str()), 0);
        // GTEST_SKIP returns from the test, so the frame is freed and the director reset before
        // it.
        SDL_FreeSurface(frame);
        Director::instance().reset();
        GTEST_SKIP() << "reference rewritten: " << reference;
    }
    SDL_Surface* loaded = IMG_Load(reference.c_str());
    ASSERT_NE(loaded, nullptr) << "no reference at " << reference
                               << " (MOONSTAR_UPDATE_REFERENCE=1 writes it)";
    // The PNG loader picks the pixel format that suits the file, while Compare reads four bytes
    // per pixel in RGBA order.
    SDL_Surface* expected = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    // These two must stop the test on a mismatch, because Compare uses the size of the first
    // picture to index both.
    ASSERT_EQ(expected->w, frame->w);
    ASSERT_EQ(expected->h, frame->h);
    Difference d = Compare(frame, expected);
    EXPECT_LT(d.meanAbs, 2.0) << "see " << actual;
    // One percent of 640 x 1136 pixels is about 7270, which leaves room for small differences
    // along edges but not for a lost button.
    EXPECT_LT(d.differingShare, 0.01) << "see " << actual;
    SDL_FreeSurface(expected);
    SDL_FreeSurface(frame);
    Director::instance().reset();
}

// The comparison itself must notice a real change: a gallery drawn without one widget.
TEST(Gallery, ComparisonNoticesAMissingWidget) {
    SDL_Surface* a = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* b = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(a, nullptr, SDL_MapRGBA(a->format, 30, 34, 48, 255));
    SDL_FillRect(b, nullptr, SDL_MapRGBA(b->format, 30, 34, 48, 255));
    // The rectangle covers 8400 of 727040 pixels, about 1.16 percent, just above the limit of the
    // share. The mean comes to only about 1.1, below its limit of 2.0, so the share is what
    // notices a missing widget.
    SDL_Rect button{20, 86, 140, 60};  // the size of one OK button
    SDL_FillRect(b, &button, SDL_MapRGBA(b->format, 80, 120, 200, 255));
    Difference d = Compare(a, b);
    EXPECT_GT(d.differingShare, 0.01);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
}

}  // namespace
