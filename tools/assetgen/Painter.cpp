#include "tools/assetgen/Painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

Fonts::~Fonts() {
    for (auto& [size, font] : open_)
        TTF_CloseFont(font);
}

TTF_Font* Fonts::at(int size) {
    auto it = open_.find(size);
    if (it != open_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(path_.c_str(), size);
    open_[size] = font;
    return font;
}

TTF_Font* Fonts::fitting(const std::string& text, int size, int maxWidth) {
    for (; size > 6; --size) {
        TTF_Font* font = at(size);
        int w = 0, h = 0;
        if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0 || w <= maxWidth) return font;
    }
    return at(6);
}

int NameHue(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return static_cast<int>(h % 360u);
}

namespace {

// The hue of a button ignores the state digit so that both looks of a button match.
std::string StateFreeName(const std::string& name) {
    std::string base = name;
    if (base.size() > 5 && base.ends_with(".png")) {
        char last = base[base.size() - 5];
        if (last == '1' || last == '2') base.erase(base.size() - 5, 1);
    }
    return base;
}

bool IsPressedLook(const std::string& name) {
    return name.ends_with("2.png");
}

void PaintButton(Canvas& c, const ImageSpec& s, Fonts& fonts) {
    bool pressed = IsPressedLook(s.name);
    Rgba base = HueColor(NameHue(StateFreeName(s.name)), 0.65f, 0.85f);
    if (pressed) base = Shade(base, 0.7f);
    int r = std::min(s.width, s.height) / 4;
    c.roundedBox(0, 0, s.width, s.height, r, Shade(base, 1.25f), Shade(base, 0.75f));
    c.roundedBorder(0, 0, s.width, s.height, r, std::max(2, s.height / 20), Shade(base, 0.45f));
    int size = std::clamp(s.height * 2 / 5, 10, 36);
    int dy = pressed ? 2 : 0;
    c.text(fonts.fitting(s.label, size, s.width - 12), s.label, s.width / 2, s.height / 2 + dy,
           {255, 255, 255, 255});
}

void PaintPanel(Canvas& c, const ImageSpec& s);

void PaintBackground(Canvas& c, const ImageSpec& s) {
    Rgba base = HueColor(NameHue(s.name), 0.45f, 0.35f);
    c.roundedBox(0, 0, s.width, s.height, 0, Shade(base, 1.4f), Shade(base, 0.6f));
    // Diagonal stripes make scaling and placement visible on screen.
    for (int k = -s.height; k < s.width; k += 64)
        for (int t = 0; t < s.height; ++t)
            c.fillRect(k + t, t, 6, 1, {255, 255, 255, 18});
}

// The band's rows of the 1136-high login backdrop, which stands on the bottom edge: the screen's
// centre, with a line of text around it, lies there for visible heights from 960 (a 3:2 screen)
// to 1386 (19.5:9); the desktop window keeps 1136.
constexpr int kBandTop = 424;
constexpr int kBandBottom = 690;
constexpr Rgba kBandColour{236, 232, 220, 255};

void PaintBandedBackground(Canvas& c, const ImageSpec& s) {
    PaintBackground(c, s);
    const int top = kBandTop * s.height / 1136;
    const int bottom = kBandBottom * s.height / 1136;
    c.fillRect(0, top, s.width, bottom - top, kBandColour);
    // Thin gold rules frame the band.
    c.fillRect(0, top, s.width, 3, HueColor(45, 0.7f, 0.8f));
    c.fillRect(0, bottom - 3, s.width, 3, HueColor(45, 0.7f, 0.8f));
}

void PaintDarkPanel(Canvas& c, const ImageSpec& s) {
    const int r = std::clamp(std::min(s.width, s.height) / 10, 4, 24);
    c.roundedBox(0, 0, s.width, s.height, r, {22, 22, 26, 255}, {12, 12, 14, 255});
    c.roundedBorder(0, 0, s.width, s.height, r, 3, HueColor(45, 0.7f, 0.9f));
}

// A gold coin centred at (cx, cy).
void PaintCoin(Canvas& c, float cx, float cy, float r) {
    c.circle(cx, cy, r, {150, 100, 10, 255});
    c.circle(cx, cy, r * 0.85f, {250, 200, 40, 255});
    c.circle(cx - r * 0.25f, cy - r * 0.25f, r * 0.3f, {255, 240, 170, 255});
}

// A cut diamond centred at (cx, cy): a rhombus, brighter in its upper half.
void PaintDiamond(Canvas& c, int cx, int cy, int r) {
    for (int dy = -r; dy <= r; ++dy) {
        const int half = r - std::abs(dy);
        const Rgba colour = dy < 0 ? Rgba{150, 235, 255, 255} : Rgba{60, 170, 240, 255};
        c.fillRect(cx - half, cy + dy, 2 * half + 1, 1, colour);
    }
}

// Where the main screen puts the left end of the gold and diamond numbers, from the top-left
// corner of the 640 x 160 bar (it places them at x 400, 128 and 88 units above the bottom).
constexpr int kCurrencyX = 400;
constexpr int kGoldY = 160 - 128;
constexpr int kDiamondY = 160 - 88;

void PaintTopBar(Canvas& c, const ImageSpec& s) {
    PaintPanel(c, s);
    PaintCoin(c, kCurrencyX - 18, kGoldY, 13);
    PaintDiamond(c, kCurrencyX - 18, kDiamondY, 13);
}

// Panels carry most of the screens' texts, and those are bright (white, yellow, cyan, green,
// red, the grey of a hero not owned): a near-black body keeps each of them above 4.5:1 and the
// panel's hue lives in a faint tint and its frame. A name containing "Dark" is the dimmed one
// of a pair (herobase / herobaseDark): a grey frame in place of the gold one.
void PaintPanel(Canvas& c, const ImageSpec& s) {
    Rgba base = HueColor(NameHue(s.name), 0.5f, 0.075f);
    int r = std::clamp(std::min(s.width, s.height) / 10, 4, 24);
    c.roundedBox(0, 0, s.width, s.height, r, Shade(base, 1.15f), Shade(base, 0.85f));
    const bool dimmed = s.name.find("Dark") != std::string::npos;
    c.roundedBorder(0, 0, s.width, s.height, r, 3,
                    dimmed ? HueColor(0, 0.0f, 0.45f) : HueColor(45, 0.7f, 0.9f));
}

void PaintFrameBorder(Canvas& c, const ImageSpec& s) {
    int r = std::clamp(std::min(s.width, s.height) / 10, 4, 24);
    c.roundedBorder(0, 0, s.width, s.height, r, std::max(3, std::min(s.width, s.height) / 30),
                    HueColor(NameHue(s.name), 0.6f, 0.9f));
}

void PaintIcon(Canvas& c, const ImageSpec& s, Fonts& fonts) {
    Rgba base = HueColor(NameHue(s.name), 0.7f, 0.9f);
    int r = std::min(s.width, s.height) / 2;
    c.roundedBox(0, 0, s.width, s.height, r, Shade(base, 1.2f), Shade(base, 0.8f));
    int size = std::clamp(s.height * 3 / 5, 8, 40);
    c.text(fonts.fitting(s.label, size, s.width - 4), s.label, s.width / 2, s.height / 2,
           {255, 255, 255, 255});
}

void PaintTitle(Canvas& c, const ImageSpec& s, Fonts& fonts) {
    Rgba base = HueColor(NameHue(s.name), 0.6f, 0.6f);
    c.roundedBox(0, 0, s.width, s.height, s.height / 3, Shade(base, 1.3f), Shade(base, 0.7f));
    c.roundedBorder(0, 0, s.width, s.height, s.height / 3, 2, HueColor(45, 0.8f, 1.0f));
    c.text(fonts.fitting(s.label, std::clamp(s.height / 2, 10, 64), s.width - 12), s.label,
           s.width / 2, s.height / 2, {255, 236, 160, 255});
}

void PaintBar(Canvas& c, const ImageSpec& s) {
    Rgba base = HueColor(NameHue(s.name), 0.8f, 0.9f);
    c.roundedBox(0, 0, s.width, s.height, s.height / 2, Shade(base, 1.3f), Shade(base, 0.7f));
}

// A glyph sheet: ten cells of glyphW x glyphH holding "0" to "9", left to right.
void PaintDigits(Canvas& c, const ImageSpec& s, Fonts& fonts) {
    Rgba color = HueColor(NameHue(s.name), 0.6f, 1.0f);
    if (s.name.find("Blue") != std::string::npos) color = {120, 200, 255, 255};
    if (s.name.find("Yellow") != std::string::npos) color = {255, 220, 60, 255};
    if (s.name.find("redNumber") != std::string::npos) color = {240, 40, 40, 255};
    if (s.name.find("greenNumber") != std::string::npos) color = {50, 230, 50, 255};
    TTF_Font* font = fonts.at(s.height);
    for (int d = 0; d < 10; ++d) {
        Canvas cell(s.width, s.height);
        cell.text(font, std::string(1, static_cast<char>('0' + d)), s.width / 2, s.height / 2,
                  color, true);
        c.copyFrom(cell, d * s.width, 0);
    }
}

}  // namespace

