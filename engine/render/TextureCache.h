#pragma once
// Loads PNG images by asset name ("okBtn1.png", "head/12.png") through the asset search path
// and keeps them, one texture per name.
//
// Memory: the cache keeps what it loaded within a byte budget. Past the budget it lets go of
// the images used least recently that nothing else holds (no node, frame or caller); images
// in use are never dropped, so the budget may be exceeded while they are.
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

class TextureCache {
public:
    using Resolver = std::function<std::optional<std::string>(const std::string& name)>;
    static constexpr std::size_t kDefaultByteBudget = 48u << 20;

    static TextureCache& instance();

    // The texture of the image `name`, loaded on first use; null (and one log line) when the
    // image cannot be found or decoded.
    std::shared_ptr<Texture> load(const std::string& name);
    // Registers an image made in memory under `name`.
    std::shared_ptr<Texture> add(const std::string& name, SDL_Surface* surface);
    bool contains(const std::string& name) const { return textures_.count(name) > 0; }
    void remove(const std::string& name);
    void clear();

    void setByteBudget(std::size_t bytes);
    std::size_t byteBudget() const { return budget_; }
    // Bytes of every image the cache keeps (pixels in memory and uploads).
    std::size_t bytes() const;
    std::size_t size() const { return textures_.size(); }

    // How names become files. The default is FileUtils' search path.
    void setResolver(Resolver resolver) { resolver_ = std::move(resolver); }
    std::optional<std::string> resolve(const std::string& name) const;

private:
    TextureCache();
    using Lru = std::list<std::string>;  // most recently used first
    struct Entry {
        std::shared_ptr<Texture> texture;
        Lru::iterator use;
    };
    std::shared_ptr<Texture> keep(const std::string& name, std::shared_ptr<Texture> texture);
    void evictUnused();

    std::map<std::string, Entry> textures_;
    Lru lru_;
    std::size_t budget_ = kDefaultByteBudget;
    Resolver resolver_;
};

}  // namespace engine
