#pragma once
// Named sprite frames: rectangles of a texture, loaded from frame atlases.
//
// An atlas is a ".plist" file in our own JSON format (see docs/assets.md):
//   { "format": "moonstar-atlas-1", "texture": "battleView/effect.png",
//     "frames": { "hit/ice/1.png": { "x": 0, "y": 0, "w": 100, "h": 100 }, ... } }
// "texture" is an asset name (relative to the asset root). Frame rectangles are in texture
// pixels, y down.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Geometry.h"
#include "engine/render/Texture.h"

namespace engine {

struct SpriteFrame {
    std::shared_ptr<Texture> texture;
    Rect rect;  // in texture pixels, y down
};

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();

    // Loads every frame of the atlas; false (and a log line) when the atlas or its texture
    // cannot be read or is malformed. Loading the same atlas twice is harmless.
    bool addSpriteFramesWithFile(const std::string& plistName);
    // The frame of that name. Frames not in any loaded atlas fall back to an image file of
    // the same name, so a hand-made single image can stand in for an atlas frame.
    std::optional<SpriteFrame> spriteFrame(const std::string& frameName);
    bool hasFrame(const std::string& frameName) const { return frames_.count(frameName) > 0; }
    void addSpriteFrame(const std::string& frameName, SpriteFrame frame);
    void clear() { frames_.clear(); }

private:
    std::map<std::string, SpriteFrame> frames_;
};

}  // namespace engine
