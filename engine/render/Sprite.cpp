/*
 * Gives a node its image by name and draws it as one textured quad. Names are looked up in
 * SpriteFrameCache, and each successful lookup ends in the setSpriteFrame overload taking a
 * SpriteFrame, which stores the frame and resizes the node. A failed lookup returns before that,
 * so the earlier image and size stay.
 */
#include "engine/render/Sprite.h"

#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

Sprite::Ptr Sprite::create(const std::string& imageName) {
    auto sprite = Node::make<Sprite>();
    if (!imageName.empty()) sprite->setTexture(imageName);
    return sprite;
}

Sprite::Ptr Sprite::createWithSpriteFrameName(const std::string& frameName) {
    auto sprite = Node::make<Sprite>();
    sprite->setSpriteFrame(frameName);
    return sprite;
}

bool Sprite::setTexture(const std::string& imageName) {
    // Asks for an image only, so a loaded atlas frame of the same name is not considered here,
    // unlike in setSpriteFrame.
    auto frame = SpriteFrameCache::instance().imageFrame(imageName);
    if (!frame) {
        Log("Sprite, image not found, " + imageName);
        return false;
    }
    setSpriteFrame(*frame);
    return true;
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    auto frame = SpriteFrameCache::instance().spriteFrame(frameName);
    if (!frame) {
        Log("Sprite, frame not found, " + frameName);
        return false;
    }
    setSpriteFrame(*frame);
    return true;
}

void Sprite::setSpriteFrame(const SpriteFrame& frame) {
    frame_ = frame;
    setContentSize(frame.rect.size);
    changedLook();
}

void Sprite::setDisplayFrameName(const std::string& frameName) {
    Node::setDisplayFrameName(frameName);
    setSpriteFrame(frameName);
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world) {
    if (!frame_.texture) return;
    Texture* texture = frame_.texture.get();
    if (gray_) {
        // The raw pointer outlives this local because the original texture keeps its grey copy.
        // When no copy can be made, the coloured image is drawn.
        if (auto grey = frame_.texture->grey()) texture = grey.get();
    }
    Color3B c = displayedColor();
    renderer.drawTexture(*texture, frame_.rect, world, contentSize(),
                         Color4B(c, displayedOpacity()), isFlippedX(), isFlippedY());
}

}  // namespace engine
