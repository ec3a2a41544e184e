#include "engine/render/Texture.h"

#include <unordered_set>

namespace engine {

namespace {
// Every live texture, so that a renderer can release its uploads before it goes away. Never
// destroyed: textures held by static caches are freed after every other static is gone.
std::unordered_set<Texture*>& LiveTextures() {
    static auto* live = new std::unordered_set<Texture*>();
    return *live;
}
}  // namespace

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string key) {
    if (!surface) return nullptr;
    SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!rgba) return nullptr;
    }
    return std::shared_ptr<Texture>(new Texture(rgba, std::move(key)));
}

Texture::Texture(SDL_Surface* surface, std::string key) : surface_(surface), key_(std::move(key)) {
    LiveTextures().insert(this);
}

Texture::~Texture() {
    LiveTextures().erase(this);
    dropUpload();
    SDL_FreeSurface(surface_);
}

void Texture::dropUpload() {
    if (upload_) SDL_DestroyTexture(upload_);
    upload_ = nullptr;
    uploadedFor_ = nullptr;
}

SDL_Texture* Texture::sdlTexture(SDL_Renderer* renderer) {
    if (!renderer) return nullptr;
    if (upload_ && uploadedFor_ == renderer) return upload_;
    dropUpload();
    upload_ = SDL_CreateTextureFromSurface(renderer, surface_);
    if (upload_) {
        SDL_SetTextureBlendMode(upload_, SDL_BLENDMODE_BLEND);
        uploadedFor_ = renderer;
    }
    return upload_;
}

std::shared_ptr<Texture> Texture::grey() {
    if (grey_) return grey_;
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
    if (!copy) return nullptr;
    for (int y = 0; y < copy->h; ++y) {
        auto* row = static_cast<Uint8*>(copy->pixels) + y * copy->pitch;
        for (int x = 0; x < copy->w; ++x) {
            Uint8* p = row + x * 4;
            // Rec. 601 luma, in integers.
            auto l = static_cast<Uint8>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
            p[0] = p[1] = p[2] = l;
        }
    }
    grey_ = fromSurface(copy, key_ + "#grey");
    return grey_;
}

void Texture::releaseUploadsFor(SDL_Renderer* renderer) {
    for (Texture* t : LiveTextures())
        if (t->uploadedFor_ == renderer) t->dropUpload();
}

}  // namespace engine
