#pragma once
// Paints each kind of generated art onto a canvas.
#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/Manifest.h"

#include <map>
#include <memory>
#include <string>

namespace assetgen {

// Opens one font file at the sizes asked for, keeping each size open.
class Fonts {
public:
    explicit Fonts(std::string path) : path_(std::move(path)) {}
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    TTF_Font* at(int size);
    // The font at the largest size up to `size` at which `text` is at most maxWidth wide.
    TTF_Font* fitting(const std::string& text, int size, int maxWidth);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::map<int, TTF_Font*> open_;
};

// A stable colour per name, so reruns write identical art.
int NameHue(const std::string& name);

std::unique_ptr<Canvas> PaintImage(const ImageSpec& spec, Fonts& fonts);
std::unique_ptr<Canvas> PaintNumbered(const NumberedSpec& spec, int number, Fonts& fonts);
// One frame of a sequence; `variant` is empty for sequences without one.
std::unique_ptr<Canvas> PaintFrame(const FrameSequence& seq, const std::string& variant, int frame,
                                   Fonts& fonts);

}  // namespace assetgen
