/*
 * Asks fontconfig for the best match to a pattern and returns that font's file path, or nothing
 * when the pattern cannot be parsed or the match names no file.
 */
#include "engine/text/FontconfigMatch.h"

#include <fontconfig/fontconfig.h>

namespace engine {

std::optional<std::string> FontconfigMatch(const std::string& pattern) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return std::nullopt;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::optional<std::string> file;
    FcChar8* path = nullptr;
    // The path points into the match, so it is copied before the match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return file;
}

}  // namespace engine
