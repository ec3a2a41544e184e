#include "engine/render/SpriteFrameCache.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Log.h"
#include "engine/render/TextureCache.h"

namespace engine {

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache cache;
    return cache;
}

void SpriteFrameCache::addSpriteFrame(const std::string& frameName, SpriteFrame frame) {
    frames_[frameName] = std::move(frame);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistName) {
    auto& textures = TextureCache::instance();
    auto path = textures.resolve(plistName);
    if (!path) {
        Log("SpriteFrameCache, atlas not found, " + plistName);
        return false;
    }
    std::ifstream file(*path);
    nlohmann::json doc = nlohmann::json::parse(file, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("texture") ||
        !doc["texture"].is_string() || !doc.contains("frames") || !doc["frames"].is_object()) {
        Log("SpriteFrameCache, malformed atlas, " + plistName);
        return false;
    }
    auto texture = textures.load(doc["texture"].get<std::string>());
    if (!texture) return false;
    const Rect bounds(0, 0, static_cast<float>(texture->width()),
                      static_cast<float>(texture->height()));
    std::map<std::string, SpriteFrame> loaded;
    for (const auto& [name, f] : doc["frames"].items()) {
        auto number = [&f = f](const char* key) -> std::optional<float> {
            if (!f.is_object() || !f.contains(key) || !f[key].is_number()) return std::nullopt;
            return f[key].get<float>();
        };
        auto x = number("x"), y = number("y"), w = number("w"), h = number("h");
        // A frame must lie inside its texture; otherwise the atlas does not match its sheet.
        if (!x || !y || !w || !h || *w <= 0 || *h <= 0 || *x < 0 || *y < 0 ||
            *x + *w > bounds.maxX() || *y + *h > bounds.maxY()) {
            Log("SpriteFrameCache, bad frame " + name + " in " + plistName);
            return false;
        }
        loaded[name] = SpriteFrame{texture, Rect(*x, *y, *w, *h)};
    }
    for (auto& [name, frame] : loaded)
        frames_[name] = std::move(frame);
    return true;
}

std::optional<SpriteFrame> SpriteFrameCache::spriteFrame(const std::string& frameName) {
    if (auto it = frames_.find(frameName); it != frames_.end()) return it->second;
    auto& textures = TextureCache::instance();
    if (!textures.resolve(frameName)) return std::nullopt;
    auto texture = textures.load(frameName);
    if (!texture) return std::nullopt;
    return SpriteFrame{texture, Rect(0, 0, static_cast<float>(texture->width()),
                                     static_cast<float>(texture->height()))};
}

}  // namespace engine
