#pragma once
// An image node: a whole texture or one frame of an atlas, with colour, opacity, flip,
// rotation (from Node) and grey drawing.
#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/render/SpriteFrameCache.h"

namespace engine {

class Sprite : public Node {
public:
    using Ptr = std::shared_ptr<Sprite>;

    Sprite() = default;
    // An image file by asset name; an empty sprite (and a log line) when it is missing.
    static Ptr create(const std::string& imageName = "");
    // A frame by name (atlas frame, or an image file of that name).
    static Ptr createWithSpriteFrameName(const std::string& frameName);

    // Shows the image; the content size becomes the image's size. False when missing.
    bool setTexture(const std::string& imageName);
    bool setSpriteFrame(const std::string& frameName);
    void setSpriteFrame(const SpriteFrame& frame);
    // Called by frame animations.
    void setDisplayFrameName(const std::string& frameName) override;

    const std::shared_ptr<Texture>& texture() const { return frame_.texture; }
    const Rect& textureRect() const { return frame_.rect; }
    bool hasImage() const { return frame_.texture != nullptr; }

    // Grey drawing: a grey copy of the image, made once per texture.
    void setGray(bool gray) {
        if (gray == gray_) return;
        gray_ = gray;
        changedLook();
    }
    bool isGray() const { return gray_; }

    void draw(Renderer& renderer, const AffineTransform& world) override;

private:
    SpriteFrame frame_;
    bool gray_ = false;
};

}  // namespace engine
