#pragma once
// Loads PNG images by asset name ("okBtn1.png", "head/12.png") through the asset search path
// and keeps them, one texture per name.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

class TextureCache {
public:
    using Resolver = std::function<std::optional<std::string>(const std::string& name)>;

    static TextureCache& instance();

    // The texture of the image `name`, loaded on first use; null (and one log line) when the
    // image cannot be found or decoded.
    std::shared_ptr<Texture> load(const std::string& name);
    // Registers an image made in memory under `name`.
    std::shared_ptr<Texture> add(const std::string& name, SDL_Surface* surface);
    bool contains(const std::string& name) const { return textures_.count(name) > 0; }
    void remove(const std::string& name) { textures_.erase(name); }
    void clear() { textures_.clear(); }

    // How names become files. The default is FileUtils' search path.
    void setResolver(Resolver resolver) { resolver_ = std::move(resolver); }
    std::optional<std::string> resolve(const std::string& name) const;

private:
    TextureCache();
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    Resolver resolver_;
};

}  // namespace engine
