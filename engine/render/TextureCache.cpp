/*
 * Loads images by name, shares them, and drops unused ones when their total size exceeds a byte
 * budget. textures_ and lru_ must change together: each entry holds an iterator to its own name in
 * lru_, whose front is the most recently used. New textures enter through keep(), which then
 * evicts from the back.
 */
#include "engine/render/TextureCache.h"

#include <SDL_image.h>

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
    if (auto it = textures_.find(name); it != textures_.end()) {
        // splice moves the list node without invalidating iterators, so the stored one stays
        // correct.
        lru_.splice(lru_.begin(), lru_, it->second.use);
        return it->second.texture;
    }
    auto path = resolve(name);
    if (!path) {
        Log("TextureCache, image not found, " + name);
        return nullptr;
    }
    std::string file = *path;
    auto texture = Texture::fromSurface(IMG_Load(file.c_str()), name,
                                        [file] { return IMG_Load(file.c_str()); });
    if (!texture) {
        Log("TextureCache, cannot decode " + file + ": " + IMG_GetError());
        return nullptr;
    }
    return keep(name, std::move(texture));
}

// These textures have no source, so one that is evicted cannot be made again from here.
std::shared_ptr<Texture> TextureCache::add(const std::string& name, SDL_Surface* surface) {
    auto texture = Texture::fromSurface(surface, name);
    if (!texture) return nullptr;
    // keep() would overwrite the old entry but leave its name behind in lru_, so it has to go
    // first.
    remove(name);
    return keep(name, std::move(texture));
}

std::shared_ptr<Texture> TextureCache::keep(const std::string& name,
                                            std::shared_ptr<Texture> texture) {
    lru_.push_front(name);
    textures_[name] = Entry{texture, lru_.begin()};
    // The local pointer and the entry make a use count of 2, which protects the new texture from
    // this very eviction.
    evictUnused();
    return texture;
}

void TextureCache::remove(const std::string& name) {
    auto it = textures_.find(name);
    if (it == textures_.end()) return;
    lru_.erase(it->second.use);
    textures_.erase(it);
}

void TextureCache::clear() {
    textures_.clear();
    lru_.clear();
}

std::size_t TextureCache::bytes() const {
    std::size_t total = 0;
    for (const auto& [name, entry] : textures_)
        total += entry.texture->bytes();
    return total;
}

void TextureCache::setByteBudget(std::size_t bytes) {
    budget_ = bytes;
    evictUnused();
}

void TextureCache::evictUnused() {
    // Summed afresh because a texture's size changes as it is uploaded or drops its pixels.
    std::size_t total = bytes();
    if (total <= budget_) return;
    // From the least recently used on; only the cache holds what use_count() == 1 says.
    for (auto it = lru_.end(); it != lru_.begin() && total > budget_;) {
        --it;
        auto entry = textures_.find(*it);
        // Textures still in use are passed over, so the total may remain above the budget.
        if (entry->second.texture.use_count() > 1) continue;
        total -= entry->second.texture->bytes();
        textures_.erase(entry);
        // erase returns the following position, so the next decrement lands on the name before the
        // erased one.
        it = lru_.erase(it);
    }
}

}  // namespace engine
