#pragma once
// A decoded image (RGBA, straight alpha) uploaded lazily to each renderer that draws it.
// Textures outlive renderers safely: a renderer that goes away releases the uploads it made.
//
// Memory: an image that can be made again (a file, or a grey copy of such an image) drops its
// pixels in memory once it is uploaded, and makes them again on the rare occasions that need
// them (a new renderer, a lost GPU device, a grey copy). Images made only in memory keep them.
#include <SDL.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Geometry.h"

namespace engine {

class Texture : public std::enable_shared_from_this<Texture> {
public:
    // Makes the pixels again; null when that fails.
    using Source = std::function<SDL_Surface*()>;

    // Takes ownership of `surface`, converting it to RGBA32. Returns null for a null surface.
    // With a source, the pixels are dropped after upload and remade from it when needed.
    static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, std::string key,
                                                Source source = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& key() const { return key_; }
    // The pixels, remade from the source when they were dropped; null when that fails.
    const SDL_Surface* surface();
    bool hasPixelsInMemory() const { return surface_ != nullptr; }
    // Bytes this image takes now: its pixels in memory and its upload.
    std::size_t bytes() const;

    // The upload of this image for `renderer`, made on first use.
    SDL_Texture* sdlTexture(SDL_Renderer* renderer);
    // Pixels of a rectangle changed (images drawn into over time, such as glyph pages): the
    // upload is updated from the pixels in memory.
    void updateRegion(const SDL_Rect& rect);
    // Direct access for images that are drawn into; they never drop their pixels.
    SDL_Surface* mutableSurface() { return source_ ? nullptr : surface_; }
    // The colour of every pixel of a small image read from a file that has only one (backdrops,
    // bars), so that it can be drawn as a fill; nothing otherwise.
    std::optional<Color4B> uniformColor() const { return uniform_; }
    // A grey copy (luminance, alpha kept), made once and kept with this texture.
    std::shared_ptr<Texture> grey();

    // Called by a renderer that is being destroyed: forget every upload made for it.
    static void releaseUploadsFor(SDL_Renderer* renderer);

private:
    Texture(SDL_Surface* surface, std::string key, Source source);
    void dropUpload();
    bool ensurePixels();

    SDL_Surface* surface_;
    int width_;
    int height_;
    std::string key_;
    Source source_;
    SDL_Renderer* uploadedFor_ = nullptr;
    SDL_Texture* upload_ = nullptr;
    std::shared_ptr<Texture> grey_;
    std::optional<Color4B> uniform_;
};

}  // namespace engine
