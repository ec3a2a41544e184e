/*
 * Derives luminance from the sRGB channels and compares two luminances to pick black or white as
 * the backing of a colour.
 */
#include "engine/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace engine {

double RelativeLuminance(Color3B color) {
    auto channel = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.r) + 0.7152 * channel(color.g) + 0.0722 * channel(color.b);
}

double ContrastRatio(Color3B a, Color3B b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The lighter colour goes on top, so argument order does not matter: black and white give 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color3B ContrastingBacking(Color3B color) {
    return ContrastRatio(color, Color3B::black()) >= ContrastRatio(color, Color3B::white())
               ? Color3B::black()
               : Color3B::white();
}

}  // namespace engine
