#pragma once
// The art set, as data: every image and frame atlas the screens name. To add art, add a row
// to one of the tables in Manifest.cpp; the painter for each kind lives in Painter.cpp.
#include <string>
#include <vector>

namespace assetgen {

enum class Kind {
    Button,  // rounded button with a readable label; a name ending in "2.png" is the pressed look
    Background,  // full-size backdrop with a soft pattern
    // A backdrop with a pale band across its middle, where screens centre dark-coloured text
    // (the login status line), so that text keeps a readable contrast at every visible height.
    BandedBackground,
    TopBar,     // the main screen's top bar: a panel with a gold coin and a diamond drawn where
                // the two currencies' numbers stand
    DarkPanel,  // a near-black item base, for text in pure red and other bright colours
    Panel,      // framed box (popup bases, item bases)
    Frame,      // border only, transparent inside
    Icon,       // round badge with a short label
    Title,      // ribbon with a title word
    Bar,        // progress bar fill
    Digits,     // a sheet of digit glyphs, glyphW x glyphH each, starting at "0"
    Plain,      // opaque white, for tinting
    Mask,       // half-transparent dark cover
};

struct ImageSpec {
    std::string name;  // path below the asset root, e.g. "okBtn1.png"
    Kind kind;
    int width;          // for Digits: the width of one glyph
    int height;         // for Digits: the height of one glyph
    std::string label;  // drawn on buttons and icons; empty for none
};

// A numbered family such as "head/%d.png", 1..count, each tinted by its number.
struct NumberedSpec {
    std::string pattern;  // contains one %d
    int first;
    int count;  // may be overridden on the command line
    int width;
    int height;
    bool portrait;  // draws a face; otherwise an item icon
};

// A sequence of frames inside an atlas: "hit/%s/%d.png" for each variant, frames first..last.
struct FrameSequence {
    std::string pattern;                // one %d, optionally one %s before it
    std::vector<std::string> variants;  // fills %s; empty when the pattern has none
    int first;
    int last;
    int width;
    int height;
};

struct AtlasSpec {
    std::string plist;    // the atlas description, e.g. "mainlayer/mainFlash.plist"
    std::string texture;  // its sheet, e.g. "mainlayer/mainFlash.png"
    std::vector<FrameSequence> sequences;
};

struct GeneratorSettings {
    int heads = 130;
    int goods = 300;
    int skills = 120;
};

std::vector<ImageSpec> Images();
std::vector<NumberedSpec> NumberedImages(const GeneratorSettings& settings);
std::vector<AtlasSpec> Atlases();

}  // namespace assetgen
