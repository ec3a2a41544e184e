#include "engine/render/TextureCache.h"

#include <SDL_image.h>

#include <filesystem>

#include "engine/Log.h"
#include "engine/render/AssetPath.h"

namespace engine {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

TextureCache::TextureCache() : resolver_(ResolveAssetPath) {}

std::optional<std::string> TextureCache::resolve(const std::string& name) const {
    return resolver_ ? resolver_(name) : std::nullopt;
}

std::shared_ptr<Texture> TextureCache::load(const std::string& name) {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    auto path = resolve(name);
    if (!path) {
        Log("TextureCache, image not found, " + name);
        return nullptr;
    }
    auto texture = Texture::fromSurface(IMG_Load(path->c_str()), name);
    if (!texture) {
        Log("TextureCache, cannot decode " + *path + ": " + IMG_GetError());
        return nullptr;
    }
    textures_[name] = texture;
    return texture;
}

std::shared_ptr<Texture> TextureCache::add(const std::string& name, SDL_Surface* surface) {
    auto texture = Texture::fromSurface(surface, name);
    if (texture) textures_[name] = texture;
    return texture;
}

}  // namespace engine