std::unique_ptr<Canvas> PaintImage(const ImageSpec& spec, Fonts& fonts) {
    int w = spec.kind == Kind::Digits ? spec.width * 10 : spec.width;
    auto c = std::make_unique<Canvas>(w, spec.height);
    switch (spec.kind) {
        case Kind::Button:
            PaintButton(*c, spec, fonts);
            break;
        case Kind::Background:
            PaintBackground(*c, spec);
            break;
        case Kind::Panel:
            PaintPanel(*c, spec);
            break;
        case Kind::BandedBackground:
            PaintBandedBackground(*c, spec);
            break;
        case Kind::TopBar:
            PaintTopBar(*c, spec);
            break;
        case Kind::DarkPanel:
            PaintDarkPanel(*c, spec);
            break;
        case Kind::Frame:
            PaintFrameBorder(*c, spec);
            break;
        case Kind::Icon:
            PaintIcon(*c, spec, fonts);
            break;
        case Kind::Title:
            PaintTitle(*c, spec, fonts);
            break;
        case Kind::Bar:
            PaintBar(*c, spec);
            break;
        case Kind::Digits:
            PaintDigits(*c, spec, fonts);
            break;
        case Kind::Plain:
            c->clear({255, 255, 255, 255});
            break;
        case Kind::Mask:
            c->clear({0, 0, 0, 150});
            break;
    }
    return c;
}

