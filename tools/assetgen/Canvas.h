#pragma once
// A small RGBA drawing surface for the art generator: filled and rounded boxes, gradients,
// circles, borders and UTF-8 text, saved as PNG.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>

namespace assetgen {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

Rgba Shade(Rgba c, float factor);  // factor < 1 darkens, > 1 lightens
Rgba HueColor(int hueDegrees, float saturation, float value);

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    SDL_Surface* surface() { return surface_; }

    void clear(Rgba c);
    void fillRect(int x, int y, int w, int h, Rgba c);
    // Vertical gradient from top to bottom inside a rounded box.
    void roundedBox(int x, int y, int w, int h, int radius, Rgba top, Rgba bottom);
    void roundedBorder(int x, int y, int w, int h, int radius, int thickness, Rgba c);
    void circle(float cx, float cy, float radius, Rgba c);
    // Text centred on (cx, cy); draws a dark outline for legibility.
    void text(TTF_Font* font, const std::string& utf8, int cx, int cy, Rgba c, bool outline = true);
    // Text whose glyph box's top-left is (x, y).
    void textAt(TTF_Font* font, const std::string& utf8, int x, int y, Rgba c);
    // Copies another canvas into this one at (x, y) without blending.
    void copyFrom(const Canvas& other, int x, int y);
    bool savePng(const std::string& path) const;

private:
    void blend(int x, int y, Rgba c, float coverage);
    bool insideRounded(float px, float py, int x, int y, int w, int h, int radius) const;

    int width_;
    int height_;
    SDL_Surface* surface_;
};

}  // namespace assetgen
