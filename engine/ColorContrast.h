#pragma once
// How well a text colour stands out from what is drawn beneath it, as the WCAG 2 contrast ratio
// (1:1 for the same colour, 21:1 for black on white; 4.5:1 is the readable minimum).

#include "engine/Geometry.h"

namespace engine {

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double RelativeLuminance(Color3B color);
double ContrastRatio(Color3B a, Color3B b);
// Black or white, whichever stands out more from color: a plate or an outline of it gives every
// colour a ratio of at least 4.5:1.
Color3B ContrastingBacking(Color3B color);

}  // namespace engine
