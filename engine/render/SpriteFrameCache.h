#pragma once
// Named sprite frames: rectangles of a texture, loaded from frame atlases.
//
// An atlas is a ".plist" file in our own JSON format (see docs/assets.md):
//   { "format": "moonstar-atlas-1", "texture": "battleView/effect.png",
//     "frames": { "hit/ice/1.png": { "x": 0, "y": 0, "w": 100, "h": 100 }, ... } }
// "texture" is an asset name (relative to the asset root). Frame rectangles are in texture
// pixels, y down.
//
// Packed images: the generated art set also packs many of its images into pages
// ("packed/index.json" beside them names each image's page). An image looked up by name comes
// from its page while the file the search path finds for that name is the generated one, so
// hand-made or downloaded art of the same name still replaces it. Pages are held only by the
// frames handed out, so the texture cache may let an unused page go.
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
    // An image file by name as a frame: its packed page when it has one (above), else the
    // whole image; nothing when it is missing.
    std::optional<SpriteFrame> imageFrame(const std::string& imageName);
    void addSpriteFrame(const std::string& frameName, SpriteFrame frame);
    void clear();

private:
    struct PackedPage {
        std::string texture;
        std::map<std::string, Rect> frames;
    };
    // The packed images of one asset root ("" for a root without any).
    struct PackedRoot {
        std::map<std::string, std::string> pageOf;  // image name -> page description
        std::map<std::string, std::optional<PackedPage>> pages;
    };
    std::optional<SpriteFrame> packedImage(const std::string& imageName, const std::string& file);
    const PackedPage* packedPage(PackedRoot& root, const std::string& rootDir,
                                 const std::string& plist);

    std::map<std::string, SpriteFrame> frames_;
    std::map<std::string, PackedRoot> packedRoots_;  // by asset root folder
};

}  // namespace engine