std::unique_ptr<Canvas> PaintNumbered(const NumberedSpec& spec, int number, Fonts& fonts) {
    auto c = std::make_unique<Canvas>(spec.width, spec.height);
    // Neighbouring numbers get clearly different hues.
    Rgba base = HueColor(number * 47, 0.6f, 0.85f);
    int w = spec.width, h = spec.height;
    c->roundedBox(0, 0, w, h, std::min(w, h) / 8, Shade(base, 1.2f), Shade(base, 0.6f));
    c->roundedBorder(0, 0, w, h, std::min(w, h) / 8, 3, Shade(base, 0.4f));
    if (spec.portrait) {
        Rgba skin = Shade(base, 1.5f);
        c->circle(w * 0.5f, h * 0.38f, std::min(w, h) * 0.2f, skin);
        c->roundedBox(w / 5, h * 6 / 10, w * 3 / 5, h * 3 / 10, w / 8, skin, Shade(skin, 0.8f));
        std::string n = std::to_string(number);
        c->text(fonts.fitting(n, std::max(10, h / 4), w - 6), n, w / 2, h - h / 6,
                {255, 255, 255, 255});
    } else {
        c->circle(w * 0.5f, h * 0.5f, std::min(w, h) * 0.32f, Shade(base, 1.4f));
        std::string n = std::to_string(number);
        c->text(fonts.fitting(n, std::max(10, std::min(w, h) / 3), w - 6), n, w / 2, h / 2,
                {255, 255, 255, 255});
    }
    return c;
}

std::unique_ptr<Canvas> PaintFrame(const FrameSequence& seq, const std::string& variant, int frame,
                                   Fonts& fonts) {
    auto c = std::make_unique<Canvas>(seq.width, seq.height);
    float w = static_cast<float>(seq.width), h = static_cast<float>(seq.height);
    int count = seq.last - seq.first + 1;
    float t =
        count > 1 ? static_cast<float>(frame - seq.first) / static_cast<float>(count - 1) : 0.0f;
    int hue = NameHue(variant.empty() ? seq.pattern : variant);
    if (variant == "ice") hue = 200;
    if (variant == "fire") hue = 15;
    if (variant == "poison") hue = 110;
    if (variant == "tunder") hue = 270;
    if (variant == "light") hue = 55;
    Rgba color = HueColor(hue, 0.8f, 1.0f);
    if (seq.pattern.starts_with("redSign")) {
        // A red badge with "!" that swells and settles.
        float r = std::min(w, h) * (0.36f + 0.1f * std::sin(t * std::numbers::pi_v<float>));
        c->circle(w / 2, h / 2, r, {220, 30, 30, 255});
        c->text(fonts.at(std::max(8, static_cast<int>(h * 0.6f))), "!", seq.width / 2,
                seq.height / 2, {255, 255, 255, 255}, false);
    } else if (seq.pattern.starts_with("move")) {
        // A travelling ball with a short tail.
        for (int k = 3; k >= 0; --k) {
            Rgba tail = color;
            tail.a = static_cast<uint8_t>(255 - k * 55);
            c->circle(w * (0.65f - 0.12f * k) + t * 4, h / 2, std::min(w, h) * (0.22f - 0.03f * k),
                      tail);
        }
    } else {
        // Bursts and glows: rings that grow (and, for loops, pulse) frame by frame.
        bool loop = seq.pattern.starts_with("overheatloop") || seq.pattern.starts_with("mainFlash");
        float grow = loop ? 0.75f + 0.25f * std::sin(t * 2 * std::numbers::pi_v<float>) : t;
        float r = std::min(w, h) * (0.15f + 0.33f * grow);
        Rgba outer = color;
        outer.a = static_cast<uint8_t>(loop ? 140 : 255 - 150 * t);
        c->circle(w / 2, h / 2, r, outer);
        c->circle(w / 2, h / 2, r * 0.55f, Shade(color, 1.4f));
    }
    return c;
}

}  // namespace assetgen
