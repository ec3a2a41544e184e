#pragma once
// The font every label uses, and its open sizes.
//
// The font file is chosen once, first match wins:
//   1. setFontFile() (tests pin a file this way);
//   2. the environment variable MOONSTAR_FONT;
//   3. the setting file "font.txt" on the asset search path (first line: a font file, absolute
//      or an asset name);
//   4. fontconfig's best match for Chinese text (fonts-wqy-zenhei is installed by setup),
//      then any sans font.
#include <SDL_ttf.h>

#include <map>
#include <optional>
#include <string>

#include "engine/text/FontconfigMatch.h"

namespace engine {

class FontLibrary {
public:
    static FontLibrary& instance();

    // Pins the font file; closes the sizes opened so far.
    void setFontFile(const std::string& path);
    // The chosen file, or nothing when no font can be found at all.
    std::optional<std::string> fontFile();
    // The font at a pixel size (clamped to 1..256), opened on first use; null when no font.
    TTF_Font* font(int size);
    // Closes every open size (and forgets the discovered file unless it was pinned).
    void reset();

private:
    FontLibrary() = default;
    ~FontLibrary();
    void closeAll();
    std::optional<std::string> discover() const;

    std::optional<std::string> pinned_;
    std::optional<std::string> chosen_;
    bool searched_ = false;
    std::map<int, TTF_Font*> open_;
};

}  // namespace engine
