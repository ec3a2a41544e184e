#pragma once
// A decoded image held in memory (RGBA, straight alpha) and uploaded lazily to each renderer
// that draws it. Textures outlive renderers safely: a renderer that goes away releases the
// uploads it made.
#include <SDL.h>

#include <memory>
#include <string>

namespace engine {

class Texture {
public:
    // Takes ownership of `surface`, converting it to RGBA32. Returns null for a null surface.
    static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, std::string key);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    const std::string& key() const { return key_; }
    const SDL_Surface* surface() const { return surface_; }

    // The upload of this image for `renderer`, made on first use.
    SDL_Texture* sdlTexture(SDL_Renderer* renderer);
    // A grey copy (luminance, alpha kept), made once and kept with this texture.
    std::shared_ptr<Texture> grey();

    // Called by a renderer that is being destroyed: forget every upload made for it.
    static void releaseUploadsFor(SDL_Renderer* renderer);

private:
    Texture(SDL_Surface* surface, std::string key);
    void dropUpload();

    SDL_Surface* surface_;
    std::string key_;
    SDL_Renderer* uploadedFor_ = nullptr;
    SDL_Texture* upload_ = nullptr;
    std::shared_ptr<Texture> grey_;
};

}  // namespace engine
