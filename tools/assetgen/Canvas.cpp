/*
 * Draws simple shapes, gradients and text in software on a 32-bit RGBA surface and saves it as a
 * PNG. Shapes and text work out how much of each pixel they cover and hand that to blend, which
 * clips to the canvas and composites over what is there. Filling and copying from another canvas
 * skip that step and overwrite all four bytes, alpha included. The order of calls is therefore the
 * stacking order, with later drawing on top.
 */
#include "tools/assetgen/Canvas.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assetgen {

// Scales brightness and keeps alpha. The clamp comes before the cast, so 200 at factor 1.5 gives
// 255 instead of a wrapped 300; fractions are cut off, not rounded.
Rgba Shade(Rgba c, float factor) {
    auto ch = [factor](uint8_t v) {
        return static_cast<uint8_t>(std::clamp(static_cast<float>(v) * factor, 0.0f, 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

// Converts hue, saturation and value to an opaque colour. The hue may be negative or above 360,
// but saturation and value must lie in 0 to 1, since the result is not clamped.
Rgba HueColor(int hueDegrees, float saturation, float value) {
    // Adding 360 after the first remainder handles negative hues: -30 becomes 330, so h is 5.5 and
    // falls in the last sector. At full saturation and value x is then 0.5, giving 255, 0, 128.
    float h = static_cast<float>(((hueDegrees % 360) + 360) % 360) / 60.0f;
    float c = value * saturation;
    float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    float m = value - c;
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    auto to8 = [m](float v) { return static_cast<uint8_t>(std::lround((v + m) * 255.0f)); };
    return {to8(r), to8(g), to8(b), 255};
}

// The RGBA32 format fixes the byte order in memory as red, green, blue, alpha on every platform,
// and all the p[0] to p[3] accesses here depend on it.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)) {
    if (!surface_) throw std::runtime_error(SDL_GetError());
    clear({0, 0, 0, 0});
}

Canvas::~Canvas() {
    SDL_FreeSurface(surface_);
}

void Canvas::clear(Rgba c) {
    fillRect(0, 0, width_, height_, c);
}

// Overwrites without blending, so a transparent colour erases. The loop bounds do the clipping: x
// = -3 with w = 10 touches columns 0 to 6.
void Canvas::fillRect(int x, int y, int w, int h, Rgba c) {
    for (int yy = std::max(0, y); yy < std::min(height_, y + h); ++yy) {
        // Rows are stepped by pitch because SDL may pad them beyond width times 4 bytes.
        auto* row = static_cast<uint8_t*>(surface_->pixels) + yy * surface_->pitch;
        for (int xx = std::max(0, x); xx < std::min(width_, x + w); ++xx) {
            uint8_t* p = row + xx * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
}

// Source-over compositing with colours not premultiplied by alpha; coverage scales the source
// alpha. White at coverage 0.5 on a transparent pixel stays white with alpha 128, because the mix
// is divided by the resulting alpha.
void Canvas::blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0.0f) return;
    uint8_t* p = static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    float sa = (static_cast<float>(c.a) / 255.0f) * std::min(coverage, 1.0f);
    float da = static_cast<float>(p[3]) / 255.0f;
    float oa = sa + da * (1.0f - sa);
    // Both source and target are fully transparent here, and the division in mix would be by zero.
    if (oa <= 0.0f) return;
    auto mix = [&](uint8_t s, uint8_t d) {
        float v = (static_cast<float>(s) * sa + static_cast<float>(d) * da * (1.0f - sa)) / oa;
        return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    p[0] = mix(c.r, p[0]);
    p[1] = mix(c.g, p[1]);
    p[2] = mix(c.b, p[2]);
    p[3] = static_cast<uint8_t>(std::lround(oa * 255.0f));
}

// Clamps the point to the box shrunk by the radius and tests its distance from there, so only
// corners are cut. The radius is limited to half the shorter side: 30 in a 100 by 40 box becomes
// 20.
bool Canvas::insideRounded(float px, float py, int x, int y, int w, int h, int radius) const {
    float r = static_cast<float>(std::min({radius, w / 2, h / 2}));
    float left = static_cast<float>(x) + r, right = static_cast<float>(x + w) - r;
    float top = static_cast<float>(y) + r, bottom = static_cast<float>(y + h) - r;
    // This also rejects every point of a box with no width or height, before the clamps below,
    // which need left <= right and top <= bottom.
    if (px < static_cast<float>(x) || px >= static_cast<float>(x + w) ||
        py < static_cast<float>(y) || py >= static_cast<float>(y + h))
        return false;
    float cx = std::clamp(px, left, right), cy = std::clamp(py, top, bottom);
    float dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

void Canvas::roundedBox(int x, int y, int w, int h, int radius, Rgba top, Rgba bottom) {
    for (int yy = y; yy < y + h; ++yy) {
        // Runs from 0 on the first row to 1 on the last. A single row takes the top colour, which
        // avoids dividing by zero.
        float t = h > 1 ? static_cast<float>(yy - y) / static_cast<float>(h - 1) : 0.0f;
        auto lerp = [t](uint8_t a, uint8_t b) {
            return static_cast<uint8_t>(std::lround(a + (b - a) * t));
        };
        Rgba c{lerp(top.r, bottom.r), lerp(top.g, bottom.g), lerp(top.b, bottom.b),
               lerp(top.a, bottom.a)};
        for (int xx = x; xx < x + w; ++xx) {
            // Four sub-samples give the corners a soft edge.
            int hits = 0;
            for (float sy : {0.25f, 0.75f})
                for (float sx : {0.25f, 0.75f})
                    hits += insideRounded(static_cast<float>(xx) + sx, static_cast<float>(yy) + sy,
                                          x, y, w, h, radius);
            // Three samples inside give a coverage of 0.75; with none, blend leaves the pixel
            // alone.
            blend(xx, yy, c, static_cast<float>(hits) / 4.0f);
        }
    }
}

void Canvas::roundedBorder(int x, int y, int w, int h, int radius, int thickness, Rgba c) {
    for (int yy = y; yy < y + h; ++yy) {
        for (int xx = x; xx < x + w; ++xx) {
            int hits = 0;
            for (float sy : {0.25f, 0.75f})
                for (float sx : {0.25f, 0.75f}) {
                    float px = static_cast<float>(xx) + sx, py = static_cast<float>(yy) + sy;
                    bool outer = insideRounded(px, py, x, y, w, h, radius);
                    // The inner radius shrinks by the thickness to keep the ring even around
                    // corners: 12 with a thickness of 3 gives 9. If the thickness uses up the box,
                    // nothing is inside and the whole box is filled.
                    bool inner =
                        insideRounded(px, py, x + thickness, y + thickness, w - 2 * thickness,
                                      h - 2 * thickness, std::max(0, radius - thickness));
                    hits += outer && !inner;
                }
            blend(xx, yy, c, static_cast<float>(hits) / 4.0f);
        }
    }
}

void Canvas::circle(float cx, float cy, float radius, Rgba c) {
    int x0 = static_cast<int>(std::floor(cx - radius)),
        x1 = static_cast<int>(std::ceil(cx + radius));
    int y0 = static_cast<int>(std::floor(cy - radius)),
        y1 = static_cast<int>(std::ceil(cy + radius));
    for (int yy = y0; yy <= y1; ++yy)
        for (int xx = x0; xx <= x1; ++xx) {
            float dx = static_cast<float>(xx) + 0.5f - cx, dy = static_cast<float>(yy) + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy);
            // Distance is measured from the pixel's centre, and coverage fades over one pixel
            // across the rim: for radius 5 it is 1 at 4.5, 0.5 at 5 and 0 at 5.5.
            blend(xx, yy, c, std::clamp(radius - d + 0.5f, 0.0f, 1.0f));
        }
}

// Draws with the top left corner at x, y. A missing font, empty text or failed rendering draws
// nothing and reports nothing.
void Canvas::textAt(TTF_Font* font, const std::string& utf8, int x, int y, Rgba c) {
    if (!font || utf8.empty()) return;
    // Rendered opaque, so the glyph alpha holds only edge coverage; the opacity of c is applied
    // once, in the blend below.
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{c.r, c.g, c.b, 255});
    if (!glyphs) return;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the result is checked, so a failed conversion does not leak it.
    SDL_FreeSurface(glyphs);
    if (!rgba) return;
    for (int yy = 0; yy < rgba->h; ++yy) {
        auto* row = static_cast<uint8_t*>(rgba->pixels) + yy * rgba->pitch;
        for (int xx = 0; xx < rgba->w; ++xx) {
            uint8_t* p = row + xx * 4;
            Rgba px{p[0], p[1], p[2], 255};
            blend(x + xx, y + yy, px, (static_cast<float>(p[3]) / 255.0f) * (c.a / 255.0f));
        }
    }
    SDL_FreeSurface(rgba);
}

// Centres the text on cx, cy using its measured size; a width of 41 starts it 20 pixels to the
// left.
void Canvas::text(TTF_Font* font, const std::string& utf8, int cx, int cy, Rgba c, bool outline) {
    if (!font || utf8.empty()) return;
    int w = 0, h = 0;
    TTF_SizeUTF8(font, utf8.c_str(), &w, &h);
    int x = cx - w / 2, y = cy - h / 2;
    if (outline) {
        // Eight copies shifted by one pixel form the outline. They must be drawn first, so that
        // the text itself ends up on top.
        Rgba dark{0, 0, 0, 200};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) textAt(font, utf8, x + dx, y + dy, dark);
    }
    textAt(font, utf8, x, y, c);
}

// Replaces pixels instead of blending, so transparent parts of the other canvas erase what was
// here. Parts outside this canvas are skipped.
void Canvas::copyFrom(const Canvas& other, int x, int y) {
    for (int yy = 0; yy < other.height_; ++yy) {
        if (y + yy < 0 || y + yy >= height_) continue;
        auto* src = static_cast<uint8_t*>(other.surface_->pixels) + yy * other.surface_->pitch;
        auto* dst = static_cast<uint8_t*>(surface_->pixels) + (y + yy) * surface_->pitch;
        for (int xx = 0; xx < other.width_; ++xx) {
            if (x + xx < 0 || x + xx >= width_) continue;
            std::copy_n(src + xx * 4, 4, dst + (x + xx) * 4);
        }
    }
}

// Failure is returned as false, not thrown as in the constructor, so the caller has to check it.
bool Canvas::savePng(const std::string& path) const {
    return IMG_SavePNG(surface_, path.c_str()) == 0;
}

}  // namespace assetgen
