#include "engine/render/Texture.h"

#include <cstring>
#include <unordered_set>

#include "engine/Log.h"

namespace engine {

namespace {
// Every live texture, so that a renderer can release its uploads before it goes away. Never
// destroyed: textures held by static caches are freed after every other static is gone.
std::unordered_set<Texture*>& LiveTextures() {
    static auto* live = new std::unordered_set<Texture*>();
    return *live;
}

SDL_Surface* ToRgba(SDL_Surface* surface) {
    if (!surface || surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    return rgba;
}

// Images up to this many pixels are looked at for a single colour when they are made.
constexpr int kUniformCheckPixels = 64 * 64;

// The colour of every pixel of an RGBA32 surface, when they all have the same one.
std::optional<Color4B> SingleColour(const SDL_Surface* surface) {
    if (surface->w <= 0 || surface->h <= 0 || surface->w * surface->h > kUniformCheckPixels)
        return std::nullopt;
    const auto* first = static_cast<const Uint8*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = first + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            if (std::memcmp(row + x * 4, first, 4) != 0) return std::nullopt;
        }
    }
    return Color4B{first[0], first[1], first[2], first[3]};
}

// Rec. 601 luma, in integers; alpha kept.
SDL_Surface* GreyCopy(const SDL_Surface* original) {
    if (!original) return nullptr;
    SDL_Surface* copy =
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(original), SDL_PIXELFORMAT_RGBA32, 0);
    if (!copy) return nullptr;
    for (int y = 0; y < copy->h; ++y) {
        auto* row = static_cast<Uint8*>(copy->pixels) + y * copy->pitch;
        for (int x = 0; x < copy->w; ++x) {
            Uint8* p = row + x * 4;
            auto l = static_cast<Uint8>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
            p[0] = p[1] = p[2] = l;
        }
    }
    return copy;
}
}  // namespace

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string key,
                                              Source source) {
    SDL_Surface* rgba = ToRgba(surface);
    if (!rgba) return nullptr;
    return std::shared_ptr<Texture>(new Texture(rgba, std::move(key), std::move(source)));
}

Texture::Texture(SDL_Surface* surface, std::string key, Source source)
    : surface_(surface),
      width_(surface->w),
      height_(surface->h),
      key_(std::move(key)),
      source_(std::move(source)) {
    LiveTextures().insert(this);
    // Only images that never change: images made in memory may be drawn into later.
    if (source_) uniform_ = SingleColour(surface_);
}

Texture::~Texture() {
    LiveTextures().erase(this);
    dropUpload();
    if (surface_) SDL_FreeSurface(surface_);
}

std::size_t Texture::bytes() const {
    const std::size_t image =
        static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    return (surface_ ? image : 0) + (upload_ ? image : 0);
}

void Texture::dropUpload() {
    if (upload_) SDL_DestroyTexture(upload_);
    upload_ = nullptr;
    uploadedFor_ = nullptr;
}

bool Texture::ensurePixels() {
    if (surface_) return true;
    if (!source_) return false;
    SDL_Surface* again = ToRgba(source_());
    if (!again || again->w != width_ || again->h != height_) {
        // The file changed under us (an update replaced it): keep the size drawn so far.
        if (again) SDL_FreeSurface(again);
        Log("Texture, cannot make the image again, " + key_);
        return false;
    }
    surface_ = again;
    uniform_ = SingleColour(surface_);
    return true;
}

const SDL_Surface* Texture::surface() {
    return ensurePixels() ? surface_ : nullptr;
}

SDL_Texture* Texture::sdlTexture(SDL_Renderer* renderer) {
    if (!renderer) return nullptr;
    if (upload_ && uploadedFor_ == renderer) return upload_;
    dropUpload();
    if (!ensurePixels()) return nullptr;
    upload_ = SDL_CreateTextureFromSurface(renderer, surface_);
    if (upload_) {
        SDL_SetTextureBlendMode(upload_, SDL_BLENDMODE_BLEND);
        uploadedFor_ = renderer;
        // The renderer holds its own copy now; this one can be made again when needed.
        if (source_) {
            SDL_FreeSurface(surface_);
            surface_ = nullptr;
        }
    }
    return upload_;
}

void Texture::updateRegion(const SDL_Rect& rect) {
    if (!upload_ || !surface_) return;
    const auto* first =
        static_cast<const Uint8*>(surface_->pixels) + rect.y * surface_->pitch + rect.x * 4;
    SDL_UpdateTexture(upload_, &rect, first, surface_->pitch);
}

std::shared_ptr<Texture> Texture::grey() {
    if (grey_) return grey_;
    if (!ensurePixels()) return nullptr;
    SDL_Surface* copy = GreyCopy(surface_);
    if (!copy) return nullptr;
    Source again;
    if (source_) {
        // Both can be made again from the original's source.
        again = [source = source_] {
            SDL_Surface* original = ToRgba(source());
            SDL_Surface* grey = GreyCopy(original);
            if (original) SDL_FreeSurface(original);
            return grey;
        };
        if (upload_) {
            SDL_FreeSurface(surface_);
            surface_ = nullptr;
        }
    }
    grey_ = fromSurface(copy, key_ + "#grey", std::move(again));
    return grey_;
}

void Texture::releaseUploadsFor(SDL_Renderer* renderer) {
    for (Texture* t : LiveTextures())
        if (t->uploadedFor_ == renderer) t->dropUpload();
}

}  // namespace engine
