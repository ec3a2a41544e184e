#pragma once
// What a screenshot test needs: the pinned font, an offscreen display of the phone's shape and
// the drawn frame as an RGBA surface.

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/render/Display.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextCache.h"

inline constexpr const char* kPinnedFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The pinned font (when installed) and a 640 x 1136 offscreen display.
inline std::unique_ptr<engine::Display> CreateOffscreenDisplay() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (std::filesystem::exists(kPinnedFont)) {
        engine::FontLibrary::instance().setFontFile(kPinnedFont);
        engine::TextCache::instance().clear();
    }
    return engine::Display::create({engine::BackendKind::Offscreen, 640, 1136});
}

// The display's last frame in RGBA order.
inline Surface ReadRgbaFrame(engine::Display& display) {
    Surface raw(display.renderer().readPixels());
    return Surface(raw ? SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0) : nullptr);
}
